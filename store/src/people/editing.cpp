/*
 * Creates and edits people, and undoes and redoes edits, with the rows of the people captured
 * around each write. An edit runs as a callback given to genealogy_edit, which names the people
 * affected, calls the store and fills the images of their rows. Undo and redo replay the history
 * first and then refresh the cached columns of the people their entry lists. The larger images are
 * gathered table by table, later queries taking their ids from rows already read. The last part
 * writes the results of saving a death and of previewing and doing a merge as JSON.
 */
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/image_lists.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "people/editing_db.hpp"

namespace kvr_store::editing {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// Shared by both ways of creating a person, so that they give genealogy_edit the same kind and
// label.
constexpr std::string_view CREATE_PERSON_KIND = "create_person";
constexpr std::string_view CREATE_PERSON_LABEL = "Add person";

// The person's row and names, the image of a person as created.
Result<RowImages> new_person_rows(sqlite::Connection& db, std::int64_t id) {
  RowImages images;
  KVR_TRY(append(images, workflows::snapshot(db, "person", "id=?1", {id})));
  KVR_TRY(append(images, workflows::snapshot(db, "person_name", "person_id=?1", {id})));
  return images;
}

// The person's row, names and kept GEDCOM data: what editing a person can change.
Result<RowImages> person_record(sqlite::Connection& db, std::int64_t id) {
  // Starts from the rows a new person has, so the two images agree on the person and name tables
  // and differ only by the GEDCOM data.
  auto images = new_person_rows(db, id);
  if (!images) return images;
  KVR_TRY(append(*images, workflows::exchange_snapshot(db, LinkTargetKind::Person, id)));
  return images;
}

// The trimmed text when it is given and not blank.
std::optional<std::string> given(const std::optional<std::string>& text) {
  // Absent and blank input come out alike, so callers need a single test: "  " gives none and "
  // 1900 " gives "1900".
  if (!text) return std::nullopt;
  const std::string_view trimmed = kvr_core::unicode::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The lower end of the parsed date's range, which is what birth and death are compared by.
std::optional<std::string> first_sort_key(const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  return kvr_core::date::parse_date(*date).sort_keys().first;
}

// With neither a date nor a place no fact is written, so an empty form leaves no bare BIRT or DEAT
// behind. Either one alone is enough. Callers pass both through given() first, so blank text
// counts as absent here.
Result<void> add_life_fact(Store& store, std::int64_t person_id, std::string_view tag,
                           const std::optional<std::string>& date,
                           const std::optional<std::string>& place) {
  if (!date && !place) return {};
  FactInput fact;
  fact.owner = {LinkTargetKind::Person, person_id};
  fact.tag = std::string(tag);
  fact.date_text = date;
  fact.place = place;
  // Living status reads preferred facts first, so this fact is the one that counts until another
  // preferred one with a lower id exists.
  fact.preferred = true;
  auto id = store.upsert_fact(fact);
  if (!id) return std::unexpected(std::move(id.error()));
  return {};
}

// Recomputes one person's cached columns when they are not current, and puts back the time
// the replay gave the row. A person whose cache is current is not written at all, which
// leaves the row exactly as the journal wrote it without rewriting it (and its full-text
// entry) for nothing.
void refresh_person(Store& store, std::int64_t id) {
  auto& db = connection(store);
  auto current = store.person_cache_current(id);
  // A failed check ends here just as a current cache does. The function returns nothing, so a
  // refresh that cannot be done never turns a finished undo or redo into an error.
  if (!current || *current) return;
  // Read before the refresh, because this is the value to be written back after it.
  auto updated =
      db.query_optional<std::string>("SELECT updated_at FROM person WHERE id=?1", {id},
                                     [](const sqlite::Row& row) { return row.get_text(0); });
  // No row means the replay removed the person, as undoing a creation does, and there is nothing
  // to refresh.
  if (!updated || !*updated) return;
  (void)in_savepoint(db, "refresh_person", [&]() -> Result<void> {
    // Both writes share the savepoint, so the row is not left with refreshed columns but without
    // its restored time.
    KVR_TRY(store.refresh_person_cache(id));
    KVR_TRY(db.execute("UPDATE person SET updated_at=?2 WHERE id=?1", {id, **updated}));
    return {};
  });
}

}  // namespace

// The inputs are left untouched and taken in the order given; an empty span gives an empty image.
RowImages merge_snapshots(std::span<const RowImages> images) {
  RowImages merged;
  for (const RowImages& image : images) append_rows(merged, image);
  return merged;
}

// The order of the steps matters: the couples must be read before their children and facts, and
// all the facts before the attachments, since each step takes its ids from the images so far. Any
// failure drops the partial image and returns the error.
Result<RowImages> person_snapshot(sqlite::Connection& db, std::int64_t person_id) {
  RowImages images;
  KVR_TRY(append(images, workflows::snapshot(db, "person", "id=?1", {person_id})));
  KVR_TRY(append(images, workflows::snapshot(db, "person_name", "person_id=?1", {person_id})));
  // The person's couples are the rows of their image, which the images below follow.
  KVR_TRY(append(images, workflows::snapshot(db, "relationship", "person1_id=?1 OR person2_id=?1",
                                             {person_id})));
  const std::vector<std::int64_t> couples = row_ids(images["relationship"]);
  // The ids travel as one bound JSON array, "[4,9]" for couples 4 and 9, which json_each unfolds
  // in SQL. The statement text thus stays the same however many couples there are, and no limit on
  // bound parameters applies.
  const std::string couple_list = nlohmann::json(couples).dump();
  KVR_TRY(append(images, workflows::snapshot(db, "child_link", "child_id=?1", {person_id})));
  if (!couples.empty())
    KVR_TRY(
        append(images, workflows::snapshot(db, "child_link",
                                           "relationship_id IN (SELECT value FROM json_each(?1))",
                                           {couple_list})));
  KVR_TRY(append(images, workflows::snapshot(db, "fact", "target_kind='person' AND target_id=?1",
                                             {person_id})));
  if (!couples.empty())
    KVR_TRY(append(images, workflows::snapshot(db, "fact",
                                               "target_kind='relationship' AND target_id IN "
                                               "(SELECT value FROM json_each(?1))",
                                               {couple_list})));

  // By now the fact image holds the person's own facts and those of the couples, so one pass over
  // it covers both. Person 7 with facts 20 and 21 and couple 4 gives the targets person 7, fact
  // 20, fact 21, relationship 4.
  std::vector<LinkTarget> targets{{LinkTargetKind::Person, person_id}};
  for (std::int64_t fact : row_ids(images["fact"])) targets.push_back({LinkTargetKind::Fact, fact});
  for (std::int64_t couple : couples) targets.push_back({LinkTargetKind::Relationship, couple});

  KVR_TRY(append(images, attachments::exchange_snapshot(db, targets)));
  KVR_TRY(
      append(images, attachments::snapshot_attached(db, targets, attachments::ATTACHMENT_TABLES)));
  // Citations are found through the same targets, so a citation used only by a couple's fact is
  // captured too.
  auto cited = attachments::cited_citations(db, targets);
  if (!cited) return std::unexpected(std::move(cited.error()));
  if (!cited->empty())
    KVR_TRY(append(images,
                   workflows::snapshot(db, "citation", "id IN (SELECT value FROM json_each(?1))",
                                       {nlohmann::json(*cited).dump()})));
  return images;
}

// Each person is handled alone: one that cannot be refreshed does not keep the next from being
// tried.
void refresh_people(Store& store, std::span<const std::int64_t> person_ids) {
  for (std::int64_t id : person_ids) refresh_person(store, id);
}

// The outer test is for failure and the inner one for an empty history; people are refreshed only
// when something was undone. The entry is returned as it came in every case.
Result<std::optional<history::HistoryEntry>> undo(Store& store) {
  auto entry = history::undo(connection(store));
  if (entry && *entry) refresh_people(store, (*entry)->affected);
  return entry;
}

// Needs the same refresh as undo, since a replay in either direction puts back rows whose cached
// columns may no longer match the rest of the tree.
Result<std::optional<history::HistoryEntry>> redo(Store& store) {
  auto entry = history::redo(connection(store));
  if (entry && *entry) refresh_people(store, (*entry)->affected);
  return entry;
}

Result<std::int64_t> create_person(Store& store, const PersonInput& input) {
  // The image before is left empty because the person did not exist. The affected list is filled
  // after the store call, which is what yields the id.
  return genealogy_edit(
      store, CREATE_PERSON_KIND, CREATE_PERSON_LABEL,
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        auto id = store.create_person(input);
        if (!id) return id;
        images.affected = {*id};
        KVR_READ(images.after, new_person_rows(db, *id));
        return id;
      });
}

