/*
 * Checks how a record's extras are written after its ordinary lines, and how kept lines get back
 * under the line they once belonged to. The owner's lines go into the Writer's output first,
 * because write_extras looks for the matching line in the text already there and inserts the kept
 * children below it. A match is sought by identity where there is one, else by tag, occurrence and
 * value. Most tests call write_extras through a helper; others go through write_fact or whole
 * records to show that these hand over the right body and identities.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_steps.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using testing::ElementsAre;
using testing_support::line;
using testing_support::split_lines;

// Builds one kept entry. The occurrence counts from 0 among the owner's lines with that tag, and
// an absent identity means that the entry is placed by occurrence and value. Entries one level
// deeper are not set here; a test assigns them to the nested field itself.
NestedUnknown nested(std::string tag, std::uint64_t occurrence, std::optional<std::string> value,
                     std::vector<Node> children, std::optional<std::int64_t> identity = {}) {
  NestedUnknown n;
  n.identity = identity;
  n.tag = std::move(tag);
  n.occurrence = occurrence;
  n.value = std::move(value);
  n.children = std::move(children);
  return n;
}

// The owner's line, its body lines and then the extras at level 1.
std::vector<std::string> owner_with_extras(const ExchangeExtras& extras,
                                           const std::vector<std::string>& body,
                                           const Identities& identities = {},
                                           bool standard_web = false) {
  // The owner's line and body have to be in the output before write_extras runs, since nested
  // entries are placed by looking through those lines.
  Writer w;
  write_line(w, 0, "@I1@ INDI");
  for (const std::string& l : body) w.out += l + "\n";
  write_extras(w, 1, extras, standard_web, identities);
  return split_lines(w.out);
}

// The expected list fixes the order of the extension lines, with unknown lines last. A link
// without a title gets no _KVR_TITLE line, and a flag set to false is written as N, not left out.
TEST(WriterExtras, ExtensionLinesInOrder) {
  ExchangeExtras e;
  e.web_links = {{"", "https://a.org"}, {"Titled", "https://b.org"}};
  e.web_address = "https://c.org";
  e.reference_note = "ref";
  e.full_reference = "full";
  e.short_reference = "short";
  e.native_template_data = "native";
  e.citation_guidance = kvr_core::source_templates::CitationGuidance{"a", "b", "c", "d"};
  e.include_web = true;
  e.include_comment = false;
  // Given as b, a and written as a, b: the fields come out in key order as one line of JSON, with
  // the quote inside the value escaped.
  e.template_values = {{"b", "2"}, {"a", "x\"y"}};
  e.unknown = {line("_CUSTOM", "v", {line("_SUB", "w", {line("CONT", "z")})})};
  EXPECT_THAT(
      owner_with_extras(e, {}, {}, true),
      ElementsAre("0 @I1@ INDI", "1 WWW https://a.org", "1 WWW https://b.org",
                  "2 _KVR_TITLE Titled", "1 _KVR_CITATION_WWW https://c.org",
                  "1 _KVR_REFERENCE_NOTE ref", "1 _KVR_FULL_REFERENCE full",
                  "1 _KVR_SHORT_REFERENCE short", "1 _KVR_NATIVE_TEMPLATE native",
                  "1 _KVR_CITATION_GUIDANCE "
                  "{\"consulted\":\"a\",\"website\":\"b\",\"accessed\":\"c\",\"original\":\"d\"}",
                  "1 _KVR_INCLUDE_WEB Y", "1 _KVR_INCLUDE_TEXT N",
                  "1 _KVR_FIELDS {\"a\":\"x\\\"y\",\"b\":\"2\"}", "1 _CUSTOM v", "2 _SUB w",
                  "3 CONT z"));
}

// An unset flag is not the same as false: only INCLUDE_TEXT was set, so no INCLUDE_WEB line
// appears. Extras with nothing in them add no line at all.
TEST(WriterExtras, FlagsAndTemplate) {
  ExchangeExtras e;
  e.include_comment = true;
  kvr_core::source_templates::SourceTemplate t;
  t.id = "t1";
  e.template_ = t;
  const auto lines = owner_with_extras(e, {});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "1 _KVR_INCLUDE_TEXT Y");
  EXPECT_EQ(lines[2], "1 _KVR_TEMPLATE " + t.serialize());
  EXPECT_THAT(owner_with_extras(ExchangeExtras{}, {}), ElementsAre("0 @I1@ INDI"));
}

// Two NAME lines with occurrences 0 and 1. The SEX line between them shows that only lines of the
// same tag are counted, and the GIVN line gives the first name a child that a kept line can
// repeat.
const std::vector<std::string> TWO_NAMES = {"1 NAME Ann /Lee/", "2 GIVN Ann", "1 SEX F",
                                            "1 NAME Nan /Lee/"};

TEST(WriterExtras, NestedLinesByOccurrenceAndValue) {
  struct Case {
    std::string name;
    NestedUnknown entry;
    std::vector<std::string> expected;
  };
  const Node npfx = line("NPFX", "Dr");
  // Occurrence 1 is the second NAME, so NPFX lands at the end. Occurrence 2 does not exist and the
  // entry is dropped, leaving the body as it was. In the last case GIVN Ann already stands under
  // the first name, so only NPFX is added, after the children that are there.
  for (const Case& c : std::vector<Case>{
           {"OccurrenceAndValueAgree",
            nested("NAME", 1, "Nan /Lee/", {npfx}),
            {"1 NAME Ann /Lee/", "2 GIVN Ann", "1 SEX F", "1 NAME Nan /Lee/", "2 NPFX Dr"}},
           // The writer builds NAME values anew: a name's lines follow its position alone.
           {"NameFollowsItsPosition",
            nested("NAME", 1, "Ann /Lee/", {npfx}),
            {"1 NAME Ann /Lee/", "2 GIVN Ann", "1 SEX F", "1 NAME Nan /Lee/", "2 NPFX Dr"}},
           {"NoNameInThatPosition", nested("NAME", 2, "Ann /Lee/", {npfx}), TWO_NAMES},
           {"RepeatedLineSkipped",
            nested("NAME", 0, "Ann /Lee/", {line("GIVN", "Ann"), npfx}),
            {"1 NAME Ann /Lee/", "2 GIVN Ann", "2 NPFX Dr", "1 SEX F", "1 NAME Nan /Lee/"}}}) {
    ExchangeExtras e;
    e.nested_unknown = {c.entry};
    auto lines = owner_with_extras(e, TWO_NAMES);
    // Drops the owner's line so that the rest compares directly with the body lines of the case.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

// The identity list gives the id of each NAME line in order, here 4 and 9, so identity 9 means the
// second name whatever occurrence and value the entry holds. The second entry finds that line
// already taken. The third has no identity while the list exists, so it is not placed although its
// occurrence and value would fit the first name.
TEST(WriterExtras, NestedLinesByIdentity) {
  ExchangeExtras e;
  e.nested_unknown = {nested("NAME", 0, "whatever", {line("_A")}, 9),
                      nested("NAME", 0, "Nan /Lee/", {line("_B")}, 9),
                      nested("NAME", 0, "Ann /Lee/", {line("_C")})};
  auto lines = owner_with_extras(e, TWO_NAMES, {{"NAME", {4, 9}}});
  EXPECT_THAT(lines, ElementsAre("0 @I1@ INDI", "1 NAME Ann /Lee/", "2 GIVN Ann", "1 SEX F",
                                 "1 NAME Nan /Lee/", "2 _A"));
}

// A line takes the children of one entry only. The first entry takes occurrence 0, the second
// moves on to the next line with the same value, and the third finds none left and is dropped.
TEST(WriterExtras, TwoEntriesAimedAtOneLine) {
  ExchangeExtras e;
  e.nested_unknown = {nested("NOTE", 0, "same", {line("_A")}),
                      nested("NOTE", 0, "same", {line("_B")}),
                      nested("NOTE", 0, "same", {line("_C")})};
  EXPECT_THAT(owner_with_extras(e, {"1 NOTE same", "1 NOTE same"}),
              ElementsAre("0 @I1@ INDI", "1 NOTE same", "2 _A", "1 NOTE same", "2 _B"));
}

// GEDCOM 7.0 writes note pointers as SNOTE; kept lines of a note line still find it.
TEST(WriterExtras, NoteLinesIncludeSharedNotePointers) {
  // NOTE and SNOTE lines are counted together under NOTE, so identity 7, the second in the list,
  // is the SNOTE line.
  ExchangeExtras e;
  e.nested_unknown = {nested("NOTE", 0, "@N1@", {line("_A")}, 7)};
  EXPECT_THAT(owner_with_extras(e, {"1 NOTE text", "1 SNOTE @N1@"}, {{"NOTE", {3, 7}}}),
              ElementsAre("0 @I1@ INDI", "1 NOTE text", "1 SNOTE @N1@", "2 _A"));
  // Without identities, occurrence 0 is "1 NOTE text", whose value differs; the entry then goes to
  // the line whose value agrees.
  e.nested_unknown = {nested("NOTE", 0, "@N1@", {line("_A")})};
  EXPECT_THAT(owner_with_extras(e, {"1 NOTE text", "1 SNOTE @N1@"}),
              ElementsAre("0 @I1@ INDI", "1 NOTE text", "1 SNOTE @N1@", "2 _A"));
}

// The FILE entry has no children of its own and only leads down to the FORM entry. That one was
// kept as jpg and the line now says image/jpeg; both normalise to jpeg, so _X is still placed, at
// level 3.
TEST(WriterExtras, DeeperNestedFormFindsItsMediaType) {
  NestedUnknown form = nested("FORM", 0, "jpg", {line("_X", "1")});
  NestedUnknown file = nested("FILE", 0, "a.jpg", {});
  file.nested = {form};
  ExchangeExtras e;
  e.nested_unknown = {file};
  Writer w;
  write_line(w, 0, "@M1@ OBJE");
  write_line(w, 1, "FILE", "a.jpg");
  write_line(w, 2, "FORM", "image/jpeg");
  write_extras(w, 1, e, false, {});
  EXPECT_EQ(w.out, "0 @M1@ OBJE\n1 FILE a.jpg\n2 FORM image/jpeg\n3 _X 1\n");
}

// Under a fact (level 2) only the fact's own lines are the body; the lines above stay.
TEST(WriterExtras, NestedLinesUnderAFact) {
  GFact f;
  f.tag = "BIRT";
  f.place = "Leeds";
  // The kept nodes take their levels from the line they are put under: PLAC is at level 2, so MAP
  // goes to 3 and LATI to 4.
  f.extras->nested_unknown = {nested("PLAC", 0, "Leeds", {line("MAP", {}, {line("LATI", "N1")})})};
  Writer w;
  write_line(w, 0, "@I1@ INDI");
  write_line(w, 1, "NAME", "Leeds");
  write_fact(w, f);
  EXPECT_EQ(w.out, "0 @I1@ INDI\n1 NAME Leeds\n1 BIRT\n2 PLAC Leeds\n3 MAP\n4 LATI N1\n");
}

// A repository address kept only as ADR1 and CITY lines has no ADDR text to write; its line
// comes back with them. A line with a value, or one that is already there, does not.
TEST(WriterExtras, KeptLinesBringBackTheirLineWithoutValue) {
  GedcomData data;
  RepoRecord& r = data.repositories.emplace_back();
  r.xref = "R1";
  r.name = "Library";
  r.extras->nested_unknown = {
      nested("ADDR", 0, {}, {line("ADR1", "1 Main St"), line("CITY", "Leeds")}),
      nested("PHON", 0, "555", {line("_EXT", "9")})};
  EXPECT_THAT(
      testing_support::record_lines(data),
      ElementsAre("0 @R1@ REPO", "1 NAME Library", "1 ADDR", "2 ADR1 1 Main St", "2 CITY Leeds"));
  ExchangeExtras e;
  // Both entries lack a value, but the owner already has a NOTE line, so no empty NOTE is added
  // for them and their children are dropped.
  e.nested_unknown = {nested("NOTE", 0, {}, {line("_A")}), nested("NOTE", 0, {}, {line("_B")})};
  EXPECT_THAT(owner_with_extras(e, {"1 NOTE text"}), ElementsAre("0 @I1@ INDI", "1 NOTE text"));
}

// Normalising strips the image/ prefix and turns jpg into jpeg. It is case-sensitive, so JPG stays
// as it is and does not match image/jpeg.
TEST(WriterExtras, NormalizeFormAndMatches) {
  EXPECT_EQ(normalize_form(std::nullopt), std::nullopt);
  EXPECT_EQ(normalize_form("image/jpeg"), "jpeg");
  EXPECT_EQ(normalize_form("jpg"), "jpeg");
  EXPECT_EQ(normalize_form("JPG"), "JPG");
  EXPECT_TRUE(nested_matches(nested("FORM", 0, "jpg", {}), line("FORM", "image/jpeg")));
  EXPECT_FALSE(nested_matches(nested("FORM", 0, "JPG", {}), line("FORM", "image/jpeg")));
  // Only FORM values are normalised before they are compared; with other tags jpg and jpeg differ.
  // Two missing values match, but a missing one does not match a given one.
  EXPECT_FALSE(nested_matches(nested("TYPE", 0, "jpg", {}), line("TYPE", "jpeg")));
  EXPECT_TRUE(nested_matches(nested("NAME", 0, std::nullopt, {}), line("NAME")));
  EXPECT_FALSE(nested_matches(nested("NAME", 0, "x", {}), line("NAME")));
  EXPECT_FALSE(nested_matches(nested("NAME", 0, "x", {}), line("NOTE", "x")));
}

// When each name has an id, the ids in written order form the identity list, here 4 and 9. The
// kept entry says occurrence 0 and "Ann", yet its identity 9 puts _ALIAS under the second name.
TEST(WriterExtras, IndividualNameIdsPlaceKeptLines) {
  GedcomData data;
  IndiRecord& p = data.individuals.emplace_back();
  p.xref = "I1";
  p.names.resize(2);
  p.names[0].given = "Ann";
  p.names[0].id = 4;
  p.names[1].given = "Nan";
  p.names[1].id = 9;
  p.extras->nested_unknown = {nested("NAME", 0, "Ann", {line("_ALIAS", "x")}, 9)};
  auto lines = testing_support::record_lines(data);
  EXPECT_THAT(lines, ElementsAre("0 @I1@ INDI", "1 NAME Ann", "2 GIVN Ann", "1 NAME Nan",
                                 "2 GIVN Nan", "2 _ALIAS x"));
  // Without every name's id the record's own map is used: here it has no NAME list.
  data.individuals[0].names[1].id.reset();
  // With no list to look 9 up in, the entry is not put under the first name, though occurrence 0
  // and "Ann" point there: its line is left out.
  lines = testing_support::record_lines(data);
  EXPECT_THAT(lines,
              ElementsAre("0 @I1@ INDI", "1 NAME Ann", "2 GIVN Ann", "1 NAME Nan", "2 GIVN Nan"));
}

}  // namespace
}  // namespace kvr_gedcom
