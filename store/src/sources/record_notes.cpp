/*
 * Reads, sets and joins the single note a record can have, found by the pair of target kind and
 * target id. Setting a note runs as a workspace edit of its own, and blank text deletes the note.
 * Joining opens no edit and images nothing, so it has to be called inside an edit whose scope
 * covers the notes of both records, as the replace edits of sources and repositories do. The JSON
 * form of a note stands at the end.
 */
#include "kvr_store/sources/record_notes.hpp"

#include <fmt/format.h>

#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::workflows {

namespace {

using kvr_core::unicode::is_blank;

constexpr sqlite::Clause NOTE_WHERE = "target_kind=?1 AND target_id=?2";

// Leaves an unchanged note untouched, so that setting it again journals nothing.
constexpr std::string_view UPSERT_NOTE =
    "INSERT INTO record_note(target_kind, target_id, text, private, format) "
    "VALUES(?1,?2,?3,COALESCE(?4,0),COALESCE(?5,'plain'))\n"
    "ON CONFLICT(target_kind, target_id) DO UPDATE SET text=excluded.text, "
    "private=COALESCE(?4, private), format=COALESCE(?5, format), updated_at=datetime('now')\n"
    "WHERE text IS NOT excluded.text OR private IS NOT COALESCE(?4, private) OR format IS NOT "
    "COALESCE(?5, format)";

// No format at all is accepted, because the upsert then keeps the stored one, or takes 'plain' for
// a new note.
Result<void> check_format(const std::optional<std::string>& format) {
  if (!format || *format == "plain" || *format == "markup") return {};
  return fail_message(fmt::format("Unknown note format \u201c{}\u201d", *format));
}

// The text that stands for both notes: the survivor's first.
std::string joined_text(const std::string& survivor, const std::string& replaced) {
  // A blank side adds nothing, not even the separating empty line. Otherwise "A" kept and "B"
  // replaced give "A", an empty line, then "B".
  if (is_blank(survivor)) return replaced;
  if (is_blank(replaced)) return survivor;
  return survivor + "\n\n" + replaced;
}

}  // namespace

Result<std::optional<RecordNote>> get_record_note(Store& store, std::string_view kind,
                                                  std::int64_t target_id) {
  // Called for its failure alone: a kind it refuses becomes an error here, where the query would
  // merely find no note.
  KVR_TRY(note_table(kind));
  return connection(store).query_optional<RecordNote>(
      "SELECT id, target_kind, target_id, text, private, format FROM record_note WHERE "
      "target_kind=?1 AND target_id=?2",
      {kind, target_id}, [](const sqlite::Row& row) -> Result<RecordNote> {
        RecordNote note;
        KVR_READ(note.id, row.get_int64(0));
        KVR_READ(note.target_kind, row.get_text(1));
        KVR_READ(note.target_id, row.get_int64(2));
        KVR_READ(note.text, row.get_text(3));
        note.is_private = KVR_TRY(row.get_int64(4)) != 0;
        KVR_READ(note.format, row.get_text(5));
        return note;
      });
}

// Returns the note's id, or nothing when blank text removed the note.
Result<std::optional<std::int64_t>> set_record_note_with(Store& store, std::string_view kind,
                                                         std::int64_t target_id,
                                                         std::string_view text,
                                                         std::optional<bool> is_private,
                                                         const std::optional<std::string>& format) {
  const auto table = KVR_TRY(note_table(kind));
  KVR_TRY(check_format(format));
  // The answer of note_table is read as a link target code too, so a kind added there needs a code
  // of the same name.
  const auto record_kind = kvr_core::model::link_target_kind_from_code(table);
  if (!KVR_TRY(record_exists(connection(store), *record_kind, target_id)))
    return fail_message("The record no longer exists in this tree");
  // Three states reach the SQL: null keeps the stored privacy, 0 makes the note public and 1 makes
  // it private.
  std::optional<std::int64_t> flag;
  if (is_private) flag = *is_private ? 1 : 0;
  return workspace_edit(
      store, "Edit note",
      [&](sqlite::Connection& db) {
        return snapshot(db, "record_note", NOTE_WHERE, {kind, target_id});
      },
      [&](sqlite::Connection& db) -> Result<std::optional<std::int64_t>> {
        // Trimming serves this test only; text that is not blank is stored as given, outer white
        // space included.
        if (kvr_core::unicode::trim(text).empty()) {
          KVR_TRY(db.execute("DELETE FROM record_note WHERE target_kind=?1 AND target_id=?2",
                             {kind, target_id}));
          return std::nullopt;
        }
        // With flag and format unset, a stored private markup note gets the new text and stays
        // private markup, while a new note starts public and plain.
        KVR_TRY(db.execute(UPSERT_NOTE, {kind, target_id, text, flag, format}));
        // The id is looked up because the upsert may have updated a row or left it alone, and
        // last_insert_rowid tells only of inserts.
        return db.query_int64("SELECT id FROM record_note WHERE target_kind=?1 AND target_id=?2",
                              {kind, target_id});
      });
}

