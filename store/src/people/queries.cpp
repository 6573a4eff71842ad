/*
 * Gathers what the store knows around one person: how many records hang on them, their family
 * group and the tree of their descendants. The counts come from a table of SQL statements, each
 * paired with the member it fills, while the group and the tree are put together through the
 * store's own reading methods. The tree is built by recursion over one shared path of ancestor
 * ids, which each call extends and then restores. The record tables in the second half give these
 * results, and two candidate types, their JSON form.
 */
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "db/store_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::queries {

namespace {

// Ties a count to its place in the result, so person_usage can fill every member in one loop.
struct UsageCount {
  // The member of PersonUsage that receives the count.
  std::int64_t PersonUsage::* field;
  // Must take the person's id as ?1 and return a single integer, as usage_count_row expects.
  std::string_view sql;
};

// These are counts of links, not of distinct people. A child linked to two of the person's
// relationships adds 2 to children, and someone who is a child in two relationships has 2 parents
// entries. A relationship counts for spouse_links even when the other partner is empty. A new
// count needs an entry here, a larger array size and a key in PERSON_USAGE_FIELDS.
constexpr std::array<UsageCount, 9> USAGE_COUNTS{{
    {&PersonUsage::facts, "SELECT COUNT(*) FROM fact WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::notes, "SELECT COUNT(*) FROM note WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::citations,
     "SELECT COUNT(*) FROM citation_link WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::media,
     "SELECT COUNT(*) FROM media_link WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::parents, "SELECT COUNT(*) FROM child_link WHERE child_id=?1"},
    {&PersonUsage::spouse_links,
     "SELECT COUNT(*) FROM relationship WHERE person1_id=?1 OR person2_id=?1"},
    {&PersonUsage::children,
     "SELECT COUNT(*) FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id\n"
     "WHERE (r.person1_id=?1 OR r.person2_id=?1)"},
    {&PersonUsage::tasks, "SELECT COUNT(*) FROM task WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::web_links,
     "SELECT COUNT(*) FROM web_link WHERE target_kind='person' AND target_id=?1"},
}};

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// The first dated MARR fact of the couple in the record interface's fact order.
Result<std::optional<std::string>> marriage_text(Store& store, std::int64_t relationship_id) {
  // A marriage without a date is passed over: for an undated MARR, a dated DIV and a dated MARR,
  // the third one gives the text. With no dated marriage the result is empty, which is not a
  // failure.
  const auto facts =
      KVR_TRY(store.facts_for(LinkTarget{LinkTargetKind::Relationship, relationship_id}));
  for (const auto& fact : facts)
    if (fact.tag == "MARR" && fact.date)
      return std::optional<std::string>(fact.date->gedcom_text(kvr_core::date::GEDCOM_MONTHS));
  return std::optional<std::string>();
}

// Widens one couple of the person's detail record with the status, the marriage date text and the
// children.
Result<SpouseEntry> spouse_entry(Store& store, const kvr_core::model::Relative& couple) {
  SpouseEntry entry;
  entry.spouse = couple.person;
  entry.relationship_id = couple.relationship_id;
  // The relationship is loaded only for its status; a failure here fails the whole entry.
  entry.status = KVR_TRY(store.get_relationship(couple.relationship_id)).status;
  KVR_READ(entry.marriage, marriage_text(store, couple.relationship_id));
  // A child whose summary cannot be read is left out and the rest are kept, while a failure to
  // list the links ends the entry.
  for (const auto& link :
       KVR_TRY(store.published_children_of_relationship(couple.relationship_id, true)))
    if (auto child = store.person_summary(link.child_id))
      entry.children.push_back(std::move(*child));
  return entry;
}

}  // namespace

Result<std::int64_t> usage_count_row(sqlite::Statement& count, std::int64_t person_id) {
  // Binds without a reset, so the statement must not be in the middle of a run when it is handed
  // in.
  KVR_TRY(count.bind({person_id}));
  auto found = KVR_TRY(count.step());
  // A COUNT without GROUP BY gives a row even when nothing matches, so this is reached only with a
  // statement of another shape.
  if (!found) return std::unexpected(StoreError(SqliteError{0, std::string(sqlite::NO_ROWS)}));
  return count.row().get_int64(0);
}

// Does not check that the person exists: an id that nothing refers to simply gets zero in every
// count. The first failing count ends the call.
Result<PersonUsage> person_usage(Store& store, std::int64_t person_id) {
  PersonUsage usage;
  for (const auto& count : USAGE_COUNTS) {
    auto statement = KVR_TRY(connection(store).prepare_cached(count.sql));
    usage.*count.field = KVR_TRY(usage_count_row(statement, person_id));
  }
  return usage;
}

// The detail record supplies most of the group, but its spouses are replaced by fuller entries and
// the person by a summary read separately.
Result<FamilyGroup> family_group(Store& store, std::int64_t person_id) {
  auto detail = KVR_TRY(store.get_person(person_id));
  std::vector<SpouseEntry> spouses;
  // Reads detail while it is still whole; its members are moved out only in the return below. One
  // failing couple fails the group.
  for (const auto& couple : detail.spouses) spouses.push_back(KVR_TRY(spouse_entry(store, couple)));
  auto person = KVR_TRY(store.person_summary(person_id));
  return FamilyGroup{.person = std::move(person),
                     .parents = std::move(detail.parents),
                     .siblings = std::move(detail.siblings),
                     .spouses = std::move(spouses),
                     .facts = std::move(detail.facts),
                     .notes = std::move(detail.notes)};
}

// A depth of 0 gives the person alone, 1 adds the children, 2 the grandchildren. On entry path
// holds the ids from the root down to this person's parent, so an outer caller starts with an
// empty one.
Result<DescendantNode> descendant_tree(Store& store, std::int64_t person_id, unsigned depth,
                                       std::vector<std::int64_t>& path) {
  DescendantNode node;
  // Comes before the push, so a failure here leaves path as it was.
  KVR_READ(node.person, store.person_summary(person_id));
  // The guard must follow directly: a return between the two would leave this id on the path.
  path.push_back(person_id);
  // Pops this person off the path on every way out, failures included.
  struct PathGuard {
    std::vector<std::int64_t>& path;
    // Removing the last id is right because each deeper call has already removed its own.
    ~PathGuard() { path.pop_back(); }
  } guard{path};
  if (depth == 0) return node;
  for (const auto& couple : KVR_TRY(store.relationships_of(person_id))) {
    for (const auto& link : KVR_TRY(store.published_children_of_relationship(couple.id, true))) {
      // Stops loops in the data: with path 1, 5 a link from 5 back to child 1 is skipped. Only the
      // current line is tested, so a child reached through two different lines appears under both.
      if (std::ranges::find(path, link.child_id) != path.end()) continue;
      // A link to a person who is not there is skipped; otherwise the summary in the next call
      // could fail the whole tree.
      if (!KVR_TRY(store.person_exists(link.child_id))) continue;
      // The subtraction cannot wrap around, since a depth of 0 has returned above.
      node.children.push_back(KVR_TRY(descendant_tree(store, link.child_id, depth - 1, path)));
    }
  }
  return node;
}

}  // namespace kvr_store::queries

