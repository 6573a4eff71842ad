/*
 * Checks the small rules that the import's steps rely on, mostly as plain functions without a
 * store. They cover tying kept lines to rows, telling pointers from text, rewriting and dropping
 * pointers, and ranking spouses. The last two groups need a tree, because fact tags and name rows
 * depend on what the store creates or keeps.
 */
#include "kvr_migrate/gedcom/import_rules.hpp"

#include <gtest/gtest.h>

#include "import_fixture.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_gedcom::NestedUnknown;

// The occurrence counts from 0 among the lines with the same tag, and the entry starts without an
// identity.
NestedUnknown entry(const char* tag, std::uint64_t occurrence) {
  return NestedUnknown{std::nullopt, tag, occurrence, std::nullopt, {}, {}};
}

TEST(ImportRules, KeptLinesTieToTheirRowsOrGo) {
  std::vector<NestedUnknown> list = {entry("NAME", 0), entry("NOTE", 0), entry("NAME", 2),
                                     entry("NAME", 5)};
  // The map leads from an occurrence to its row id. NAME 0 and 2 get 11 and 12, NAME 5 has no row
  // and is removed, and NOTE is left alone because its tag is not the one asked for, so 3 of the 4
  // entries stay.
  resolve_nested_unknown(list, "NAME", {{0, 11}, {2, 12}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].identity, 11);
  EXPECT_EQ(list[1].tag, "NOTE");
  EXPECT_EQ(list[1].identity, std::nullopt);
  EXPECT_EQ(list[2].identity, 12);
  // A note that was never written (a dangling reference) takes its kept lines with it.
  resolve_nested_unknown(list, "NOTE", {});
  EXPECT_EQ(list.size(), 2u);
}

TEST(ImportRules, PointerTexts) {
  struct Case {
    const char* text;
    bool pointer;
  };
  // A pointer starts and ends with @ and has no second @ right after the first, since a doubled @
  // is how GEDCOM writes a literal one. A lone @ meets both conditions and so counts as a pointer.
  const Case cases[] = {{"@I1@", true}, {"@", true},    {"@@", false},  {"@@I1@", false},
                        {"", false},    {"I1@", false}, {"@I1", false}, {"a @I1@", false}};
  for (const Case& c : cases) EXPECT_EQ(is_pointer_text(c.text), c.pointer) << c.text;
}

TEST(ImportRules, RewriteOnceAndDropDangling) {
  // The entries form a chain on purpose: @A@ must become @B@ and stop there. Following the map a
  // second time would give @C@, another record.
  const PointerMap map = {{"@A@", "@B@"}, {"@B@", "@C@"}};
  auto value = nlohmann::json::parse(
      R"([{"value":"@A@","children":[{"value":"@Z@"},{"value":"@@x@"},{"value":"x @A@"}]},)"
      R"({"value":"@Z@","children":[{"value":"@A@"}]},{"value":"@"},{"tag":"no value"}])");
  // The first node becomes @B@ and loses its child @Z@, which the map lacks. The second node goes
  // together with its child, although that child's @A@ could be mapped. The single @ goes as an
  // unmapped pointer, while escaped text, text with a pointer inside it and a node without a value
  // stay.
  rewrite_pointers(value, map);
  EXPECT_EQ(
      value.dump(),
      R"([{"children":[{"value":"@@x@"},{"value":"x @A@"}],"value":"@B@"},{"tag":"no value"}])");

  auto empty_map = nlohmann::json::parse(R"([{"value":"@A@"},{"value":"A"}])");
  // With nothing to point to, each pointer is dangling; plain text such as A is not touched.
  drop_dangling_pointer_nodes(empty_map, {});
  EXPECT_EQ(empty_map.dump(), R"([{"value":"A"}])");
}

