// The footnote and short text that a source's template generates for its citations, and the
// record of what was generated that tells them apart from texts the user wrote.
#include <algorithm>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

namespace {

// A citation is still generated while its texts equal the recorded ones (NULL equal to a
// JSON null) and the record names the source's current template.
constexpr std::string_view GENERATED_CITATIONS =
    "SELECT id,template_values,page_number,comment FROM citation WHERE master_source_id=?1 AND "
    "(?2 IS NULL OR id=?2) AND json_extract(template_generated,'$.template_id')=?3 AND footnote "
    "IS json_extract(template_generated,'$.footnote') AND abbreviated IS "
    "json_extract(template_generated,'$.abbreviated')";

// Holds copies of the columns a rendering needs, so that they outlive the row they were read from.
struct Candidate {
  std::int64_t id = 0;
  ValueMap values;
  std::optional<std::string> page_number;
  std::optional<std::string> comment;
};

}  // namespace

// Renders the texts again for one citation, or for all of the source's citations when citation_id
// is none, since the query then binds NULL to ?2 and drops that condition. Citations whose
// footnote or short text differs from the record are not selected, so wording entered by the user
// survives. A source without a template, or with one the tree lacks, is left alone and counts as
// success.
Result<void> regenerate_citation_text(Store& store, std::int64_t source_id,
                                      std::optional<std::int64_t> citation_id) {
  auto template_id = KVR_TRY(source_template(store, source_id));
  if (!template_id) return {};
  auto found = KVR_TRY(store.get_source_template_db(*template_id));
  if (!found) return {};
  const SourceTemplate& t = *found;
  auto& db = connection(store);
  // The rows are collected before any is updated, because the updates change the very columns the
  // query filters on and SQLite leaves undefined what a running SELECT sees of such changes.
  std::vector<Candidate> candidates;
  KVR_TRY(db.query(GENERATED_CITATIONS, {source_id, citation_id, t.id},
                   [&](const sqlite::Row& row) -> Result<void> {
                     Candidate candidate;
                     KVR_READ(candidate.id, row.get_int64(0));
                     auto values = KVR_TRY(row.get_optional_text(1));
                     // A NULL column is treated like an empty text.
                     candidate.values = parse_values(values.value_or(""));
                     KVR_READ(candidate.page_number, row.get_optional_text(2));
                     KVR_READ(candidate.comment, row.get_optional_text(3));
                     candidates.push_back(std::move(candidate));
                     return {};
                   }));
  for (const auto& candidate : candidates) {
    auto values = KVR_TRY(effective_values(store, source_id, candidate.values));
    // The citation's own page number and comment take the place of any value already under "page"
    // and "text". When the column is NULL, the value from the map stays.
    if (candidate.page_number) values["page"] = *candidate.page_number;
    if (candidate.comment) values["text"] = *candidate.comment;
    const std::string footnote = t.format_full(values);
    // Without a short format this stays none, so the column becomes NULL and the record holds a
    // JSON null, which the query's IS comparison still treats as equal.
    std::optional<std::string> abbreviated;
    if (t.short_format)
      abbreviated = kvr_core::source_templates::render(t.fields, *t.short_format, values);
    // The same parameters fill the columns and the record, so the two agree after the update and
    // the citation is still recognized as generated next time. Writing only the columns would make
    // it look edited by hand.
    KVR_TRY(
        db.execute("UPDATE citation SET footnote=?1,abbreviated=?2,template_generated=json_object("
                   "'template_id',?4,'footnote',?1,'abbreviated',?2) WHERE id=?3",
                   {footnote, abbreviated, candidate.id, t.id}));
  }
  return {};
}

// Limits the regeneration to one citation, using the source it belongs to now.
Result<void> refresh_citation(Store& store, std::int64_t citation_id) {
  auto source_id = KVR_TRY(connection(store).query_int64(
      "SELECT master_source_id FROM citation WHERE id=?1", {citation_id}));
  return regenerate_citation_text(store, source_id, citation_id);
}

