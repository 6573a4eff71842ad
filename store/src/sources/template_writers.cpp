// The two writers of a source's template: its template values and its choice of template.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/source_templates_db.hpp"
#include "sources/template_writes.hpp"

namespace kvr_store::source_templates {

namespace {

using kvr_core::source_templates::TemplateField;
using kvr_core::unicode::is_blank;
using kvr_core::unicode::trim;

// A standard source key and the `master_source` column that holds its value. The column and
// the statement that fills it come from this table only, never from a caller's key.
struct StandardKey {
  // The name a template uses for the value; two keys may share one column.
  std::string_view key;
  // Also the key under which source_columns files the held value, so both sides must spell it
  // alike.
  std::string_view column;
  // Takes the value as ?1 and the source id as ?2; save_source_values binds them in that order.
  std::string_view fill;
};

// This column holds a row id while templates give a name, so source_columns and
// sort_standard_values both treat it apart and compare against this one constant.
constexpr std::string_view REPOSITORY_COLUMN = "repository_id";

// Seven keys cover six columns: publisher_location and publisher_place fill the same one. A save
// that gives both must therefore settle which value the column takes.
constexpr std::array<StandardKey, 7> STANDARD_KEYS = {{
    {"title", "title", "UPDATE master_source SET title=?1 WHERE id=?2"},
    {"author", "author", "UPDATE master_source SET author=?1 WHERE id=?2"},
    {"publisher", "publisher_name", "UPDATE master_source SET publisher_name=?1 WHERE id=?2"},
    {"publisher_location", "publisher_location",
     "UPDATE master_source SET publisher_location=?1 WHERE id=?2"},
    {"publisher_place", "publisher_location",
     "UPDATE master_source SET publisher_location=?1 WHERE id=?2"},
    {"published_date", "publish_date", "UPDATE master_source SET publish_date=?1 WHERE id=?2"},
    {"repository", REPOSITORY_COLUMN, "UPDATE master_source SET repository_id=?1 WHERE id=?2"},
}};

// The match is exact, case included. The pointer leads into the constant table, so a ColumnFill
// can hold it for as long as it likes.
const StandardKey* standard_key(std::string_view key) {
  const auto found = std::ranges::find(STANDARD_KEYS, key, &StandardKey::key);
  return found == STANDARD_KEYS.end() ? nullptr : &*found;
}

// The source's publication columns by column name (the repository's name under its id
// column); NULL and blank values are left out.
using Columns = std::map<std::string_view, std::string>;

// The LEFT JOIN keeps the row of a source without a repository; its name then reads as NULL and is
// left out like the other empty columns.
Result<Columns> source_columns(sqlite::Connection& db, std::int64_t source_id) {
  Columns columns;
  KVR_TRY(db.query_row<bool>(
      "SELECT m.title,m.author,m.publisher_name,m.publisher_location,m.publish_date,r.name FROM "
      "master_source m LEFT JOIN repository r ON r.id=m.repository_id WHERE m.id=?1",
      {source_id}, [&](const sqlite::Row& row) -> Result<bool> {
        // These names pair with the SELECT list by position, r.name under the repository column.
        // Changing one list without the other would file values under the wrong column. The array
        // is static because the returned map keeps views of its texts.
        static constexpr std::array<std::string_view, 6> NAMES = {
            "title",        "author",         "publisher_name", "publisher_location",
            "publish_date", REPOSITORY_COLUMN};
        for (int i = 0; i < static_cast<int>(NAMES.size()); ++i) {
          auto value = KVR_TRY(row.get_optional_text(i));
          // Leaving blanks out is what lets sort_standard_values treat a column of spaces as empty
          // and fill it. The text itself is kept untrimmed.
          if (value && !is_blank(*value)) columns.emplace(NAMES[i], std::move(*value));
        }
        return true;
      }));
  return columns;
}

// One column fill of a values save.
struct ColumnFill {
  // Points into STANDARD_KEYS, which gives the statement to run.
  const StandardKey* key;
  std::string text;
  std::optional<std::int64_t> repository;  // set for the repository column, in place of text

