// Notes of people, couples and facts, in plain text or note markup.
#include <fmt/format.h>

#include "db/held_rows.hpp"
#include "db/row_reading.hpp"
#include "db/store_state.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

using kvr_core::model::LinkTarget;
using kvr_core::model::Note;

// Checks the format and the target, inserts the row at once and returns its new id.
Result<std::int64_t> Store::add_note_formatted(const LinkTarget& target, std::string_view category,
                                               std::string_view text, bool is_private,
                                               std::string_view format) {
  // Tested first, so an unknown format fails before the database is touched.
  if (format != "plain" && format != "markup")
    return fail_message(fmt::format("Unknown note format \u201c{}\u201d", format));
  // A note whose owner is gone would never be shown or removed with it.
  KVR_TRY(workflows::validate_target(state_->db, target));
  KVR_TRY(state_->db.execute(
      "INSERT INTO note(target_kind, target_id, category, text, private, format) "
      "VALUES(?1,?2,?3,?4,?5,?6)",
      {kvr_core::model::link_target_kind_code(target.kind), target.id, category, text,
       is_private ? 1 : 0, format}));
  // Must follow the insert directly, because another insert on this connection would replace the
  // value.
  return state_->db.last_insert_rowid();
}

// With no held rows this is a plain note without a category, added by add_note_formatted.
// Otherwise the row goes to the held notes under an id from next_id. That path does not check the
// target, so the caller must know that the record exists.
Result<std::int64_t> Store::add_known_note(const LinkTarget& target, std::string_view text,
                                           bool is_private) {
  if (!held_rows_) return add_note_formatted(target, "", text, is_private, "plain");
  HeldTable& notes = held_rows_->notes;
  const std::int64_t id = KVR_TRY(notes.next_id(state_->db));
  // The values are positional: id, target kind, target id, category, text, private and format.
  // Texts are passed as strings of their own, not as views of the caller's memory.
  KVR_TRY(notes.rows.add(
      state_->db, id, std::string(kvr_core::model::link_target_kind_code(target.kind)), target.id,
      std::string(), std::string(text), std::int64_t{is_private ? 1 : 0}, std::string("plain")));
  return id;
}

namespace {

// Reads columns by position, so both SELECT lists below must keep the order id, target_kind,
// target_id, category, text, private, format.
Result<Note> note_from_row(const sqlite::Row& row) {
  Note note;
  KVR_READ(note.id, row.get_int64(0));
  note.target.kind = kvr_core::model::link_target_kind_from_code(KVR_TRY(row.get_text(1)))
                         .value_or(kvr_core::model::LinkTargetKind::Person);
  KVR_READ(note.target.id, row.get_int64(2));
  KVR_READ(note.category, row.get_text(3));
  // A NULL text reads as an empty note; the other text columns are read as required values.
  note.text = KVR_TRY(row.get_optional_text(4)).value_or("");
  note.is_private = KVR_TRY(row.get_int64(5)) != 0;
  KVR_READ(note.format, row.get_text(6));
  return note;
}

// A row that cannot be read makes the whole call fail, so callers do not get a partial list.
Result<std::vector<Note>> read_notes(sqlite::Connection& db, std::string_view sql,
                                     sqlite::Params params) {
  std::vector<Note> notes;
  KVR_TRY(db.query(sql, params, [&](const sqlite::Row& row) -> Result<void> {
    notes.push_back(KVR_TRY(note_from_row(row)));
    return {};
  }));
  return notes;
}

}  // namespace

Result<std::vector<Note>> Store::notes_for(const LinkTarget& target) {
  return read_notes(state_->db,
                    "SELECT id, target_kind, target_id, category, text, private, format FROM note\n"
                    "  WHERE target_kind=?1 AND target_id=?2 ORDER BY id",
                    {kvr_core::model::link_target_kind_code(target.kind), target.id});
}

// Ordering by target_id first puts the notes of one record next to each other, so a caller can
// group them in a single pass.
Result<std::vector<Note>> Store::notes_of_kind(kvr_core::model::LinkTargetKind kind) {
  return read_notes(state_->db,
                    "SELECT id, target_kind, target_id, category, text, private, format FROM note\n"
                    "  WHERE target_kind=?1 ORDER BY target_id, id",
                    {kvr_core::model::link_target_kind_code(kind)});
}

}  // namespace kvr_store
