// Automatic reference numbers: lazy numbering, own reference facts, deleted records, switching
// numbering off and on, and the stored options.
#include "kvr_store/people/references.hpp"

#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store::references {
namespace {

using test::LinkTargetKind;
using test::ok;

// Switches on numbering for individuals alone. The relationship entry keeps its defaults, which
// the stored-options test shows as disabled, format number and an empty affix.
ReferenceOptions people(RefFormat format = RefFormat::Number, std::string affix = "") {
  ReferenceOptions options;
  options.individual = {true, format, std::move(affix)};
  return options;
}

class ReferencesTest : public test::TreeTest {
 protected:
  // Goes through auto_reference itself, so a call can hand out a number and not just read one; the
  // order of calls in a test matters.
  std::optional<std::string> number_of(std::int64_t id,
                                       LinkTargetKind kind = LinkTargetKind::Person) {
    return ok(auto_reference(store, id, kind));
  }
  std::int64_t rows() { return count_of("SELECT COUNT(*) FROM auto_reference"); }
};

TEST_F(ReferencesTest, DisabledOrUnnumberedKindsGiveNothingAndWriteNothing) {
  const auto p = add_person("Al", "Ash");
  EXPECT_EQ(number_of(p), std::nullopt);
  // Enabling individuals must not spill over to other kinds: a fact target gets no number, and
  // listing relationships leaves no rows behind.
  ok(set_options(store, people()));
  EXPECT_EQ(number_of(p, LinkTargetKind::Fact), std::nullopt);
  EXPECT_TRUE(ok(auto_references(store, LinkTargetKind::Relationship)).empty());
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM auto_reference WHERE target_kind='relationship'"), 0);
}

TEST_F(ReferencesTest, OwnFactsHideNumbersAndNumbersAreNeverReused) {
  const auto p3 = add_person("A", "A");
  const auto p5 = add_person("B", "B");
  const auto p9 = add_person("C", "C");
  const auto refn = add_fact(test::person_target(p5), "REFN");
  ok(set_options(store, people()));
  // p5 is passed over while its REFN fact stands and uses up no number, so p9 gets 2, not 3. Once
  // the fact is gone p5 takes the next free number, 3, although its id lies between the other two.
  EXPECT_EQ(number_of(p3), "1");
  EXPECT_EQ(number_of(p5), std::nullopt);
  EXPECT_EQ(number_of(p9), "2");
  // Plain SQL removes the fact, so the answer has to follow the fact table as it is at the time of
  // the read.
  ok(connection(store).execute("DELETE FROM fact WHERE id=?1", {refn}));
  EXPECT_EQ(number_of(p5), "3");

  // A later own fact hides the number, which comes back with the fact gone.
  const auto hide = add_fact(test::person_target(p9), "REFN");
  EXPECT_EQ(number_of(p9), std::nullopt);
  ok(connection(store).execute("DELETE FROM fact WHERE id=?1", {hide}));
  EXPECT_EQ(number_of(p9), "2");

  // Created after enabling: numbered at the first read. Deleted: the number stays taken.
  const auto late = add_person("D", "D");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM auto_reference WHERE target_id=" + std::to_string(late)),
            0);
  ok(connection(store).execute("DELETE FROM person WHERE id=?1", {p9}));
  const auto all = ok(auto_references(store, LinkTargetKind::Person));
  // p9 is deleted but keeps its 2 in the list, so the newcomer gets 4.
  EXPECT_EQ(all,
            (std::map<std::int64_t, std::string>{{p3, "1"}, {p5, "3"}, {p9, "2"}, {late, "4"}}));
  EXPECT_EQ(number_of(p9), "2");

  // Off and on again numbers the people that exist then from 1.
  ok(set_options(store, ReferenceOptions{}));
  // With the rows goes the record of used numbers. p9 no longer exists to be counted, so late
  // moves from 4 to 3 in the next round.
  EXPECT_EQ(rows(), 0);
  ok(set_options(store, people(RefFormat::Prefix, "P-")));
  EXPECT_EQ(ok(auto_references(store, LinkTargetKind::Person)),
            (std::map<std::int64_t, std::string>{{p3, "P-1"}, {p5, "P-2"}, {late, "P-3"}}));
}

TEST_F(ReferencesTest, FormatsAndCoupleNumbers) {
  const auto a = add_person("A", "A");
  const auto b = add_person("B", "B");
  const auto couple = ok(store.find_or_create_relationship(a, b));
  const auto own = ok(store.find_or_create_relationship(a, std::nullopt));
  // REFNU hides the number just as REFN does, and the rule holds for couples as for people.
  add_fact({LinkTargetKind::Relationship, own}, "REFNU");
  ReferenceOptions options;
  // The individual entry stays disabled, which is why number_of(a) gives nothing.
  options.relationship = {true, RefFormat::Suffix, " x"};
  ok(set_options(store, options));
  EXPECT_EQ(number_of(couple, LinkTargetKind::Relationship), "1 x");
  EXPECT_EQ(number_of(own, LinkTargetKind::Relationship), std::nullopt);
  EXPECT_EQ(number_of(a), std::nullopt);
  options.relationship = {true, RefFormat::Prefix, ""};
  ok(set_options(store, options));
  EXPECT_EQ(number_of(couple, LinkTargetKind::Relationship), "1");
  // "number" is the number alone, whatever affix the options still hold.
  options.relationship = {true, RefFormat::Number, "R-"};
  ok(set_options(store, options));
  EXPECT_EQ(number_of(couple, LinkTargetKind::Relationship), "1");
}

TEST_F(ReferencesTest, StoredOptionsInKeyOrderAndUnreadableOnesFallBack) {
  ok(set_options(store, people(RefFormat::Suffix, "\"q")));
  // Compared as raw text, since parsing would lose the key order. The quote in the affix is
  // escaped here and comes back plain from options().
  EXPECT_EQ(*ok(store.get_setting("references")),
            R"({"individual":{"enabled":true,"format":"suffix","affix":"\"q"},)"
            R"("relationship":{"enabled":false,"format":"number","affix":""}})");
  EXPECT_EQ(ok(options(store)), people(RefFormat::Suffix, "\"q"));

  // An unknown key is ignored and missing fields take their defaults, but an unknown format or a
  // repeated key discards the whole text, so even a readable enabled falls back to false.
  const std::pair<const char*, std::optional<ReferenceOptions>> cases[] = {
      {R"({"relationship":{"enabled":true},"extra":1})",
       ReferenceOptions{{}, {true, RefFormat::Number, ""}}},
      {R"({"individual":{"enabled":true,"format":"roman"}})", ReferenceOptions{}},
      {R"({"individual":{"enabled":true},"individual":{"enabled":true}})", ReferenceOptions{}},
      {"not json", ReferenceOptions{}},
  };
  for (const auto& [text, expected] : cases) {
    ok(store.set_setting("references", text));
    EXPECT_EQ(ok(options(store)), expected) << text;
  }
}

TEST_F(ReferencesTest, AFailedSetLeavesSettingAndNumbersAsTheyWere) {
  add_person("A", "A");
  ok(set_options(store, people()));
  // A TEMP trigger belongs to one connection, so it has to be created on the store's own. It
  // aborts the delete of number rows that switching off needs.
  ok(connection(store).execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE DELETE ON auto_reference BEGIN SELECT RAISE(ABORT, "
      "'refused'); END;"));
  EXPECT_FALSE(set_options(store, ReferenceOptions{}));
  // The old options still stand: the setting and the rows change together or not at all.
  EXPECT_EQ(ok(options(store)), people());
  EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace kvr_store::references
