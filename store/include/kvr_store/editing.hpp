// The undoable person-level edits and what they share: combining row images, the image of
// everything that belongs to one person, creating and editing people, and undo and redo with
// the refresh of the people an entry names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/history.hpp"
#include "kvr_store/records.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::editing {

// Every table of every image in turn, its rows appended to the result's list of that table, so
// rows imaged twice are listed twice (unlike history::merge_images, which replaces).
RowImages merge_snapshots(std::span<const RowImages> images);

// Everything that belongs to the person: its row and names; the child links where it is the
// child, then those of its couples' children (a row matching both listed twice); its couples
// and their facts and its own; their kept GEDCOM data; what is attached to any of them; and the
// citations they cite (no `citation` table when there are none).
Result<RowImages> person_snapshot(sqlite::Connection& db, std::int64_t person_id);

// Recomputes the cached columns of each listed person that still exists, keeping its
// `updated_at` as it stands. Never fails: the people are shown as they were if it cannot.
void refresh_people(Store& store, std::span<const std::int64_t> person_ids);

// history::undo and history::redo, followed by refresh_people of the entry's affected ids.
Result<std::optional<history::HistoryEntry>> undo(Store& store);
Result<std::optional<history::HistoryEntry>> redo(Store& store);

// "Add person": the person and its names, all or nothing with its entry.
Result<std::int64_t> create_person(Store& store, const PersonInput& input);
// "Edit person": sex, private flag and names; its images keep the person's GEDCOM row, so
// undo puts everything back as it was.
Result<void> update_person(Store& store, std::int64_t person_id, const PersonInput& input);

// The new-person form. An optional text counts only when it is not blank, and is stored
// trimmed.
struct NewPerson {
  PersonInput person_input;
  std::optional<std::string> birth_date;
  std::optional<std::string> birth_place;
  std::optional<std::string> death_date;
  std::optional<std::string> death_place;
  std::optional<std::string> note_text;

  // Fails with "death date (…) cannot be earlier than the birth date (…)" when both dates have
  // a sort key and the death's is the earlier date.
  static Result<void> validate(const NewPerson& input);
};

// "Add person" with a preferred birth and death fact and a plain note when given, as one edit.
Result<std::int64_t> create_person_standalone(Store& store, const NewPerson& input);

// --- Facts, notes and citations ------------------------------------------------------------
// Each is one undo step; the history entry names the owner (or target) when it is a person.

// "Add fact": refused with "The selected record no longer exists in this tree" when the
// owner is gone.
Result<std::int64_t> add_fact(Store& store, const FactInput& input);
// "Edit fact": the owner must stay the same ("A fact edit cannot move it to a different
// person or couple."); a changed tag images the groups of both tags.
Result<void> update_fact(Store& store, std::int64_t fact_id, const FactInput& input);
// "Delete fact": the fact with everything attached to it; when it was the preferred one of
// its tag, the lowest-id remaining fact of the tag takes over.
Result<void> delete_fact(Store& store, std::int64_t fact_id);
// "Make preferred fact".
Result<void> set_preferred_fact(Store& store, std::int64_t fact_id);

struct DeathFactSaved {
  std::int64_t fact_id = 0;
  std::vector<std::int64_t> deceased_couples;  // couples whose status became "deceased"
  bool operator==(const DeathFactSaved&) const = default;
};
// Adds or edits a person's death fact. A fact with a date, place or description marks the
// person's ongoing couples with a partner as ended by death, in the same undo step.
Result<DeathFactSaved> save_death_fact(Store& store, std::optional<std::int64_t> fact_id,
                                       const FactInput& input);

// "Add note" to a record, format "plain" or "markup".
Result<std::int64_t> add_note_with(Store& store, const kvr_core::model::LinkTarget& target,
                                   std::string_view text, std::string_view category,
                                   bool is_private, std::string_view format);
// "Edit note": absent values keep the stored ones; an edit that changes nothing succeeds
// without an undo step.
Result<void> update_note(Store& store, std::int64_t note_id, std::string_view text,
                         std::optional<bool> is_private, const std::optional<std::string>& format,
                         const std::optional<std::string>& category);
// "Delete note"; a missing note deletes nothing but is still an undo step.
Result<void> delete_note(Store& store, std::int64_t note_id);
// "Add citation": the citation, its link and its entry, all or nothing.
Result<std::int64_t> create_citation(Store& store, const CitationInput& input);

}  // namespace kvr_store::editing
