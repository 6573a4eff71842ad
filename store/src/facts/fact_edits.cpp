// The undoable edits of facts, notes and citations: adding, editing, deleting and preferring
// facts, the death fact that ends a person's ongoing couples, notes and new citations.
#include <fmt/format.h>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/image_lists.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"
#include "people/editing_db.hpp"

namespace kvr_store::editing {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// The GEDCOM tag for a death. Tags are compared exactly, so a lower-case spelling would not count
// as a death fact.
constexpr std::string_view DEATH_TAG = "DEAT";
// Must cover the rows read by end_ongoing_couples, which repeats the same condition. If that query
// became wider than this clause, couples could change without appearing in the images of the edit.
// Couples with one known partner are left out.
constexpr const char* SPOUSE_PAIR =
    "person1_id IS NOT NULL AND person2_id IS NOT NULL AND (person1_id=?1 OR person2_id=?1)";

// A couple or any other owner gives an empty list: its partners are not looked up here.
std::vector<std::int64_t> affected_by(const LinkTarget& target) {
  if (target.kind == LinkTargetKind::Person) return {target.id};
  return {};
}

std::string_view kind_code(const LinkTarget& target) {
  return kvr_core::model::link_target_kind_code(target.kind);
}

// Reads the owner from the stored row and not from the caller's input, which lets edits compare
// the two. It fails both when the fact does not exist and when its stored kind code is unknown.
Result<LinkTarget> fact_owner(sqlite::Connection& db, std::int64_t fact_id) {
  struct Stored {
    std::string kind;
    std::int64_t id = 0;
  };
  auto stored =
      KVR_TRY(db.query_optional<Stored>("SELECT target_kind, target_id FROM fact WHERE id=?1",
                                        {fact_id}, [](const sqlite::Row& row) -> Result<Stored> {
                                          Stored out;
                                          KVR_READ(out.kind, row.get_text(0));
                                          KVR_READ(out.id, row.get_int64(1));
                                          return out;
                                        }));
  if (!stored) return fail_message("fact not found");
  const auto kind = kvr_core::model::link_target_kind_from_code(stored->kind);
  if (!kind) return fail_message("bad target");
  return LinkTarget{*kind, stored->id};
}

// Callers run fact_owner first, so a missing fact has already been reported by the time the tag is
// read.
Result<std::string> fact_tag(sqlite::Connection& db, std::int64_t fact_id) {
  return db.query_text("SELECT tag FROM fact WHERE id=?1", {fact_id});
}

// The owner's facts of one tag, and a person owner's row (whose cached columns they feed).
Result<RowImages> fact_scope(sqlite::Connection& db, const LinkTarget& owner,
                             std::string_view tag) {
  // The whole tag group is taken and not just the edited fact, because an edit can also change the
  // preferred flag of a sibling.
  RowImages images;
  KVR_TRY(
      append(images, workflows::snapshot(db, "fact", "target_kind=?1 AND target_id=?2 AND tag=?3",
                                         {kind_code(owner), owner.id, std::string(tag)})));
  if (owner.kind == LinkTargetKind::Person)
    KVR_TRY(append(images, workflows::snapshot(db, "person", "id=?1", {owner.id})));
  return images;
}

// Both tag groups when an edit moves a fact from one tag to another, the person row once.
Result<RowImages> update_scope(sqlite::Connection& db, const LinkTarget& owner,
                               std::string_view current_tag, std::string_view new_tag) {
  // Changing a fact from BIRT to BAPM needs both groups in both images: before the edit the row is
  // found under BIRT, afterwards under BAPM.
  auto images = KVR_TRY(fact_scope(db, owner, current_tag));
  // With an unchanged tag one group is enough, and reading it again would list each of its facts
  // twice.
  if (new_tag == current_tag) return images;
  KVR_TRY(append(images, fact_scope(db, owner, new_tag)));
  if (auto person = images.find("person"); person != images.end())
    history::dedup_rows_by_id(person->second);
  return images;
}

// The death facts of the person with the couples a death can end.
Result<RowImages> death_scope(sqlite::Connection& db, std::int64_t person_id) {
  // Couples are taken whatever their status, since the test for an ongoing one is made in code and
  // not in SQL. An image may therefore hold couples that the edit leaves as they were.
  auto images = KVR_TRY(fact_scope(db, {LinkTargetKind::Person, person_id}, DEATH_TAG));
  KVR_TRY(append(images, workflows::snapshot(db, "relationship", SPOUSE_PAIR, {person_id})));
  return images;
}

// The fact's tag group, its kept GEDCOM data and everything attached to it.
Result<RowImages> delete_scope(sqlite::Connection& db, std::int64_t fact_id,
                               const LinkTarget& owner, std::string_view tag) {
  auto images = KVR_TRY(fact_scope(db, owner, tag));
  history::merge_images(images,
                        KVR_TRY(workflows::exchange_snapshot(db, LinkTargetKind::Fact, fact_id)));
  // The span passed below points at this local and covers one element, so the variable has to
  // outlive the call.
  const LinkTarget fact{LinkTargetKind::Fact, fact_id};
  history::merge_images(images, KVR_TRY(attachments::snapshot_attached(
                                    db, {&fact, 1}, attachments::ATTACHMENT_TABLES)));
  return images;
}

Result<RowImages> note_row(sqlite::Connection& db, std::int64_t note_id) {
  return workflows::snapshot(db, "note", "id=?1", {note_id});
}

// The links are read along with the citation, so a link written at its creation belongs to the
// same image.
Result<RowImages> citation_rows(sqlite::Connection& db, std::int64_t citation_id) {
  RowImages images;
  KVR_TRY(append(images, workflows::snapshot(db, "citation", "id=?1", {citation_id})));
  KVR_TRY(
      append(images, workflows::snapshot(db, "citation_link", "citation_id=?1", {citation_id})));
  return images;
}

// The removal itself, one unit nested in the edit's frame.
Result<void> remove_fact(Store& store, std::int64_t fact_id) {
  auto& db = connection(store);
  return in_savepoint(db, "genealogy_edit", [&]() -> Result<void> {
    // What has to be remembered from the row before it is deleted: the group in which a successor
    // is sought, and whether one is needed.
    struct Removed {
      std::string kind;
      std::int64_t owner = 0;
      std::string tag;
      std::int64_t preferred = 0;
    };
    auto removed = KVR_TRY(db.query_optional<Removed>(
        "SELECT target_kind, target_id, tag, preferred FROM fact WHERE id=?1", {fact_id},
        [](const sqlite::Row& row) -> Result<Removed> {
          Removed out;
          KVR_READ(out.kind, row.get_text(0));
          KVR_READ(out.owner, row.get_int64(1));
          KVR_READ(out.tag, row.get_text(2));
          KVR_READ(out.preferred, row.get_int64(3));
          return out;
        }));
    if (!removed) return fail_message("fact not found");
    const LinkTarget fact{LinkTargetKind::Fact, fact_id};
    // Deletes the fact row as well as its attachments, since the fact itself is the target. This
    // has to precede the update below, where the old row could otherwise be picked as its own
    // successor or count as the group's preferred fact.
    KVR_TRY(attachments::purge(db, {&fact, 1}));
    // Passes the preferred flag on to the lowest remaining id of the group. With facts 4
    // (preferred), 7 and 9, deleting 4 marks 7, while deleting 9 binds 0 to ?4 and changes
    // nothing. If the group is now empty the subquery is NULL and no row matches, and NOT EXISTS
    // prevents a second preferred fact.
    KVR_TRY(db.execute(
        "UPDATE fact SET preferred=1 WHERE id=(SELECT id FROM fact\n"
        "  WHERE target_kind=?1 AND target_id=?2 AND tag=?3 ORDER BY id LIMIT 1)\n"
        "  AND ?4 AND NOT EXISTS(SELECT 1 FROM fact WHERE target_kind=?1 AND target_id=?2 AND "
        "tag=?3 AND preferred=1)",
        {removed->kind, removed->owner, removed->tag, removed->preferred}));
    // Comes after the flag has moved, so the cached columns are refreshed from the group's final
    // state. An unknown kind code compares unequal to Person and skips the refresh.
    if (kvr_core::model::link_target_kind_from_code(removed->kind) == LinkTargetKind::Person)
      KVR_TRY(store.refresh_person_cache(removed->owner));
    store.log_change("fact", fact_id, "delete", "");
    return {};
  });
}

// Text made up of white space counts as absent, just like a missing value.
bool has_text(const std::optional<std::string>& text) {
  return text && !kvr_core::unicode::trim(*text).empty();
}

// Sets the person's ongoing couples with a partner to "deceased"; the couples changed and
// their partners, in the order the couples are read.
Result<void> end_ongoing_couples(Store& store, std::int64_t person_id,
                                 std::vector<std::int64_t>& couples,
                                 std::vector<std::int64_t>& spouses) {
  struct Couple {
    std::int64_t id = 0;
    std::int64_t spouse = 0;
    std::string status;
  };
  // Filled completely before the first update, so that no relationship row is changed while the
  // query is still reading that table.
  std::vector<Couple> ongoing;
  KVR_TRY(connection(store).query(
      "SELECT id, person1_id, person2_id, status FROM relationship WHERE person1_id IS NOT "
      "NULL AND person2_id IS NOT NULL AND (person1_id=?1 OR person2_id=?1)",
      {person_id}, [&](const sqlite::Row& row) -> Result<void> {
        Couple couple;
        KVR_READ(couple.id, row.get_int64(0));
        const auto first = KVR_TRY(row.get_int64(1));
        const auto second = KVR_TRY(row.get_int64(2));
        auto status = KVR_TRY(row.get_optional_text(3));
        // The person may stand on either side: for person 5, both the couple (5, 8) and the couple
        // (8, 5) give 8 as the spouse.
        couple.spouse = first == person_id ? second : first;
        // A NULL status is classified as empty text. The stored status goes through couple_status
        // and is not compared directly, so whatever that function classes as ongoing is included.
        if (relationships::couple_status(status.value_or("")) == "ongoing")
          ongoing.push_back(couple);
        return {};
      }));
  for (const Couple& couple : ongoing) {
    // Ids are recorded after the status has been written, so the lists name couples that were
    // really updated. Both lists are appended to, never cleared, which the caller relies on for
    // its own first entry.
    KVR_TRY(store.set_relationship_status(couple.id, "deceased"));
    couples.push_back(couple.id);
    spouses.push_back(couple.spouse);
  }
  return {};
}

// The match is exact, including case. update_note calls this for a format that was given; an
// absent one means that the stored format is kept.
Result<void> check_note_format(std::string_view format) {
  if (format == "plain" || format == "markup") return {};
  return fail_message(fmt::format("Unknown note format “{}”", format));
}

}  // namespace