// Does not check `kind`, unlike get_record_note: an unknown one simply finds no note.
Result<std::optional<RecordNoteText>> record_note_of(Store& store, std::string_view kind,
                                                     std::int64_t record_id) {
  return connection(store).query_optional<RecordNoteText>(
      "SELECT id, text, format FROM record_note WHERE target_kind=?1 AND target_id=?2",
      {kind, record_id}, [](const sqlite::Row& row) -> Result<RecordNoteText> {
        RecordNoteText note;
        KVR_READ(note.id, row.get_int64(0));
        KVR_READ(note.text, row.get_text(1));
        KVR_READ(note.format, row.get_text(2));
        return note;
      });
}

Result<void> join_record_notes(Store& store, std::string_view kind, std::int64_t old_id,
                               std::int64_t new_id) {
  auto& db = connection(store);
  const auto replaced = KVR_TRY(record_note_of(store, kind, old_id));
  if (!replaced) return {};
  const auto survivor = KVR_TRY(record_note_of(store, kind, new_id));
  if (!survivor) {
    // With no note on the surviving record, the row itself moves and keeps its id, text, format
    // and privacy.
    KVR_TRY(db.execute("UPDATE record_note SET target_id=?1 WHERE id=?2", {new_id, replaced->id}));
    return {};
  }
  std::string survivor_text = survivor->text;
  std::string replaced_text = replaced->text;
  std::string format = survivor->format;
  // Two markup notes stay markup, but markup joined with plain turns both into plain text, since
  // one row can hold only one format.
  if (survivor->format != replaced->format) {
    survivor_text = kvr_core::notes::note_plain_text(survivor->text, survivor->format);
    replaced_text = kvr_core::notes::note_plain_text(replaced->text, replaced->format);
    format = "plain";
  }
  // A private note stays private when it is joined into a public one.
  KVR_TRY(db.execute(
      "UPDATE record_note SET text=?1, format=?2, private=CASE WHEN private<>0 OR (SELECT "
      "private FROM record_note WHERE id=?4)<>0 THEN 1 ELSE 0 END WHERE id=?3",
      {joined_text(survivor_text, replaced_text), format, survivor->id, replaced->id}));
  // Must come after the UPDATE, whose subquery reads the privacy of this row. Were it gone, a
  // public survivor would get NULL there, the CASE would fall to 0 and the private text would
  // become public.
  KVR_TRY(db.execute("DELETE FROM record_note WHERE id=?1", {replaced->id}));
  return {};
}

}  // namespace kvr_store::workflows

namespace kvr_store::workflows {

// The keys are given apart from the members, so is_private is written as "private", like the
// column, and renaming a member leaves the JSON unchanged.
constexpr auto RECORD_NOTE_FIELDS = kvr_core::json::record<RecordNote>(
    "struct RecordNote", kvr_core::json::field("id", &RecordNote::id),
    kvr_core::json::field("target_kind", &RecordNote::target_kind),
    kvr_core::json::field("target_id", &RecordNote::target_id),
    kvr_core::json::field("text", &RecordNote::text),
    kvr_core::json::field("private", &RecordNote::is_private),
    kvr_core::json::field("format", &RecordNote::format));

void append_json(std::string& out, const RecordNote& note) { RECORD_NOTE_FIELDS.write(out, note); }

}  // namespace kvr_store::workflows
