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

#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::editing {

// Every table of every image in turn, its rows appended to the result's list of that table, so
// rows imaged twice are listed twice (unlike history::merge_images, which replaces).
RowImages merge_snapshots(std::span<const RowImages> images);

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

// --- Couples and parent links ---------------------------------------------------------------
// Each is one undo step naming the child (parent links), the partners (couples) or nobody
// (a removed couple).

// "Link spouse": a new couple of the person and the spouse (or an empty place); refused when
// the two already have one.
Result<std::int64_t> link_spouse(Store& store, std::int64_t person_id,
                                 std::optional<std::int64_t> spouse, std::string_view status);
// "Set parents": the child linked to the couple of the two parents, made when missing.
Result<std::int64_t> set_parents(Store& store, std::int64_t child_id,
                                 std::optional<std::int64_t> father,
                                 std::optional<std::int64_t> mother, std::string_view nature);
// "Add child" to an existing couple.
Result<void> add_child(Store& store, std::int64_t couple_id, std::int64_t child_id,
                       std::string_view nature);
// "Remove child link"; a removed preferred link passes the flag to the child's lowest-id
// remaining link unless another one is preferred.
Result<void> remove_child_link(Store& store, std::int64_t child_id, std::int64_t couple_id);
// "Edit parent link": natures, place among the couple's children (from 1; every child of the
// couple renumbered without gaps) and the preferred flag.
Result<void> update_child_link(Store& store, std::int64_t child_id, std::int64_t couple_id,
                               const std::optional<std::string>& father_nature,
                               const std::optional<std::string>& mother_nature,
                               std::optional<std::int64_t> child_order,
                               std::optional<bool> preferred);
// "Remove spouse link": the couple with its facts, attachments and child links.
Result<void> delete_relationship(Store& store, std::int64_t couple_id);
// "Edit relationship": status, nature and the two spouse order numbers as given.
Result<void> update_relationship(Store& store, std::int64_t couple_id,
                                 const std::optional<std::string>& status,
                                 const std::optional<std::string>& nature,
                                 std::optional<std::int64_t> order1,
                                 std::optional<std::int64_t> order2);

// --- Deleting and merging people ------------------------------------------------------------

// "Delete person": the person with its names, facts, couples and everything attached to them.
// Children whose preferred parents were one of its couples get their lowest-id remaining link
// as preferred. Fails with "person not found".
Result<void> delete_person(Store& store, std::int64_t person_id);

// Row counts of one merge.
struct MergeResult {
  std::int64_t moved_facts = 0;
  std::int64_t dropped_duplicate_facts = 0;
  std::int64_t moved_notes = 0;
  std::int64_t moved_citations = 0;
  std::int64_t moved_media = 0;
  std::int64_t moved_tags = 0;
  std::int64_t moved_parent_links = 0;
  std::int64_t moved_spouse_links = 0;  // couples where the duplicate was the first partner
  std::int64_t moved_children = 0;      // child links of couples folded into the kept ones
  std::int64_t moved_names = 0;
  bool operator==(const MergeResult&) const = default;
};

// "Merge person": everything of the duplicate moves to the kept person, identical facts and
// links once, and the duplicate is deleted. A couple of the duplicate whose partner already
// has one with the kept person is folded into that one. Refused before any write for the same
// person twice, a missing one, partners of one couple, or an ancestor of the other.
Result<MergeResult> merge_persons(Store& store, std::int64_t keep_id, std::int64_t duplicate_id);

struct MergePreview {
  kvr_core::model::PersonSummary keep;
  kvr_core::model::PersonSummary duplicate;
  std::int64_t keep_facts = 0;
  std::int64_t duplicate_facts = 0;
  std::int64_t keep_notes = 0;
  std::int64_t duplicate_notes = 0;
  std::int64_t keep_citations = 0;
  std::int64_t duplicate_citations = 0;
  std::int64_t keep_media = 0;
  std::int64_t duplicate_media = 0;
  std::int64_t keep_parent_links = 0;
  std::int64_t duplicate_parent_links = 0;
  std::int64_t keep_spouse_links = 0;
  std::int64_t duplicate_spouse_links = 0;
  std::int64_t duplicate_children = 0;
  std::vector<std::string> conflicts;
  bool operator==(const MergePreview&) const = default;
};

// What a merge would bring together, with the warnings the user sees first. Reads only.
Result<MergePreview> merge_preview(Store& store, std::int64_t keep_id, std::int64_t duplicate_id);

// --- JSON forms -----------------------------------------------------------------------------

// Written with the keys "id" and "relationships".
void append_json(std::string& out, const DeathFactSaved& saved);
void append_json(std::string& out, const MergeResult& result);
void append_json(std::string& out, const MergePreview& preview);

}  // namespace kvr_store::editing