Result<std::int64_t> add_fact(Store& store, const FactInput& input) {
  return genealogy_edit(
      store, "add_fact", "Add fact",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        // Rejects an unusable owner before the first image is read or anything is written.
        KVR_TRY(workflows::validate_target(db, input.owner));
        // The scope is the same before and after the write, so a fact added to the group, or a
        // sibling changed by it, shows as the difference between the two images.
        KVR_READ(images.before, fact_scope(db, input.owner, input.tag));
        auto id = KVR_TRY(store.upsert_fact(input));
        KVR_READ(images.after, fact_scope(db, input.owner, input.tag));
        images.affected = affected_by(input.owner);
        return id;
      });
}

Result<void> update_fact(Store& store, std::int64_t fact_id, const FactInput& input) {
  return genealogy_edit(
      store, "update_fact", "Edit fact",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        const auto owner = KVR_TRY(fact_owner(db, fact_id));
        // The images and the list of affected people are built for one owner, so a move to another
        // one would leave part of the change out of them.
        if (owner != input.owner)
          return fail_message("A fact edit cannot move it to a different person or couple.");
        // Has to be read before the update, which may overwrite it. The old tag is used again for
        // the second image, so both images cover the same two groups.
        const auto tag = KVR_TRY(fact_tag(db, fact_id));
        KVR_READ(images.before, update_scope(db, owner, tag, input.tag));
        KVR_TRY(store.update_fact_row(fact_id, input));
        KVR_TRY(store.refresh_after_fact_edit(owner, fact_id));
        KVR_READ(images.after, update_scope(db, owner, tag, input.tag));
        images.affected = affected_by(owner);
        return {};
      });
}

