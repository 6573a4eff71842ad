// The person view and the pedigree view: one person with its names, facts, notes, parents,
// siblings, couples and children, and its ancestors up to a number of generations.
#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <unordered_map>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/people/references.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::PersonSummary;
using kvr_core::model::Relationship;
using kvr_core::model::Relative;

// A person's own columns, first in both of the statements that read them.
constexpr std::string_view PERSON_CORE = "SELECT guid, sex, private";
// The names, preferred first; the owner and the filter follow.
constexpr std::string_view PERSON_NAMES =
    "SELECT kind, given, surname, prefix, suffix, nickname, preferred, id, person_id FROM "
    "person_name ";
// Used after a WHERE on one person in load_person and after person_id in load_all_people, so both
// list a person's names in the same order: the preferred ones, then the rest, each by ascending
// id.
constexpr std::string_view NAME_ORDER = "CASE WHEN preferred=1 THEN 0 ELSE 1 END, id";
// A child's links to the couples that are its parents.
constexpr std::string_view PARENT_LINKS =
    "SELECT r.id, r.person1_id, r.person2_id, cl.father_nature, cl.mother_nature, "
    "cl.preferred, cl.child_order, cl.private, cl.child_id FROM child_link cl "
    "JOIN relationship r ON r.id = cl.relationship_id ";
// A flag of 1 sorts before 0, so the preferred parent couple comes first and its children are the
// first to be listed as siblings.
constexpr std::string_view PARENT_ORDER = "cl.preferred DESC, cl.id";
// The children of a couple with their links.
constexpr std::string_view COUPLE_CHILDREN =
    "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display, cl.father_nature, "
    "cl.mother_nature, cl.preferred, cl.child_order, cl.private, cl.relationship_id "
    "FROM child_link cl JOIN person p ON p.id = cl.child_id ";
// Children that share a child_order keep the order in which their links were numbered.
constexpr std::string_view CHILD_ORDER = "cl.child_order, cl.id";

// One row of PARENT_LINKS: a child's link to one couple, of which either side may be empty.
struct ParentLink {
  std::int64_t relationship_id = 0;
  std::optional<std::int64_t> person1_id;
  std::optional<std::int64_t> person2_id;
  std::string father_nature;
  std::string mother_nature;
  bool preferred = false;
  std::int64_t child_order = 0;
  bool link_private = false;
  // The owner by which load_all_people groups the links; in load_person it is the same for every
  // row.
  std::int64_t child_id = 0;
};

// One row of COUPLE_CHILDREN. The same rows serve as a person's own children and, seen from one of
// those children, as its siblings.
struct ChildRow {
  PersonSummary person;
  std::string father_nature;
  std::string mother_nature;
  bool preferred = false;
  std::int64_t child_order = 0;
  bool link_private = false;
  // The couple by which load_all_people cuts its one long read into families.
  std::int64_t relationship_id = 0;
};

// Reads by position, so the three columns of PERSON_CORE must stay first and in this order;
// load_all_people appends its further columns after them.
Result<void> read_core(const sqlite::Row& row, PersonDetail& detail) {
  KVR_READ(detail.guid, row.get_text(0));
  detail.sex = kvr_core::model::sex_from_code(KVR_TRY(row.get_text(1)));
  detail.is_private = KVR_TRY(row.get_int64(2)) != 0;
  return {};
}

// The positions follow the column list of PARENT_LINKS; a column added there belongs at its end,
// or the numbers here must move with it.
Result<ParentLink> parent_link_from_row(const sqlite::Row& row) {
  ParentLink link;
  KVR_READ(link.relationship_id, row.get_int64(0));
  KVR_READ(link.person1_id, row.get_optional_int64(1));
  KVR_READ(link.person2_id, row.get_optional_int64(2));
  KVR_READ(link.father_nature, row.get_text(3));
  KVR_READ(link.mother_nature, row.get_text(4));
  link.preferred = KVR_TRY(row.get_int64(5)) != 0;
  KVR_READ(link.child_order, row.get_int64(6));
  link.link_private = KVR_TRY(row.get_int64(7)) != 0;
  KVR_READ(link.child_id, row.get_int64(8));
  return link;
}

// The summary is read by column name and the link's columns by position from 5 on, so the five
// person columns must keep both their names and their count.
Result<ChildRow> child_row_from_row(const sqlite::Row& row) {
  ChildRow child;
  KVR_READ(child.person, person_summary_from_row(row));
  KVR_READ(child.father_nature, row.get_text(5));
  KVR_READ(child.mother_nature, row.get_text(6));
  child.preferred = KVR_TRY(row.get_int64(7)) != 0;
  KVR_READ(child.child_order, row.get_int64(8));
  child.link_private = KVR_TRY(row.get_int64(9)) != 0;
  KVR_READ(child.relationship_id, row.get_int64(10));
  return child;
}

