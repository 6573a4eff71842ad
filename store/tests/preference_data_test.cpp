/*
 * Checks two lookups: suggested values for a text field, and the name parts that an index of
 * people needs. Suggestions are grouped by stored value, sorted by frequency and cut at a limit.
 * Name parts are gathered for each person from name rows, title and alias facts and the order of
 * spouses. The tests store blank, spaced and repeated values, then check what is trimmed, skipped
 * or merged.
 */
#include "kvr_store/people/preference_data.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::test {
namespace {

using preference_data::NameAlternate;
using Texts = std::vector<std::string>;

class FastfieldTest : public EditTest {
 protected:
  void names(const std::string& column, const std::vector<std::string>& values) {
    // The carrier person brings a name row of its own, Seed Seed, which counts in the results
    // beside the given values.
    const auto person = add_person("Seed", "Seed");
    for (const auto& value : values)
      ok(connection(store).execute(
          "INSERT INTO person_name(person_id, " + column + ") VALUES(?1,?2)", {person, value}));
  }
  Texts values(const std::string& field, const std::string& prefix, std::int64_t limit = 12,
               std::optional<std::string> tag = std::nullopt) {
    // The limit and the tag change places between this helper and the real call.
    return ok(preference_data::fastfield_values(store, field, prefix, tag, limit));
  }
};

TEST_F(FastfieldTest, MostFrequentFirstThenCaseBlindOrder) {
  // Mary is stored three times and Margaret twice. The rest occur once and sort without regard to
  // case, so Mark comes before martha. The blank value is not offered.
  names("given", {"Mary", "Mary", "Mary", "martha", "Margaret", "Margaret", "  Mary ", "John", "  ",
                  "Mark"});
  // "Seed" comes from the person's own name.
  EXPECT_EQ(values("given", "mar"), (Texts{"Mary", "Margaret", "Mark", "martha"}));
  // The spaced "Mary" is grouped apart but given once, at the place of the more frequent.
  EXPECT_EQ(values("given", ""), (Texts{"Mary", "Margaret", "John", "Mark", "martha", "Seed"}));
  // Trimming and dropping the wildcards leaves both prefixes empty, so they match whatever an
  // empty prefix does.
  for (const std::string prefix : {" %_ ", "%%"})
    EXPECT_EQ(values("given", prefix), values("given", "")) << prefix;
  EXPECT_EQ(values("given", "M_r"), Texts{});   // "_" is dropped, not a wildcard
  EXPECT_EQ(values("given", " % M"), Texts{});  // trimmed before "%" goes: " M" is left
  // The limit counts the stored values: the spaced "Mary" takes a place of its own.
  EXPECT_EQ(values("given", "", 3), (Texts{"Mary", "Margaret"}));
}

TEST_F(FastfieldTest, EachFieldReadsItsOwnColumnAndOnlyDescriptionsTakeTheTag) {
  names("surname", {"Smith", "Smythe"});
  const auto person = add_person("Ann", "Lee");
  for (const auto& [tag, text] : std::vector<std::pair<std::string, std::string>>{
           {"OCCU", "Farmer"}, {"OCCU", "Farmer"}, {"RESI", "Farm house"}}) {
    FactInput fact;
    fact.owner = person_target(person);
    fact.tag = tag;
    fact.description = text;
    ok(store.upsert_fact(fact));
  }
  ok(store.create_master_source(titled("Farm records")));

  EXPECT_EQ(values("surname", "sm"), (Texts{"Smith", "Smythe"}));
  // Farmer is stored twice and Farm house once, so frequency puts Farmer first although the
  // alphabet would not.
  EXPECT_EQ(values("description", "farm"), (Texts{"Farmer", "Farm house"}));
  EXPECT_EQ(values("description", "farm", 12, "RESI"), Texts{"Farm house"});
  EXPECT_EQ(values("source_title", "f"), Texts{"Farm records"});
  // A fact tag has no bearing on names, so RESI does not narrow this result.
  EXPECT_EQ(values("given", "a", 12, "RESI"), Texts{"Ann"});

  // Field names are matched with their case: Given is unknown where given works.
  const auto wrong = preference_data::fastfield_values(store, "Given", "", std::nullopt, 5);
  EXPECT_EQ(error_text(wrong), "unknown fastfield Given");
}

class NameIndexTest : public EditTest {
 protected:
  std::int64_t fact(std::int64_t person, const std::string& tag, std::optional<std::string> text,
                    bool preferred = false) {
    FactInput input;
    input.owner = person_target(person);
    input.tag = tag;
    input.description = std::move(text);
    input.preferred = preferred;
    return ok(store.upsert_fact(input));
  }
};

TEST_F(NameIndexTest, FirstNameAlternatesTitleAndAlias) {
  auto alternate = name_of(" Jack ", std::nullopt, NameKind::Alternate);
  // Goes in as x y and is blanked by the SQL below, which finds the row by its given name x.
  auto blank = name_of("x", "y", NameKind::Alternate);
  auto primary = PersonName::simple(" John ", "Smith");
  primary.prefix = "Dr.";
  primary.suffix = " ";
  primary.nickname = "Johnny";
  primary.preferred = true;
  const auto john = ok(store.create_person({{alternate, primary, blank}, Sex::Male, false}));
  ok(connection(store).execute(
      "UPDATE person_name SET given='  ', surname=NULL WHERE person_id=?1 AND given='x'", {john}));
  // The older title is blank, so the lookup has to go on to the next one, which it trims to Sir.
  fact(john, "TITL", "  ");
  fact(john, "TITL", " Sir ");
  fact(john, "_AKA", "Old John");
  fact(john, "AKA", "Jonny", true);  // a preferred fact wins over an older one
  const auto nameless = add_person("Temp", "Name");
  ok(connection(store).execute("DELETE FROM person_name WHERE person_id=?1", {nameless}));

  // The unknown id 999 is dropped without an error, while a person with no name row keeps an entry
  // with empty parts, so four ids give three entries.
  const auto parts = ok(preference_data::name_index_parts(store, {john, 999, nameless, john}));
  ASSERT_EQ(parts.size(), 3u);
  const auto& p = parts[0];
  EXPECT_EQ(p.id, john);
  EXPECT_EQ(p.sex, "M");
  EXPECT_EQ(p.given, "John");
  EXPECT_EQ(p.surname, "Smith");
  EXPECT_EQ(p.prefix, "Dr.");
  EXPECT_EQ(p.suffix, std::nullopt);
  EXPECT_EQ(p.nickname, "Johnny");
  EXPECT_EQ(p.title, "Sir");
  EXPECT_EQ(p.aka_fact, "Jonny");
  EXPECT_EQ(p.alternates, (std::vector<NameAlternate>{{"Jack", std::nullopt}}));
  EXPECT_EQ(p.married_surname, std::nullopt);
  EXPECT_EQ(parts[1].id, nameless);
  EXPECT_EQ(parts[1].given, std::nullopt);
  EXPECT_TRUE(parts[1].alternates.empty());
  EXPECT_EQ(parts[2], parts[0]);  // an id given twice gives two entries
}

TEST_F(NameIndexTest, AWomanTakesTheSurnameOfHerFirstSpouse) {
  const auto ann = add_person("Ann", "Lee", Sex::Female);
  const auto first = add_person("Bob", "Ash", Sex::Male);
  const auto second = add_person("Cy", "Birch", Sex::Male);
  const auto nameless = add_person("Dan", "", Sex::Male);
  const auto early = couple(ann, first);
  // Ann stands second in this couple, so the lookup has to find a spouse on either side.
  const auto late = couple(second, ann);
  const auto unnamed = couple(ann, nameless);
  ok(connection(store).execute_batch("INSERT INTO relationship(person1_id) VALUES(" +
                                     std::to_string(ann) + ")"));  // no partner at all
  // Dan comes first in this order but has no surname, so he is passed over and Birch, the next, is
  // taken.
  ok(store.write_spouse_order(ann, {unnamed, late, early}));

  const auto parts = [&](std::int64_t id) {
    return ok(preference_data::name_index_parts(store, {id})).at(0);
  };
  EXPECT_EQ(parts(ann).married_surname, "Birch");
  // Putting Bob first turns the result to Ash, though the couples themselves are unchanged.
  ok(store.write_spouse_order(ann, {early, late}));
  EXPECT_EQ(parts(ann).married_surname, "Ash");
  EXPECT_EQ(parts(first).married_surname, std::nullopt);  // a man gets none

  const auto eve = add_person("Eve", "Oak", Sex::Female);
  couple(eve, nameless);
  // Her one spouse has no surname and there is no other to fall back on.
  EXPECT_EQ(parts(eve).married_surname, std::nullopt);
}

}  // namespace
}  // namespace kvr_store::test