Result<void> update_person(Store& store, std::int64_t person_id, const PersonInput& input) {
  return genealogy_edit(store, "update_person", "Edit person",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          images.affected = {person_id};
                          // Must come before the store call, or the old values would be lost. The
                          // image after is taken with the same function, so that both cover the
                          // same tables.
                          KVR_READ(images.before, person_record(db, person_id));
                          KVR_TRY(store.update_person(person_id, input));
                          KVR_READ(images.after, person_record(db, person_id));
                          return {};
                        });
}

// Only a death strictly before the birth is refused, by the first sort keys: born 1950 and died
// 1949 fails, while 1950 for both passes. When either date is absent or has no key there is
// nothing to compare and the input passes. A key exists only for a given date, so the message can
// read both texts.
Result<void> NewPerson::validate(const NewPerson& input) {
  const auto birth = given(input.birth_date);
  const auto death = given(input.death_date);
  const auto birth_key = first_sort_key(birth);
  const auto death_key = first_sort_key(death);
  if (birth_key && death_key && kvr_core::date::compare_sort_keys(*death_key, *birth_key) < 0)
    return fail_message(
        fmt::format("death date ({}) cannot be earlier than the birth date ({})", *death, *birth));
  return {};
}

Result<std::int64_t> create_person_standalone(Store& store, const NewPerson& input) {
  // Checked before the edit begins, so refused dates write nothing.
  KVR_TRY(NewPerson::validate(input));
  return genealogy_edit(
      store, CREATE_PERSON_KIND, CREATE_PERSON_LABEL,
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        auto id = store.create_person(input.person_input);
        if (!id) return id;
        images.affected = {*id};
        // The facts and the note need the new id, so they follow the person. An error in any of
        // them leaves the callback as an error, and the image below is never taken.
        KVR_TRY(
            add_life_fact(store, *id, "BIRT", given(input.birth_date), given(input.birth_place)));
        KVR_TRY(
            add_life_fact(store, *id, "DEAT", given(input.death_date), given(input.death_place)));
        if (const auto note = given(input.note_text)) {
          auto note_id =
              store.add_note_formatted({LinkTargetKind::Person, *id}, "", *note, false, "plain");
          if (!note_id) return std::unexpected(std::move(note_id.error()));
        }
        // Taken last, and with the full snapshot, because the row and names alone would miss the
        // facts and the note just added.
        KVR_READ(images.after, person_snapshot(db, *id));
        return id;
      });
}

}  // namespace kvr_store::editing

