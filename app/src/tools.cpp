/*
 * Checks typed dates and writes the tool replies as JSON. The writers for the outer replies hand
 * nested rows and lists to `ObjectWriter`, so the field names given here are the keys a reader of
 * the reply sees.
 */
#include "kivora_app/tools.hpp"

#include "kvr_core/date.hpp"
#include "reply_json.hpp"

namespace kivora_app::tools {

DateCheck date_check(const std::string& text, std::optional<bool> month_first,
                     std::optional<std::int32_t> double_cutoff) {
  kvr_core::date::DateEntryOptions options;
  options.month_first = month_first.value_or(false);
  options.double_cutoff = double_cutoff;
  // The check has three outcomes: an error gives its message alone, a success without a value
  // gives a wholly empty reply, and a value gives the normalized date with its notes. At most one
  // of `normalized` and `error` is therefore set.
  auto checked = kvr_core::date::check_date_entry(text, options);
  if (!checked) return {std::nullopt, checked.error().message(), {}};
  if (!*checked) return {};
  return {std::move((*checked)->normalized), std::nullopt, std::move((*checked)->notes)};
}

void append_json(std::string& out, const DateCheck& check) {
  kvr_core::json::ObjectWriter(out)
      .field("normalized", check.normalized)
      .field("error", check.error)
      .field("notes", check.notes);
}

void append_json(std::string& out, const SoundexMatches& matches) {
  kvr_core::json::ObjectWriter(out).field("code", matches.code).field("matches", matches.matches);
}

void append_json(std::string& out, const RelationshipFinding& row) {
  kvr_core::json::ObjectWriter(out)
      .field("term", row.term)
      .field("kind", row.kind)
      .field("generations", row.generations)
      .field("nature", row.nature)
      .field("common_ancestors", row.common_ancestors)
      .field("path", row.path);
}

void append_json(std::string& out, const RelationshipReport& report) {
  kvr_core::json::ObjectWriter(out)
      .field("first", report.first)
      .field("second", report.second)
      .field("relationships", report.relationships);
}

}  // namespace kivora_app::tools
