// The publications kept from a Family Tree Maker tree: raw rows in the tree's settings, listed
// so that the user sees what the old tree held. Nothing in this program writes them.
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {

namespace json = kvr_core::json;
namespace unicode = kvr_core::unicode;

namespace {

// The number after the last ":": an optional sign and digits only, within 64 bits.
std::optional<std::int64_t> ordinal_of(std::string_view name) {
  std::string_view digits = name.substr(name.rfind(':') + 1);
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  if (!unicode::is_ascii_digits(digits)) return std::nullopt;
  const std::string text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The members in name order (byte order).
std::vector<const json::Member*> by_name(const json::Value& object) {
  std::vector<const json::Member*> members;
  for (const auto& member : object.members()) members.push_back(&member);
  std::ranges::stable_sort(members, {}, &json::Member::key);
  return members;
}

// A category or type given as a text, else as a whole number within 64 bits.
std::optional<std::string> text_or_number(const json::Value& object, std::string_view key) {
  if (auto text = field_ignore_case(object, key)) return text;
  const json::Value* value = object.find(key);
  if (value == nullptr) return std::nullopt;
  if (value->kind() == json::Kind::Unsigned && value->unsigned_integer() <= INT64_MAX)
    return std::to_string(value->unsigned_integer());
  if (value->kind() == json::Kind::Negative) return std::to_string(value->negative_integer());
  return std::nullopt;
}

bool is_known_column(std::string_view name) {
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"id", "xml", "name", "type", "category"},
      [&](std::string_view known) { return unicode::equals_ignore_ascii_case(name, known); });
}

}  // namespace

std::optional<std::string> field_ignore_case(const json::Value& object, std::string_view key) {
  for (const json::Member* member : by_name(object)) {
    if (!unicode::equals_ignore_ascii_case(member->key, key)) continue;
    if (member->value.kind() != json::Kind::String) return std::nullopt;
    const std::string_view text = unicode::trim(member->value.string());
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

std::optional<ImportedPublication> parse_publication(std::string_view name,
                                                     std::string_view value) {
  const auto ordinal = ordinal_of(name);
  if (!ordinal) return std::nullopt;
  // A row of the old file keyed by its column names; a repeated name keeps its last value.
  const auto row = json::parse_arguments(value);
  if (!row || !row->is_object()) return std::nullopt;
  ImportedPublication publication;
  publication.ordinal = *ordinal;
  if (auto xml = field_ignore_case(*row, "Xml")) publication.xml_length = unicode::char_count(*xml);
  for (const json::Member* member : by_name(*row)) {
    if (is_known_column(member->key) || member->value.is_null()) continue;
    if (member->value.kind() == json::Kind::String && unicode::is_blank(member->value.string()))
      continue;
    publication.other_columns.push_back(member->key);
  }
  publication.category = text_or_number(*row, "Category");
  publication.type = text_or_number(*row, "Type");
  publication.name = field_ignore_case(*row, "Name");
  return publication;
}

Reply<std::vector<ImportedPublication>> imported_publications_of(kvr_store::Store& store) {
  std::vector<ImportedPublication> out;
  const auto settings =
      KVR_TRY(commands::as_sql_text(store.settings_like("ftm:raw:Publication:%")));
  for (const auto& [name, value] : settings)
    if (auto publication = parse_publication(name, value)) out.push_back(std::move(*publication));
  std::ranges::stable_sort(out, {}, &ImportedPublication::ordinal);
  return out;
}

Reply<std::vector<ImportedPublication>> imported_publications(AppState& state) {
  return commands::with_tree(
      state, [](kvr_store::Store& store) { return imported_publications_of(store); });
}

}  // namespace kivora_app::reports
