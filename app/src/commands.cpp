#include "kivora_app/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kivora_app/backup.hpp"
#include "kivora_app/documents.hpp"
#include "kivora_app/recent.hpp"
#include "kivora_app/tools.hpp"
#include "wrappers.hpp"

// The argument "values" of set_user_preferences.
template <>
struct kvr_core::json::DefaultReader<kivora_app::recent::PreferenceMap> {
  Result<kivora_app::recent::PreferenceMap> operator()(const Value& v) const {
    return kivora_app::recent::read_preference_values(v);
  }
};

namespace kivora_app::commands {

namespace {

// One entry per command; the order here does not matter.
constexpr auto TABLE = ordered(std::array{
    command<"backup_info", &backup::backup_info, Arg<"path", std::string>>(),
    command<"date_check", &tools::date_check, Arg<"text", std::string>, Opt<"monthFirst", bool>,
            Opt<"doubleCutoff", std::int32_t>>(),
    command<"user_preferences", &recent::user_preferences, State>(),
    command<"set_user_preferences", &recent::set_user_preferences,
            Arg<"values", recent::PreferenceMap>, State>(),
    command<"default_tree_path", &documents::default_tree_path, Arg<"name", std::string>, State>(),
    command<"document_paths", &documents::document_paths, State>(),
    command<"reveal_path", &documents::reveal_path, Arg<"path", std::string>>(),
});

}  // namespace

Table table() { return TABLE; }

const Command* find(Table table, std::string_view name) {
  auto first = std::ranges::partition_point(
      table, [&](const Command& entry) { return entry.name.size() < name.size(); });
  for (auto it = first; it != table.end() && it->name.size() == name.size(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

}  // namespace kivora_app::commands
