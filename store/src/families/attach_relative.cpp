// Adding a spouse, a child or parents to a person, existing people or new ones, as one undo
// step, completing a one-parent set where the request fills its empty place.
#include <fmt/format.h>

#include "db/store_state.hpp"
#include "families/couple_edits.hpp"
#include "history/image_lists.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store::relationships {

namespace {

using kvr_core::model::PersonName;
using kvr_core::model::Relationship;

using PersonId = std::optional<std::int64_t>;

// The couple's row when known, and its child links with the person's own when parents are
// attached.
Result<RowImages> couple_links(sqlite::Connection& db, PersonId couple, bool parents,
                               std::int64_t person_id) {
  RowImages images;
  // Without a couple the relationship row is skipped, and the NULL passed as ?1 below matches no
  // link, so only the person's own parent links can be found.
  if (couple) KVR_TRY(append(images, workflows::snapshot(db, "relationship", "id=?1", {*couple})));
  KVR_TRY(append(images,
                 workflows::snapshot(db, "child_link", "relationship_id=?1 OR (?2 AND child_id=?3)",
                                     {couple, parents ? 1 : 0, person_id})));
  return images;
}

// Passes the ids as one JSON array, so the statement text is the same for any number of people; an
// empty list matches no rows.
Result<RowImages> created_people(sqlite::Connection& db, const std::vector<std::int64_t>& ids) {
  const std::string list = sqlite::json_list(ids);
  RowImages images;
  KVR_TRY(append(images, workflows::snapshot(db, "person",
                                             "id IN (SELECT value FROM json_each(?1))", {list})));
  KVR_TRY(append(images,
                 workflows::snapshot(db, "person_name",
                                     "person_id IN (SELECT value FROM json_each(?1))", {list})));
  return images;
}

// A one-parent set that the request's parents complete: the couple and the pair it becomes.
struct Completion {
  // person1 and person2 are the pair after the change, added is whichever of them was missing
  // before, and person1_was_empty tells which side that was.
  std::int64_t couple = 0;
  PersonId person1;
  PersonId person2;
  bool person1_was_empty = false;
  std::int64_t added = 0;
};

// Reads the nature of the child's link on one side of the couple: father_nature belongs to person1
// and mother_nature to person2. No link, NULL and blank text all count as "birth".
Result<std::string> nature_toward(sqlite::Connection& db, std::int64_t child_id,
                                  std::int64_t couple_id, bool person1_side) {
  const auto nature = KVR_TRY(db.query_optional<std::optional<std::string>>(
      person1_side
          ? "SELECT father_nature FROM child_link WHERE child_id=?1 AND relationship_id=?2"
          : "SELECT mother_nature FROM child_link WHERE child_id=?1 AND relationship_id=?2",
      {child_id, couple_id}, [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  if (!nature || !*nature || kvr_core::unicode::is_blank(**nature)) return std::string("birth");
  return std::move(**nature);
}

// The set to complete, or none when the request makes a new parent set.
Result<std::optional<Completion>> completion(Store& store, const AttachRelative& request,
                                             PersonId first, PersonId second) {
  auto& db = connection(store);
  const std::int64_t child = request.person_id;
  // The couple named in the request comes first; otherwise the child's preferred link is tried, or
  // the one with the lowest id if none is preferred.
  auto candidate = request.relationship_id;
  if (!candidate)
    KVR_READ(candidate, db.query_optional<std::int64_t>(
                            "SELECT relationship_id FROM child_link WHERE child_id=?1 ORDER BY "
                            "preferred DESC, id LIMIT 1",
                            {child}, [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (!candidate) return std::nullopt;
  KVR_TRY(store.check_child_link(child, *candidate, std::nullopt, std::nullopt, std::nullopt));
  const Relationship couple = KVR_TRY(store.get_relationship(*candidate));
  // Equal means both places are filled or both are empty, and only a couple with exactly one
  // partner can be completed.
  if (couple.person1_id.has_value() == couple.person2_id.has_value()) return std::nullopt;
  const bool person1_filled = couple.person1_id.has_value();
  const std::int64_t existing = person1_filled ? *couple.person1_id : *couple.person2_id;

  // The person who fills the empty place. If the couple has only person 5 and the request gives 5
  // and 8, it is 8, whichever way round they come. If neither is 5, a single given parent is taken
  // only when the request names the couple. If 5 comes alone, nobody is left to add and there is
  // no completion.
  PersonId other;
  if (first == existing)
    other = second;
  else if (second == existing)
    other = first;
  else if (request.relationship_id && first.has_value() != second.has_value())
    other = first ? first : second;
  if (!other) return std::nullopt;

  // Without a named couple, the existing parent's nature must match the requested one; if it
  // differs, the request makes a separate parent set. Naming the couple skips this test.
  if (!request.relationship_id &&
      KVR_TRY(nature_toward(db, child, *candidate, person1_filled)) != request.nature)
    return std::nullopt;

  // The existing partner keeps their place and the other goes into the empty one, so nobody
  // changes sides.
  Completion done{*candidate, person1_filled ? PersonId(existing) : other,
                  person1_filled ? other : PersonId(existing), !person1_filled, *other};
  // Finding the same couple is no conflict; only a different couple with this pair stops the
  // request.
  if (const auto found = KVR_TRY(store.find_couple(done.person1, done.person2));
      found && *found != done.couple)
    return fail_message(
        "These parents already have another couple. Review the existing parent sets before "
        "completing this one.");
  return done;
}

// Writes the second partner into the couple, then updates the requesting child's link. The couple
// is shared, so its other children get the added parent as well.
Result<void> complete(Store& store, const AttachRelative& request, const Completion& done) {
  // Every listed child is checked against the new pair before the update, because completing the
  // couple changes the parent set of them all. The couple's own id is passed along with the pair.
  for (const auto& child : KVR_TRY(store.published_children_of_relationship(done.couple, true)))
    KVR_TRY(store.check_parent_set_unique(child.child_id, done.person1, done.person2, done.couple));
  KVR_TRY(connection(store).execute(
      "UPDATE relationship SET person1_id=?2, person2_id=?3, updated_at=datetime('now') WHERE "
      "id=?1",
      {done.couple, done.person1, done.person2}));
  // Only the side that was empty gets the requested nature; the other stays absent, as the
  // existing parent's nature is not part of this request.
  std::optional<std::string> father_nature;
  std::optional<std::string> mother_nature;
  (done.person1_was_empty ? father_nature : mother_nature) = request.nature;
  KVR_TRY(store.update_child_link_row(request.person_id, done.couple, father_nature, mother_nature,
                                      std::nullopt, std::nullopt));
  return store.update_child_link_row(request.person_id, done.couple, std::nullopt, std::nullopt,
                                     std::nullopt, true);
}

// The couple the request is made against, before anything is written.
Result<PersonId> couple_to_use(Store& store, const AttachRelative& request, PersonId first,
                               PersonId second, const std::optional<Completion>& completing) {
  // An absent spouse is looked up as well, and attach refuses the request afterwards.
  if (request.role == "spouse") return store.find_couple(request.person_id, first);
  if (request.role == "child") {
    // Without a chosen couple the child goes to the set in which the selected person is the only
    // parent, if there is one.
    if (!request.relationship_id) return store.find_couple(request.person_id, std::nullopt);
    const Relationship couple = KVR_TRY(store.get_relationship(*request.relationship_id));
    // A couple chosen for a child must include the selected person as one of its partners.
    if (couple.person1_id != request.person_id && couple.person2_id != request.person_id)
      return fail_message("Choose a couple containing the selected parent.");
    return request.relationship_id;
  }
  if (request.role == "parents") {
    if (completing) return PersonId(completing->couple);
    return store.find_couple(first, second);
  }
  return fail_message("Choose spouse, child or parents.");
}

// The id of the person to report back, and of the couple whose rows the later snapshot reads.
struct Attached {
  std::int64_t relative = 0;
  std::int64_t couple = 0;
};

// Carries out the request on the couple found by couple_to_use, which has already refused unknown
// roles; whatever is neither spouse nor child is therefore treated as parents here.
Result<Attached> attach(Store& store, const AttachRelative& request, PersonId first,
                        PersonId second, PersonId couple,
                        const std::optional<Completion>& completing) {
  const std::int64_t person = request.person_id;
  if (request.role == "spouse") {
    // Comes before the test for an existing couple, so a request without a spouse gets this
    // message even if the lookup found a couple with only one partner.
    if (!first) return fail_message("Enter a spouse name or choose an existing person.");
    if (couple)
      return fail_message(
          couple_exists_message(store, person, first, *couple, "Edit that relationship instead."));
    return Attached{*first, KVR_TRY(store.link_spouse(person, first, request.status))};
  }
  if (request.role == "child") {
    if (!first) return fail_message("Enter a child name or choose an existing person.");
    // With a couple the child joins it and is checked against both partners; without one,
    // set_parents is given the selected person as the only parent.
    if (couple) {
      const Relationship found = KVR_TRY(store.get_relationship(*couple));
      KVR_TRY(
          store.check_parent_set_unique(*first, found.person1_id, found.person2_id, std::nullopt));
      KVR_TRY(store.add_child_to_relationship(*couple, *first, request.nature));
      return Attached{*first, *couple};
    }
    KVR_TRY(store.check_parent_set_unique(*first, person, std::nullopt, std::nullopt));
    return Attached{*first,
                    KVR_TRY(store.set_parents(*first, person, std::nullopt, request.nature))};
  }
  // A completion must not go on to set_parents below, since it fills the existing couple in place.
  if (completing) {
    KVR_TRY(complete(store, request, *completing));
    return Attached{completing->added, completing->couple};
  }
  KVR_TRY(store.check_parent_set_unique(person, first, second, std::nullopt));
  const std::int64_t used = KVR_TRY(store.set_parents(person, first, second, request.nature));
  return Attached{first ? *first : *second, used};
}

}  // namespace

// Turns one side of the request into a person id. A given id takes precedence over the name and
// must exist. A name creates a person and adds the id to created, which the caller needs for the
// snapshot. No relative, or a blank name without an id, gives none.
Result<std::optional<std::int64_t>> resolve_relative(
    Store& store, std::vector<std::int64_t>& created,
    const std::optional<RelativePerson>& relative) {
  if (!relative) return std::nullopt;
  if (relative->id) {
    if (!KVR_TRY(store.person_exists(*relative->id)))
      return fail_message(
          fmt::format("Person #{} no longer exists. Choose another person.", *relative->id));
    return relative->id;
  }
  const auto words = kvr_core::unicode::split_white_space(relative->name);
  if (words.empty()) return std::nullopt;
  std::string given;
  std::string surname;
  // The last word is the surname and the rest are given names: "Mary Ann Smith" becomes "Mary Ann"
  // and "Smith". A single word is a given name with no surname. Runs of white space between words
  // shrink to one space.
  if (words.size() == 1) {
    given = words.front();
  } else {
    surname = words.back();
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (i > 0) given += ' ';
      given += words[i];
    }
  }
  const auto id = KVR_TRY(store.create_person({{PersonName::simple(given, surname)},
                                               kvr_core::model::sex_from_code(relative->sex),
                                               false}));
  // Only newly made people are listed here; an existing person returned above has no new rows to
  // record.
  created.push_back(id);
  return id;
}

// Runs the whole request in one genealogy_edit: check the input, resolve the relatives, find the
// couple, and write between two snapshots. Returns the id of the attached relative.
Result<std::int64_t> attach_relative(Store& store, const AttachRelative& request) {
  return genealogy_edit(
      store, "attach_relative", "Add or attach relative",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<std::int64_t> {
        const std::int64_t person = request.person_id;
        if (!KVR_TRY(store.person_exists(person)))
          return fail_message("The selected person no longer exists. Reopen People.");
        // A nature is accepted only if child_type returns it unchanged, so other spellings are
        // refused and not silently converted.
        if (child_type(request.nature) != request.nature)
          return fail_message("Choose a parent relationship type from the list.");
        // Collects the ids made by both resolve_relative calls, so that up to two new people end
        // up in the after images.
        std::vector<std::int64_t> created;
        // Both relatives are resolved first because completion and the couple lookup compare
        // person ids, which a person given by name does not have until created.
        const auto first = KVR_TRY(resolve_relative(store, created, request.first));
        const auto second = KVR_TRY(resolve_relative(store, created, request.second));
        std::optional<Completion> completing;
        if (request.role == "parents")
          KVR_READ(completing, completion(store, request, first, second));

        // For parents the snapshots also take in all of the person's own parent links, not just
        // the link to this couple.
        const bool parents = request.role == "parents";
        const auto couple = KVR_TRY(couple_to_use(store, request, first, second, completing));
        // Must come before attach, which writes to the rows read here. For a couple that does not
        // exist yet, the before images hold no relationship row.
        KVR_READ(images.before, couple_links(db, couple, parents, person));
        const auto attached = KVR_TRY(attach(store, request, first, second, couple, completing));
        // Uses the couple that attach returned, because a new one had no id when the before images
        // were taken.
        KVR_READ(images.after, couple_links(db, attached.couple, parents, person));
        // New people go into the after images only, as they had no rows before this edit.
        KVR_TRY(append(images.after, created_people(db, created)));
        images.affected = {person, attached.relative};
        return attached.relative;
      });
}

}  // namespace kvr_store::relationships
