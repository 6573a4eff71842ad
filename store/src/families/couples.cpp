// Couples and parent links: reading couples, finding or creating the couple of two people,
// attaching children, spouse order numbers, and the guarded writes that check before they
// link a spouse, set a child's parents or change a parent link.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::Relationship;

// Shared by the read, update and delete paths below, so a missing couple gives the same message
// from each of them.
constexpr std::string_view RELATIONSHIP_NOT_FOUND = "relationship not found";
constexpr std::string_view CHILD_LINK_NOT_FOUND = "child link not found";
// Nested inside an edit frame this resolves to the innermost savepoint of the frame's name.
constexpr std::string_view NESTED_SAVEPOINT = "genealogy_edit";

// Appends "<column> = ?<n>" with the value as parameter n.
void push_assignment(std::vector<std::string>& assignments, std::vector<sqlite::Value>& params,
                     std::string_view column, sqlite::Value value) {
  // The value goes in first, so the new size of `params` is its one-based SQLite parameter number.
  // Two calls on empty lists, for status and then order1, give "status = ?1" and "order1 = ?2".
  params.push_back(std::move(value));
  assignments.push_back(fmt::format("{} = ?{}", column, params.size()));
}

// Binds by position: element 0 becomes ?1, and so on. A value that is neither an integer nor text
// is bound as NULL. The text parameters are views into `values`, so that vector must stay
// unchanged while they are in use.
Result<void> bind_values(sqlite::Statement& statement, const std::vector<sqlite::Value>& values) {
  std::vector<sqlite::Param> params;
  for (const auto& value : values) {
    if (const auto* integer = std::get_if<std::int64_t>(&value))
      params.emplace_back(*integer);
    else if (const auto* text = std::get_if<std::string>(&value))
      params.emplace_back(std::string_view(*text));
    else
      params.emplace_back(nullptr);
  }
  return statement.bind_all(params);
}

// Runs an UPDATE composed from fixed column names; the number of rows it changed.
Result<std::int64_t> run_update(sqlite::Connection& db, const std::string& sql,
                                const std::vector<sqlite::Value>& values) {
  // SQLite counts a row that the WHERE clause matched even when the new values equal the old ones.
  // A result of zero therefore means that no such row exists, and the callers turn it into their
  // "not found" failure.
  auto statement = KVR_TRY(db.prepare(sql));
  KVR_TRY(bind_values(statement, values));
  KVR_TRY(statement.run());
  return db.changes();
}

std::string joined(const std::vector<std::string>& parts) {
  return fmt::format("{}", fmt::join(parts, ", "));
}

}  // namespace

// Any sex other than male or female gets the neutral word, so the result is never empty.
std::string_view parent_role_label(kvr_core::model::Sex sex) {
  switch (sex) {
    case kvr_core::model::Sex::Male:
      return "father";
    case kvr_core::model::Sex::Female:
      return "mother";
    default:
      return "parent";
  }
}

// Columns are looked up by name, so their order in a SELECT is free, but each query that uses this
// reader must return all nine names. The partner ids may be NULL, which stands for an empty place
// in the couple.
Result<Relationship> relationship_from_row(const sqlite::Row& row) {
  Relationship couple;
  std::int64_t is_private = 0;
  KVR_READ(couple.id, read_named(row, "id", &sqlite::Row::get_int64));
  KVR_READ(couple.person1_id, read_named(row, "person1_id", &sqlite::Row::get_optional_int64));
  KVR_READ(couple.person2_id, read_named(row, "person2_id", &sqlite::Row::get_optional_int64));
  KVR_READ(couple.rel_type, read_named(row, "rel_type", &sqlite::Row::get_text));
  KVR_READ(couple.status, read_named(row, "status", &sqlite::Row::get_text));
  KVR_READ(couple.nature, read_named(row, "nature", &sqlite::Row::get_text));
  KVR_READ(couple.order1, read_named(row, "order1", &sqlite::Row::get_int64));
  KVR_READ(couple.order2, read_named(row, "order2", &sqlite::Row::get_int64));
  KVR_READ(is_private, read_named(row, "private", &sqlite::Row::get_int64));
  // The flag is stored as an integer, and any nonzero value counts as private.
  couple.is_private = is_private != 0;
  return couple;
}

Result<Relationship> Store::get_relationship(std::int64_t relationship_id) {
  auto couple = KVR_TRY(state_->db.query_optional<Relationship>(
      "SELECT id, person1_id, person2_id, rel_type, status, nature, order1, order2, private "
      "FROM relationship WHERE id=?1",
      {relationship_id}, relationship_from_row));
  // The query treats an absent row as an empty result; here it becomes a failure, so callers can
  // rely on having a couple when the call succeeds.
  if (!couple) return fail_message(std::string(RELATIONSHIP_NOT_FOUND));
  return *couple;
}