// Collects what `read` makes of each row, in the statement's order. A row that cannot be read
// passes its error on instead of being skipped, so the caller gets the full list or none.
template <typename T, typename Read>
Result<std::vector<T>> read_rows(sqlite::Connection& db, std::string_view sql,
                                 sqlite::Params params, Read read) {
  std::vector<T> out;
  KVR_TRY(db.query(sql, params, [&](const sqlite::Row& row) -> Result<void> {
    out.push_back(KVR_TRY(read(row)));
    return {};
  }));
  return out;
}

// The person's summary when it exists and reads; a relative that does not is left out.
std::optional<PersonSummary> readable_relative(Store& store, std::int64_t person_id) {
  // An error from either call ends as nothing too, so one unreadable relative does not fail the
  // whole view of the person.
  auto exists = store.person_exists(person_id);
  if (!exists || !*exists) return std::nullopt;
  auto summary = store.person_summary(person_id);
  if (!summary) return std::nullopt;
  return *summary;
}

// `find` answers a relative's summary, or nothing for one that is left out.
template <typename Find>
void add_parents(PersonDetail& detail, std::span<const ParentLink> links, Find&& find) {
  for (const auto& link : links) {
    // The two sides are separate facts: link_side tells which column of the couple held the
    // parent, while side is derived from that parent's recorded sex, so the two need not agree.
    const auto add_parent = [&](std::optional<std::int64_t> parent, std::string_view link_side,
                                const std::string& nature) {
      if (!parent) return;
      auto summary = find(*parent);
      if (!summary) return;
      // Taken before the summary is moved into the new entry below.
      const auto side = parent_role_label(summary->sex);
      detail.parents.push_back(Relative{.person = std::move(*summary),
                                        .relationship_id = link.relationship_id,
                                        .nature = nature,
                                        .side = std::string(side),
                                        .link_side = std::string(link_side),
                                        .preferred = link.preferred,
                                        .child_order = link.child_order,
                                        .link_private = link.link_private});
    };
    add_parent(link.person1_id, "father", link.father_nature);
    add_parent(link.person2_id, "mother", link.mother_nature);
  }
}

// The other children of one parent couple, each listed once over all couples.
void add_siblings(PersonDetail& detail, std::span<const ChildRow> children) {
  for (const auto& child : children) {
    // The person is itself among the children of its parents' couple.
    if (child.person.id == detail.id) continue;
    // Half and full siblings can come through several couples: with links to couples 1 and 2 that
    // both have child 7, the second pass finds 7 already listed and skips it.
    const bool listed = std::ranges::any_of(
        detail.siblings, [&](const PersonSummary& s) { return s.id == child.person.id; });
    if (!listed) detail.siblings.push_back(child.person);
  }
}

// Adds one couple of the person: the partner as a spouse entry and each child as a child entry,
// both carrying the couple's id so that a reader can match children to the partner.
void add_couple(PersonDetail& detail, const Relationship& couple,
                std::optional<PersonSummary> partner, std::span<const ChildRow> children) {
  // Without a known or readable partner there is no spouse entry, but the couple's children are
  // still added below.
  if (partner)
    detail.spouses.push_back(Relative{.person = std::move(*partner),
                                      .relationship_id = couple.id,
                                      .nature = std::nullopt,
                                      .side = std::nullopt,
                                      .link_side = std::nullopt,
                                      .preferred = false,
                                      .child_order = 0,
                                      .link_private = false});
  // Picks which half of the child link describes this person. In a couple of 5 and 9, person 5
  // gets father_nature and person 9 gets mother_nature, whatever their sex.
  const bool first_side = couple.person1_id == detail.id;
  // The rows are copied, not moved, because load_all_people uses the same rows again for the other
  // partner and for siblings. A child linked to two of the person's couples gets an entry for
  // each.
  for (const auto& row : children)
    detail.children.push_back(Relative{.person = row.person,
                                       .relationship_id = couple.id,
                                       .nature = first_side ? row.father_nature : row.mother_nature,
                                       .side = std::nullopt,
                                       .link_side = first_side ? "father" : "mother",
                                       .preferred = row.preferred,
                                       .child_order = row.child_order,
                                       .link_private = row.link_private});
}

