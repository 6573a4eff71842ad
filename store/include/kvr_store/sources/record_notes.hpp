// The one note that a master source, citation, repository or media item carries: reading it,
// setting or clearing it as an undoable edit, and joining two records' notes when one record
// replaces the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

struct RecordNote {
  std::int64_t id = 0;
  std::string target_kind;
  std::int64_t target_id = 0;
  std::string text;
  bool is_private = false;
  std::string format;  // "plain" or "markup"
  bool operator==(const RecordNote&) const = default;
};

// The note of the record, none when it has none (also when the record does not exist). The
// kind is the code as a command gives it.
Result<std::optional<RecordNote>> get_record_note(Store& store, std::string_view kind,
                                                  std::int64_t target_id);

// "Edit note": a blank text removes the note (the result is then none); otherwise the text is
// stored as typed. An absent private flag or format keeps the stored one (new notes: public,
// plain); a note left as it was journals nothing.
Result<std::optional<std::int64_t>> set_record_note_with(Store& store, std::string_view kind,
                                                         std::int64_t target_id,
                                                         std::string_view text,
                                                         std::optional<bool> is_private,
                                                         const std::optional<std::string>& format);

struct RecordNoteText {
  std::int64_t id = 0;
  std::string text;
  std::string format;
};

Result<std::optional<RecordNoteText>> record_note_of(Store& store, std::string_view kind,
                                                     std::int64_t record_id);

// Gives the note of the record `old_id` to `new_id`: moved when the survivor has none, else
// joined onto the survivor's text after two line feeds (as plain text when the formats
// differ), private when either note was. Only for use inside an edit frame that images both
// records' notes.
Result<void> join_record_notes(Store& store, std::string_view kind, std::int64_t old_id,
                               std::int64_t new_id);

void append_json(std::string& out, const RecordNote& note);

}  // namespace kvr_store::workflows
