/*
 * Saves, links, unlinks and deletes citations, each as a workspace edit made of a scope, which
 * snapshots the rows concerned, and a body that changes them. A save first works out its values
 * and texts in prepare_save, so a wrong template or invalid values are refused before the edit
 * opens. The body then writes the citation row, the prepared texts, the extra details and, for a
 * new citation, its link. A scope has to cover the rows its body changes, so the two must be
 * altered together.
 */
#include <fmt/format.h>

#include <algorithm>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "facts/targets.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/citations_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::workflows {

namespace {

using kvr_core::model::link_target_kind_code;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::source_templates::SourceTemplate;

// These three columns are also the conflict key in link_citation, so the condition matches at most
// one link. Parameters are bound in the order citation, kind, target.
constexpr sqlite::Clause LINK_WHERE = "citation_id=?1 AND target_kind=?2 AND target_id=?3";

std::int64_t clamp_certainty(std::int64_t certainty) {
  return std::clamp<std::int64_t>(certainty, 0, 3);
}

// A shared field is one the template does not mark as citation specific. Without a template, or
// for a key the template does not list, the answer is false, so such values are kept with the
// citation.
bool is_shared_field(const SourceTemplate* source_template, const std::string& key) {
  if (source_template == nullptr) return false;
  return std::ranges::any_of(source_template->fields, [&](const auto& field) {
    return !field.citation_specific && field.key == key;
  });
}

// What a save writes, worked out before its edit opens.
struct PreparedSave {
  // The template of the source as stored, not the id the caller passed.
  std::optional<std::string> template_id;
  // None: the stored values stay as they are.
  std::optional<std::string> values_json;
  // Both texts stay unset for a source without a template, and write_citation then leaves those
  // columns untouched.
  std::string footnote;
  std::optional<std::string> abbreviated;
};

// A new citation, a missing row and a NULL column all give an empty map.
Result<ValueMap> stored_citation_values(Store& store, std::optional<std::int64_t> id) {
  if (!id) return ValueMap{};
  auto text = KVR_TRY(connection(store).query_optional<std::optional<std::string>>(
      "SELECT template_values FROM citation WHERE id=?1", {*id},
      [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  if (!text || !*text) return ValueMap{};
  return source_templates::parse_values(**text);
}

// The values kept and the texts rendered. Absent field values keep every stored value, so a
// save from a form that does not show them loses none.
Result<PreparedSave> prepare_save(Store& store, std::optional<std::int64_t> id,
                                  const CitationInput& input,
                                  const std::optional<std::string>& template_id,
                                  const std::optional<ValueMap>& field_values) {
  PreparedSave prepared;
  KVR_READ(prepared.template_id, source_templates::source_template(store, input.master_source_id));
  // The caller's template id serves only as a check against the source's own. Passing none skips
  // it, and passing an id for a source without a template fails.
  if (template_id && prepared.template_id != template_id)
    return fail_message("Change the template in Edit Source first");
  std::optional<SourceTemplate> loaded;
  if (prepared.template_id) KVR_READ(loaded, store.get_source_template_db(*prepared.template_id));
  const SourceTemplate* t = loaded ? &*loaded : nullptr;

  const ValueMap stored = KVR_TRY(stored_citation_values(store, id));
  ValueMap kept = stored;
  ValueMap render = stored;
  if (field_values) {
    // Suppose author is shared and volume is citation specific, with author A and volume 1 stored,
    // and author B and volume 2 submitted. The filter keeps author A, the loop sets volume 2 and
    // skips author, so author A and volume 2 are stored. Had volume been left out of the
    // submission, its stored value would be dropped.
    kept = prepared.template_id ? template_value_filter(stored, t) : stored;
    for (const auto& [key, value] : *field_values)
      if (!is_shared_field(t, key)) kept.insert_or_assign(key, value);
    // Rendering also uses the submitted shared values, so in that example the footnote is made
    // with author B although the citation keeps A.
    render = kept;
    for (const auto& [key, value] : *field_values) render.insert_or_assign(key, value);
    prepared.values_json = source_templates::values_json(kept);
  }
  // The source names a template the tree does not have, so no text can be rendered and the save is
  // refused.
  if (prepared.template_id && t == nullptr) return fail_message("Template not found");
  if (t == nullptr) return prepared;

  // render holds the citation's side of the values; the page number and comment from the input are
  // laid over the result last and win over fields with those keys.
  auto values = KVR_TRY(source_templates::effective_values(store, input.master_source_id, render));
  if (input.page_number) values["page"] = *input.page_number;
  if (input.comment) values["text"] = *input.comment;
  // Validation sees the final values, with page and comment included, and a failure here leaves
  // the store unchanged.
  if (auto valid = t->validate(values); !valid) return fail_message(valid.error().text);
  prepared.footnote = t->format_full(values);
  if (t->short_format)
    prepared.abbreviated = kvr_core::source_templates::render(t->fields, *t->short_format, values);
  return prepared;
}

// With a template, the texts and the record of them are written from the same parameters, which is
// how regenerate_citation_text later recognizes them as generated. COALESCE keeps the stored
// values when none were submitted. Without a template only submitted values are written.
Result<void> write_citation(Store& store, std::int64_t id, const PreparedSave& prepared) {
  auto& db = connection(store);
  if (prepared.template_id) {
    KVR_TRY(
        db.execute("UPDATE citation SET template_values=COALESCE(?1,template_values),footnote=?2,"
                   "abbreviated=?3,template_generated=json_object('template_id',?5,'footnote',?2,"
                   "'abbreviated',?3) WHERE id=?4",
                   {prepared.values_json, prepared.footnote, prepared.abbreviated, id,
                    *prepared.template_id}));
  } else if (prepared.values_json) {
    KVR_TRY(db.execute("UPDATE citation SET template_values=?1 WHERE id=?2",
                       {prepared.values_json, id}));
  }
  return {};
}

// The closure is called after this function has returned, so it captures its arguments by value.
Scope link_scope(std::int64_t citation_id, LinkTargetKind kind, std::int64_t target_id) {
  return [=](sqlite::Connection& db) {
    return snapshot(db, "citation_link", LINK_WHERE,
                    {citation_id, link_target_kind_code(kind), target_id});
  };
}

}  // namespace

// Keeps the stored values of shared fields only. Citation-specific values are left out because the
// submitted ones replace them, and without a template the result is empty.
ValueMap template_value_filter(const ValueMap& stored, const SourceTemplate* source_template) {
  ValueMap kept;
  for (const auto& [key, value] : stored)
    if (is_shared_field(source_template, key)) kept.emplace(key, value);
  return kept;
}

// With link false only the citation row is covered. Otherwise its links and its extra setting are
// included as well.
Result<RowImages> save_citation_scope(sqlite::Connection& db, std::int64_t id, bool link) {
  auto images = KVR_TRY(snapshot(db, "citation", "id=?1", {id}));
  if (!link) return images;
  history::merge_images(images, KVR_TRY(snapshot(db, "citation_link", "citation_id=?1", {id})));
  history::merge_images(images,
                        KVR_TRY(snapshot(db, "setting", "name=?1", {citation_extra_name(id)})));
  return images;
}

Result<std::int64_t> save_citation_impl(Store& store, std::optional<std::int64_t> id,
                                        const CitationInput& input,
                                        const std::optional<std::string>& template_id,
                                        const std::optional<ValueMap>& field_values,
                                        const std::optional<CitationExtra>& extra, bool link) {
  // A link is made only for a new citation; when an existing one is saved, the target and
  // certainty in the input are ignored.
  const bool links_new = !id && link && input.target;
  if (links_new) {
    KVR_TRY(check_citation_kind(input.target->kind));
    KVR_TRY(validate_target(connection(store), *input.target));
  }
  const auto prepared = KVR_TRY(prepare_save(store, id, input, template_id, field_values));
  // A new citation has no id yet, so the scope starts with -1. The lambda reads the variable by
  // reference and covers the real row once create_citation has set it.
  std::int64_t scoped = id.value_or(-1);
  return workspace_edit(
      store, "Save citation",
      [&](sqlite::Connection& db) { return save_citation_scope(db, scoped, link); },
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        if (id) {
          auto changed = KVR_TRY(
              db.execute("UPDATE citation SET master_source_id=?1,page_number=?2,comment=?3,"
                         "include_comment=?4 WHERE id=?5",
                         {input.master_source_id, input.page_number, input.comment,
                          input.include_comment.value_or(false) ? 1 : 0, *id}));
          // SQLite counts matched rows even when their values do not change, so zero means that
          // the citation is gone.
          if (changed == 0) return fail_message("Citation no longer exists");
        } else {
          // The target is cleared on a copy because the link is inserted further down, with its
          // certainty clamped.
          CitationInput row = input;
          row.target.reset();
          KVR_READ(scoped, store.create_citation(row));
        }
        // This needs the row to exist and the final id in scoped, so it follows both branches.
        KVR_TRY(write_citation(store, scoped, prepared));
        if (extra) KVR_TRY(write_citation_extra(store, scoped, *extra));
        if (links_new)
          KVR_TRY(
              db.execute("INSERT INTO citation_link(citation_id,target_kind,target_id,certainty) "
                         "VALUES(?1,?2,?3,?4)",
                         {scoped, link_target_kind_code(input.target->kind), input.target->id,
                          clamp_certainty(input.certainty.value_or(0))}));
        return scoped;
      });
}

// The kind and the target are checked before the edit opens. Linking the same target again updates
// the existing row: certainty 1 followed by 3 leaves one link with 3.
Result<void> link_citation(Store& store, std::int64_t citation_id, std::int64_t target_id,
                           LinkTargetKind kind, std::int64_t certainty) {
  KVR_TRY(check_citation_kind(kind));
  KVR_TRY(validate_target(connection(store), LinkTarget{kind, target_id}));
  return workspace_edit(
      store, "Link citation", link_scope(citation_id, kind, target_id),
      [&](sqlite::Connection& db) -> Result<void> {
        KVR_TRY(db.execute(
            "INSERT INTO citation_link(citation_id,target_kind,target_id,certainty) "
            "VALUES(?1,?2,?3,?4) ON CONFLICT(citation_id,target_kind,target_id) DO UPDATE SET "
            "certainty=excluded.certainty",
            {citation_id, link_target_kind_code(kind), target_id, clamp_certainty(certainty)}));
        return {};
      });
}

// The target is not validated, so a link can be removed even when its target no longer exists.
// Removing a link that is not there changes nothing and is no error.
Result<void> unlink_citation(Store& store, std::int64_t citation_id, std::int64_t target_id,
                             LinkTargetKind kind) {
  return workspace_edit(store, "Unlink citation", link_scope(citation_id, kind, target_id),
                        [&](sqlite::Connection& db) -> Result<void> {
                          KVR_TRY(
                              db.execute("DELETE FROM citation_link WHERE citation_id=?1 AND "
                                         "target_kind=?2 AND target_id=?3",
                                         {citation_id, link_target_kind_code(kind), target_id}));
                          return {};
                        });
}

// Other records refer to a citation by kind and id or by a setting name, so they are removed here
// one by one. The names and the target are built once and shared by the scope and the body, which
// keeps both on the same rows.
Result<void> delete_citation(Store& store, std::int64_t citation_id) {
  const std::string template_setting = fmt::format("citation-template:{}", citation_id);
  const std::string extra_setting = citation_extra_name(citation_id);
  const std::string exchange_setting = fmt::format("gedcom-extra:citation:{}", citation_id);
  const LinkTarget target{LinkTargetKind::Citation, citation_id};
  const std::span<const LinkTarget> targets(&target, 1);
  const std::string_view kind = link_target_kind_code(LinkTargetKind::Citation);
  auto scope = [&](sqlite::Connection& db) -> Result<RowImages> {
    auto images = KVR_TRY(snapshot(db, "citation", "id=?1", {citation_id}));
    history::merge_images(images,
                          KVR_TRY(snapshot(db, "citation_link", "citation_id=?1", {citation_id})));
    history::merge_images(images,
                          KVR_TRY(snapshot(db, "setting", "name IN (?1,?2,?3)",
                                           {template_setting, extra_setting, exchange_setting})));
    for (std::string_view table : {"record_note", "media_link"})
      history::merge_images(images, KVR_TRY(snapshot(db, table, "target_kind=?1 AND target_id=?2",
                                                     {kind, citation_id})));
    // The same attachment selection is passed to delete_attached below; a wider one there would
    // delete rows that have no image in this scope.
    history::merge_images(images, KVR_TRY(attachments::snapshot_attached(
                                      db, targets, attachments::TASKS_AND_WEB_LINKS)));
    return images;
  };
  return workspace_edit(
      store, "Delete citation", scope, [&](sqlite::Connection& db) -> Result<void> {
        KVR_TRY(attachments::delete_attached(db, targets, attachments::TASKS_AND_WEB_LINKS));
        KVR_TRY(db.execute("DELETE FROM record_note WHERE target_kind=?1 AND target_id=?2",
                           {kind, citation_id}));
        KVR_TRY(db.execute("DELETE FROM media_link WHERE target_kind=?1 AND target_id=?2",
                           {kind, citation_id}));
        KVR_TRY(db.execute("DELETE FROM setting WHERE name IN (?1,?2,?3)",
                           {template_setting, extra_setting, exchange_setting}));
        KVR_TRY(db.execute("DELETE FROM citation WHERE id=?1", {citation_id}));
        return {};
      });
}

// The template belongs to the source, so its id comes from there and only the values come from the
// citation. None means that the source has no template; whether the tree still holds the named one
// is not checked.
Result<std::optional<std::pair<std::string, ValueMap>>> citation_template(
    Store& store, std::int64_t citation_id) {
  auto source_id = KVR_TRY(connection(store).query_int64(
      "SELECT master_source_id FROM citation WHERE id=?1", {citation_id}));
  auto template_id = KVR_TRY(source_templates::source_template(store, source_id));
  if (!template_id) return std::nullopt;
  auto text = KVR_TRY(connection(store).query_text(
      "SELECT template_values FROM citation WHERE id=?1", {citation_id}));
  return std::pair{std::move(*template_id), source_templates::parse_values(text)};
}

}  // namespace kvr_store::workflows
