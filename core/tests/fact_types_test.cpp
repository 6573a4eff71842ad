/*
 * Pins down the built-in fact type table and the functions that read it. The table is checked as a
 * whole, for size, tag spelling, class counts and category order, and then at chosen positions
 * with exact text. The lookups by tag and the conversion between a class and its text are tested
 * on literal inputs, including ones that must not match. Row positions are part of what is
 * checked, so adding, removing or moving a row means updating the expected values in the first two
 * tests together.
 */
#include "kvr_core/fact_types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kvr_core/unicode.hpp"

namespace ft = kvr_core::fact_types;
using ft::FactClass;

TEST(FactTypes, TableShape) {
  const auto table = ft::seed_fact_types();
  // The size is asserted before the first and last rows are read, because front() and back() on an
  // empty table would be undefined.
  ASSERT_EQ(table.size(), 65u);
  EXPECT_EQ(table.front().tag, "BIRT");
  EXPECT_EQ(table.back().tag, "SLGS");

  std::map<FactClass, int> per_class;
  std::set<std::string> folded_tags;
  std::vector<std::string_view> categories;
  for (const auto& entry : table) {
    SCOPED_TRACE(std::string(entry.tag));
    ++per_class[entry.fact_class];
    // insert() reports false for a tag already in the set, so two tags that differ only in case
    // fail here. Lookups ignore ASCII case, and such a pair would make them ambiguous.
    EXPECT_TRUE(folded_tags.insert(kvr_core::unicode::ascii_lower(entry.tag)).second);
    EXPECT_GE(entry.tag.size(), 3u);
    EXPECT_LE(entry.tag.size(), 7u);
    // An underscore is accepted only at index 0: "_MILT" passes, while "MI_LT", a digit or a
    // lower-case letter fails.
    for (std::size_t i = 0; i < entry.tag.size(); ++i) {
      const char c = entry.tag[i];
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c == '_' && i == 0)) << entry.tag;
    }
    const std::string_view lead = ft::is_couple_class(entry.fact_class) ? "[couple]" : "[person]";
    // The MARB sentence opens with "Marriage banns were published for [couple]", so its
    // placeholder is not at the start. Other rows must begin with the placeholder that fits their
    // class.
    if (entry.tag != "MARB") {
      EXPECT_TRUE(entry.sentence_format.starts_with(lead));
    }
    // Categories are gathered in the order in which the table first uses them. Moving a row can
    // therefore fail the comparison below even when the set of categories is unchanged.
    if (std::find(categories.begin(), categories.end(), entry.category) == categories.end()) {
      categories.push_back(entry.category);
    }
  }
  // The counts add up to the asserted table size: 27 + 12 + 4 + 4 + 6 + 10 + 1 + 1 = 65. Map
  // equality compares keys too, so a row of a class not listed here fails as well.
  const std::map<FactClass, int> want_per_class = {
      {FactClass::PersonEvent, 27},
      {FactClass::PersonAttribute, 12},
      {FactClass::PersonContact, 4},
      {FactClass::PersonIdentifier, 4},
      {FactClass::PersonLds, 6},
      {FactClass::RelationshipEvent, 10},
      {FactClass::RelationshipAttribute, 1},
      {FactClass::RelationshipLds, 1},
  };
  EXPECT_EQ(per_class, want_per_class);
  const std::vector<std::string_view> want_categories = {
      "vital",  "funeral",   "religious", "family",     "education", "work",
      "place",  "migration", "records",   "military",   "legal",     "physical",
      "health", "genetics",  "cultural",  "identifier", "contact",   "lds"};
  EXPECT_EQ(categories, want_categories);
}

