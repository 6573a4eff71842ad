// The person view and the pedigree view: one person with its names, facts, notes, parents,
// siblings, couples and children, and its ancestors up to a number of generations.
#include <algorithm>

#include "kvr_store/references.hpp"
#include "kvr_store/store.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::PersonSummary;
using kvr_core::model::Relative;

// One child_link row of the person together with the two partners of its relationship. Either
// partner may be absent. father_nature goes with person1 and mother_nature with person2, whatever
// the sex of those people.
struct ParentLink {
  std::int64_t relationship_id = 0;
  std::optional<std::int64_t> person1_id;
  std::optional<std::int64_t> person2_id;
  std::string father_nature;
  std::string mother_nature;
  bool preferred = false;
  std::int64_t child_order = 0;
  bool link_private = false;
};

// Reads by position, so the order of the SELECT in load_person is part of this function's
// contract.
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
  return link;
}

// The person's summary when it exists and reads; a relative that does not is left out.
std::optional<PersonSummary> readable_relative(Store& store, std::int64_t person_id) {
  // A failed lookup and a missing person are treated alike: both give an empty result instead of
  // an error.
  auto exists = store.person_exists(person_id);
  if (!exists || !*exists) return std::nullopt;
  auto summary = store.person_summary(person_id);
  if (!summary) return std::nullopt;
  return *summary;
}

}  // namespace

