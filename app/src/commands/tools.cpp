/*
 * Checks a typed date and writes the replies of the tools as JSON. Each reply type has a constant
 * table that pairs a JSON key with a member, and its `append_json` writes the value through that
 * table. Keys are spelled out as strings, so renaming a member leaves the reply unchanged, while
 * changing a key changes what pages receive.
 */
#include "commands/tools.hpp"

#include "commands/reply_json.hpp"
#include "kvr_core/date.hpp"

namespace kivora_app::tools {

DateCheck date_check(const std::string& text, std::optional<bool> month_first,
                     std::optional<std::int32_t> double_cutoff) {
  kvr_core::date::DateEntryOptions options;
  options.month_first = month_first.value_or(false);
  options.double_cutoff = double_cutoff;
  // The result has two layers: the outer one holds an error for a refused entry, the inner one is
  // empty when there was nothing to read.
  auto checked = kvr_core::date::check_date_entry(text, options);
  // Fills only `error`, so a page can tell a refused entry from a blank one, where `error` and
  // `normalized` are both none.
  if (!checked) return {std::nullopt, checked.error().message(), {}};
  if (!*checked) return {};
  return {std::move((*checked)->normalized), std::nullopt, std::move((*checked)->notes)};
}

constexpr auto DATE_CHECK_FIELDS = kvr_core::json::record<DateCheck>(
    "struct DateCheck", kvr_core::json::field("normalized", &DateCheck::normalized),
    kvr_core::json::field("error", &DateCheck::error),
    kvr_core::json::field("notes", &DateCheck::notes));

void append_json(std::string& out, const DateCheck& check) { DATE_CHECK_FIELDS.write(out, check); }

constexpr auto SOUNDEX_MATCHES_FIELDS = kvr_core::json::record<SoundexMatches>(
    "struct SoundexMatches", kvr_core::json::field("code", &SoundexMatches::code),
    kvr_core::json::field("matches", &SoundexMatches::matches));

void append_json(std::string& out, const SoundexMatches& matches) {
  SOUNDEX_MATCHES_FIELDS.write(out, matches);
}

// A new member of the struct reaches pages only once it is listed here too.
constexpr auto RELATIONSHIP_FINDING_FIELDS = kvr_core::json::record<RelationshipFinding>(
    "struct RelationshipFinding", kvr_core::json::field("term", &RelationshipFinding::term),
    kvr_core::json::field("kind", &RelationshipFinding::kind),
    kvr_core::json::field("generations", &RelationshipFinding::generations),
    kvr_core::json::field("nature", &RelationshipFinding::nature),
    kvr_core::json::field("common_ancestors", &RelationshipFinding::common_ancestors),
    kvr_core::json::field("path", &RelationshipFinding::path));

void append_json(std::string& out, const RelationshipFinding& row) {
  RELATIONSHIP_FINDING_FIELDS.write(out, row);
}

constexpr auto RELATIONSHIP_REPORT_FIELDS = kvr_core::json::record<RelationshipReport>(
    "struct RelationshipReport", kvr_core::json::field("first", &RelationshipReport::first),
    kvr_core::json::field("second", &RelationshipReport::second),
    kvr_core::json::field("relationships", &RelationshipReport::relationships));

void append_json(std::string& out, const RelationshipReport& report) {
  RELATIONSHIP_REPORT_FIELDS.write(out, report);
}

}  // namespace kivora_app::tools