// Each couple is sorted by the number that belongs to this person's own side: order1 when they are
// person1, otherwise order2. Equal numbers fall back to the couple id, which keeps the result
// stable. write_spouse_order relies on this order for the couples its caller did not list.
Result<std::vector<Relationship>> Store::relationships_of(std::int64_t person_id) {
  std::vector<Relationship> couples;
  KVR_TRY(state_->db.query(
      "SELECT id, person1_id, person2_id, rel_type, status, nature, order1, order2, private "
      "FROM relationship WHERE person1_id=?1 OR person2_id=?1 "
      "ORDER BY CASE WHEN person1_id=?1 THEN order1 ELSE order2 END, id",
      {person_id}, [&](const sqlite::Row& row) -> Result<void> {
        auto couple = KVR_TRY(relationship_from_row(row));
        couples.push_back(std::move(couple));
        return {};
      }));
  return couples;
}

Result<std::vector<Relationship>> Store::all_relationships() {
  std::vector<Relationship> couples;
  KVR_TRY(state_->db.query(
      "SELECT id, person1_id, person2_id, rel_type, status, nature, order1, order2, private "
      "FROM relationship ORDER BY id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        auto couple = KVR_TRY(relationship_from_row(row));
        couples.push_back(std::move(couple));
        return {};
      }));
  return couples;
}

// Takes the highest number the person holds on either side of any couple and adds one. With order1
// = 2 in one couple and order2 = 5 in another the result is 6; a person without couples gets 1.
// Gaps left by deleted couples below the highest number are not filled.
Result<std::int64_t> Store::next_spouse_order(std::int64_t person_id) {
  auto highest = KVR_TRY(state_->db.query_int64(
      "SELECT COALESCE(MAX(o),0) FROM (SELECT order1 o FROM relationship WHERE person1_id=?1 "
      "UNION ALL SELECT order2 o FROM relationship WHERE person2_id=?1)",
      {person_id}));
  return highest + 1;
}

Result<std::int64_t> Store::find_or_create_relationship(std::optional<std::int64_t> person1,
                                                        std::optional<std::int64_t> person2) {
  // Two known partners are put in ascending id order before both the lookup and the insert, so 9
  // and 4 lead to the same couple as 4 and 9. With an empty place nothing is swapped, and the
  // known person stays on the side the caller chose.
  if (person1 && person2 && *person2 < *person1) std::swap(person1, person2);
  if (auto existing = KVR_TRY(find_couple(person1, person2))) return *existing;
  return create_relationship(person1, person2);
}

Result<std::int64_t> Store::create_relationship(std::optional<std::int64_t> person1,
                                                std::optional<std::int64_t> person2) {
  // Both sides are numbered before the insert, so a couple of a person with themself holds
  // the same number twice.
  std::int64_t order1 = 0;
  std::int64_t order2 = 0;
  // An empty place keeps order number 0, while a real partner's numbers start at 1.
  if (person1) KVR_READ(order1, next_spouse_order(*person1));
  if (person2) KVR_READ(order2, next_spouse_order(*person2));
  KVR_TRY(state_->db.execute(
      "INSERT INTO relationship(person1_id, person2_id, order1, order2) VALUES(?1,?2,?3,?4)",
      {person1, person2, order1, order2}));
  // Must be read before anything else is inserted on this connection, since a later insert would
  // replace the value.
  const std::int64_t id = state_->db.last_insert_rowid();
  log_change("relationship", id, "create", "");
  return id;
}

Result<void> Store::add_child_to_relationship(std::int64_t relationship_id, std::int64_t child_id,
                                              std::string_view nature) {
  // The child goes after the current last one: existing places 1 and 4 give 5, and a couple
  // without children gives 1.
  auto place = KVR_TRY(state_->db.query_int64(
      "SELECT COALESCE(MAX(child_order),0)+1 FROM child_link WHERE relationship_id=?1",
      {relationship_id}));
  // A blank nature falls back to "birth". The one code is written for both sides, as ?3 appears
  // twice in the insert; different natures for father and mother need a later update of the link.
  std::string_view code = kvr_core::unicode::trim(nature);
  if (code.empty()) code = "birth";
  // OR IGNORE passes over a row that would break a uniqueness constraint, so an existing link then
  // keeps its natures, place and flag. The new link is preferred only if the child has no
  // preferred link yet, so adding a second set of parents does not displace the first.
  KVR_TRY(state_->db.execute(
      "INSERT OR IGNORE INTO child_link(child_id, relationship_id, father_nature, mother_nature, "
      "child_order, preferred) VALUES(?1,?2,?3,?3,?4,CASE WHEN NOT EXISTS(SELECT 1 FROM "
      "child_link c2 WHERE c2.child_id=?1 AND c2.preferred=1) THEN 1 ELSE 0 END)",
      {child_id, relationship_id, code, place}));
  log_change("child_link", child_id, "add", std::to_string(relationship_id));
  return {};
}

