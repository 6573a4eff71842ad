// The JSON forms of an export: the options that the export form sends, and the summary that
// an export or its preview answers with.
#include "kvr_core/json_writer.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"

namespace kvr_migrate::gedcom {

namespace json = kvr_core::json;

// The reader is built on the first call and kept for later ones, as a function-local static is
// initialised once. read_export_options passes this function on as the reader of its nested scope
// object.
json::Result<ExportScope> read_export_scope(const json::Value& value) {
  static const auto reader = json::record<ExportScope>(
      "struct ExportScope", json::defaulted("people", &ExportScope::people),
      json::defaulted("ancestors", &ExportScope::ancestors),
      json::defaulted("descendants", &ExportScope::descendants),
      json::defaulted("spouses", &ExportScope::spouses));
  return reader(value);
}

// The quoted names are the keys of the JSON object and stand apart from the C++ names: renaming a
// member leaves the format alone, while changing a string changes what the sender must write.
json::Result<ExportOptions> read_export_options(const json::Value& value) {
  static const auto reader = json::record<ExportOptions>(
      "struct ExportOptions", json::defaulted("scope", &ExportOptions::scope, read_export_scope),
      json::defaulted("privatizeLiving", &ExportOptions::privatize_living),
      json::defaulted("excludePrivate", &ExportOptions::exclude_private),
      json::defaulted("includeNotes", &ExportOptions::include_notes),
      json::defaulted("includeSources", &ExportOptions::include_sources),
      json::defaulted("includeMedia", &ExportOptions::include_media),
      json::defaulted("currentYear", &ExportOptions::current_year));
  return reader(value);
}

// Built at compile time, unlike the two readers above. A new member of the summary reaches the
// JSON only once it has a line here.
constexpr auto EXPORT_SUMMARY_FIELDS = json::record<ExportSummary>(
    "struct ExportSummary", json::field("individuals", &ExportSummary::individuals),
    json::field("families", &ExportSummary::families),
    json::field("sources", &ExportSummary::sources), json::field("path", &ExportSummary::path),
    json::field("warnings", &ExportSummary::warnings));

// Hands the caller's string to the field table instead of returning one of its own.
void append_json(std::string& out, const ExportSummary& summary) {
  EXPORT_SUMMARY_FIELDS.write(out, summary);
}

}  // namespace kvr_migrate::gedcom
