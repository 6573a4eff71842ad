/*
 * Keeps additional details of a citation as JSON in the settings table, under a name built from
 * the citation's id. Reading turns a missing or unreadable setting into a default record, and
 * writing removes the setting when the normalized record equals that default, so the two
 * directions agree. write_citation_extra opens no edit of its own and can run inside a larger one;
 * save_citation_extra wraps it in a workspace edit for use alone.
 */
#include "kvr_store/sources/citation_extras.hpp"

#include <fmt/format.h>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::workflows {

namespace {

namespace json = kvr_core::json;

// Text that is blank after trimming becomes none, so "  " and an absent value end up the same.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = kvr_core::unicode::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// One field table drives both the reader and the writer, so the key names cannot drift apart.
// Renaming a key would orphan that value in settings already stored.
constexpr auto CITATION_EXTRA_FIELDS =
    json::record<CitationExtra>("struct CitationExtra",
                                json::defaulted("guidance", &CitationExtra::guidance,
                                                kvr_core::source_templates::read_citation_guidance),
                                json::defaulted("web_address", &CitationExtra::web_address),
                                json::defaulted("include_web", &CitationExtra::include_web),
                                json::defaulted("reference_note", &CitationExtra::reference_note));

json::Result<CitationExtra> read_citation_extra(const json::Value& value) {
  return CITATION_EXTRA_FIELDS(value);
}

void append_json(std::string& out, const CitationExtra& extra) {
  CITATION_EXTRA_FIELDS.write(out, extra);
}

// Snapshots look the setting up by this exact name, so citation 12 must give "citation-extra:12"
// wherever it is written, read or deleted.
std::string citation_extra_name(std::int64_t citation_id) {
  return fmt::format("citation-extra:{}", citation_id);
}

std::string citation_extra_json(const CitationExtra& extra) { return json::to_text(extra); }

// Text that cannot be read gives a default record and no error, so a damaged setting does not stop
// its citation from being loaded.
CitationExtra parse_citation_extra(std::string_view text) {
  auto extra = json::read_text(text, read_citation_extra);
  return extra ? std::move(*extra) : CitationExtra{};
}

Result<CitationExtra> citation_extra(Store& store, std::int64_t citation_id) {
  auto text = KVR_TRY(store.get_setting(citation_extra_name(citation_id)));
  if (!text) return CitationExtra{};
  return parse_citation_extra(*text);
}

// Only the two free texts are normalized; guidance and include_web are copied unchanged.
CitationExtra normal_citation_extra(const CitationExtra& extra) {
  CitationExtra normal = extra;
  normal.web_address = trimmed_or_none(extra.web_address);
  normal.reference_note = trimmed_or_none(extra.reference_note);
  return normal;
}

Result<void> write_citation_extra(Store& store, std::int64_t citation_id,
                                  const CitationExtra& extra) {
  const CitationExtra normal = normal_citation_extra(extra);
  const std::string name = citation_extra_name(citation_id);
  // The comparison uses the normalized record, so a form holding only blanks clears the setting
  // instead of storing an empty one.
  if (normal == CitationExtra{}) {
    return connection(store).execute_owned("DELETE FROM setting WHERE name=?1", {name});
  }
  return store.set_setting(name, citation_extra_json(normal));
}

Result<bool> citation_exists(Store& store, std::int64_t citation_id) {
  return KVR_TRY(connection(store).query_int64("SELECT EXISTS(SELECT 1 FROM citation WHERE id=?1)",
                                               {citation_id})) != 0;
}

Result<void> save_citation_extra(Store& store, std::int64_t citation_id,
                                 const CitationExtra& extra) {
  const std::string name = citation_extra_name(citation_id);
  // The snapshot covers just the one setting row, which is all that write_citation_extra changes.
  return workspace_edit(
      store, "Edit citation",
      [&](sqlite::Connection& db) { return snapshot(db, "setting", "name=?1", {name}); },
      [&](sqlite::Connection&) { return write_citation_extra(store, citation_id, extra); });
}

}  // namespace kvr_store::workflows