// Gathers the citation from three places: its own row, the setting with its extra details, and its
// links.
Result<CitationClipboard> citation_clipboard(Store& store, std::int64_t citation_id) {
  auto clipboard = KVR_TRY(connection(store).query_row<CitationClipboard>(
      "SELECT master_source_id,page_number,comment,include_comment,footnote,abbreviated,"
      "template_values,template_generated FROM citation WHERE id=?1",
      {citation_id}, [](const sqlite::Row& row) -> Result<CitationClipboard> {
        CitationClipboard c;
        KVR_READ(c.master_source_id, row.get_int64(0));
        KVR_READ(c.page_number, row.get_optional_text(1));
        KVR_READ(c.comment, row.get_optional_text(2));
        c.include_comment = KVR_TRY(row.get_int64(3)) != 0;
        KVR_READ(c.footnote, row.get_optional_text(4));
        KVR_READ(c.abbreviated, row.get_optional_text(5));
        KVR_READ(c.template_values, row.get_text(6));
        KVR_READ(c.template_generated, row.get_optional_text(7));
        return c;
      }));
  KVR_READ(clipboard.extra, workflows::citation_extra(store, citation_id));
  // A citation can have several links, so the highest certainty is taken: links with 1 and 3 give
  // 3. MAX over no links is NULL, which COALESCE turns into 0.
  KVR_READ(clipboard.certainty,
           connection(store).query_int64(
               "SELECT COALESCE(MAX(certainty),0) FROM citation_link WHERE citation_id=?1",
               {citation_id}));
  return clipboard;
}

// Covers the citation row, its links and its extra setting, the three places that paste_citation
// writes to.
Result<RowImages> citation_snapshot(Store& store, std::int64_t citation_id) {
  auto& db = connection(store);
  auto images = KVR_TRY(workflows::snapshot(db, "citation", "id=?1", {citation_id}));
  history::merge_images(
      images, KVR_TRY(workflows::snapshot(db, "citation_link", "citation_id=?1", {citation_id})));
  history::merge_images(
      images, KVR_TRY(workflows::snapshot(db, "setting", "name=?1",
                                          {workflows::citation_extra_name(citation_id)})));
  return images;
}

// The new link uses the certainty argument and not the one stored in the clipboard. Without a
// target the citation is pasted unlinked.
Result<std::int64_t> paste_citation(Store& store, std::string_view label,
                                    const CitationClipboard& clipboard,
                                    const std::optional<kvr_core::model::LinkTarget>& target,
                                    std::int64_t certainty) {
  std::int64_t pasted = -1;  // no rows before the paste
  // The scope captures pasted by reference, so once the insert has set it, a snapshot taken
  // through the same function finds the new rows.
  return workspace_edit(
      store, label, [&](sqlite::Connection&) { return citation_snapshot(store, pasted); },
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        KVR_TRY(db.execute(
            "INSERT INTO citation(master_source_id,page_number,comment,footnote,abbreviated,"
            "include_comment,template_values,template_generated) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
            {clipboard.master_source_id, clipboard.page_number, clipboard.comment,
             clipboard.footnote, clipboard.abbreviated, clipboard.include_comment ? 1 : 0,
             clipboard.template_values, clipboard.template_generated}));
        // The row id must be read before the next insert on this connection, which would replace
        // it.
        pasted = db.last_insert_rowid();
        KVR_TRY(workflows::write_citation_extra(store, pasted, clipboard.extra));
        // Certainty is limited to 0 through 3, so 7 is stored as 3 and -2 as 0.
        if (target) {
          KVR_TRY(
              db.execute("INSERT INTO citation_link(citation_id,target_kind,target_id,certainty) "
                         "VALUES(?1,?2,?3,?4)",
                         {pasted, kvr_core::model::link_target_kind_code(target->kind), target->id,
                          std::clamp<std::int64_t>(certainty, 0, 3)}));
        }
        // The copied texts may be out of date if the source changed after the copy. They are
        // rendered again only when they still match the copied record and the source still uses
        // that template; otherwise they stay exactly as copied.
        KVR_TRY(refresh_citation(store, pasted));
        return pasted;
      });
}

}  // namespace kvr_store::source_templates
