/*
 * Runs the in-place filters that cut export data down to a set of xrefs, plus two helpers that
 * work out which people count as living and which family pointers are exported. The tests build
 * small records by hand, pass them to the filters and compare what is left. Several tests call one
 * filter after another on the same data, so a later call works on what the earlier one left
 * behind.
 */
#include "kvr_migrate/gedcom/export_filters.hpp"

#include <gtest/gtest.h>

namespace kvr_migrate::gedcom {
namespace {

using kvr_gedcom::FamRecord;
using kvr_gedcom::IndiRecord;
using kvr_gedcom::NestedUnknown;
using kvr_gedcom::Node;

// Nested nodes carry level 1 as well; the tests below look at tags and nesting, not at levels.
Node line(const char* tag, std::vector<Node> children = {}) {
  return Node{1, std::nullopt, tag, std::nullopt, std::move(children)};
}

NestedUnknown remnant(const char* tag, std::vector<Node> children = {},
                      std::vector<NestedUnknown> nested = {}) {
  return NestedUnknown{std::nullopt, tag, 0, std::nullopt, std::move(children), std::move(nested)};
}

// A `std::nullopt` partner leaves the field unset, so that person does not count as a member.
FamRecord family(const char* xref, std::optional<const char*> husband,
                 std::optional<const char*> wife, std::vector<kvr_core::Text> children) {
  FamRecord f;
  f.xref = xref;
  if (husband) f.husband = kvr_core::OptionalText(*husband);
  if (wife) f.wife = kvr_core::OptionalText(*wife);
  f.children = std::move(children);
  return f;
}

std::vector<std::string> xrefs_of(const std::vector<FamRecord>& families) {
  std::vector<std::string> out;
  for (const auto& f : families) out.push_back(f.xref.str());
  return out;
}

TEST(ExportFilters, FamiliesNeedTwoMembers) {
  // Husband, wife and children count alike. F1 and F2 have one member and F5 has none, so they go;
  // F3 (husband and child), F4 (a couple) and F6 (two children without parents) reach two and
  // stay.
  std::vector<FamRecord> families = {family("F1", "I1", std::nullopt, {}),
                                     family("F2", std::nullopt, std::nullopt, {"I3"}),
                                     family("F3", "I1", std::nullopt, {"I3"}),
                                     family("F4", "I1", "I2", {}),
                                     family("F5", std::nullopt, std::nullopt, {}),
                                     family("F6", std::nullopt, std::nullopt, {"I3", "I4"})};
  drop_small_families(families);
  EXPECT_EQ(xrefs_of(families), (std::vector<std::string>{"F3", "F4", "F6"}));

  // An empty set takes every child; the families then fall below two members.
  std::vector<FamRecord> empty_scope = {family("F1", std::nullopt, std::nullopt, {"I3", "I4"})};
  retain_links_in(empty_scope[0].children, {});
  drop_small_families(empty_scope);
  EXPECT_TRUE(empty_scope.empty());
}

TEST(ExportFilters, LinksAndRecordsInTheSet) {
  const XrefSet keep = {"F2", "I2"};
  IndiRecord person;
  // The two links differ in `pedi`, so the check below also shows that the surviving link kept its
  // own value.
  person.famc = {{"F1", kvr_core::OptionalText("birth")},
                 {"F2", kvr_core::OptionalText("adopted")}};
  retain_links_in(person.famc, keep);
  ASSERT_EQ(person.famc.size(), 1u);
  EXPECT_EQ(person.famc[0].pedi, kvr_core::OptionalText("adopted"));

  person.fams = {"F1", "F2", "F3"};
  std::vector<bool> flags = {true};  // appended to, not replaced
  // One flag per link is added in link order: F1 gives false, F2 true and F3 false, after the true
  // that was already there.
  fams_keep_mask(person.fams, keep, flags);
  EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));

  std::vector<IndiRecord> people(3);
  people[0].xref = "I1";
  people[1].xref = "I2";
  people[2].xref = "I3";
  // The set mixes family and person xrefs; among these people it matches I2 alone.
  retain_records_in(people, keep);
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].xref, "I2");
  retain_records_in(people, {});
  EXPECT_TRUE(people.empty());
}

TEST(ExportFilters, NoteStructuresGoAtEveryDepth) {
  // NOTE > SNOTE deep inside a kept FACT, a NOTE line under a kept entry with its own NOTE below.
  std::vector<NestedUnknown> list = {
      remnant("NOTE"),
      remnant("BIRT", {line("NOTE"), line("_X", {line("NOTE")})},
              {remnant("PLAC", {}, {remnant("MAP", {}, {remnant("SNOTE"), remnant("_Y")})})}),
  };
  // The first NOTE goes, and so does the SNOTE under BIRT > PLAC > MAP, while its sibling `_Y`
  // stays.
  strip_note_remnants(list);
  ASSERT_EQ(list.size(), 1u);
  const NestedUnknown& birth = list[0];
  ASSERT_EQ(birth.children.size(), 1u);
  EXPECT_EQ(birth.children[0].tag, "_X");
  ASSERT_EQ(birth.children[0].children.size(), 1u);  // only one level of lines is looked at
  const NestedUnknown& map = birth.nested[0].nested[0];
  ASSERT_EQ(map.nested.size(), 1u);
  EXPECT_EQ(map.nested[0].tag, "_Y");

  // The predicate names what to keep, so refusing BIRT removes that entry with everything nested
  // in it.
  retain_placed_remnants(list, [](const NestedUnknown& entry) { return entry.tag != "BIRT"; });
  EXPECT_TRUE(list.empty());
}

TEST(ExportFilters, LivingAndFamilyPointers) {
  std::vector<IndiRecord> people(3);
  people[0].xref = "I1";  // no life data: living
  people[1].xref = "I2";
  people[2].xref = "I3";
  // An undated DEAT is enough to make I2 not living; I3, born 35 years before 2025 and without a
  // death fact, is living.
  const PersonFactIndex life = {{"I2", {{"DEAT", kvr_core::OptionalText()}}},
                                {"I3", {{"BIRT", kvr_core::OptionalText("1990")}}}};
  XrefSet living;
  living_xrefs(people, life, 2025, living);
  EXPECT_EQ(living, (XrefSet{"I1", "I3"}));

  std::vector<kvr_core::model::Relative> couples(2);
  // Relationship 9 corresponds to the pointer F9; relationship 4 has no counterpart in the set and
  // yields nothing.
  couples[0].relationship_id = 4;
  couples[1].relationship_id = 9;
  EXPECT_EQ(exported_family_pointers(couples, {"F9"}), (std::vector<std::string>{"F9"}));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