Result<void> delete_fact(Store& store, std::int64_t fact_id) {
  return genealogy_edit(store, "delete_fact", "Delete fact",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          const auto owner = KVR_TRY(fact_owner(db, fact_id));
                          const auto tag = KVR_TRY(fact_tag(db, fact_id));
                          KVR_READ(images.before, delete_scope(db, fact_id, owner, tag));
                          KVR_TRY(remove_fact(store, fact_id));
                          // Starts from the rows of the first image instead of gathering the scope
                          // again, as a removal has no new rows to add to it.
                          KVR_READ(images.after, history::current_rows(db, images.before));
                          images.affected = affected_by(owner);
                          return {};
                        });
}

Result<void> set_preferred_fact(Store& store, std::int64_t fact_id) {
  return genealogy_edit(store, "prefer_fact", "Make preferred fact",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          const auto owner = KVR_TRY(fact_owner(db, fact_id));
                          const auto tag = KVR_TRY(fact_tag(db, fact_id));
                          // Making one fact preferred concerns its siblings too, so the image
                          // holds the group and not the single row.
                          KVR_READ(images.before, fact_scope(db, owner, tag));
                          KVR_TRY(store.set_preferred_fact(fact_id));
                          KVR_READ(images.after, fact_scope(db, owner, tag));
                          images.affected = affected_by(owner);
                          return {};
                        });
}