// An id without a row is not reported, because the number of updated rows is not looked at.
// link_spouse calls this with an id it has just obtained.
Result<void> Store::set_relationship_status(std::int64_t relationship_id, std::string_view status) {
  KVR_TRY(state_->db.execute(
      "UPDATE relationship SET status=?2, updated_at=datetime('now') WHERE id=?1",
      {relationship_id, status}));
  return {};
}

// Builds the complete order first: the listed ids, each at its first appearance, then the person's
// remaining couples in their present order. If the couples stand as 3, 5, 8 and the list is 8, 8,
// the order becomes 8, 3, 5, numbered 1, 2, 3. The result is the number of rows whose number
// really changed.
Result<std::int64_t> Store::write_spouse_order(std::int64_t person_id,
                                               const std::vector<std::int64_t>& relationship_ids) {
  std::vector<std::int64_t> order;
  std::set<std::int64_t> seen;
  for (std::int64_t id : relationship_ids)
    if (seen.insert(id).second) order.push_back(id);
  for (const auto& couple : KVR_TRY(relationships_of(person_id)))
    if (seen.insert(couple.id).second) order.push_back(couple.id);

  std::int64_t changed = 0;
  // Only the person's own side is renumbered; the partner's number stays. IS NOT is used because
  // person1_id may be NULL, where <> would yield NULL and skip the row. A person on both sides
  // gets only order1 changed. Rows that already hold the right number are not matched, so they
  // keep their updated_at and are not counted. An id that is not one of the person's couples
  // matches nothing but still uses up its number.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i + 1);
    changed += KVR_TRY(state_->db.execute(
        "UPDATE relationship SET "
        "order1 = CASE WHEN person1_id = ?2 THEN ?3 ELSE order1 END, "
        "order2 = CASE WHEN person1_id IS NOT ?2 AND person2_id = ?2 THEN ?3 ELSE order2 END, "
        "updated_at = datetime('now') WHERE id = ?1 AND ((person1_id = ?2 AND order1 <> ?3) "
        "OR (person1_id IS NOT ?2 AND person2_id = ?2 AND order2 <> ?3))",
        {order[i], person_id, number}));
  }
  return changed;
}

// Changes only the fields that were given; an absent optional leaves its column alone. With no
// field given it succeeds at once, without checking that the couple exists.
Result<void> Store::update_relationship_row(std::int64_t relationship_id,
                                            const std::optional<std::string>& status,
                                            const std::optional<std::string>& nature,
                                            std::optional<std::int64_t> order1,
                                            std::optional<std::int64_t> order2) {
  std::vector<std::string> assignments;
  std::vector<sqlite::Value> params;
  if (status) push_assignment(assignments, params, "status", *status);
  if (nature) push_assignment(assignments, params, "nature", *nature);
  if (order1) push_assignment(assignments, params, "order1", *order1);
  if (order2) push_assignment(assignments, params, "order2", *order2);
  if (assignments.empty()) return {};
  // The timestamp takes no parameter, so it does not shift the numbering of the placeholders.
  assignments.emplace_back("updated_at = datetime('now')");
  // The id must be pushed last, because the WHERE clause uses the final size as its number. Status
  // and order1 produce "status = ?1, order1 = ?2, updated_at = datetime('now') WHERE id = ?3".
  params.emplace_back(relationship_id);
  const auto sql =
      fmt::format("UPDATE relationship SET {} WHERE id = ?{}", joined(assignments), params.size());
  if (KVR_TRY(run_update(state_->db, sql, params)) == 0)
    return fail_message(std::string(RELATIONSHIP_NOT_FOUND));
  return {};
}

Result<void> Store::delete_relationship_row(std::int64_t relationship_id) {
  // The scope of what hangs on the couple is worked out while its rows are still there, then
  // purged, and only then is the couple itself deleted.
  auto scope = KVR_TRY(attachments::relationship_scope(state_->db, relationship_id));
  KVR_TRY(attachments::purge(state_->db, scope));
  if (KVR_TRY(state_->db.execute("DELETE FROM relationship WHERE id=?1", {relationship_id})) == 0)
    return fail_message(std::string(RELATIONSHIP_NOT_FOUND));
  return {};
}