namespace kvr_store::editing {

// The strings are the keys in the JSON and need not match the members: fact_id is written as "id"
// and deceased_couples as "relationships". Renaming a member leaves the output alone; changing a
// string changes it for whoever reads it.
constexpr auto DEATH_FACT_SAVED_FIELDS = kvr_core::json::record<DeathFactSaved>(
    "struct DeathFactSaved", kvr_core::json::field("id", &DeathFactSaved::fact_id),
    kvr_core::json::field("relationships", &DeathFactSaved::deceased_couples));

void append_json(std::string& out, const DeathFactSaved& saved) {
  DEATH_FACT_SAVED_FIELDS.write(out, saved);
}

// A count added to MergeResult reaches the JSON only once it is listed here too.
constexpr auto MERGE_RESULT_FIELDS = kvr_core::json::record<MergeResult>(
    "struct MergeResult", kvr_core::json::field("moved_facts", &MergeResult::moved_facts),
    kvr_core::json::field("dropped_duplicate_facts", &MergeResult::dropped_duplicate_facts),
    kvr_core::json::field("moved_notes", &MergeResult::moved_notes),
    kvr_core::json::field("moved_citations", &MergeResult::moved_citations),
    kvr_core::json::field("moved_media", &MergeResult::moved_media),
    kvr_core::json::field("moved_tags", &MergeResult::moved_tags),
    kvr_core::json::field("moved_parent_links", &MergeResult::moved_parent_links),
    kvr_core::json::field("moved_spouse_links", &MergeResult::moved_spouse_links),
    kvr_core::json::field("moved_children", &MergeResult::moved_children),
    kvr_core::json::field("moved_names", &MergeResult::moved_names));

void append_json(std::string& out, const MergeResult& result) {
  MERGE_RESULT_FIELDS.write(out, result);
}

// Most values come in pairs, one for the person kept and one for the duplicate; duplicate_children
// and conflicts have no counterpart.
constexpr auto MERGE_PREVIEW_FIELDS = kvr_core::json::record<MergePreview>(
    "struct MergePreview", kvr_core::json::field("keep", &MergePreview::keep),
    kvr_core::json::field("duplicate", &MergePreview::duplicate),
    kvr_core::json::field("keep_facts", &MergePreview::keep_facts),
    kvr_core::json::field("duplicate_facts", &MergePreview::duplicate_facts),
    kvr_core::json::field("keep_notes", &MergePreview::keep_notes),
    kvr_core::json::field("duplicate_notes", &MergePreview::duplicate_notes),
    kvr_core::json::field("keep_citations", &MergePreview::keep_citations),
    kvr_core::json::field("duplicate_citations", &MergePreview::duplicate_citations),
    kvr_core::json::field("keep_media", &MergePreview::keep_media),
    kvr_core::json::field("duplicate_media", &MergePreview::duplicate_media),
    kvr_core::json::field("keep_parent_links", &MergePreview::keep_parent_links),
    kvr_core::json::field("duplicate_parent_links", &MergePreview::duplicate_parent_links),
    kvr_core::json::field("keep_spouse_links", &MergePreview::keep_spouse_links),
    kvr_core::json::field("duplicate_spouse_links", &MergePreview::duplicate_spouse_links),
    kvr_core::json::field("duplicate_children", &MergePreview::duplicate_children),
    kvr_core::json::field("conflicts", &MergePreview::conflicts));

void append_json(std::string& out, const MergePreview& preview) {
  MERGE_PREVIEW_FIELDS.write(out, preview);
}

}  // namespace kvr_store::editing