// Expects a person of this couple. For 4 and 9 it answers 9 to person 4 and 4 to person 9; where
// the other side is empty, so is the answer.
std::optional<std::int64_t> partner_of(const Relationship& couple, std::int64_t person_id) {
  return couple.person1_id == person_id ? couple.person2_id : couple.person1_id;
}

}  // namespace

// Gathers one person with a statement for each kind of record and further ones for each relative
// and couple. load_all_people builds the same record from whole tables through the same add_
// helpers, so a change to the order or content here usually has to be made there too.
Result<PersonDetail> Store::load_person(std::int64_t person_id, bool include_siblings) {
  // These statements are put together on the first call and reused by later ones.
  static const std::string core_sql = fmt::format("{} FROM person WHERE id=?1", PERSON_CORE);
  static const std::string names_sql =
      fmt::format("{}WHERE person_id=?1 ORDER BY {}", PERSON_NAMES, NAME_ORDER);
  static const std::string parents_sql =
      fmt::format("{}WHERE cl.child_id=?1 ORDER BY {}", PARENT_LINKS, PARENT_ORDER);
  static const std::string children_sql =
      fmt::format("{}WHERE cl.relationship_id=?1 ORDER BY {}", COUPLE_CHILDREN, CHILD_ORDER);
  const auto children_of = [&](std::int64_t couple_id) {
    return read_rows<ChildRow>(state_->db, children_sql, {couple_id}, child_row_from_row);
  };

  PersonDetail detail;
  detail.id = person_id;
  const auto found = KVR_TRY(state_->db.query_optional<bool>(
      core_sql, {person_id}, [&](const sqlite::Row& row) -> Result<bool> {
        KVR_TRY(read_core(row, detail));
        return true;
      }));
  // An unknown id ends here, before any names, facts or relatives are read.
  if (!found) return fail_message("person not found");
  KVR_READ(detail.names, read_rows<kvr_core::model::PersonName>(state_->db, names_sql, {person_id},
                                                                person_name_from_row));
  const kvr_core::model::LinkTarget self{kvr_core::model::LinkTargetKind::Person, person_id};
  KVR_READ(detail.facts, facts_for(self));
  KVR_READ(detail.notes, notes_for(self));
  KVR_READ(detail.citation_count,
           state_->db.query_int64(
               "SELECT COUNT(*) FROM citation_link WHERE target_kind='person' AND target_id=?1",
               {person_id}));

  const auto links =
      KVR_TRY(read_rows<ParentLink>(state_->db, parents_sql, {person_id}, parent_link_from_row));
  add_parents(detail, links, [&](std::int64_t id) { return readable_relative(*this, id); });
  // Costs one more read for each parent couple, which a caller that needs no siblings avoids.
  if (include_siblings)
    for (const auto& link : links) add_siblings(detail, KVR_TRY(children_of(link.relationship_id)));
  for (const auto& couple : KVR_TRY(relationships_of(person_id))) {
    auto partner = partner_of(couple, person_id);
    // An unreadable partner is only left out, whereas a failed read of the children fails the
    // whole person.
    add_couple(detail, couple, partner ? readable_relative(*this, *partner) : std::nullopt,
               KVR_TRY(children_of(couple.id)));
  }
  return detail;
}

namespace {

// A name with the id of the person it belongs to.
using OwnedName = std::pair<std::int64_t, kvr_core::model::PersonName>;

// The people read so far, by id.
struct Everyone {
  // Must be in ascending id order, since find searches it by halves.
  std::vector<PersonDetail> people;
  // Holds a summary for everyone, so that naming a relative needs no further statement.
  std::unordered_map<std::int64_t, PersonSummary> summaries;

  // The pointer goes into the vector and holds only while nobody is added; load_all_people
  // therefore reads every person before it first asks for one.
  PersonDetail* find(std::int64_t id) {
    auto it = std::ranges::lower_bound(people, id, {}, &PersonDetail::id);
    return it != people.end() && it->id == id ? &*it : nullptr;
  }
  // Answers a copy, because one person may be parent, sibling, partner and child in several
  // records.
  std::optional<PersonSummary> summary(std::int64_t id) const {
    auto it = summaries.find(id);
    if (it == summaries.end()) return std::nullopt;
    return it->second;
  }
};

// Moves the elements out, so the run's rows must not be read afterwards.
template <typename T>
std::vector<T> take(std::span<T> run) {
  return {std::make_move_iterator(run.begin()), std::make_move_iterator(run.end())};
}

// Hands each run of rows with the same owner, in the rows' order, to the owner's record.
template <typename T, typename Owner, typename Take>
void by_owner(Everyone& everyone, std::vector<T>& rows, Owner owner, Take take) {
  // Rows of one owner must lie side by side: owners 3, 3, 8 give two runs, but 3, 8, 3 would hand
  // person 3 two separate ones.
  for (auto run = rows.begin(); run != rows.end();) {
    const std::int64_t id = owner(*run);
    // The search starts at the run's own first row, which always matches, so each run has at least
    // one row and the loop moves on.
    auto end = std::find_if(run, rows.end(), [&](const T& row) { return owner(row) != id; });
    // Rows whose owner is not among the people are passed over.
    if (PersonDetail* person = everyone.find(id)) take(*person, std::span<T>(run, end));
    run = end;
  }
}

}  // namespace