TEST(ImportRules, SpouseOrderRanksTheCouples) {
  kvr_gedcom::IndiRecord person;
  person.fams = {"F1", "F2", "F3", "F4", "F5"};
  // Runs parallel to fams: index i holds the order for family i. F1 and F4 lead to the same id,
  // 101, to show a couple listed twice.
  person.spouse_order = {5u, 2u, std::nullopt, 2u, 1u};
  // F5 was not imported; F3 has no order.
  const IdMap families = {{"F1", 101}, {"F2", 102}, {"F3", 103}, {"F4", 101}};
  EXPECT_EQ(spouse_order_link(person, 2, "F3", families), std::nullopt);
  EXPECT_EQ(spouse_order_link(person, 4, "F5", families), std::nullopt);
  // The link holds the order, the position in FAMS and the family's row id, here 2, 1 and 102.
  EXPECT_EQ(spouse_order_link(person, 1, "F2", families), (SpouseOrderLink{2, 1, 102}));
  // Equal orders keep the FAMS order; a couple listed twice counts at its first place.
  EXPECT_EQ(ranked_spouses(person, families), (std::vector<std::int64_t>{102, 101}));

  person.spouse_order.clear();
  // Without any order there is no ranking at all, rather than one in FAMS order.
  EXPECT_TRUE(ranked_spouses(person, families).empty());
}

class FactTagTest : public ImportTest {
 protected:
  // A type of nullopt leaves the fact without a type, which differs from passing a blank one.
  std::string tag_of(const char* tag, std::optional<const char*> type, const char* prefix) {
    kvr_gedcom::GFact fact;
    fact.tag = kvr_core::Text(tag);
    if (type) fact.fact_type = kvr_core::Text(*type);
    auto result = import_fact_tag(store(), fact, prefix);
    EXPECT_TRUE(result) << result.error().message();
    return result.value_or("<error>");
  }
};

TEST_F(FactTagTest, GenericFactsTakeTheirTypesTag) {
  // The type's name is trimmed before it is stored. EVEN with the prefix person gives the class
  // person_event, FACT gives person_attribute.
  const std::string emigration = tag_of("EVEN", "  Emigration ", "person");
  EXPECT_EQ(text("SELECT name || '|' || class FROM fact_type WHERE tag=?1", {emigration}),
            "Emigration|person_event");
  EXPECT_EQ(tag_of("EVEN", "emigration", "person"), emigration);  // found again, not made twice
  // The same name under another prefix is a type of its own, with its own class.
  const std::string family = tag_of("EVEN", "Emigration", "relationship");
  EXPECT_EQ(text("SELECT class FROM fact_type WHERE tag=?1", {family}), "relationship_event");
  const std::string badge = tag_of("FACT", "Badge", "person");
  EXPECT_EQ(text("SELECT class FROM fact_type WHERE tag=?1", {badge}), "person_attribute");

  // Counted after the three types above were made. The calls that follow must add none: a missing
  // or blank type leaves the tag as it is, and a specific tag such as BIRT keeps itself even when
  // a type is given.
  const std::int64_t types = count("SELECT count(*) FROM fact_type");
  EXPECT_EQ(tag_of("FACT", std::nullopt, "person"), "FACT");
  EXPECT_EQ(tag_of("FACT", "   ", "person"), "FACT");
  EXPECT_EQ(tag_of("BIRT", "Emigration", "person"), "BIRT");
  EXPECT_EQ(tag_of("_MILT", std::nullopt, "person"), "_MILT");
  EXPECT_EQ(tag_of("", std::nullopt, "person"), "");
  EXPECT_EQ(count("SELECT count(*) FROM fact_type"), types);
}

class NameRowsTest : public ImportTest {};

TEST_F(NameRowsTest, NamesMapToTheRowsTheStoreKept) {
  kvr_store::PersonInput input;
  std::vector<kvr_core::model::PersonName> names(34);
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i].given = "N" + std::to_string(i);
  }
  // Placed early so that a gap opens between the position in the file and the row in the store; a
  // map that simply counted rows would be off by one from here on.
  names[1].given = std::nullopt;  // no display text: the store keeps no row for it
  input.names = names;
  auto person = store().create_known_person(input, {});
  ok(person);
  const kvr_gedcom::SmallList<kvr_core::model::PersonName> read(names);
  const OccurrenceMap map = name_occurrences(person->names, read);
  // Of the 34 names the first 32 are considered and the one without text is skipped, which leaves
  // 31.
  EXPECT_EQ(map.size(), 31u);
  EXPECT_FALSE(map.contains(1));
  EXPECT_FALSE(map.contains(32));  // the 33rd name is beyond what the store keeps
  // The skipped name used no id, so names 0 and 2 have neighbouring rows.
  EXPECT_EQ(map.at(2), map.at(0) + 1);
  EXPECT_EQ(text("SELECT given FROM person_name WHERE id=?1", {map.at(31)}), "N31");
}

}  // namespace
}  // namespace kvr_migrate::gedcom
