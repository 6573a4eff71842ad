/*
 * Checks how parent and child links are attached, described and searched for ancestor cycles. The
 * helpers build people, couples and links directly in the store of the import fixture, and the
 * tests then call the functions on it. Warnings come back as finished sentences, so the exact
 * wording is part of what is checked. Links that take part in a cycle must still be in the
 * database afterwards.
 */
#include "kvr_migrate/relationships.hpp"

#include <gtest/gtest.h>

#include "import_fixture.hpp"

namespace kvr_migrate::relationships {
namespace {

class RelationshipsTest : public gedcom::ImportTest {
 protected:
  // Gives each person the surname Test, which is why the messages say "Ann Test". When creation
  // fails the expectation is recorded and 0 is returned, so the test can go on.
  std::int64_t person(const char* given) {
    kvr_store::PersonInput input;
    input.names = {kvr_core::model::PersonName::simple(given, "Test")};
    auto id = store().create_person(input);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t couple(std::optional<std::int64_t> first, std::optional<std::int64_t> second) {
    auto id = store().create_relationship(first, second);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  void link(std::int64_t relationship, std::int64_t child) {
    ok(store().add_child_to_relationship(relationship, child, "birth"));
  }

  // The two maps lead from record names in the file to database ids and serve only the wording of
  // the warnings. Left empty, they stand for people who came from no file.
  std::vector<std::string> cycles(const gedcom::IdMap& individuals = {},
                                  const gedcom::IdMap& families = {}) {
    std::vector<std::string> warnings;
    auto checked = check_ancestor_cycles(store(), warnings, individuals, families);
    EXPECT_TRUE(checked) << checked.error().message();
    return warnings;
  }
};

TEST_F(RelationshipsTest, AttachChildKeepsTheFirstLink) {
  const auto child = person("Ann");
  const auto parents = couple(person("Bob"), std::nullopt);
  auto first = attach_child(store(), parents, child, "adopted");
  ok(first);
  // An empty inner value means that the link is new. When the child was already attached, it holds
  // the natures of the existing link, here "adopted" for both parents and not the "birth" just
  // asked for.
  EXPECT_FALSE(*first);
  auto again = attach_child(store(), parents, child, "birth");
  ok(again);
  ASSERT_TRUE(*again);
  EXPECT_EQ(**again, (Natures{"adopted", "adopted"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM child_link"), 1);
}

TEST_F(RelationshipsTest, DescriptionsNameTheChildAndTheCouple) {
  const auto child = person("Ann");
  const auto bob = person("Bob");
  const auto cara = person("Cara");
  // The ids 999 and 998 belong to nobody, so the last row shows that a missing child or couple is
  // put into words and isn't an error.
  const struct {
    std::int64_t relationship;
    std::int64_t child;
    const char* expected;
  } cases[] = {
      {couple(bob, cara), child, "Ann Test, child of Bob Test and Cara Test (ctx)"},
      {couple(bob, std::nullopt), child, "Ann Test, child of Bob Test (ctx)"},
      {couple(std::nullopt, std::nullopt), child, "Ann Test, child of no recorded parent (ctx)"},
      {999, 998, "[missing person], child of no recorded parent (ctx)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(store(), c.child, c.relationship, "ctx"), c.expected);
  }
  const auto pair = couple(bob, cara);
  // Two different natures are shown as a pair, while two equal ones are shown once, as in the
  // second message.
  EXPECT_EQ(duplicate_attachment_message(store(), child, pair, "ctx", {"birth", "adopted"}, "out"),
            "Ann Test, child of Bob Test and Cara Test (ctx): duplicate attachment; kept the first "
            "link (parent type birth / adopted); out");
  EXPECT_EQ(duplicate_attachment_message(store(), child, pair, "ctx", {"birth", "birth"}, "out"),
            "Ann Test, child of Bob Test and Cara Test (ctx): duplicate attachment; kept the first "
            "link (parent type birth); out");
}

TEST_F(RelationshipsTest, CyclesAreReportedOnceEachAndLinksStay) {
  EXPECT_TRUE(cycles().empty());
  // A person who is the child of their own couple.
  const auto self = person("Self");
  const auto own = couple(self, std::nullopt);
  link(own, self);
  // Two family records lead to the same couple. The warning names both, F1 before F2, although
  // they are given the other way round.
  EXPECT_EQ(cycles({{"I1", self}}, {{"F2", own}, {"F1", own}}),
            (std::vector<std::string>{
                "Self Test, child of Self Test (@I1@ in @F1@, @F2@): ancestor cycle detected; "
                "source link retained for review"}));
  // Two people each the parent of the other: the link back to the first root is reported;
  // people from before a merge have no record.
  const auto ann = person("Ann");
  const auto bob = person("Bob");
  const auto of_ann = couple(ann, std::nullopt);
  const auto of_bob = couple(bob, std::nullopt);
  link(of_ann, bob);
  link(of_bob, ann);
  const auto warnings = cycles();
  // The loop of Self is still in the store and gives the first warning. Ann and Bob form one cycle
  // and add one warning, not one for each of them.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1],
            "Ann Test, child of Bob Test (unknown INDI in ): ancestor cycle detected; source "
            "link retained for review");
  EXPECT_EQ(count("SELECT COUNT(*) FROM child_link"), 3);
}

TEST_F(RelationshipsTest, LongLinesOfDescentAreWalkedWithoutRecursion) {
  std::int64_t parent = person("Root");
  // Each round hangs a new child from the one before, giving a single chain 10000 generations
  // deep. A walk that called itself for each generation could run out of stack here.
  for (int generation = 0; generation < 10000; ++generation) {
    const auto child = person("Child");
    link(couple(parent, std::nullopt), child);
    parent = child;
  }
  EXPECT_TRUE(cycles().empty());
}

}  // namespace
}  // namespace kvr_migrate::relationships