// Returns the first usable link, with preferred links first and then the lower link id. If the
// preferred couple names no existing person, the next link is tried, so the result can be a couple
// that is not marked preferred. Nothing is returned when no link has a partner who exists.
Result<std::optional<PreferredParentSet>> Store::preferred_parent_set(std::int64_t child_id) {
  std::vector<PreferredParentSet> links;
  KVR_TRY(
      state_->db.query("SELECT r.id, r.person1_id, r.person2_id FROM child_link cl "
                       "JOIN relationship r ON r.id = cl.relationship_id "
                       "WHERE cl.child_id=?1 ORDER BY cl.preferred DESC, cl.id",
                       {child_id}, [&](const sqlite::Row& row) -> Result<void> {
                         PreferredParentSet link;
                         KVR_READ(link.relationship_id, row.get_int64(0));
                         KVR_READ(link.person1_id, row.get_optional_int64(1));
                         KVR_READ(link.person2_id, row.get_optional_int64(2));
                         links.push_back(link);
                         return {};
                       }));
  // A partner counts only when it names an existing person; a failed check counts as none.
  const auto counting = [&](std::optional<std::int64_t> id) -> std::optional<std::int64_t> {
    if (id && person_exists(*id).value_or(false)) return id;
    return std::nullopt;
  };
  // The partner checks run after the links have all been read. A couple with one existing partner
  // is returned with the other place emptied, so callers never see an id that failed the check.
  for (auto& link : links) {
    link.person1_id = counting(link.person1_id);
    link.person2_id = counting(link.person2_id);
    if (link.person1_id || link.person2_id) return link;
  }
  return std::nullopt;
}

// DISTINCT is needed because a child can match through more than one couple of this person. The
// last condition keeps the person out of their own list of children.
Result<std::vector<std::int64_t>> Store::preferred_child_ids(std::int64_t person_id) {
  std::vector<std::int64_t> ids;
  KVR_TRY(state_->db.query(
      "SELECT DISTINCT cl.child_id FROM child_link cl "
      "JOIN relationship r ON r.id=cl.relationship_id "
      "WHERE cl.preferred=1 AND (r.person1_id=?1 OR r.person2_id=?1) AND cl.child_id<>?1",
      {person_id}, [&](const sqlite::Row& row) -> Result<void> {
        ids.push_back(KVR_TRY(row.get_int64(0)));
        return {};
      }));
  return ids;
}

Result<std::vector<PublishedChild>> Store::published_children_of_relationship(
    std::int64_t relationship_id, bool include_private) {
  // The second parameter switches the filter: 1 makes the condition true for every row, 0 leaves
  // only links that are not private. The flag tested is that of the child link, not of the child
  // or the couple.
  std::vector<PublishedChild> children;
  KVR_TRY(state_->db.query(
      "SELECT child_id, father_nature, mother_nature, child_order FROM child_link "
      "WHERE relationship_id=?1 AND (?2 OR private = 0) ORDER BY child_order, id",
      {relationship_id, include_private ? 1 : 0}, [&](const sqlite::Row& row) -> Result<void> {
        PublishedChild child;
        KVR_READ(child.child_id, row.get_int64(0));
        KVR_READ(child.father_nature, row.get_text(1));
        KVR_READ(child.mother_nature, row.get_text(2));
        KVR_READ(child.child_order, row.get_int64(3));
        children.push_back(std::move(child));
        return {};
      }));
  return children;
}

Result<std::int64_t> Store::link_spouse(std::int64_t person_id, std::optional<std::int64_t> spouse,
                                        std::string_view status) {
  KVR_TRY(check_couple_persons(person_id, spouse));
  auto id = KVR_TRY(find_or_create_relationship(person_id, spouse));
  // An empty status means "leave it", so linking two people who are already a couple does not wipe
  // the status they have.
  if (!status.empty()) KVR_TRY(set_relationship_status(id, status));
  log_change("relationship", id, "spouse-link", status);
  return id;
}

Result<std::int64_t> Store::set_parents(std::int64_t child_id, std::optional<std::int64_t> parent1,
                                        std::optional<std::int64_t> parent2,
                                        std::string_view nature) {
  // Both checks come before the savepoint is opened, so a refusal happens before anything is
  // written. set_parents_savepoint does not repeat them; code that calls it directly must have
  // checked already.
  KVR_TRY(check_couple_persons(parent1, parent2));
  KVR_TRY(check_no_ancestor_cycle(child_id, parent1, parent2));
  return set_parents_savepoint(parent1, parent2, child_id, nature);
}

