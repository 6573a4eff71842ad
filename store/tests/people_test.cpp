/*
 * These tests create, update, read and list people through the store and check the rows behind
 * them with SQL on the same connection. Names go in as a list of entries, and the tests pin which
 * entries are stored, which row ids are reused and which row ends up preferred, because the
 * display name follows from that choice. Further tests cover writes that fail, including inside a
 * transaction the caller opened. The last part checks the two list orders together with search,
 * paging and an id filter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::NameKind;
using kvr_core::model::PersonName;
using kvr_core::model::PersonSummary;
using kvr_core::model::Sex;
using test::error_text;
using test::name_of;
using test::ok;

using People = test::TreeTest;

// Lower-case hexadecimal in groups of 8-4-4-4-12, version 4, RFC 4122 variant.
bool is_uuid_v4(const std::string& text) {
  // The length is tested first, so the reads at positions 14 (version digit) and 19 (variant
  // digit) stay inside the string.
  if (text.size() != 36 || text[14] != '4' ||
      std::string_view("89ab").find(text[19]) == std::string_view::npos)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both for a dash in the wrong place and for another character where a dash belongs.
    if (dash != (text[i] == '-')) return false;
    if (!dash && std::string_view("0123456789abcdef").find(text[i]) == std::string_view::npos)
      return false;
  }
  return true;
}

// A stored name as the tests compare it. A NULL given name shows as "?", which keeps it apart from
// an empty string, and the defaulted equality lets a whole row be checked at once.
struct NameRow {
  std::int64_t id;
  std::string kind;
  std::string given;
  bool preferred;
  bool operator==(const NameRow&) const = default;
};

// Reads one person's names in id order, which need not be the order of the entries passed to the
// store. Tests that index into the result rely on this.
std::vector<NameRow> name_rows(Store& store, std::int64_t person) {
  std::vector<NameRow> rows;
  ok(
      connection(store).query("SELECT id, kind, COALESCE(given, '?'), preferred FROM person_name "
                              "WHERE person_id = ?1 ORDER BY id",
                              {person}, [&](const sqlite::Row& row) -> Result<void> {
                                rows.push_back({*row.get_int64(0), *row.get_text(1),
                                                *row.get_text(2), *row.get_int64(3) == 1});
                                return {};
                              }));
  return rows;
}

TEST_F(People, CreatingWithoutNamesGivesAFreshEmptyPerson) {
  const auto id = ok(store.create_person({{}, Sex::Female, true}));
  EXPECT_EQ(ok(store.person_summary(id)), (PersonSummary{id, "", Sex::Female, {}, {}}));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name"), 0);
  // The table holds a single person until the second one is created below, so this query and the
  // count need no id.
  const auto guid = text_of("SELECT guid FROM person");
  EXPECT_TRUE(is_uuid_v4(guid)) << guid;
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person WHERE private = 1 AND sex = 'F' AND "
                     "created_at IS NOT NULL AND updated_at IS NOT NULL"),
            1);
  const auto second = ok(store.create_person({}));
  EXPECT_NE(text_of("SELECT guid FROM person WHERE id = " + std::to_string(second)), guid);
}

TEST_F(People, BlankEntriesAreSkippedAndNotPreferred) {
  // A nickname alone is enough for an entry to count as filled in.
  PersonName nickname_only;
  nickname_only.nickname = "Bud";
  // The first entry asks to be preferred but is blank, and the second is empty as well. Both are
  // dropped, and the flag goes with them, so the store has to choose between the two entries left.
  const auto id =
      ok(store.create_person({{name_of("", std::nullopt, NameKind::Primary, true), PersonName{},
                               name_of("Real", "X", NameKind::Alternate), nickname_only},
                              Sex::Unknown,
                              false}));
  const auto rows = name_rows(store, id);
  ASSERT_EQ(rows.size(), 2u);
  // The id is compared with itself, which leaves it out of the check.
  EXPECT_EQ(rows[0], (NameRow{rows[0].id, "alternate", "Real", false}));
  // The nickname entry has a NULL given name and the default kind, primary. That makes it win over
  // "Real", although "Real" has the lower id.
  EXPECT_EQ(rows[1], (NameRow{rows[1].id, "primary", "?", true}));  // the fallback choice
  EXPECT_EQ(ok(store.person_summary(id)).display_name, "Bud");
}

TEST_F(People, AtMostTheFirst32EntriesAreTaken) {
  std::vector<PersonName> names;
  for (int i = 0; i < 32; ++i) names.push_back(name_of("N" + std::to_string(i), "X"));
  // Entry 33 is the one that asks to be preferred. It is cut off before the choice is made, so the
  // preference falls back to N0, the primary with the lowest id.
  names.push_back(name_of("Last", "X", NameKind::Primary, true));
  const auto id = ok(store.create_person({names, Sex::Unknown, false}));
  const auto rows = name_rows(store, id);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows.back().given, "N31");
  EXPECT_TRUE(rows.front().preferred);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name WHERE preferred = 1"), 1);
}

TEST_F(People, StoredIdsAreKeptOnlyOnceAndOnlyForTheSamePerson) {
  const auto other = add_person("Other", "One");
  const auto other_name = name_rows(store, other).front().id;
  const auto id = ok(store.create_person(
      {{name_of("A", "X"), name_of("B", "X", NameKind::Alternate)}, Sex::Unknown, false}));
  const auto before = name_rows(store, id);

  // Claims the row of "B", the second name. "A" is not passed again, so its row goes away in the
  // update.
  PersonName first = name_of("B2", "X", NameKind::Alternate);
  first.id = before[1].id;
  // Repeats an id that an earlier entry of the same call has claimed, so it must get a row of its
  // own.
  PersonName twin = first;
  twin.given = "B3";
  // Carries the id of another person's name. Honouring it would take that name away from its
  // owner, so a new id is expected here too.
  PersonName stolen = name_of("C", "X");
  stolen.id = other_name;
  ok(store.update_person(id, {{first, twin, stolen}, Sex::Male, false}));

  const auto after = name_rows(store, id);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], (NameRow{before[1].id, "alternate", "B2", false}));
  // Both remaining rows have ids above that of "B", so neither the repeated id nor the foreign one
  // was used again.
  EXPECT_GT(after[1].id, before[1].id);
  EXPECT_GT(after[2].id, before[1].id);
  EXPECT_NE(after[2].id, other_name);
  EXPECT_EQ(name_rows(store, other).front().id, other_name);
  // No entry preferred: the primary with the lowest id wins over the reused low alternate.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name WHERE preferred = 1 AND given = 'C'"), 1);
  EXPECT_EQ(ok(store.person_summary(id)).display_name, "C X");
}

TEST_F(People, PreferredFallbackAndSeveralPreferred) {
  const auto reused = ok(store.create_person({{name_of("Low", "X")}, Sex::Unknown, false}));
  PersonName low = name_of("Low", "X");
  low.id = name_rows(store, reused).front().id;
  // "High" is first in the list but gets a new, higher id, while "Low" keeps its old one. The
  // fallback therefore goes by id and not by place in the list.
  ok(store.update_person(reused, {{name_of("High", "X"), low}, Sex::Unknown, false}));
  EXPECT_TRUE(name_rows(store, reused).front().preferred);  // the reused, lower id
  EXPECT_EQ(name_rows(store, reused).front().given, "Low");

  // Without a primary name, the fallback takes the alternate with the lowest id.
  const auto alternates = ok(store.create_person(
      {{name_of("A1", "X", NameKind::Alternate), name_of("A2", "X", NameKind::Alternate)},
       Sex::Unknown,
       false}));
  EXPECT_TRUE(name_rows(store, alternates).front().preferred);

  // Two entries that both ask to be preferred both keep the flag; the store does not cut them down
  // to one.
  const auto both = ok(store.create_person(
      {{name_of("P1", "X", NameKind::Primary, true), name_of("P2", "X", NameKind::Primary, true)},
       Sex::Unknown,
       false}));
  EXPECT_THAT(name_rows(store, both), testing::Each(testing::Field(&NameRow::preferred, true)));
}

TEST_F(People, UpdatingAMissingPersonWritesNothing) {
  // The log is compared with its earlier count, so the test does not depend on what a new tree has
  // already logged.
  const auto before = count_of("SELECT COUNT(*) FROM change_log");
  EXPECT_EQ(error_text(store.update_person(999, {{name_of("A", "B")}, Sex::Male, false})),
            "person not found");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log"), before);
  EXPECT_EQ(error_text(store.person_summary(999)), "person not found");
  EXPECT_FALSE(ok(store.person_exists(999)));
}

TEST_F(People, UpdateWritesSexPrivacyNamesAndARecordRow) {
  const auto id = add_person("Ann", "Lee");
  ok(store.update_person(id, {{name_of("Anna", "Berg")}, Sex::Other, true}));
  EXPECT_TRUE(ok(store.person_exists(id)));
  EXPECT_EQ(ok(store.person_summary(id)), (PersonSummary{id, "Anna Berg", Sex::Other, {}, {}}));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person WHERE sex = 'O' AND private = 1"), 1);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'person' AND "
                     "action = 'update' AND detail = '' AND entity_id = " +
                     std::to_string(id)),
            1);
}

TEST_F(People, StoredSexCodesReadBack) {
  const auto id = add_person("Ann", "Lee");
  // The codes are written by SQL to see how reading treats odd values. Blanks around a code and
  // its case do not matter for " f ", the unlisted letter "x" reads as Other, and "" and "?" read
  // as Unknown.
  const struct {
    const char* code;
    Sex sex;
  } cases[] = {{"O", Sex::Other},    {"x", Sex::Other}, {"", Sex::Unknown},
               {" f ", Sex::Female}, {"M", Sex::Male},  {"?", Sex::Unknown}};
  for (const auto& c : cases) {
    ok(connection(store).execute("UPDATE person SET sex = ?1 WHERE id = ?2", {c.code, id}));
    EXPECT_EQ(ok(store.person_summary(id)).sex, c.sex) << c.code;
  }
}

// The mend: a person is created whole or not at all, even inside a caller's transaction.
TEST_F(People, AFailedCreationLeavesNoRowBehind) {
  // The failed creation must undo its own work without ending this outer transaction, or "Kept"
  // would be lost and the COMMIT below would have nothing to commit.
  ok(connection(store).execute_batch("BEGIN"));
  const auto kept = add_person("Kept", "Person");
  // Breaks the creation at two points: when a name row is inserted, and when the person row,
  // already inserted, is updated.
  for (const char* table : {"person_name", "person"}) {
    refuse_writes(table, std::string(table) == "person" ? "UPDATE" : "INSERT");
    EXPECT_EQ(error_text(store.create_person({{name_of("New", "Person")}, Sex::Male, false})),
              "database: refused")
        << table;
    // The trigger must go before the next round, so that creation then fails at the other point.
    ok(connection(store).execute_batch(std::string("DROP TRIGGER temp.refuse_") + table + "_" +
                                       (std::string(table) == "person" ? "UPDATE" : "INSERT")));
    // The person and the log row still counted are those of "Kept".
    EXPECT_EQ(count_of("SELECT COUNT(*) FROM person"), 1) << table;
    EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name WHERE given = 'New'"), 0);
    EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'person'"), 1);
  }
  ok(connection(store).execute_batch("COMMIT"));
  EXPECT_TRUE(ok(store.person_exists(kept)));
}

// Seven people whose names differ in case, missing parts, a percent sign and a non-ASCII letter,
// to give sorting and searching their edge cases. The tests unpack ids by position, so a change to
// the list in SetUp must be matched there.
class PeopleList : public test::TreeTest {
 protected:
  void SetUp() override {
    // A braced list is evaluated from left to right, so people are created in the order written.
    ids = {add_person("Carl", "Berg"),
           add_person("anna", "Berg"),
           add_person("Bo", "Ahl"),
           ok(store.create_person({{name_of("Zed", "")}, Sex::Unknown, false})),
           ok(store.create_person({})),
           add_person("", "Berg"),
           add_person("Anna%", "Ö")};
  }
  // Reduces a listing to its ids. The store takes limit and offset before the order flag, unlike
  // this helper. An empty optional for only means no filter.
  std::vector<std::int64_t> listed(std::string_view search, bool family,
                                   const std::optional<std::vector<std::int64_t>>& only = {},
                                   std::int64_t limit = 100, std::int64_t offset = 0) {
    std::vector<std::int64_t> out;
    for (const auto& p : ok(store.list_persons_in(search, limit, offset, family, only)))
      out.push_back(p.id);
    return out;
  }
  std::vector<std::int64_t> ids;
};

TEST_F(PeopleList, DisplayOrderSearchAndPaging) {
  const auto [carl, anna, bo, zed, nameless, berg, percent] =
      std::tuple(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]);
  // Case is ignored: "anna Berg" comes before "Anna% Ö" because a space sorts before a percent
  // sign, and the empty name comes first.
  const std::vector<std::int64_t> all = {nameless, anna, percent, berg, bo, carl, zed};
  EXPECT_EQ(listed("", false), all);
  // Percent signs in the search are dropped, and blanks around the rest are too. As a wildcard
  // pattern, " % % " would still ask for a space in the name and miss "Zed".
  EXPECT_EQ(listed("  %%  ", false), all);
  EXPECT_EQ(listed(" % % ", false), all);
  EXPECT_EQ(listed("ANNA", false), (std::vector{anna, percent}));
  EXPECT_EQ(listed("  an%na ", false), listed("anna", false));
  // An underscore, in contrast, still stands for one character, so "B_rg" finds "Berg".
  EXPECT_EQ(listed("B_rg", false), (std::vector{anna, berg, carl}));
  // Limit 2 and offset 1 skip the nameless person and return the next two.
  EXPECT_EQ(listed("", false, std::nullopt, 2, 1), (std::vector{anna, percent}));
  // An empty filter list selects nobody, whereas no list at all selects everybody.
  EXPECT_EQ(listed("", false, std::vector<std::int64_t>{}), std::vector<std::int64_t>{});
  EXPECT_EQ(listed("", false, std::vector<std::int64_t>{carl, zed, 999}), (std::vector{carl, zed}));

  const auto first = ok(store.list_persons_in("carl", 10, 0, false, std::nullopt));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (PersonSummary{carl, "Carl Berg", Sex::Unknown, {}, {}}));
}

// Compared with the display order, Bo Ahl moves ahead of the Bergs, and "Anna% Ö" goes from third
// place to last.
TEST_F(PeopleList, FamilyOrderSortsBySurnameThenGivenName) {
  const auto [carl, anna, bo, zed, nameless, berg, percent] =
      std::tuple(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]);
  // Surname keys: "" (nameless), Ahl, Berg (no given, anna, Carl), "Zed" (display name),
  // Ö (after ASCII letters under NOCASE).
  EXPECT_EQ(listed("", true), (std::vector{nameless, bo, berg, anna, carl, zed, percent}));
}

}  // namespace
}  // namespace kvr_store