// Reads each table once and shares its rows out by owner, so the number of statements does not
// grow with the number of people. The people must be complete first, as every later step looks
// them up.
Result<std::vector<PersonDetail>> Store::load_all_people() {
  // One row feeds both readers: read_core takes the first columns by position,
  // person_summary_from_row takes its own by name. The order by id is the one Everyone::find
  // relies on.
  static const std::string core_sql = fmt::format(
      "{}, id, display_name, birth_display, death_display FROM person ORDER BY id", PERSON_CORE);
  static const std::string names_sql =
      fmt::format("{}ORDER BY person_id, {}", PERSON_NAMES, NAME_ORDER);
  static const std::string parents_sql =
      fmt::format("{}ORDER BY cl.child_id, {}", PARENT_LINKS, PARENT_ORDER);
  static const std::string children_sql =
      fmt::format("{}ORDER BY cl.relationship_id, {}", COUPLE_CHILDREN, CHILD_ORDER);
  using kvr_core::model::LinkTargetKind;

  Everyone everyone;
  KVR_TRY(state_->db.query(core_sql, {}, [&](const sqlite::Row& row) -> Result<void> {
    // This reference is good only within the callback, since adding the next person may move the
    // earlier ones.
    PersonDetail& detail = everyone.people.emplace_back();
    KVR_TRY(read_core(row, detail));
    auto summary = KVR_TRY(person_summary_from_row(row));
    detail.id = summary.id;
    everyone.summaries.emplace(summary.id, std::move(summary));
    return {};
  }));

  auto names = KVR_TRY(read_rows<OwnedName>(
      state_->db, names_sql, {}, [](const sqlite::Row& row) -> Result<OwnedName> {
        auto name = KVR_TRY(person_name_from_row(row));
        // Column 8 is person_id, the last column of PERSON_NAMES.
        return OwnedName{KVR_TRY(row.get_int64(8)), std::move(name)};
      }));
  by_owner(
      everyone, names, [](const auto& row) { return row.first; },
      [](PersonDetail& person, auto run) {
        for (auto& row : run) person.names.push_back(std::move(row.second));
      });
  // The run is assigned, not appended, so each person's facts have to arrive as a single run; a
  // second run would replace the first. The same holds for the notes below.
  auto facts = KVR_TRY(facts_of_kind(LinkTargetKind::Person));
  by_owner(
      everyone, facts, [](const auto& fact) { return fact.owner.id; },
      [](PersonDetail& person, auto run) { person.facts = take(run); });
  auto notes = KVR_TRY(notes_of_kind(LinkTargetKind::Person));
  by_owner(
      everyone, notes, [](const auto& note) { return note.target.id; },
      [](PersonDetail& person, auto run) { person.notes = take(run); });
  // People without citations get no row here and keep the count their record started with.
  KVR_TRY(state_->db.query(
      "SELECT target_id, COUNT(*) FROM citation_link WHERE target_kind='person' GROUP BY "
      "target_id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        if (PersonDetail* person = everyone.find(KVR_TRY(row.get_int64(0))))
          KVR_READ(person->citation_count, row.get_int64(1));
        return {};
      }));

  const auto find = [&](std::int64_t id) { return everyone.summary(id); };
  auto links = KVR_TRY(read_rows<ParentLink>(state_->db, parents_sql, {}, parent_link_from_row));
  // The spans in children_of point into this vector, so it must neither change nor go away while
  // they are in use.
  auto children = KVR_TRY(read_rows<ChildRow>(state_->db, children_sql, {}, child_row_from_row));
  std::unordered_map<std::int64_t, std::span<const ChildRow>> children_of;
  // The statement sorts by couple first, so each couple forms one run; emplace would ignore a
  // second run of the same couple.
  for (auto run = children.begin(); run != children.end();) {
    auto end = std::find_if(run, children.end(), [&](const ChildRow& row) {
      return row.relationship_id != run->relationship_id;
    });
    children_of.emplace(run->relationship_id, std::span<const ChildRow>(run, end));
    run = end;
  }
  // A couple without children has no entry and answers an empty span.
  const auto children_in = [&](std::int64_t couple_id) {
    auto it = children_of.find(couple_id);
    return it == children_of.end() ? std::span<const ChildRow>() : it->second;
  };
  by_owner(
      everyone, links, [](const ParentLink& link) { return link.child_id; },
      [&](PersonDetail& person, std::span<ParentLink> run) {
        add_parents(person, run, find);
        for (const auto& link : run) add_siblings(person, children_in(link.relationship_id));
      });

  // Each person's couples in that person's own order, as relationships_of lists them.
  const auto couples = KVR_TRY(all_relationships());
  // A couple appears once under each partner, with that partner's own order. Couple i of 4 and 9,
  // with order1 2 and order2 1, gives (4, 2, i) and (9, 1, i).
  std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> sides;  // person, order, couple
  for (std::size_t i = 0; i < couples.size(); ++i) {
    const Relationship& couple = couples[i];
    if (couple.person1_id) sides.emplace_back(*couple.person1_id, couple.order1, i);
    // A couple that names the same person on both sides is entered once, so its children are not
    // added twice.
    if (couple.person2_id && couple.person2_id != couple.person1_id)
      sides.emplace_back(*couple.person2_id, couple.order2, i);
  }
  // Sorting by person first makes the runs by_owner needs; the couple's id settles equal orders,
  // so the result does not depend on how the couples were read.
  std::ranges::sort(sides, [&](const auto& a, const auto& b) {
    return std::tuple(std::get<0>(a), std::get<1>(a), couples[std::get<2>(a)].id) <
           std::tuple(std::get<0>(b), std::get<1>(b), couples[std::get<2>(b)].id);
  });
  by_owner(
      everyone, sides, [](const auto& side) { return std::get<0>(side); },
      [&](PersonDetail& person, auto run) {
        for (const auto& side : run) {
          const Relationship& couple = couples[std::get<2>(side)];
          const auto partner = partner_of(couple, person.id);
          add_couple(person, couple, partner ? find(*partner) : std::nullopt,
                     children_in(couple.id));
        }
      });
  // A member of a local object is copied on return unless moved, and this one holds every person.
  return std::move(everyone.people);
}

