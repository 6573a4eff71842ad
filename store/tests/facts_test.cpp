/*
 * Place and fact rows are written through the Store and then checked, partly through its own
 * readers and partly by SQL on columns those readers do not return. A fact input carries its place
 * as text, which upsert_fact turns into a place row, so the place rules tested first also govern
 * facts. Changing a fact takes two calls: update_fact_row rewrites the row, then
 * refresh_after_fact_edit settles what depends on it, such as the preferred flag. Facts and Places
 * are two names for the same tree fixture.
 */
#include <gtest/gtest.h>

#include "db/records_db.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::Fact;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Place;
using test::error_text;
using test::ok;
using test::person_target;

using Facts = test::TreeTest;
using Places = test::TreeTest;

// Fields not set here keep the defaults of FactInput; tests that need a description, status or
// flag set it on the result.
FactInput input_of(LinkTarget owner, std::string tag, std::optional<std::string> date,
                   std::optional<std::string> place) {
  FactInput input;
  input.owner = owner;
  input.tag = std::move(tag);
  input.date_text = std::move(date);
  input.place = std::move(place);
  return input;
}

TEST_F(Places, BlankTextGivesNoPlaceAndTrimmedTextIsMatchedExactly) {
  // The em space counts as blank too. Blank text is a normal result with no id, not an error, and
  // adds no row.
  EXPECT_EQ(ok(store.find_or_create_place(" \t\u2003 ")), std::nullopt);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM place"), 0);

  // Trimming stops at the ends: the two inner spaces stay in the stored name and take part in the
  // match.
  const auto oslo = ok(store.find_or_create_place("  Oslo,  norway "));
  ASSERT_TRUE(oslo);
  EXPECT_EQ(ok(store.find_or_create_place("Oslo,  norway")), oslo);
  // The match is case-sensitive, so a lower-case "oslo" becomes a separate place.
  EXPECT_NE(ok(store.find_or_create_place("oslo,  norway")), oslo);
  EXPECT_EQ(ok(store.place_name(*oslo)), "Oslo,  norway");
  EXPECT_EQ(ok(store.place_name(9999)), std::nullopt);
  // The derived columns are tidied while the name is not: the display name is the first part, and
  // "norway" is capitalised in the hierarchy.
  EXPECT_EQ(text_of("SELECT display_name || '|' || hierarchy_json FROM place WHERE id = " +
                    std::to_string(*oslo)),
            "Oslo|[\"Oslo\",\"Norway\"]");
}

TEST_F(Places, TextThatCannotBeSplitIsKeptAsOnePart) {
  // The name keeps its three inner spaces. The display name squeezes them to one, and the
  // hierarchy holds that same text as its single part.
  const auto id = *ok(store.find_or_create_place(" 1234,   Sweden "));
  EXPECT_EQ(text_of("SELECT name || '|' || display_name || '|' || hierarchy_json FROM place "
                    "WHERE id = " +
                    std::to_string(id)),
            "1234,   Sweden|1234, Sweden|[\"1234, Sweden\"]");
}

TEST_F(Places, CountryFromTheLastPartThatNamesOne) {
  // In the second text "Nowhere Land" names no country, so the search moves back to "Sweden" and
  // gives SE. When no part matches, the column stays NULL.
  const struct {
    const char* text;
    std::optional<std::string> code;
  } cases[] = {{"Uppsala, Sweden", "SE"},
               {"Uppsala, Sweden, Nowhere Land", "SE"},
               {"Somewhere, Nowhere Land", std::nullopt}};
  for (const auto& c : cases) {
    const auto id = *ok(store.find_or_create_place(c.text));
    EXPECT_EQ(optional_text_of("SELECT country_code FROM place WHERE id = " + std::to_string(id)),
              c.code)
        << c.text;
  }
}

TEST_F(Places, RowToPlaceNeverFails) {
  // Selecting literals feeds row_to_place values that the table might never hold. Columns are read
  // by position, so each select must list them in the same order as the Place fields.
  const auto place = [&](const std::string& select) {
    return ok(connection(store).query_row<Place>(
        select, {}, [](const sqlite::Row& row) { return Result<Place>(row_to_place(row)); }));
  };
  // The integer 10 is read as the coordinate 10.0.
  EXPECT_EQ(place("SELECT 7, 'Oslo', 'Oslo', 59.9, 10, '[\"Oslo\",\"Norway\"]', 'NO', "
                  "'[\"Christiania\"]'"),
            (Place{7, "Oslo", "Oslo", 59.9, 10.0, {"Oslo", "Norway"}, "NO", {"Christiania"}}));
  // Each column has a wrong type or bad JSON. The required fields fall back to 0 and an empty
  // name, the optional ones to no value, and the lists to empty.
  EXPECT_EQ(place("SELECT 'x', NULL, NULL, 'north', NULL, '[not json', 5, '{\"a\":1}'"),
            (Place{0, "", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, {}}));
  // A list with a member that is not a text is not a list of texts: nothing of it is read.
  EXPECT_EQ(place("SELECT 1, 'a', NULL, NULL, NULL, '[\"a\",2]', NULL, '[\"b\",null]'"),
            (Place{1, "a", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, {}}));
}

