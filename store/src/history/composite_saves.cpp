// Saves that chain several undoable edits and still leave one undo entry: the nested edits
// journal as they always do, then their entries are folded into one of the outer edit.
#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/citations_db.hpp"
#include "sources/master_sources_db.hpp"
#include "sources/source_templates_db.hpp"
#include "sources/template_writes.hpp"

namespace kvr_store::source_templates {

namespace {

// Runs `nested(db)` inside one outer edit over the source's template values and row. The
// journal rows the nested edits wrote are numbered above what the journal held before, so
// they are found by number; the caller holds the store alone for the whole call.
template <typename F>
Result<void> folded_edit(Store& store, std::string_view label, const std::int64_t& source_id,
                         F&& nested) {
  auto& db = connection(store);
  const auto seq0 = KVR_TRY(db.query_int64("SELECT COALESCE(MAX(seq),0) FROM op_history"));
  const auto log0 = KVR_TRY(db.query_int64("SELECT COALESCE(MAX(id),0) FROM change_log"));
  return workspace_edit(
      store, label, [&](sqlite::Connection& conn) { return source_values_scope(conn, source_id); },
      [&](sqlite::Connection& conn) -> Result<void> {
        KVR_TRY(nested());
        KVR_TRY(conn.execute("DELETE FROM op_history WHERE seq>?1", {seq0}));
        // Rows of other entities that the nested writes logged stay.
        KVR_TRY(conn.execute("DELETE FROM change_log WHERE entity='edit' AND id>?1", {log0}));
        return {};
      });
}

std::optional<std::string> value_of(const ValueMap& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

}  // namespace

Result<std::int64_t> save_source_with_template(Store& store, std::optional<std::int64_t> id,
                                               const MasterSourceInput& input,
                                               const std::optional<std::string>& template_id,
                                               const ValueMap& values) {
  std::int64_t source = id.value_or(-1);
  KVR_TRY(folded_edit(store, "Save source", source, [&]() -> Result<void> {
    KVR_READ(source, workflows::save_source(store, id, input));
    KVR_TRY(set_source_template(store, source, template_id));
    // Without a template there is nothing for the values to fill.
    if (template_id) KVR_TRY(save_source_values(store, source, values));
    return {};
  }));
  return source;
}

Result<std::int64_t> save_legacy_api_citation(Store& store, std::int64_t master_source_id,
                                              std::string_view template_id,
                                              const ValueMap& values) {
  const auto found = KVR_TRY(store.get_source_template_db(template_id));
  if (!found) return fail_message("Template not found");
  const SourceTemplate& t = *found;
  ValueMap source_values;
  ValueMap citation_values;
  for (const auto& [key, value] : values) {
    if (is_standard_source_key(key) || shared_field(t, key) != nullptr)
      source_values.emplace(key, value);
    if (key != "page" && key != "text" && !kvr_core::unicode::is_blank(value))
      citation_values.emplace(key, value);
  }
  const auto effective = KVR_TRY(effective_values(store, master_source_id, values));
  if (auto valid = t.validate(effective); !valid) return fail_message(valid.error().text);

  const std::optional<std::string> chosen{std::string(template_id)};
  CitationInput input;
  input.master_source_id = master_source_id;
  input.page_number = value_of(values, "page");
  input.comment = value_of(values, "text");
  std::int64_t citation = 0;
  KVR_TRY(folded_edit(store, "Add templated citation", master_source_id, [&]() -> Result<void> {
    KVR_TRY(set_source_template(store, master_source_id, chosen));
    KVR_TRY(save_source_values(store, master_source_id, source_values));
    KVR_READ(citation, workflows::save_citation_impl(store, std::nullopt, input, chosen, values,
                                                     std::nullopt, false));
    KVR_TRY(connection(store).execute("UPDATE citation SET template_values=?1 WHERE id=?2",
                                      {values_json(citation_values), citation}));
    return {};
  }));
  return citation;
}

}  // namespace kvr_store::source_templates