namespace kvr_store::queries {

// A count missing from this list would still be computed but not appear in the JSON.
constexpr auto PERSON_USAGE_FIELDS = kvr_core::json::record<PersonUsage>(
    "struct PersonUsage", kvr_core::json::field("facts", &PersonUsage::facts),
    kvr_core::json::field("notes", &PersonUsage::notes),
    kvr_core::json::field("citations", &PersonUsage::citations),
    kvr_core::json::field("media", &PersonUsage::media),
    kvr_core::json::field("parents", &PersonUsage::parents),
    kvr_core::json::field("spouse_links", &PersonUsage::spouse_links),
    kvr_core::json::field("children", &PersonUsage::children),
    kvr_core::json::field("tasks", &PersonUsage::tasks),
    kvr_core::json::field("web_links", &PersonUsage::web_links));

void append_json(std::string& out, const PersonUsage& usage) {
  PERSON_USAGE_FIELDS.write(out, usage);
}

// The keys are plain strings that readers of the JSON depend on, so renaming a member should leave
// its key alone.
constexpr auto SPOUSE_ENTRY_FIELDS = kvr_core::json::record<SpouseEntry>(
    "struct SpouseEntry", kvr_core::json::field("spouse", &SpouseEntry::spouse),
    kvr_core::json::field("relationship_id", &SpouseEntry::relationship_id),
    kvr_core::json::field("status", &SpouseEntry::status),
    kvr_core::json::field("marriage", &SpouseEntry::marriage),
    kvr_core::json::field("children", &SpouseEntry::children));

void append_json(std::string& out, const SpouseEntry& entry) {
  SPOUSE_ENTRY_FIELDS.write(out, entry);
}

constexpr auto FAMILY_GROUP_FIELDS = kvr_core::json::record<FamilyGroup>(
    "struct FamilyGroup", kvr_core::json::field("person", &FamilyGroup::person),
    kvr_core::json::field("parents", &FamilyGroup::parents),
    kvr_core::json::field("siblings", &FamilyGroup::siblings),
    kvr_core::json::field("spouses", &FamilyGroup::spouses),
    kvr_core::json::field("facts", &FamilyGroup::facts),
    kvr_core::json::field("notes", &FamilyGroup::notes));

void append_json(std::string& out, const FamilyGroup& group) {
  FAMILY_GROUP_FIELDS.write(out, group);
}

// The children are nodes of the same type, so the JSON nests as deeply as the tree that was built.
constexpr auto DESCENDANT_NODE_FIELDS = kvr_core::json::record<DescendantNode>(
    "struct DescendantNode", kvr_core::json::field("person", &DescendantNode::person),
    kvr_core::json::field("children", &DescendantNode::children));

void append_json(std::string& out, const DescendantNode& node) {
  DESCENDANT_NODE_FIELDS.write(out, node);
}

constexpr auto DUPLICATE_CANDIDATE_FIELDS = kvr_core::json::record<DuplicateCandidate>(
    "struct DuplicateCandidate", kvr_core::json::field("a", &DuplicateCandidate::a),
    kvr_core::json::field("b", &DuplicateCandidate::b),
    kvr_core::json::field("same_birth_year", &DuplicateCandidate::same_birth_year));

void append_json(std::string& out, const DuplicateCandidate& pair) {
  DUPLICATE_CANDIDATE_FIELDS.write(out, pair);
}

constexpr auto INDIVIDUAL_CANDIDATE_FIELDS = kvr_core::json::record<IndividualCandidate>(
    "struct IndividualCandidate", kvr_core::json::field("id", &IndividualCandidate::id),
    kvr_core::json::field("display_name", &IndividualCandidate::display_name),
    kvr_core::json::field("birth", &IndividualCandidate::birth),
    kvr_core::json::field("death", &IndividualCandidate::death),
    kvr_core::json::field("names", &IndividualCandidate::names),
    kvr_core::json::field("dates", &IndividualCandidate::dates),
    kvr_core::json::field("texts", &IndividualCandidate::texts));

void append_json(std::string& out, const IndividualCandidate& candidate) {
  INDIVIDUAL_CANDIDATE_FIELDS.write(out, candidate);
}

}  // namespace kvr_store::queries