TEST_F(Facts, BlankDateAndPlaceAreStoredAsNothing) {
  const auto id = add_person("Ann", "Lee");
  // Blank text is stored as NULL in the date, both sort keys and the place, and no place row is
  // made. The change log detail is then the bare tag.
  const auto fact = ok(store.upsert_fact(input_of(person_target(id), "RESI", "   ", " \t ")));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact WHERE id = " + std::to_string(fact) +
                     " AND date_text IS NULL AND date_sort1 IS NULL AND date_sort2 IS NULL "
                     "AND place_id IS NULL"),
            1);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM place"), 0);
  EXPECT_EQ(text_of("SELECT detail FROM change_log WHERE entity = 'fact' AND action = 'create' "
                    "AND entity_id = " +
                    std::to_string(fact)),
            "RESI");

  const auto dated =
      ok(store.upsert_fact(input_of(person_target(id), "RESI", " BET 1850 AND 1860 ", " Bergen ")));
  // In SQL, joining with NULL gives NULL, so this match also proves that none of the four values
  // is missing. The range fills both sort keys, the first from 1850 and the second from 1860, and
  // the place text was trimmed before its row was made.
  EXPECT_EQ(text_of("SELECT date_text || '|' || date_sort1 || '|' || date_sort2 || '|' || "
                    "(SELECT name FROM place WHERE id = place_id) FROM fact WHERE id = " +
                    std::to_string(dated)),
            "BET 1850 AND 1860|0000018500101|0000018600101|Bergen");
}

TEST_F(Facts, PreferredFlagOnInsertAndAfterATagChange) {
  const auto id = add_person("Ann", "Lee");
  const auto owner = person_target(id);
  const auto preferred_of = [&](std::int64_t fact) {
    return count_of("SELECT preferred FROM fact WHERE id = " + std::to_string(fact));
  };
  const auto plain = add_fact(owner, "OCCU", "1900", std::nullopt, false);
  EXPECT_EQ(preferred_of(plain), 0);  // never promoted into a group without a preferred fact
  const auto first = add_fact(owner, "OCCU", "1901");
  // A new preferred fact takes the flag from the earlier one with the same owner and tag, which
  // gives 0, 0, 1 below.
  const auto second = add_fact(owner, "OCCU", "1902");
  EXPECT_EQ(std::tuple(preferred_of(plain), preferred_of(first), preferred_of(second)),
            std::tuple(0, 0, 1));
  const auto residence = add_fact(owner, "RESI", "1903");

  auto moved = input_of(owner, "RESI", "1904", std::nullopt);
  // The tag change comes first, because the refresh works on the group the fact is in now.
  // Afterwards the moved fact holds the flag among the RESI facts and the older residence has lost
  // it.
  ok(store.update_fact_row(second, moved));
  ok(store.refresh_after_fact_edit(owner, second));
  EXPECT_EQ(std::tuple(preferred_of(second), preferred_of(residence)), std::tuple(1, 0));
  EXPECT_EQ(error_text(store.set_preferred_fact(999)), "fact not found");
}

TEST_F(Facts, UpdateRewritesEverythingButOwnerAndPreferred) {
  const auto ann = add_person("Ann", "Lee");
  const auto bob = add_person("Bob", "Lee");
  auto input = input_of(person_target(ann), "BIRT", "1900", "Oslo");
  input.description = "home";
  input.status = "proven";
  input.preferred = true;
  const auto fact = ok(store.upsert_fact(input));

  // Bob as owner and the false preferred flag are there to be ignored: the row must stay with Ann
  // and stay preferred. The absent date, place, description and status do count, and clear the old
  // values.
  FactInput cleared = input_of(person_target(bob), "BIRT", std::nullopt, std::nullopt);
  cleared.is_private = true;
  cleared.preferred = false;
  ok(store.update_fact_row(fact, cleared));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact WHERE target_id = " + std::to_string(ann) +
                     " AND preferred = 1 AND private = 1 AND date_text IS NULL AND "
                     "date_sort1 IS NULL AND place_id IS NULL AND description IS NULL AND "
                     "status IS NULL"),
            1);
  EXPECT_EQ(error_text(store.update_fact_row(999, cleared)), "fact not found");
  // Unlike the update, a refresh of an unknown fact fails with a database error instead of "fact
  // not found".
  const auto missing = store.refresh_after_fact_edit(person_target(ann), 999);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_sqlite());
}

