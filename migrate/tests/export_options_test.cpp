/*
 * Checks how export options change a whole set of GEDCOM records: the scope, the hiding of living
 * people and the switches for notes, sources and media. `sample()` builds a small linked tree; the
 * tests apply options to a new copy and look at what remains, including records that lose their
 * last reference. Removal runs along the links, so a dropped person can take families, citations,
 * sources and in the end repositories along. The rule for who counts as living is tested by itself
 * first, since the hiding depends on it.
 */
#include "kvr_migrate/gedcom/export_options.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "gedcom/preparation_steps.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_core::OptionalText;
using kvr_gedcom::FamRecord;
using kvr_gedcom::GedcomData;
using kvr_gedcom::GFact;
using kvr_gedcom::GMedia;
using kvr_gedcom::IndiRecord;
using kvr_gedcom::SourceRef;

TEST(ExportOptions, LivingTest) {
  struct Case {
    LifeData facts;
    std::int32_t year;
    bool living;
  };
  const auto date = [](const char* text) { return kvr_core::OptionalText(text); };
  // A burial or probate fact means not living, even undated. Otherwise a birth 100 or more years
  // back does: in 2025, 1926 is 99 years ago and living, 1925 is 100 and not. No usable date means
  // living, and an old RESI date does not count.
  const Case cases[] = {
      {{}, 2025, true},
      {{{"BURI", kvr_core::OptionalText()}}, 2025, false},
      {{{"BIRT", date("1990")}, {"PROB", date("2001")}}, 2025, false},
      {{{"BIRT", kvr_core::OptionalText()}}, 2025, true},
      {{{"BIRT", date("1926")}}, 2025, true},
      {{{"BIRT", date("1925")}}, 2025, false},
      {{{"BIRT", date("BET 1900 AND 1930")}}, 2025, true},
      {{{"BIRT", date("1850")}}, 1950, false},
      {{{"BIRT", date("1851")}}, 1950, true},
      // The earliest readable year of the three facts decides; unreadable dates are ignored.
      {{{"BIRT", date("AFT 1800")}, {"BAPM", date("1990")}, {"CHR", date("1900")}}, 2000, false},
      {{{"RESI", date("1800")}}, 2025, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(presumed_living(cases[i].facts, cases[i].year), cases[i].living) << "case " << i;
}

IndiRecord person(const char* xref, const char* surname) {
  IndiRecord p;
  p.xref = xref;
  auto name = kvr_core::model::PersonName::simple("Given", surname);
  // Set to false so that the test for living people can tell the replacement name, which is
  // preferred, from this one.
  name.preferred = false;
  p.names = {name};
  return p;
}

FamRecord couple(const char* xref, const char* husband, const char* wife,
                 std::vector<kvr_core::Text> children = {}) {
  FamRecord f;
  f.xref = xref;
  f.husband = OptionalText(husband);
  f.wife = OptionalText(wife);
  f.children = std::move(children);
  return f;
}

// The citation carries a note and a media object of its own, so removing it lowers those two
// counts as well.
SourceRef citing(const char* source) {
  SourceRef c;
  c.source = OptionalText(source);
  c.note = OptionalText("citation note");
  c.media.push_back(GMedia{OptionalText("M9"), {}, {}, {}});
  return c;
}

GFact fact(const char* tag, const char* source) {
  GFact f;
  f.tag = tag;
  f.notes = {"fact note"};
  // Holds one privacy flag per entry of `notes`; the two lists must keep the same length and
  // order.
  f.notes_private = {false};
  f.citations = {citing(source)};
  f.media = {GMedia{OptionalText("M8"), {}, {}, {}}};
  return f;
}

// I1 and I2 a couple (F1) with the child I3; I1 also married I5 (F2) and I6 (F3); I4 alone.
// I1 cites S1, I4 cites S2 and S3; S1 and S2 are in R1, S3 in R2.
GedcomData sample() {
  GedcomData data;
  // These extensions, unknown records, the citation and the media object belong to no person. They
  // stay when the whole tree is exported and go as soon as a scope is given.
  data.header_extensions.push_back({1, std::nullopt, "_X", std::nullopt, {}});
  data.unknown_records.push_back({0, std::nullopt, "_Y", std::nullopt, {}});
  data.unknown_record_tags.push_back("_Y");
  data.citations.push_back(citing("S1"));
  data.media.push_back(GMedia{OptionalText("M1"), {}, {}, {}});
  data.individuals = {person("I1", "Ames"), person("I2", "Baker"), person("I3", "Ames"),
                      person("I4", "Cole"), person("I5", "Dunn"),  person("I6", "Eve")};
  IndiRecord& first = data.individuals[0];
  first.fams = {"F1", "F2", "F3"};
  // Runs parallel to `fams`: entry i is the order of family i, so a filter must drop the same
  // positions from both.
  first.spouse_order = {1u, 2u, 3u};
  first.facts = {fact("BIRT", "S1")};
  first.notes = {"person note"};
  first.notes_private = {false};
  first.note_refs = {"N1"};
  first.note_refs_private = {false};
  first.citations = {citing("S1")};
  first.media = {GMedia{OptionalText("M2"), {}, {}, {}}};
  first.media_files = {"a.jpg"};
  first.custom_facts = OptionalText("[]");
  first.extras->web_address = OptionalText("https://example.org");
  data.individuals[1].fams = {"F1"};
  data.individuals[2].famc = {{"F1", OptionalText("birth")}};
  // I4 is the one place where S2 and S3 are cited, so dropping I4 or its citations leaves both
  // without a reference.
  data.individuals[3].citations = {citing("S2"), citing("S3")};
  data.individuals[4].fams = {"F2"};
  data.individuals[5].fams = {"F3"};
  data.families = {couple("F1", "I1", "I2", {"I3"}), couple("F2", "I1", "I5"),
                   couple("F3", "I1", "I6")};
  data.families[0].facts = {fact("MARR", "S1")};
  data.families[0].notes = {"family note"};
  data.families[0].notes_private = {false};
  data.families[0].extras->web_address = OptionalText("https://example.org/f");
  data.sources.resize(3);
  data.sources[0].xref = "S1";
  data.sources[0].repository = OptionalText("R1");
  data.sources[1].xref = "S2";
  data.sources[1].repository = OptionalText("R1");
  data.sources[2].xref = "S3";
  data.sources[2].repository = OptionalText("R2");
  data.sources[0].notes = {"source note"};
  data.sources[0].media = {GMedia{OptionalText("M3"), {}, {}, {}}};
  data.repositories.resize(2);
  data.repositories[0].xref = "R1";
  data.repositories[1].xref = "R2";
  data.notes = {{"N1", "a note"}};
  return data;
}

std::vector<std::string> xrefs(const auto& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.xref.str());
  return out;
}

// Returns a reference into `data`, valid as long as its list of individuals is not changed. An
// unknown xref throws, which fails the test instead of returning something unusable.
const IndiRecord& find(const GedcomData& data, std::string_view xref) {
  for (const auto& p : data.individuals)
    if (p.xref == xref) return p;
  throw std::runtime_error("no such individual");
}

TEST(ExportOptions, NothingChosenKeepsEverything) {
  GedcomData data = sample();
  // A scope of `std::nullopt` means the whole tree, unlike a set, which limits the export to its
  // members.
  apply_export_options(data, ExportOptions{}, std::nullopt, {}, 2025);
  EXPECT_EQ(data, sample());
}

TEST(ExportOptions, ScopeKeepsItsPeopleAndWhatTheyNeed) {
  struct Case {
    XrefSet scope;
    std::vector<std::string> families;
    std::vector<std::string> first_fams;
    std::vector<std::optional<std::uint32_t>> first_orders;
  };
  // In the last row F1 is left with I1 alone and goes, since I2 and I3 are outside. F2 and F3 keep
  // two members each, and their orders 2 and 3 stay as they were instead of being renumbered from
  // 1.
  const Case cases[] = {
      {{"I1"}, {}, {}, {}},                // a person alone keeps no family
      {{"I1", "I2"}, {"F1"}, {"F1"}, {}},  // one family left: no spouse order
      {{"I1", "I3"}, {"F1"}, {"F1"}, {}},  // a parent and a child keep their family
      {{"I1", "I5", "I6"}, {"F2", "F3"}, {"F2", "F3"}, {2u, 3u}},
  };
  for (const Case& c : cases) {
    GedcomData data = sample();
    apply_export_options(data, ExportOptions{}, c.scope, {}, 2025);
    EXPECT_EQ(xrefs(data.families), c.families);
    const IndiRecord& first = find(data, "I1");
    EXPECT_EQ(std::vector<std::string>(first.fams.begin(), first.fams.end()), c.first_fams);
    EXPECT_EQ(first.spouse_order, c.first_orders);
    EXPECT_EQ(data.individuals.size(), c.scope.size());
    // Data tied to no person is dropped for every scope in the table, even where the people kept
    // cite the same source.
    EXPECT_TRUE(data.header_extensions.empty() && data.unknown_records.empty() &&
                data.unknown_record_tags.empty() && data.citations.empty() && data.media.empty());
  }

  GedcomData two = sample();
  apply_export_options(two, ExportOptions{}, XrefSet{"I1", "I2"}, {}, 2025);
  EXPECT_TRUE(two.families[0].children.empty());  // the child is outside the scope
  // S2 and S3 are cited only outside the scope; R1 stays for S1, R2 goes with S3.
  EXPECT_EQ(xrefs(two.sources), std::vector<std::string>{"S1"});
  EXPECT_EQ(xrefs(two.repositories), std::vector<std::string>{"R1"});

  GedcomData child = sample();
  // The child's link to F1 survives with its `pedi` value, as both I1 and I3 are in the scope.
  apply_export_options(child, ExportOptions{}, XrefSet{"I1", "I3"}, {}, 2025);
  EXPECT_EQ(find(child, "I3").famc[0].pedi, OptionalText("birth"));
}

TEST(ExportOptions, LivingPeopleKeepNameSexAndFamilies) {
  GedcomData data = sample();
  data.individuals[0].sex = kvr_core::model::Sex::Male;
  ExportOptions options;
  options.privatize_living = true;
  // In 1950 I1 (born 1851) is living and I2 (born 1850) is not; the others have no dates.
  const PersonFactIndex life = {{"I1", {{"BIRT", kvr_core::OptionalText("1851")}}},
                                {"I2", {{"BIRT", kvr_core::OptionalText("1850")}}}};
  // I1 is 99 years from birth in 1950 and I2 is 100, which puts them on either side of the limit.
  // The other four have no entry in `life` and so count as living.
  apply_export_options(data, options, std::nullopt, life, 1950);

  const IndiRecord& living = find(data, "I1");
  // The given name is replaced and the surname kept, in a single preferred name.
  ASSERT_EQ(living.names.size(), 1u);
  EXPECT_EQ(living.names[0].given, OptionalText("Living"));
  EXPECT_EQ(living.names[0].surname, OptionalText("Ames"));
  EXPECT_TRUE(living.names[0].preferred);
  EXPECT_EQ(living.sex, kvr_core::model::Sex::Male);
  // Family links and their orders are untouched, so the person stays connected in the exported
  // tree.
  EXPECT_EQ(living.fams.size(), 3u);
  EXPECT_EQ(living.spouse_order.size(), 3u);
  EXPECT_TRUE(living.facts.empty() && living.notes.empty() && living.note_refs.empty() &&
              living.citations.empty() && living.media.empty() && living.media_files.empty());
  EXPECT_FALSE(living.custom_facts);
  EXPECT_FALSE(living.extras.has_value());
  EXPECT_EQ(find(data, "I2").names[0].given, OptionalText("Given"));

  // I2 is not living, yet F1 loses its facts, notes and extras because I1 is. The members stay.
  // Its MARR fact cited S1, so with the facts gone that source has no reference left either.
  const FamRecord& marriage = data.families[0];
  EXPECT_TRUE(marriage.facts.empty() && marriage.notes.empty() && !marriage.extras.has_value());
  EXPECT_EQ(marriage.husband, OptionalText("I1"));
  EXPECT_EQ(marriage.wife, OptionalText("I2"));
  EXPECT_EQ(marriage.children.size(), 1u);
  // I4 is living too and loses its citations, so no person cites S2 or S3 any longer.
  EXPECT_TRUE(data.sources.empty() && data.repositories.empty() && data.citations.empty());
}

// Every citation, media object and note text anywhere in the data.
struct Contents {
  std::size_t citations = 0, media = 0, notes = 0;
};

Contents contents(const GedcomData& data) {
  Contents n;
  // Counts a citation together with the media and note below it, so a removed citation lowers all
  // three numbers.
  const auto citation = [&](const SourceRef& c) {
    ++n.citations;
    n.media += c.media.size();
    n.notes += c.note ? 1 : 0;
  };
  // Generic so that one body serves individuals and families, which share these field names;
  // `note_refs` is counted separately for individuals.
  const auto record = [&](const auto& r) {
    std::ranges::for_each(r.citations, citation);
    n.media += r.media.size() + r.media_files.size();
    n.notes += r.notes.size();
    for (const GFact& f : r.facts) {
      std::ranges::for_each(f.citations, citation);
      n.media += f.media.size();
      n.notes += f.notes.size();
    }
  };
  std::ranges::for_each(data.citations, citation);
  std::ranges::for_each(data.individuals, record);
  for (const IndiRecord& p : data.individuals) n.notes += p.note_refs.size();
  std::ranges::for_each(data.families, record);
  for (const auto& s : data.sources) {
    n.media += s.media.size();
    n.notes += s.notes.size();
  }
  n.media += data.media.size();
  n.notes += data.notes.size() + data.note_lines.size();
  // For `sample()` this adds 3 sources and 2 repositories to 6 citations, 11 in all.
  n.citations += data.sources.size() + data.repositories.size();  // sources go with citations
  return n;
}

TEST(ExportOptions, EachContentSwitchOff) {
  // `set` turns one switch off and `gone` picks the count that must then be zero.
  struct Case {
    const char* name;
    std::function<void(ExportOptions&)> set;
    std::function<std::size_t(const Contents&)> gone;
  };
  const Case cases[] = {
      {"notes", [](ExportOptions& o) { o.include_notes = false; },
       [](const Contents& c) { return c.notes; }},
      {"sources", [](ExportOptions& o) { o.include_sources = false; },
       [](const Contents& c) { return c.citations; }},
      {"media", [](ExportOptions& o) { o.include_media = false; },
       [](const Contents& c) { return c.media; }},
  };
  // Taken from an untouched sample, this is the baseline for what the other switches must leave
  // alone.
  const Contents all = contents(sample());
  for (const Case& c : cases) {
    GedcomData data = sample();
    ExportOptions options;
    c.set(options);
    strip_export_notes(data, options);  // the unlinked citations' notes go there
    apply_export_options(data, options, std::nullopt, {}, 2025);
    // Zero covers every place `contents` looks at, so a note or media object left below a citation
    // or a fact fails here too.
    EXPECT_EQ(c.gone(contents(data)), 0u) << c.name;
    EXPECT_EQ(data.individuals.size(), 6u) << c.name;
    // The other two kinds stay, except what hangs below a removed citation.
    const Contents left = contents(data);
    // Left out for the sources switch, which is meant to bring this count to zero.
    if (std::string_view(c.name) != "sources") {
      EXPECT_EQ(left.citations, all.citations) << c.name;
    }
    if (std::string_view(c.name) == "notes") {
      // Compared for the notes case alone: turning sources off also removes the media that hang
      // below citations. With notes off, the header extensions and unknown records go as well.
      EXPECT_EQ(left.media, all.media);
      EXPECT_TRUE(data.header_extensions.empty() && data.unknown_records.empty());
    }
  }
}

}  // namespace
}  // namespace kvr_migrate::gedcom