Result<DeathFactSaved> save_death_fact(Store& store, std::optional<std::int64_t> fact_id,
                                       const FactInput& input) {
  // Settled before the edit starts, because the name and first label of the edit depend on it.
  const bool existing = fact_id.has_value();
  return genealogy_edit(
      store, existing ? "update_fact" : "add_fact", existing ? "Edit fact" : "Add fact",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<DeathFactSaved> {
        // death_scope looks for DEAT facts of a person, so any other input would fall outside the
        // images taken below.
        if (input.tag != DEATH_TAG || input.owner.kind != LinkTargetKind::Person)
          return fail_message("Only a person's Death fact changes relationship status.");
        const std::int64_t person = input.owner.id;
        if (fact_id) {
          const auto owner = KVR_TRY(fact_owner(db, *fact_id));
          const auto tag = KVR_TRY(fact_tag(db, *fact_id));
          // Stricter than update_fact: the stored tag must be a death too. Otherwise another kind
          // of fact could be turned into one while its old tag group stayed out of the images.
          if (owner != input.owner || tag != DEATH_TAG)
            return fail_message("A fact edit cannot move it to a different person or fact type.");
        } else {
          // Needed for a new fact only; for an existing one, the owner has just been matched
          // against the stored row.
          KVR_TRY(workflows::validate_target(db, input.owner));
        }
        KVR_READ(images.before, death_scope(db, person));
        DeathFactSaved result;
        if (fact_id) {
          KVR_TRY(store.update_fact_row(*fact_id, input));
          KVR_TRY(store.refresh_after_fact_edit(input.owner, *fact_id));
          result.fact_id = *fact_id;
        } else {
          KVR_READ(result.fact_id, store.upsert_fact(input));
        }
        // Set before the couples are ended, because the spouses are appended to this same list.
        // Person 5 with ongoing couples with 8 and 11 ends with 5, 8 and 11; assigning it later
        // would drop the spouses.
        images.affected = {person};
        // A death fact without date, place or description does not end any couple. One non-blank
        // field of the three is enough.
        if (has_text(input.date_text) || has_text(input.place) || has_text(input.description))
          KVR_TRY(end_ongoing_couples(store, person, result.deceased_couples, images.affected));
        // The label mentions the status only if at least one couple was changed; otherwise the
        // plain label given at the start remains.
        if (!result.deceased_couples.empty())
          images.label = existing ? "Edit death fact; relationship status Deceased"
                                  : "Add death fact; relationship status Deceased";
        KVR_READ(images.after, death_scope(db, person));
        return result;
      });
}

