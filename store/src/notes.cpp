// Notes of people, couples and facts, in plain text or note markup.
#include <fmt/format.h>

#include "kvr_store/store.hpp"
#include "kvr_store/workflows.hpp"
#include "row_reading.hpp"

namespace kvr_store {

using kvr_core::model::LinkTarget;
using kvr_core::model::Note;

// Stores the text as given together with its format; the markup is not parsed here. An unknown
// format or a target that fails validation is refused before anything is written.
Result<std::int64_t> Store::add_note_formatted(const LinkTarget& target, std::string_view category,
                                               std::string_view text, bool is_private,
                                               std::string_view format) {
  if (format != "plain" && format != "markup")
    return fail_message(fmt::format("Unknown note format \u201c{}\u201d", format));
  // A note whose owner is gone would never be shown or removed with it.
  KVR_TRY(workflows::validate_target(db_, target));
  KVR_TRY(
      db_.execute("INSERT INTO note(target_kind, target_id, category, text, private, format) "
                  "VALUES(?1,?2,?3,?4,?5,?6)",
                  {kvr_core::model::link_target_kind_code(target.kind), target.id, category, text,
                   is_private ? 1 : 0, format}));
  // Must be read right after the insert, as a further insert on this connection would replace the
  // value.
  return db_.last_insert_rowid();
}

// Returns the notes in the order of their ids, private ones included, so a caller that must hide
// those has to test is_private.
Result<std::vector<Note>> Store::notes_for(const LinkTarget& target) {
  std::vector<Note> notes;
  KVR_TRY(
      db_.query("SELECT id, target_kind, target_id, category, text, private, format FROM note\n"
                "  WHERE target_kind=?1 AND target_id=?2 ORDER BY id",
                {kvr_core::model::link_target_kind_code(target.kind), target.id},
                [&](const sqlite::Row& row) -> Result<void> {
                  Note note;
                  std::string kind;
                  std::optional<std::string> text;
                  std::int64_t is_private = 0;
                  KVR_READ(note.id, row.get_int64(0));
                  KVR_READ(kind, row.get_text(1));
                  KVR_READ(note.target.id, row.get_int64(2));
                  KVR_READ(note.category, row.get_text(3));
                  // The text is read as optional because the column may be NULL; such a note is
                  // returned with an empty text and not dropped.
                  KVR_READ(text, row.get_optional_text(4));
                  KVR_READ(is_private, row.get_int64(5));
                  KVR_READ(note.format, row.get_text(6));
                  // The WHERE clause admits only rows with the code of target.kind, so Person is
                  // used only if that code cannot be turned back into a kind.
                  note.target.kind = kvr_core::model::link_target_kind_from_code(kind).value_or(
                      kvr_core::model::LinkTargetKind::Person);
                  note.text = text.value_or("");
                  note.is_private = is_private != 0;
                  notes.push_back(std::move(note));
                  return {};
                }));
  return notes;
}

}  // namespace kvr_store
