// Creating and editing a user source template: its checks, its rows, and the values of the
// sources that use it.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

namespace {

using kvr_core::source_templates::field_type_text;
using kvr_core::source_templates::STANDARD_SOURCE_KEYS;
using kvr_core::source_templates::TemplateField;
using kvr_core::unicode::is_blank;

// Checks a template completely before any write, then saves its row and fields as one workspace
// edit and brings the sources that use it into line. The flags that tell per-citation fields from
// shared ones are read before the field rows are replaced, since comparing old with new shows
// which values must change sides. For each linked source the values move first and the citation
// text is regenerated afterwards, so the text is built from values already in their new place.
bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A template without fields passes. Keys are compared by case, so "Author" and "author" may stand
// side by side.
Result<void> check_fields(const SourceTemplate& t) {
  std::set<std::string_view> seen;
  for (const auto& field : t.fields) {
    // all_of is true for an empty key, which is why emptiness is tested on its own. The insert
    // comes last and reports false when the key was already seen. The set holds views into
    // t.fields, which outlives it.
    const bool valid = !field.key.empty() && std::ranges::all_of(field.key, is_key_char) &&
                       !is_blank(field.label) && seen.insert(field.key).second;
    if (!valid)
      return fail_message("Field keys must be unique letters/numbers/underscores and have labels");
  }
  return {};
}

// Every name that follows an opening brace, up to the next closing brace (or the end), must be
// a field key or a standard name, compared as written.
Result<void> check_placeholders(const SourceTemplate& t, std::string_view format) {
  // Walks from one opening brace to the next. In "{author}, {title}" the first brace is at 0 and
  // the next at 10, so the piece is the 9 characters "author}, ", which the cut at the closing
  // brace reduces to "author".
  std::size_t open = format.find('{');
  while (open != std::string_view::npos) {
    const std::size_t next = format.find('{', open + 1);
    std::string_view piece = format.substr(
        open + 1, next == std::string_view::npos ? std::string_view::npos : next - open - 1);
    // Without a closing brace, find gives npos and the piece stays whole, so in "{author" the name
    // checked is "author".
    piece = piece.substr(0, piece.find('}'));
    const bool known =
        std::ranges::any_of(t.fields, [&](const TemplateField& f) { return f.key == piece; }) ||
        std::ranges::find(STANDARD_SOURCE_KEYS, piece) != STANDARD_SOURCE_KEYS.end();
    // In the fmt string the doubled braces print as single ones, so the message shows the name as
    // {name}.
    if (!known) return fail_message(fmt::format("Unknown template field {{{}}}", piece));
    open = next;
  }
  return {};
}

// Fields are checked before the formats, so the placeholder checks compare against keys already
// known to be well formed and unique.
Result<void> check_template(const SourceTemplate& t) {
  if (is_blank(t.id) || is_blank(t.name) || is_blank(t.bibliography_format))
    return fail_message("Template ID, name and bibliography format are required");
  KVR_TRY(check_fields(t));
  KVR_TRY(check_placeholders(t, t.bibliography_format));
  // A missing full or short format falls back to the bibliography format, which has already
  // passed, so leaving either one out is not an error.
  KVR_TRY(check_placeholders(t, t.full_format.value_or(t.bibliography_format)));
  KVR_TRY(check_placeholders(t, t.short_format.value_or(t.bibliography_format)));
  return {};
}

// Maps each stored field key to its citation-specific flag. A template that has just been created
// has no field rows and gives an empty map.
Result<std::map<std::string, bool>> per_citation_flags(sqlite::Connection& db,
                                                       std::int64_t template_row) {
  std::map<std::string, bool> flags;
  KVR_TRY(
      db.query("SELECT field_key,citation_specific FROM source_template_field WHERE "
               "template_id=?1",
               {template_row}, [&](const sqlite::Row& row) -> Result<void> {
                 auto key = KVR_TRY(row.get_text(0));
                 flags.insert_or_assign(std::move(key), KVR_TRY(row.get_int64(1)) != 0);
                 return {};
               }));
  return flags;
}

// Replaces the whole field list, so a field left out of the template loses its row. sort_order is
// the position in the vector, counted from 0.
Result<void> write_fields(sqlite::Connection& db, std::int64_t template_row,
                          const std::vector<TemplateField>& fields) {
  KVR_TRY(db.execute("DELETE FROM source_template_field WHERE template_id=?1", {template_row}));
  std::int64_t order = 0;
  for (const auto& field : fields)
    KVR_TRY(db.execute(
        "INSERT INTO source_template_field(template_id,field_key,label,field_type,required,"
        "sort_order,default_value,hint,citation_specific) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
        {template_row, field.key, field.label, field_type_text(field.field_type),
         field.required ? 1 : 0, order++, field.default_value, field.hint,
         field.citation_specific ? 1 : 0}));
  return {};
}

}  // namespace

// Lists the fields whose new flag equals per_citation while the stored flag differs. If "page" was
// shared and is now per citation, the call with true returns it and the call with false does not.
// A field without an old flag is skipped, and so is a renamed one, because its new key is not in
// old_flags.
std::vector<std::string> field_keys(std::span<const TemplateField> fields, bool per_citation,
                                    const std::map<std::string, bool>& old_flags) {
  std::vector<std::string> keys;
  for (const auto& field : fields) {
    const auto old = old_flags.find(field.key);
    if (field.citation_specific == per_citation && old != old_flags.end() &&
        old->second != per_citation)
      keys.push_back(field.key);
  }
  return keys;
}

// Rows changed in the edit callback should be ones that template_scope covers, since that is what
// the edit is given as the extent of its changes.
Result<std::int64_t> save_template(Store& store, const SourceTemplate& t) {
  KVR_TRY(check_template(t));
  // Declared outside the callback, which returns no value, so that the row id can be handed back
  // after the edit.
  std::int64_t template_row = 0;
  KVR_TRY(workspace_edit(
      store, "Save source template",
      [&](sqlite::Connection& db) { return template_scope(db, t.id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // An existing row keeps its row id, so every source link stays.
        KVR_TRY(db.execute(
            "INSERT INTO source_template(template_id,name,category,bibliography_format,"
            "short_format,full_format) VALUES(?1,?2,?3,?4,?5,?6) ON CONFLICT(template_id) DO "
            "UPDATE SET name=excluded.name,category=excluded.category,bibliography_format="
            "excluded.bibliography_format,short_format=excluded.short_format,full_format="
            "excluded.full_format",
            {t.id, t.name, t.category, t.bibliography_format, t.short_format, t.full_format}));
        KVR_READ(template_row,
                 db.query_int64("SELECT id FROM source_template WHERE template_id=?1", {t.id}));
        // Must come before write_fields, which deletes the rows that hold the old flags.
        const auto old_flags = KVR_TRY(per_citation_flags(db, template_row));
        KVR_TRY(write_fields(db, template_row, t.fields));
        const auto to_per_citation = field_keys(t.fields, true, old_flags);
        const auto to_shared = field_keys(t.fields, false, old_flags);
        // Each linked source is regenerated even when no field changed sides, because the formats,
        // labels or defaults may have changed.
        for (const std::int64_t source : KVR_TRY(template_sources(db, template_row))) {
          KVR_TRY(move_shared_values(store, t.id, source, to_per_citation, to_shared));
          KVR_TRY(regenerate_citation_text(store, source, std::nullopt));
        }
        return {};
      }));
  return template_row;
}

}  // namespace kvr_store::source_templates
