// The undoable person-level edits and what they share: combining row images, the image of
// everything that belongs to one person, creating and editing people, and undo and redo with
// the refresh of the people an entry names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

}  // namespace kvr_store::editing