// Builds the detail in steps: the person row, names, facts and notes, then parents, siblings, and
// finally couples with their children. A failing query ends the whole load, while a parent or
// partner whose summary cannot be read is just left out. auto_reference is not filled here;
// get_person adds it.
Result<PersonDetail> Store::load_person(std::int64_t person_id, bool include_siblings) {
  PersonDetail detail;
  detail.id = person_id;
  auto core = KVR_TRY(db_.query_optional<PersonDetail>(
      "SELECT guid, sex, private FROM person WHERE id=?1", {person_id},
      [](const sqlite::Row& row) -> Result<PersonDetail> {
        PersonDetail read;
        KVR_READ(read.guid, row.get_text(0));
        read.sex = kvr_core::model::sex_from_code(KVR_TRY(row.get_text(1)));
        read.is_private = KVR_TRY(row.get_int64(2)) != 0;
        return read;
      }));
  // Checked before the other queries, so an unknown id gives this error and not a detail with
  // empty lists.
  if (!core) return fail_message("person not found");
  detail.guid = std::move(core->guid);
  detail.sex = core->sex;
  detail.is_private = core->is_private;

  // Preferred names come first, then the rest by id; a null preferred flag counts as not
  // preferred.
  KVR_TRY(db_.query(
      "SELECT kind, given, surname, prefix, suffix, nickname, preferred, id FROM person_name "
      "WHERE person_id=?1 ORDER BY CASE WHEN preferred=1 THEN 0 ELSE 1 END, id",
      {person_id}, [&](const sqlite::Row& row) -> Result<void> {
        detail.names.push_back(KVR_TRY(person_name_from_row(row)));
        return {};
      }));
  const kvr_core::model::LinkTarget self{kvr_core::model::LinkTargetKind::Person, person_id};
  KVR_READ(detail.facts, facts_for(self));
  KVR_READ(detail.notes, notes_for(self));
  // Counts the citations attached to the person itself; those attached to its facts or other
  // records have a different target_kind and are not included.
  KVR_READ(detail.citation_count,
           db_.query_int64(
               "SELECT COUNT(*) FROM citation_link WHERE target_kind='person' AND target_id=?1",
               {person_id}));

  // Gathered into a list first because the rows are used twice, for the parents and again for the
  // siblings. Preferred links lead, and that order carries over to both lists.
  std::vector<ParentLink> links;
  KVR_TRY(
      db_.query("SELECT r.id, r.person1_id, r.person2_id, cl.father_nature, cl.mother_nature, "
                "cl.preferred, cl.child_order, cl.private FROM child_link cl "
                "JOIN relationship r ON r.id = cl.relationship_id "
                "WHERE cl.child_id=?1 ORDER BY cl.preferred DESC, cl.id",
                {person_id}, [&](const sqlite::Row& row) -> Result<void> {
                  links.push_back(KVR_TRY(parent_link_from_row(row)));
                  return {};
                }));
  for (const auto& link : links) {
    // Adds one side of a link. A parent who appears in two links is added twice, each entry with
    // its own relationship, nature and preferred flag.
    const auto add_parent = [&](std::optional<std::int64_t> parent, std::string_view link_side,
                                const std::string& nature) {
      if (!parent) return;
      auto summary = readable_relative(*this, *parent);
      if (!summary) return;
      // side follows the parent's recorded sex, while link_side follows the position in the
      // relationship. A woman stored as person1 therefore has link_side "father", and nature is
      // taken from father_nature.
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

  // Siblings are the other children of each relationship the person is a child of, so half
  // siblings appear only through a relationship that is shared.
  if (include_siblings)
    for (const auto& link : links)
      KVR_TRY(db_.query(
          "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display "
          "FROM child_link cl JOIN person p ON p.id = cl.child_id "
          "WHERE cl.relationship_id=?1 AND cl.child_id <> ?2 ORDER BY cl.child_order",
          {link.relationship_id, person_id}, [&](const sqlite::Row& row) -> Result<void> {
            auto sibling = KVR_TRY(person_summary_from_row(row));
            // Someone who shares two parent relationships with the person is listed once, at the
            // place given by the first link, which is a preferred one if there is any.
            const bool listed = std::ranges::any_of(
                detail.siblings, [&](const PersonSummary& s) { return s.id == sibling.id; });
            if (!listed) detail.siblings.push_back(std::move(sibling));
            return {};
          }));

  for (const auto& couple : KVR_TRY(relationships_of(person_id))) {
    // An absent person1 compares unequal to the id, so the person then counts as the second side
    // and the partner is empty.
    const bool first_side = couple.person1_id == person_id;
    const auto partner = first_side ? couple.person2_id : couple.person1_id;
    if (partner)
      if (auto summary = readable_relative(*this, *partner))
        detail.spouses.push_back(Relative{.person = std::move(*summary),
                                          .relationship_id = couple.id,
                                          .nature = std::nullopt,
                                          .side = std::nullopt,
                                          .link_side = std::nullopt,
                                          .preferred = false,
                                          .child_order = 0,
                                          .link_private = false});
    // Runs even when the partner is absent or was left out, so children of a single parent are
    // still listed. Unlike a partner, a child row that cannot be read fails the load.
    KVR_TRY(
        db_.query("SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display, "
                  "cl.father_nature, cl.mother_nature, cl.preferred, cl.child_order, cl.private "
                  "FROM child_link cl JOIN person p ON p.id = cl.child_id "
                  "WHERE cl.relationship_id=?1 ORDER BY cl.child_order, cl.id",
                  {couple.id}, [&](const sqlite::Row& row) -> Result<void> {
                    Relative child;
                    KVR_READ(child.person, person_summary_from_row(row));
                    auto father_nature = KVR_TRY(row.get_text(5));
                    auto mother_nature = KVR_TRY(row.get_text(6));
                    child.relationship_id = couple.id;
                    // The nature shown is the child's tie to this person, not to the partner:
                    // father_nature when the person is person1, otherwise mother_nature.
                    child.nature = first_side ? father_nature : mother_nature;
                    child.link_side = first_side ? "father" : "mother";
                    child.preferred = KVR_TRY(row.get_int64(7)) != 0;
                    KVR_READ(child.child_order, row.get_int64(8));
                    child.link_private = KVR_TRY(row.get_int64(9)) != 0;
                    detail.children.push_back(std::move(child));
                    return {};
                  }));
  }
  return detail;
}

Result<PersonDetail> Store::get_person(std::int64_t person_id) {
  auto detail = KVR_TRY(load_person(person_id, true));
  KVR_READ(detail.auto_reference,
           references::auto_reference(*this, person_id, kvr_core::model::LinkTargetKind::Person));
  return detail;
}

// Builds the pedigree by recursion, one generation less per step. With generations 2 the result
// holds the person, the parents and the grandparents. The falling count also ends the recursion
// when someone is recorded as their own ancestor. An error for the person itself is returned, and
// the caller one level up turns it into a missing branch.
Result<AncestorNode> Store::ancestor_node(std::int64_t person_id, unsigned generations,
                                          const std::optional<std::string>& slot) {
  AncestorNode node;
  KVR_READ(node.person, person_summary(person_id));
  for (const auto& couple : KVR_TRY(relationships_of(person_id))) {
    const auto partner = couple.person1_id == person_id ? couple.person2_id : couple.person1_id;
    if (!partner) continue;
    // A partner whose summary fails is skipped, so one bad row does not cost the whole node.
    if (auto summary = person_summary(*partner)) node.spouses.push_back(std::move(*summary));
  }
  node.slot = slot;
  // Must come before the recursive calls: generations is unsigned, and 0 - 1 would wrap to a huge
  // count. A node at the limit still has its spouses, but parent_relationship_id is left unset
  // even if parents are recorded.
  if (generations == 0) return node;
  auto parents = KVR_TRY(preferred_parent_set(person_id));
  if (!parents) return node;
  node.parent_relationship_id = parents->relationship_id;
  // A parent whose branch cannot be built is left out; the rest of the tree still shows.
  if (parents->person1_id)
    if (auto father = ancestor_node(*parents->person1_id, generations - 1, "father"))
      node.parents.push_back(std::move(*father));
  if (parents->person2_id) {
    // When both sides name the same person, the branch already added as "father" is kept and no
    // second one is built.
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
