#include "kivora_app/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kivora_app/backup.hpp"
#include "kivora_app/tools.hpp"
#include "wrappers.hpp"

namespace kivora_app::commands {

namespace {

// One entry per command; the order here does not matter.
constexpr auto TABLE = ordered(std::array{
    command<"backup_info", &backup::backup_info, Arg<"path", std::string>>(),
    command<"date_check", &tools::date_check, Arg<"text", std::string>, Opt<"monthFirst", bool>,
            Opt<"doubleCutoff", std::int32_t>>(),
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