TEST_F(Facts, ListOrderNamesPlacesAndCounts) {
  const auto id = add_person("Ann", "Lee");
  const auto owner = person_target(id);
  // Facts are added out of date order, so the order of the result cannot come from the order of
  // insertion alone.
  const auto undated_b = add_fact(owner, "_MYTAG", std::nullopt, "Gone Place", false);
  const auto late = add_fact(owner, "DEAT", "1950", "Oslo");
  const auto undated_a = add_fact(owner, "RESI", std::nullopt, std::nullopt, false);
  const auto early = add_fact(owner, "BIRT", "ABT 1900");
  // Deleting the place row leaves the fact in being, but with no place id and no place name.
  ok(connection(store).execute("DELETE FROM place WHERE name = 'Gone Place'"));
  ok(connection(store).execute(
      "INSERT INTO note(target_kind, target_id, text) VALUES('fact', ?1, 'n')", {early}));
  const auto source = ok(store.create_master_source(test::titled("Census")));
  // Two citations of one source count as 2, so citations are counted rather than distinct sources.
  for (int i = 0; i < 2; ++i)
    ok(store.create_citation({source, {}, {}, {}, LinkTarget{LinkTargetKind::Fact, early}, {}}));
  ok(store.add_media_file("photo.jpg", LinkTarget{LinkTargetKind::Fact, early}));
  ok(connection(store).execute(
      "INSERT INTO web_link(target_kind, target_id, url) VALUES('fact', ?1, "
      "'https://example.org')",
      {early}));
  ok(connection(store).execute(
      "INSERT INTO task(target_kind, target_id, text) VALUES('fact', ?1, 't')", {early}));
  // Renaming the type shows that a fact's name is read from fact_type when facts are listed.
  ok(connection(store).execute("UPDATE fact_type SET name = 'Born' WHERE tag = 'BIRT'"));

  const auto facts = ok(store.facts_for(owner));
  ASSERT_EQ(facts.size(), 4u);
  // Dated facts come first, 1900 before 1950, and the undated ones follow, here in the order they
  // were added.
  EXPECT_EQ((std::vector{facts[0].id, facts[1].id, facts[2].id, facts[3].id}),
            (std::vector{early, late, undated_b, undated_a}));
  const Fact& birth = facts[0];
  EXPECT_EQ(birth.owner, owner);
  EXPECT_EQ(birth.name, "Born");
  EXPECT_EQ(birth.date_raw, "ABT 1900");
  EXPECT_EQ(birth.date, kvr_core::date::parse_date("ABT 1900"));
  EXPECT_TRUE(birth.preferred);
  EXPECT_EQ(std::tuple(birth.citation_count, birth.note_count, birth.media_count,
                       birth.web_link_count, birth.task_count),
            std::tuple(2, 1, 1, 1, 1));
  EXPECT_EQ(facts[1].place, "Oslo");
  EXPECT_EQ(facts[1].name, "Death");
  EXPECT_EQ(facts[2].name, "_MYTAG");  // no fact type: the tag's default name
  EXPECT_EQ(facts[2].place_id, std::nullopt);
  EXPECT_EQ(facts[2].place, std::nullopt);
  EXPECT_EQ(facts[2].date, std::nullopt);
  // An owner without facts gives an empty list, not an error.
  EXPECT_TRUE(ok(store.facts_for(person_target(id + 1))).empty());
}

TEST_F(Facts, CoupleFactsRefreshNoPersonCache) {
  const auto id = add_person("Ann", "Lee");
  // The couple gets the same id as Ann, so code that ignored the owner kind would update her row
  // by mistake.
  ok(connection(store).execute("INSERT INTO relationship(id, person1_id) VALUES(?1, ?1)", {id}));
  ok(connection(store).execute("UPDATE person SET updated_at = 'then'"));
  // A birth tag is used because it is the one that could fill birth_display if the couple were
  // taken for a person.
  const auto marriage = add_fact({LinkTargetKind::Relationship, id}, "BIRT", "1900");
  ok(store.set_preferred_fact(marriage));
  ok(store.refresh_after_fact_edit({LinkTargetKind::Relationship, id}, marriage));
  // The COALESCE is needed because a NULL birth_display would turn the whole joined text into
  // NULL.
  EXPECT_EQ(text_of("SELECT updated_at || '|' || COALESCE(birth_display, '-') FROM person"),
            "then|-");
}

TEST_F(Facts, FactTypesAreListedByName) {
  ok(connection(store).execute("DELETE FROM fact_type"));
  // "beta" lies between two capitalised names: byte order would put it last, so its middle place
  // shows that case is ignored.
  ok(connection(store).execute(
      "INSERT INTO fact_type(tag, name, class) VALUES('B', 'beta', "
      "'person_event'), ('A', 'Alpha', 'person_attribute'), ('C', 'Gamma', "
      "'relationship_event')"));
  const auto types = ok(store.list_fact_types());
  EXPECT_EQ(types, (std::vector<FactTypeEntry>{{"A", "Alpha", "person_attribute"},
                                               {"B", "beta", "person_event"},
                                               {"C", "Gamma", "relationship_event"}}));
}

TEST_F(Facts, AFactOfAnotherKindIsRefusedByTheSchema) {
  // The refusal comes from the table's CHECK constraint and reaches the caller as an ordinary
  // error result.
  const auto result = store.upsert_fact(
      input_of({LinkTargetKind::MasterSource, 1}, "NOTE", std::nullopt, std::nullopt));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message().starts_with("database: CHECK constraint failed"))
      << result.error().message();
}

}  // namespace
}  // namespace kvr_store