  // The repository id wins over the text, since the column refers to a repository row and must not
  // receive the name.
  sqlite::Param value() const {
    return repository ? sqlite::Param(*repository) : sqlite::Param(text);
  }
};

// How the standard values of a save land: the empty columns they fill, the values that differ
// from filled columns, and repository names that name no repository.
struct StandardValues {
  // At most one fill per column, because the first key to claim a column also enters it among the
  // held values.
  std::vector<ColumnFill> fills;
  // Filed by template key, not by column, with the trimmed value that was given.
  ValueMap different;
  ValueMap unknown_repository;
};

// Reads only; save_source_values does the writing later. With a title column of "Old" and an empty
// author column, the values title "New" and author "Ann" give one fill for author and put title
// "New" among the different ones.
Result<StandardValues> sort_standard_values(sqlite::Connection& db, std::int64_t source_id,
                                            const ValueMap& values) {
  auto columns = KVR_TRY(source_columns(db, source_id));
  StandardValues sorted;
  for (const auto& [key, value] : values) {
    const StandardKey* standard = standard_key(key);
    // Keys outside the table are left to save_source_values, which stores them in the template
    // link.
    if (standard == nullptr) continue;
    const std::string given(trim(value));
    // A blank standard value never clears a column.
    if (given.empty()) continue;
    if (const auto held = columns.find(standard->column); held != columns.end()) {
      // Both sides are trimmed, so a difference in outer spaces alone is no difference. An equal
      // value needs neither a fill nor a legacy entry.
      if (trim(held->second) != given) sorted.different[key] = given;
      continue;
    }
    if (standard->column == REPOSITORY_COLUMN) {
      // Several repositories may bear the same name; the lowest id is taken so that the choice is
      // repeatable.
      auto repository = KVR_TRY(db.query_optional<std::int64_t>(
          "SELECT id FROM repository WHERE name=?1 ORDER BY id LIMIT 1", {given},
          [](const sqlite::Row& row) { return row.get_int64(0); }));
      if (!repository) {
        sorted.unknown_repository[key] = given;
        continue;
      }
      sorted.fills.push_back({standard, given, *repository});
    } else {
      sorted.fills.push_back({standard, given, std::nullopt});
    }
    // A later key of the same column (publisher_place after publisher_location) compares
    // with the value just set.
    columns.emplace(standard->column, given);
  }
  return sorted;
}

// Looks for each value in the save itself first, then among the effective values, then in the
// field's default. The first empty field in template order ends the check.
Result<void> check_required(Store& store, std::int64_t source_id, const SourceTemplate& t,
                            const ValueMap& values) {
  const auto effective = KVR_TRY(effective_values(store, source_id, values));
  for (const auto& field : t.fields) {
    // Citation-specific fields are not held by the source, so a source save cannot be refused for
    // them.
    if (!field.required || field.citation_specific) continue;
    std::optional<std::string> value = field.default_value;
    if (auto given = values.find(field.key); given != values.end())
      value = given->second;
    else if (auto found = effective.find(field.key); found != effective.end())
      value = found->second;
    // A blank value in the save still takes precedence over a filled default, so clearing a
    // required field fails here.
    if (!value || is_blank(*value))
      return fail_message(fmt::format("required field '{}' is empty", field.label));
  }
  return {};
}

}  // namespace

bool is_standard_source_key(std::string_view key) { return standard_key(key) != nullptr; }

// The pointer leads into the template's own field list and is good only while that template lives
// unchanged.
const TemplateField* shared_field(const SourceTemplate& t, std::string_view key) {
  const auto found = std::ranges::find_if(t.fields, [&](const TemplateField& field) {
    return !field.citation_specific && field.key == key;
  });
  return found == t.fields.end() ? nullptr : &*found;
}

// Gathers the source's rows from four tables into one set of images. set_source_template writes
// the link, conflict and legacy tables, so a writer that touches a further table needs it in its
// scope too.
Result<RowImages> source_scope(sqlite::Connection& db, std::int64_t source_id) {
  RowImages images;
  for (std::string_view table :
       {"source_template_link", "source_template_conflict", "source_template_legacy", "citation"})
    history::merge_images(
        images, KVR_TRY(workflows::snapshot(db, table, "master_source_id=?1", {source_id})));
  return images;
}

// Adds the source's own row because a values save fills its columns; a change of template leaves
// that row alone and uses the narrower scope.
Result<RowImages> source_values_scope(sqlite::Connection& db, std::int64_t source_id) {
  auto images = KVR_TRY(source_scope(db, source_id));
  history::merge_images(images,
                        KVR_TRY(workflows::snapshot(db, "master_source", "id=?1", {source_id})));
  return images;
}

// Refuses a source without a template, a template that cannot be found and empty required fields
// before the edit opens. It then splits the values: standard ones go to empty columns or to a
// legacy row, other shared ones into the link's JSON.
Result<void> save_source_values(Store& store, std::int64_t source_id, const ValueMap& values) {
  auto& db = connection(store);
  const auto template_id = KVR_TRY(source_template(store, source_id));
  if (!template_id) return fail_message("Choose a source template first");
  const auto found = KVR_TRY(store.get_source_template_db(*template_id));
  if (!found) return fail_message("Template not found");
  const SourceTemplate& t = *found;
  KVR_TRY(check_required(store, source_id, t, values));

  // Starting from the stored values keeps those whose keys this save does not mention. Given keys
  // that are neither standard nor shared by the template are passed over.
  ValueMap shared = KVR_TRY(stored_values(store, source_id));
  for (const auto& [key, value] : values)
    if (!is_standard_source_key(key) && shared_field(t, key) != nullptr) shared[key] = value;
  auto standard = KVR_TRY(sort_standard_values(db, source_id, values));
  // No repository is created behind the user's back: the name stays a template value.
  for (auto& [key, value] : standard.unknown_repository) shared[key] = std::move(value);
  // Built only after the unknown repository names have joined the shared values, or those names
  // would be lost.
  const std::string shared_json = values_json(shared);

  return workspace_edit(
      store, "Edit source template fields",
      [&](sqlite::Connection& conn) { return source_values_scope(conn, source_id); },
      [&](sqlite::Connection& conn) -> Result<void> {
        // Only columns found empty get a statement, so a save does not replace a filled column.
        for (const auto& fill : standard.fills)
          KVR_TRY(conn.execute(fill.key->fill, {fill.value(), source_id}));
        // The column keeps its value and the differing ones go to a legacy row, so neither side is
        // lost.
        if (!standard.different.empty())
          KVR_TRY(keep_legacy_values(conn, source_id, DIFFERENT_CANONICAL, standard.different,
                                     template_id));
        // Replaces the whole JSON, which is why shared began as the stored values.
        KVR_TRY(conn.execute(
            "UPDATE source_template_link SET field_values=?1 WHERE master_source_id=?2",
            {shared_json, source_id}));
        // Comes last so that the citation text is made after the columns and the link have their
        // new values.
        return regenerate_citation_text(store, source_id, std::nullopt);
      });
}

// Replaces the source's template, or removes it when no id is given, and carries over the values
// the new template shares.
Result<void> set_source_template(Store& store, std::int64_t source_id,
                                 const std::optional<std::string>& template_id) {
  KVR_TRY(workflows::validate_target(connection(store),
                                     {kvr_core::model::LinkTargetKind::MasterSource, source_id}));
  const auto current = KVR_TRY(state(store, source_id));
  // Choosing the current template again is no edit, unless conflicts are listed: then the edit
  // runs to mark them resolved.
  if (template_id == current.template_id && current.conflicts.empty()) return {};
  const ValueMap& old_values = current.field_values;

  return workspace_edit(
      store, "Change source template",
      [&](sqlite::Connection& conn) { return source_scope(conn, source_id); },
      [&](sqlite::Connection& conn) -> Result<void> {
        std::optional<std::int64_t> row_id;
        ValueMap kept;
        if (template_id) {
          // The link refers to the template by its numeric row id, while callers pass the text id.
          // Without a template the row id stays empty and no link is inserted below.
          KVR_READ(row_id, conn.query_int64("SELECT id FROM source_template WHERE template_id=?1",
                                            {*template_id}));
          const auto found = KVR_TRY(store.get_source_template_db(*template_id));
          if (!found) return fail_message("Template not found");
          for (const auto& [key, value] : old_values)
            if (shared_field(*found, key) != nullptr) kept.emplace(key, value);
        }
        // The legacy row takes the whole old set with the old template's id, not just the dropped
        // keys. If the old values are a and b and the new template shares only a, the link keeps a
        // and the legacy row holds both. Nothing is added when every value carries over.
        if (kept != old_values)
          KVR_TRY(keep_legacy_values(conn, source_id, REMOVED_TEMPLATE, old_values,
                                     current.template_id));
        // Deleting first serves both cases: a new template gets a fresh link, and a removed one
        // leaves none.
        KVR_TRY(conn.execute("DELETE FROM source_template_link WHERE master_source_id=?1",
                             {source_id}));
        if (row_id)
          KVR_TRY(conn.execute(
              "INSERT INTO source_template_link(master_source_id,template_id,field_values) "
              "VALUES(?1,?2,?3)",
              {source_id, *row_id, values_json(kept)}));
        // Conflict rows are marked, not deleted, so they remain as a record.
        KVR_TRY(
            conn.execute("UPDATE source_template_conflict SET resolved=1 WHERE master_source_id=?1",
                         {source_id}));
        return {};
      });
}

}  // namespace kvr_store::source_templates