Result<std::int64_t> Store::set_parents_savepoint(std::optional<std::int64_t> person1,
                                                  std::optional<std::int64_t> person2,
                                                  std::int64_t child_id, std::string_view nature) {
  // Finding or creating the couple and attaching the child form one unit, so a couple created here
  // is not kept on its own if the child link fails.
  return in_savepoint(state_->db, NESTED_SAVEPOINT, [&]() -> Result<std::int64_t> {
    auto id = KVR_TRY(find_or_create_relationship(person1, person2));
    KVR_TRY(add_child_to_relationship(id, child_id, nature));
    return id;
  });
}

Result<void> Store::update_child_link_row(std::int64_t child_id, std::int64_t relationship_id,
                                          const std::optional<std::string>& father_nature,
                                          const std::optional<std::string>& mother_nature,
                                          std::optional<std::int64_t> child_order,
                                          std::optional<bool> preferred) {
  // Validation is kept apart from writing: apply_child_link_update takes its values as they are,
  // so this check has to pass first.
  KVR_TRY(check_child_link(child_id, relationship_id, father_nature, mother_nature, child_order));
  return apply_child_link_update(child_id, relationship_id, father_nature, mother_nature,
                                 child_order, preferred);
}

Result<void> Store::apply_child_link_update(std::int64_t child_id, std::int64_t relationship_id,
                                            const std::optional<std::string>& father_nature,
                                            const std::optional<std::string>& mother_nature,
                                            std::optional<std::int64_t> child_order,
                                            std::optional<bool> preferred) {
  return in_savepoint(state_->db, NESTED_SAVEPOINT, [&]() -> Result<void> {
    // An absent optional does not equal true, so the child's other links are cleared only when
    // this one is explicitly made preferred. That keeps one preferred link per child. Passing
    // false clears this link alone and promotes no other.
    if (preferred == true)
      KVR_TRY(state_->db.execute(
          "UPDATE child_link SET preferred=0 WHERE child_id=?1 AND relationship_id<>?2 AND "
          "preferred<>0",
          {child_id, relationship_id}));
    std::vector<std::string> assignments;
    std::vector<sqlite::Value> params;
    if (father_nature) push_assignment(assignments, params, "father_nature", *father_nature);
    if (mother_nature) push_assignment(assignments, params, "mother_nature", *mother_nature);
    // A new place is an insertion among the siblings, not a plain number to store. The child is
    // left out of the list, put back at the wanted position, and the whole couple is renumbered
    // from 1, which also closes gaps.
    if (child_order) {
      std::vector<std::int64_t> siblings;
      KVR_TRY(state_->db.query(
          "SELECT child_id FROM child_link WHERE relationship_id=?1 AND child_id<>?2 "
          "ORDER BY child_order, id",
          {relationship_id, child_id}, [&](const sqlite::Row& row) -> Result<void> {
            siblings.push_back(KVR_TRY(row.get_int64(0)));
            return {};
          }));
      // Turns the one-based place into an index and limits it to the list. With three siblings,
      // place 9 gives index 3, the end, and place 0 gives index 0, the front.
      const auto position =
          std::clamp<std::int64_t>(*child_order - 1, 0, static_cast<std::int64_t>(siblings.size()));
      siblings.insert(siblings.begin() + position, child_id);
      for (std::size_t k = 0; k < siblings.size(); ++k)
        KVR_TRY(state_->db.execute(
            "UPDATE child_link SET child_order=?3 WHERE relationship_id=?1 AND child_id=?2",
            {relationship_id, siblings[k], static_cast<std::int64_t>(k + 1)}));
    }
    if (preferred) push_assignment(assignments, params, "preferred", *preferred ? 1 : 0);
    // If only the order was given, the loop above has already written it, and no further UPDATE is
    // needed.
    if (assignments.empty()) return {};
    params.emplace_back(child_id);
    params.emplace_back(relationship_id);
    // The two ids were pushed last, so they hold the last two numbers. With father_nature and
    // preferred set, the child is ?3 and the couple ?4.
    const auto sql = fmt::format(
        "UPDATE child_link SET {} WHERE child_id = ?{} AND "
        "relationship_id = ?{}",
        joined(assignments), params.size() - 1, params.size());
    // The failure is returned from inside the savepoint, which also covers the preferred flags and
    // sibling places written above.
    if (KVR_TRY(run_update(state_->db, sql, params)) == 0)
      return fail_message(std::string(CHILD_LINK_NOT_FOUND));
    return {};
  });
}

}  // namespace kvr_store