TEST(FactTypes, SampleRows) {
  const auto table = ft::seed_fact_types();
  struct Row {
    // Position in the seed table, counted from 0. A row inserted at 20 would push "_MILT" from 21
    // to 22 and break this entry and those after it.
    std::size_t index;
    std::string_view tag, name, category, format;
    FactClass fact_class;
  };
  const Row rows[] = {
      {0, "BIRT", "Birth", "vital", "[person] was born< on [date]>< in [place]>.",
       FactClass::PersonEvent},
      {15, "OCCU", "Occupation", "work", "[person] worked as [value]< on [date]>< in [place]>.",
       FactClass::PersonAttribute},
      {21, "_MILT", "Military Service", "military",
       "[person] served in the military< on [date]>< in [place]>.", FactClass::PersonEvent},
      {22, "MILI", "Military Service", "military",
       "[person] served in the military< on [date]>< in [place]>.", FactClass::PersonEvent},
      {23, "WILL", "Will", "legal", "[person] signed a will< on [date]>.", FactClass::PersonEvent},
      {32, "_DCAUSE", "Cause of Death", "vital", "[person] died of [value].",
       FactClass::PersonAttribute},
      {41, "REFN", "Person ID", "identifier", "[person] had reference number [value].",
       FactClass::PersonIdentifier},
      {42, "_EMPLOY", "Employment", "work", "[person] was employed< on [date]>< at [place]>.",
       FactClass::PersonAttribute},
      {51, "_INIT", "Initiatory (LDS)", "lds",
       "[person] received the LDS initiatory ordinance< on [date]>< in [place]>.",
       FactClass::PersonLds},
      {57, "ANUL", "Annulment", "legal",
       "[couple]'s marriage was annulled< on [date]>< in [place]>.", FactClass::RelationshipEvent},
      {58, "MARB", "Marriage Bann", "religious",
       "Marriage banns were published for [couple]< on [date]>< in [place]>.",
       FactClass::RelationshipEvent},
      {63, "REFNU", "Relationship ID", "identifier", "[couple] had reference number [value].",
       FactClass::RelationshipAttribute},
  };
  for (const auto& row : rows) {
    const auto& entry = table[row.index];
    EXPECT_EQ(entry.tag, row.tag);
    EXPECT_EQ(entry.name, row.name);
    EXPECT_EQ(entry.category, row.category);
    EXPECT_EQ(entry.sentence_format, row.format);
    EXPECT_EQ(entry.fact_class, row.fact_class);
  }
  // The two rows are compared with each other and not with a literal, so their shared wording may
  // change as long as it changes in both.
  EXPECT_EQ(table[44].sentence_format, table[45].sentence_format);  // EMAIL and PHON
}

TEST(FactTypes, LookupsByTag) {
  struct Case {
    std::string tag;
    std::string name;
    FactClass fact_class;
  };
  // A known tag is found whatever its ASCII case. An unknown one comes back unchanged as its own
  // name, with class PersonAttribute. "REF" shows that a prefix of "REFN" is no match, and "refnu"
  // that the longer tag is not mistaken for "REFN". "_HEIG" is a known PersonAttribute, so the
  // class alone does not tell whether a tag was found.
  const Case cases[] = {
      {"BIRT", "Birth", FactClass::PersonEvent},
      {"birt", "Birth", FactClass::PersonEvent},
      {"Birt", "Birth", FactClass::PersonEvent},
      {" BIRT", " BIRT", FactClass::PersonAttribute},  // nothing is trimmed
      {"_UID", "_UID", FactClass::PersonAttribute},
      {"Fact", "Fact", FactClass::PersonAttribute},
      {"", "", FactClass::PersonAttribute},
      {"REFN", "Person ID", FactClass::PersonIdentifier},
      {"refnu", "Relationship ID", FactClass::RelationshipAttribute},
      {"REF", "REF", FactClass::PersonAttribute},
      {"marr", "Marriage", FactClass::RelationshipEvent},
      {"SLGS", "Sealed to Spouse (LDS)", FactClass::RelationshipLds},
      {"EMAIL", "Email", FactClass::PersonContact},
      {"EVEN", "EVEN", FactClass::PersonAttribute},
      {"_HEIG", "Height", FactClass::PersonAttribute},
      {"_milt", "Military Service", FactClass::PersonEvent},
      {"BİRT", "BİRT", FactClass::PersonAttribute},  // no folding beyond ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ft::default_name_for_tag(c.tag), c.name) << c.tag;
    EXPECT_EQ(ft::default_class_for_tag(c.tag), c.fact_class) << c.tag;
  }
}

TEST(FactTypes, ClassTexts) {
  const std::pair<FactClass, std::string_view> texts[] = {
      {FactClass::PersonEvent, "person_event"},
      {FactClass::PersonAttribute, "person_attribute"},
      {FactClass::PersonContact, "person_contact"},
      {FactClass::PersonIdentifier, "person_identifier"},
      {FactClass::PersonLds, "person_lds"},
      {FactClass::RelationshipEvent, "relationship_event"},
      {FactClass::RelationshipAttribute, "relationship_attribute"},
      {FactClass::RelationshipLds, "relationship_lds"},
  };
  // Both directions are checked from one list, so a class and its text must map back to each
  // other. The "relationship" prefix doubles as the expected answer for is_couple_class.
  for (const auto& [fact_class, text] : texts) {
    EXPECT_EQ(ft::fact_class_text(fact_class), text);
    EXPECT_EQ(ft::fact_class_from_text(text), fact_class);
    EXPECT_EQ(ft::is_couple_class(fact_class), text.starts_with("relationship"));
  }
  // Unlike tags, class texts are matched with their case, and text that matches no class gives
  // nullopt instead of a default class.
  EXPECT_EQ(ft::fact_class_from_text("Person_event"), std::nullopt);
  EXPECT_EQ(ft::fact_class_from_text(""), std::nullopt);
}
