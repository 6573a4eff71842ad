/*
 * Tests listing relationships by type, changing many at once, and offering unclear parent links
 * until they are marked as reviewed. Rows are written with raw natures and statuses, and the
 * listing has to normalise them. Bulk changes take a mix of couple keys and parent-child keys;
 * they are checked as a whole before anything is written and are recorded as one step. The tests
 * compare the records and the journal before and after, so a refused or empty change must leave
 * both alone.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using relationships::CoupleKey;
using relationships::ParentChildKey;
using relationships::RelationshipGroup;
using relationships::RelationshipKey;
using test::error_text;
using test::ok;

// The people are created by member initialisers, in declaration order and before SetUp runs, so
// the base fixture's store must be usable once its constructor is done. "ann Lee" and "Ann LEE"
// differ only in case, for the sorting test.
class ManagedRelationships : public test::EditTest {
 protected:
  std::int64_t ann = add_person("ann", "Lee");
  std::int64_t bo = add_person("Bo", "Lee");
  std::int64_t cy = add_person("Ann", "LEE");
  std::int64_t di = add_person("Di", "Ray");

  // Nature and status are written with SQL so that a test can store text that relationships::apply
  // would refuse.
  std::int64_t couple_with(std::int64_t p1, std::int64_t p2, const std::string& nature,
                           const std::string& status) {
    const std::int64_t id = couple(p1, p2);
    ok(connection(store).execute("UPDATE relationship SET nature=?2, status=?3 WHERE id=?1",
                                 {id, nature, status}));
    return id;
  }
  // An empty `status` applies no filter. A row without a status is printed with "-", as parent
  // links are.
  std::vector<std::string> listed(RelationshipGroup group, const std::string& type,
                                  std::optional<std::string> status = std::nullopt) {
    std::vector<std::string> out;
    for (const auto& row : ok(relationships::list(store, group, type, status)))
      out.push_back(row.person1 + "|" + row.person2 + "|" + row.rel_type + "|" +
                    row.status.value_or("-"));
    return out;
  }
};

using Rows = std::vector<std::string>;

TEST_F(ManagedRelationships, CouplesAreListedByTheirNormalisedTypeAndStatus) {
  // The couples are inserted out of name order, so the expected list shows sorting and not
  // insertion order. An empty nature counts as spouse and "partnered" as partner; an empty or
  // unknown status counts as ongoing.
  couple_with(bo, di, "", "divorced");
  couple_with(ann, bo, "", "");
  couple_with(cy, bo, "", "whatever");
  couple_with(di, ann, "", "partnered");
  exec_id("INSERT INTO relationship(person1_id) VALUES(" + std::to_string(bo) + ")");

  // "ann Lee" and "Ann LEE" sort as equal and keep their order by id.
  EXPECT_EQ(listed(RelationshipGroup::Couple, "spouse"),
            (Rows{"ann Lee|Bo Lee|spouse|ongoing", "Ann LEE|Bo Lee|spouse|ongoing",
                  "Bo Lee|Di Ray|spouse|divorced"}));
  // The filter works on the normalised status: the couples stored with "" and "whatever" both
  // match "ongoing".
  EXPECT_EQ(listed(RelationshipGroup::Couple, "spouse", "ongoing").size(), 2u);
  EXPECT_EQ(listed(RelationshipGroup::Couple, "partner"), (Rows{"Di Ray|ann Lee|partner|ongoing"}));
  // Stored text is normalised but the requested type is not, so "Spouse" matches nothing.
  EXPECT_TRUE(listed(RelationshipGroup::Couple, "Spouse").empty());
}

TEST_F(ManagedRelationships, ParentLinksAreListedPerSide) {
  const std::int64_t both = couple(ann, bo);
  const std::int64_t mother_only =
      exec_id("INSERT INTO relationship(person2_id) VALUES(" + std::to_string(di) + ")");
  // One child gets two links, and each side with a parent becomes a row. "Adopted" is folded to
  // lower case, an empty nature means birth and "xyz" becomes unknown. The second link has no
  // first parent, so its father_nature of 'birth' produces no row.
  ok(
      connection(store).execute("INSERT INTO child_link(child_id, relationship_id, father_nature, "
                                "mother_nature) VALUES(?1,?2,'Adopted',''),(?1,?3,'birth','xyz')",
                                {cy, both, mother_only}));
  EXPECT_EQ(listed(RelationshipGroup::ParentChild, "adopted"), (Rows{"ann Lee|Ann LEE|adopted|-"}));
  EXPECT_EQ(listed(RelationshipGroup::ParentChild, "birth"), (Rows{"Bo Lee|Ann LEE|birth|-"}));
  EXPECT_EQ(listed(RelationshipGroup::ParentChild, "unknown"), (Rows{"Di Ray|Ann LEE|unknown|-"}));
}

TEST_F(ManagedRelationships, ApplyChecksEveryKeyFirstAndIsOneUndoStep) {
  const std::int64_t first = couple_with(ann, bo, "", "");
  const std::int64_t second = couple_with(cy, di, "", "");
  child(di, first);
  const RelationshipKey couple_key = CoupleKey{first};
  const RelationshipKey link_key = ParentChildKey{first, di, "mother"};
  const std::vector<RelationshipKey> mix = {couple_key, link_key};

  const std::string before = records_and_journal();
  struct Case {
    std::vector<RelationshipKey> keys;
    std::optional<std::string> type;
    std::optional<std::string> status;
    std::string message;
  };
  // Types, statuses and the parent side must match exactly, capitals included. "birth" is valid
  // for the parent link but not for the couple in the same batch, so the whole batch is refused.
  const Case refused[] = {
      {{couple_key}, "Spouse", std::nullopt, "Spouse is not a couple relationship type"},
      {{couple_key}, std::nullopt, "Divorced", "Divorced is not a relationship status"},
      {mix, "birth", std::nullopt, "birth is not a couple relationship type"},
      {{ParentChildKey{first, di, "Mother"}},
       "birth",
       std::nullopt,
       "Choose the first or second parent link explicitly."},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(error_text(relationships::apply(store, c.keys, c.type, c.status)), c.message);
    EXPECT_EQ(records_and_journal(), before) << c.message;
  }
  // Here the couple accepts "spouse" and the parent link does not. The later comparison with
  // `before` shows that the couple was not changed either.
  EXPECT_NE(error_text(relationships::apply(store, mix, "spouse", std::nullopt))
                .find("Unknown parent relationship type"),
            std::string::npos);
  // An empty type on these keys, or a status given to a parent link, changes nothing: the count is
  // 0 and no step is recorded.
  EXPECT_EQ(ok(relationships::apply(store, mix, "", std::nullopt)), 0);
  EXPECT_EQ(ok(relationships::apply(store, {link_key}, std::nullopt, "divorced")), 0);
  EXPECT_EQ(records_and_journal(), before);

  std::int64_t changed = 0;
  undoable([&] { changed = ok(relationships::apply(store, mix, "private", std::nullopt)); });
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(last_label(), "workspace|Change relationships|[]");
  // The key named the "mother" side, so the father's nature stays birth. The second couple has no
  // child link and drops out of the join, leaving one row.
  EXPECT_EQ(text_of("SELECT nature || mother_nature || father_nature FROM relationship r JOIN "
                    "child_link c ON c.relationship_id=r.id"),
            "privateprivatebirth");

  const std::int64_t steps = entries();
  // The couple is already private, so applying the same type again must not add an entry.
  EXPECT_EQ(ok(relationships::apply(store, {couple_key}, "private", std::nullopt)), 0);
  EXPECT_EQ(entries(), steps);
  ok(relationships::apply(store, {CoupleKey{second}}, std::nullopt, "divorced"));
  // One changed row gives the singular label; the batch of two above had the plural.
  EXPECT_EQ(last_label(), "workspace|Change relationship|[]");
}

TEST_F(ManagedRelationships, AmbiguousLinksAreOfferedUntilReviewed) {
  const std::int64_t first = couple(ann, bo);
  const std::int64_t second = couple(cy, bo);
  // The links are created with the later couple first, so an order by link id would give second
  // before first and fail the check below.
  const std::int64_t a = child(di, second);
  const std::int64_t b = child(di, first);
  const std::int64_t c = child(ann, second);
  // All fathers become adopted, then the mother of link `c` as well. That leaves `c` with equal
  // natures, while `a` and `b` still differ between the two sides.
  ok(connection(store).execute("UPDATE child_link SET father_nature='adopted'"));
  ok(connection(store).execute("UPDATE child_link SET mother_nature='adopted' WHERE id=?1", {c}));
  ok(store.set_setting(
      relationships::PARENT_NATURE_UPGRADE_SETTING,
      nlohmann::json{{"candidates",
                      {{{"child_id", di}, {"id", a}, {"relationship_id", second}},
                       {{"child_id", di}, {"id", b}, {"relationship_id", first}},
                       {{"child_id", ann}, {"id", c}, {"relationship_id", second}}}},
                     {"history_seq", 0},
                     {"opened_at", "2026-01-01 00:00:00"}}
          .dump()));
  // Passing no child asks for the open links of all children.
  const auto offered = [&](std::optional<std::int64_t> child_id) {
    std::vector<std::int64_t> couples;
    for (const auto& item : ok(relationships::parent_nature_ambiguities(store, child_id)))
      couples.push_back(item.relationship_id);
    return couples;
  };
  // The link whose natures are equal is not offered; one child's come by couple.
  EXPECT_EQ(offered(di), (std::vector<std::int64_t>{first, second}));
  EXPECT_EQ(offered(std::nullopt), (std::vector<std::int64_t>{first, second}));

  undoable([&] { ok(relationships::mark_parent_nature_reviewed(store, di, first)); });
  EXPECT_EQ(last_label(), "workspace|Mark parent types as reviewed|[]");
  const std::int64_t steps = entries();
  // Marking the same link again succeeds without adding a journal entry.
  ok(relationships::mark_parent_nature_reviewed(store, di, first));
  EXPECT_EQ(entries(), steps);
  EXPECT_EQ(offered(di), (std::vector<std::int64_t>{second}));
  // The reviewed mark is undone like any other change, so the link is offered again.
  ok(editing::undo(store));
  EXPECT_EQ(offered(di), (std::vector<std::int64_t>{first, second}));
  // bo is not a child of this couple, so the call fails and the entry count stays as it was.
  EXPECT_FALSE(relationships::mark_parent_nature_reviewed(store, bo, first));
  EXPECT_EQ(entries(), steps);
}

}  // namespace
}  // namespace kvr_store
