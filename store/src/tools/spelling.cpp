// Writing an accepted spelling correction back: the stored text must still hold the word where
// the checker found it, and the corrected text goes into its column as one undoable edit.
#include "kvr_store/tools/spelling.hpp"

#include <fmt/format.h>

#include <array>

#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::spelling {

namespace notes = kvr_core::notes;

namespace {

// Where a field lives, with its statements spelled out so that no name is ever put together
// at run time. The read gives the text and, for notes, the format.
struct FieldColumn {
  std::string_view table;
  sqlite::Clause read;
  sqlite::Clause write;
  bool is_note;
};

const FieldColumn& column_of(SpellField field) {
  static constexpr std::array<FieldColumn, SPELL_FIELD_NAMES.size()> COLUMNS = {{
      {"fact", "SELECT description, NULL FROM fact WHERE id=?1",
       "UPDATE fact SET description=?2, updated_at=datetime('now') WHERE id=?1", false},
      {"note", "SELECT text, format FROM note WHERE id=?1",
       "UPDATE note SET text=?2, updated_at=datetime('now') WHERE id=?1", true},
      {"record_note", "SELECT text, format FROM record_note WHERE id=?1",
       "UPDATE record_note SET text=?2, updated_at=datetime('now') WHERE id=?1", true},
      {"media_item", "SELECT caption, NULL FROM media_item WHERE id=?1",
       "UPDATE media_item SET caption=?2, updated_at=datetime('now') WHERE id=?1", false},
      {"media_item", "SELECT description, NULL FROM media_item WHERE id=?1",
       "UPDATE media_item SET description=?2, updated_at=datetime('now') WHERE id=?1", false},
      {"task", "SELECT text, NULL FROM task WHERE id=?1",
       "UPDATE task SET text=?2, updated_at=datetime('now') WHERE id=?1", false},
      {"citation", "SELECT page_number, NULL FROM citation WHERE id=?1",
       "UPDATE citation SET page_number=?2, updated_at=datetime('now') WHERE id=?1", false},
      {"citation", "SELECT comment, NULL FROM citation WHERE id=?1",
       "UPDATE citation SET comment=?2, updated_at=datetime('now') WHERE id=?1", false},
  }};
  return COLUMNS[static_cast<std::size_t>(field)];
}

struct FieldValue {
  std::optional<std::string> text;
  std::string format;  // of a note; empty for other fields
};

// The text and, for a note, its format, read together so that nothing is left to read once the
// correction is written.
Result<FieldValue> read_value(Store& store, SpellField field, std::int64_t row_id) {
  return connection(store).query_row<FieldValue>(column_of(field).read.text(), {row_id},
                                                 [](const sqlite::Row& row) -> Result<FieldValue> {
                                                   FieldValue value;
                                                   KVR_READ(value.text, row.get_optional_text(0));
                                                   auto format = KVR_TRY(row.get_optional_text(1));
                                                   value.format = format.value_or("");
                                                   return value;
                                                 });
}

bool is_no_row(const StoreError& error) {
  const auto* sqlite = error.sqlite();
  return sqlite != nullptr && sqlite->code == 0 && sqlite->text == sqlite::NO_ROWS;
}

}  // namespace

StoreError text_changed_error() {
  return StoreError::message_text("The text changed after it was checked. Check spelling again.");
}

Result<std::optional<std::string>> read_field(Store& store, SpellField field, std::int64_t row_id) {
  auto value = KVR_TRY(read_value(store, field, row_id));
  return std::move(value.text);
}

Result<void> spell_replace_edit(Store& store, std::string_view label, SpellField field,
                                std::int64_t row_id, std::string_view new_text) {
  const auto& column = column_of(field);
  const Scope scope = [&](sqlite::Connection& db) {
    return workflows::snapshot(db, column.table, "id=?1", {row_id});
  };
  return workspace_edit(store, label, scope, [&](sqlite::Connection& db) -> Result<void> {
    KVR_TRY(db.execute(column.write.text(), {row_id, new_text}));
    return {};
  });
}

Result<std::string> spell_replace(Store& store, SpellField field, std::int64_t row_id,
                                  std::size_t start, std::size_t end, std::string_view word,
                                  std::string_view replacement) {
  auto value = read_value(store, field, row_id);
  if (!value) {
    if (is_no_row(value.error())) return std::unexpected(text_changed_error());
    return std::unexpected(std::move(value.error()));
  }
  if (!value->text) return std::unexpected(text_changed_error());
  const std::string& text = *value->text;

  // Both ends must fall on character boundaries inside the text: a position past the end or
  // inside a surrogate pair comes back as another place.
  const auto from = notes::text_position(text, notes::PositionUnit::Utf16, start);
  const auto to = notes::text_position(text, notes::PositionUnit::Utf16, end);
  if (end < start || from.utf16 != start || to.utf16 != end) {
    return std::unexpected(text_changed_error());
  }
  if (std::string_view(text).substr(from.bytes, to.bytes - from.bytes) != word) {
    return std::unexpected(text_changed_error());
  }

  std::string corrected = text.substr(0, from.bytes);
  corrected += replacement;
  corrected += std::string_view(text).substr(to.bytes);
  KVR_TRY(spell_replace_edit(store, fmt::format("Correct spelling of \u201c{}\u201d", word), field,
                             row_id, corrected));
  if (column_of(field).is_note) return notes::note_spell_text(corrected, value->format);
  return corrected;
}

kvr_core::json::Result<SpellArea> read_spell_area(const kvr_core::json::Value& value) {
  return kvr_core::json::read_variant<SpellArea>(value, SPELL_AREA_NAMES);
}

kvr_core::json::Result<SpellField> read_spell_field(const kvr_core::json::Value& value) {
  return kvr_core::json::read_variant<SpellField>(value, SPELL_FIELD_NAMES);
}

void append_json(std::string& out, SpellField field) {
  kvr_core::json::append_string(out, SPELL_FIELD_NAMES[static_cast<std::size_t>(field)]);
}

}  // namespace kvr_store::spelling