Result<std::int64_t> add_note_with(Store& store, const LinkTarget& target, std::string_view text,
                                   std::string_view category, bool is_private,
                                   std::string_view format) {
  return genealogy_edit(
      store, "add_note", "Add note",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        // The store takes the category before the text, the reverse of this function's own order.
        // Both are string views, so the compiler would not notice a swap.
        auto id = KVR_TRY(store.add_note_formatted(target, category, text, is_private, format));
        // The id exists only after the insert, so there is an after image and the before image
        // stays empty.
        KVR_READ(images.after, note_row(db, id));
        images.affected = affected_by(target);
        return id;
      });
}

Result<void> update_note(Store& store, std::int64_t note_id, std::string_view text,
                         std::optional<bool> is_private, const std::optional<std::string>& format,
                         const std::optional<std::string>& category) {
  // Trimming serves the test alone: the text is stored as given, with its outer white space.
  if (kvr_core::unicode::trim(text).empty()) return fail_message("Note text is required");
  if (format) KVR_TRY(check_note_format(*format));
  // An absent choice is bound as NULL, which COALESCE in the statement turns into "keep the stored
  // value".
  std::optional<std::int64_t> private_flag;
  if (is_private) private_flag = *is_private ? 1 : 0;
  return workspace_edit(
      store, "Edit note", [note_id](sqlite::Connection& db) { return note_row(db, note_id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // IS NOT compares NULLs as ordinary values, so the row is written only if some field
        // really differs and updated_at does not move on an identical save. With private set to
        // true and no format or category, ?2 is 1, ?3 and ?4 are NULL, and those two columns keep
        // their values.
        const auto changed = KVR_TRY(db.execute(
            "UPDATE note SET text=?1, private=COALESCE(?2, private), format=COALESCE(?3, "
            "format),\n"
            "  category=COALESCE(?4, category), updated_at=datetime('now')\n"
            "  WHERE id=?5 AND (text IS NOT ?1 OR private IS NOT COALESCE(?2, private)\n"
            "  OR format IS NOT COALESCE(?3, format) OR category IS NOT COALESCE(?4, category))",
            {std::string(text), private_flag, format, category, note_id}));
        // No changed row has two meanings, an identical note or a missing one, and the query below
        // tells them apart. Saving without a change is a success.
        if (changed > 0) return {};
        const auto exists =
            KVR_TRY(db.query_int64("SELECT EXISTS(SELECT 1 FROM note WHERE id=?1)", {note_id}));
        if (exists == 0) return fail_message("The note no longer exists in this tree");
        return {};
      });
}

Result<void> delete_note(Store& store, std::int64_t note_id) {
  return genealogy_edit(store, "delete_note", "Delete note",
                        [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
                          // Read while the row still exists. The after image stays empty, which
                          // records that nothing replaces the note.
                          KVR_READ(images.before, note_row(db, note_id));
                          KVR_TRY(db.execute("DELETE FROM note WHERE id=?1", {note_id}));
                          return {};
                        });
}

Result<std::int64_t> create_citation(Store& store, const CitationInput& input) {
  return genealogy_edit(
      store, "create_citation", "Add citation",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        auto id = KVR_TRY(store.create_citation(input));
        // Read by the new id, so the before image stays empty as for a new note.
        KVR_READ(images.after, citation_rows(db, id));
        // The target is optional, and one that is not a person adds nobody to the list.
        if (input.target) images.affected = affected_by(*input.target);
        return id;
      });
}

}  // namespace kvr_store::editing