// Adds the automatic reference, which neither load_person nor load_all_people fills in.
Result<PersonDetail> Store::get_person(std::int64_t person_id) {
  auto detail = KVR_TRY(load_person(person_id, true));
  KVR_READ(detail.auto_reference,
           references::auto_reference(*this, person_id, kvr_core::model::LinkTargetKind::Person));
  return detail;
}

// Calls itself once for each parent with one generation less, so the depth is bounded even if the
// links form a loop. With generations 2, a full tree has 1 + 2 + 4 = 7 nodes.
Result<AncestorNode> Store::ancestor_node(std::int64_t person_id, unsigned generations,
                                          const std::optional<std::string>& slot) {
  AncestorNode node;
  // An unreadable person fails its own node: at the top that fails the call, further up it only
  // drops the branch.
  KVR_READ(node.person, person_summary(person_id));
  for (const auto& couple : KVR_TRY(relationships_of(person_id))) {
    const auto partner = couple.person1_id == person_id ? couple.person2_id : couple.person1_id;
    if (!partner) continue;
    // A partner that cannot be read is skipped without failing the node.
    if (auto summary = person_summary(*partner)) node.spouses.push_back(std::move(*summary));
  }
  node.slot = slot;
  // The topmost generation still shows its partners, but its parents are not looked up and
  // parent_relationship_id stays unset.
  if (generations == 0) return node;
  auto parents = KVR_TRY(preferred_parent_set(person_id));
  // Having no preferred parents is a normal end of a branch, unlike a failed lookup, which fails
  // this node.
  if (!parents) return node;
  node.parent_relationship_id = parents->relationship_id;
  // A parent whose branch cannot be built is left out; the rest of the tree still shows.
  if (parents->person1_id)
    if (auto father = ancestor_node(*parents->person1_id, generations - 1, "father"))
      node.parents.push_back(std::move(*father));
  if (parents->person2_id) {
    // When both sides name the same person, that branch is shown once, in the father slot. With
    // one parent missing the other stands first in the list, so the slot and not the position
    // tells which it is.
    const bool listed = std::ranges::any_of(node.parents, [&](const AncestorNode& parent) {
      return parent.person.id == *parents->person2_id;
    });
    if (!listed)
      if (auto mother = ancestor_node(*parents->person2_id, generations - 1, "mother"))
        node.parents.push_back(std::move(*mother));
  }
  return node;
}

}  // namespace kvr_store
