/*
 * Tests the steps that shape the data before a GEDCOM export: choosing the people in scope,
 * reading person ids from cross-references, hiding living people, and leaving out private
 * descriptions and notes. The scope tests fill a new tree file with people and couples, then
 * compare the walk's result with the cross-references built from their ids. The other tests build
 * GedcomData in memory, run one step that changes or reads it, and check what is left or which
 * warning comes back.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>

#include "gedcom/preparation_steps.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_core::OptionalText;
using kvr_gedcom::GedcomData;
using kvr_gedcom::GMedia;
using kvr_gedcom::NestedUnknown;

// Gives each test its own new tree. The helpers return row ids, which serve as start people, as
// arguments to execute() and, through xrefs(), as the expected result.
class ScopeTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use store_ without
  // checking it.
  void SetUp() override {
    auto opened = kvr_store::Store::create_kvr(dir_.path() / "tree.kvr", "Test");
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
  }

  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  template <typename R>
  auto value(R result) {
    EXPECT_TRUE(result) << result.error().message();
    return *result;
  }

  std::int64_t person(const char* given, bool is_private = false) {
    kvr_store::PersonInput input;
    input.names = {kvr_core::model::PersonName::simple(given, "Doe")};
    input.is_private = is_private;
    return value(store_->create_person(input));
  }

  // Pass nullopt for a parent who is not recorded. The returned relationship id lets a test change
  // that couple's row later.
  std::int64_t couple(std::optional<std::int64_t> a, std::optional<std::int64_t> b,
                      std::vector<std::int64_t> children = {}) {
    const auto id = value(store_->create_relationship(a, b));
    for (auto child : children) EXPECT_TRUE(store_->add_child_to_relationship(id, child, ""));
    return id;
  }

  // Binds the id to ?1 and changes the row directly. A failed ASSERT leaves only this helper, not
  // the calling test.
  void execute(const char* sql, std::int64_t id) {
    auto done = connection(*store_).execute(sql, {id});
    ASSERT_TRUE(done) << done.error().message();
  }

  // Unwraps two layers, the result and the optional set inside it. Both a failure, which is also
  // reported, and nullopt come back as an empty set, so a test that must tell nullopt apart calls
  // scope_individuals itself.
  XrefSet scope(std::vector<std::int64_t> people, bool ancestors, bool descendants, bool spouses,
                bool exclude_private = false) {
    ExportOptions options;
    options.scope = {std::move(people), ancestors, descendants, spouses};
    options.exclude_private = exclude_private;
    auto found = scope_individuals(*store_, options);
    EXPECT_TRUE(found) << found.error().message();
    return found && *found ? **found : XrefSet{};
  }

  // Builds the cross-references the export is expected to use: id 3 becomes "I3".
  static XrefSet xrefs(std::initializer_list<std::int64_t> ids) {
    XrefSet out;
    for (auto id : ids) out.insert("I" + std::to_string(id));
    return out;
  }

  // Declared before store_, so that the store is destroyed first, while its directory object still
  // exists.
  kvr_test::TempDir dir_;
  std::optional<kvr_store::Store> store_;
};

// Great is the parent of Grandpa, whose children with Grandma are Me and Sibling. Me and Wife have
// Son and Daughter, and Son has Grandson. Sibling's family and HerOther must never show up: they
// are reached only by turning around during a walk or by going on from a spouse.
TEST_F(ScopeTest, WalksUpAndDownFromTheStartPeopleOnly) {
  const auto great = person("Great");
  const auto grandpa = person("Grandpa"), grandma = person("Grandma");
  const auto me = person("Me"), wife = person("Wife"), her_other = person("HerOther");
  const auto sibling = person("Sibling"), in_law = person("InLaw"), cousin = person("Cousin");
  const auto son = person("Son"), daughter = person("Daughter"), son_wife = person("SonWife");
  const auto grandson = person("Grandson");
  // A couple with a single parent. Its id is kept because the privacy checks below make it
  // private.
  const auto great_couple = couple(great, std::nullopt, {grandpa});
  couple(grandpa, grandma, {me, sibling});
  couple(sibling, in_law, {cousin});
  couple(me, wife, {son, daughter});
  couple(wife, her_other);
  couple(son, son_wife, {grandson});

  EXPECT_EQ(scope({me}, false, false, false), xrefs({me}));
  // The upward walk does not come back down, so Sibling and Cousin are missing. The downward walk
  // does not go up again, so Wife is missing although she is the children's mother.
  EXPECT_EQ(scope({me}, true, true, false),
            xrefs({me, grandpa, grandma, great, son, daughter, grandson}));
  // Spouses of everybody walked, but not the spouses' own relatives or spouses.
  EXPECT_EQ(scope({me}, true, true, true),
            xrefs({me, grandpa, grandma, great, son, daughter, grandson, wife, son_wife}));
  // Walking up takes both parents, so Wife is found here as an ancestor with the spouse option
  // off.
  EXPECT_EQ(scope({son}, true, false, false), xrefs({son, me, wife, grandpa, grandma, great}));

  // A private couple and a private parent link stop the walks; a private start person stays.
  execute("UPDATE relationship SET private=1 WHERE id=?1", great_couple);
  // Only the daughter's link is private, not her parents' couple, so the same couple still leads
  // to Son and on to Grandson.
  execute("UPDATE child_link SET private=1 WHERE child_id=?1", daughter);
  execute("UPDATE person SET private=1 WHERE id=?1", me);
  EXPECT_EQ(scope({me}, true, true, false, true), xrefs({me, grandpa, grandma, son, grandson}));
  // The spouse step skips a private person's spouses.
  EXPECT_EQ(scope({me}, false, false, true, true), xrefs({me}));
  EXPECT_EQ(scope({}, true, true, true).size(), 0u);
}

// One unknown id fails the whole call, even next to a person who exists.
TEST_F(ScopeTest, MissingStartPersonFailsWithTheStoresMessage) {
  ExportOptions options;
  options.scope.people = {person("A"), 999};
  auto found = scope_individuals(*store_, options);
  ASSERT_FALSE(found);
  // Compares with the store's own message, so its wording can change without breaking this test.
  EXPECT_EQ(found.error().message(), store_->load_person(999, false).error().message());

  ExportOptions whole;
  // Default options give nullopt, meaning no set of people at all, which is different from an
  // empty set.
  EXPECT_EQ(value(scope_individuals(*store_, whole)), std::nullopt);
}

// After the leading "I", the whole rest must read as a number: a sign is accepted, but a sign
// alone, a space or trailing letters give no id. A second "I" is accepted too.
TEST(ExportPreparation, PersonIdsOfCrossReferences) {
  struct Case {
    const char* xref;
    std::optional<std::int64_t> id;
  };
  const Case cases[] = {{"I7", 7},
                        {"II7", 7},
                        {"I+7", 7},
                        {"I-3", -3},
                        {"I", std::nullopt},
                        {"I7a", std::nullopt},
                        {"X7", std::nullopt},
                        {"I+", std::nullopt},
                        {"I 7", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(person_id_of(c.xref), c.id) << c.xref;
}

// I7 is living and I8 is not. Both start with the same content, so any difference afterwards comes
// from the set of living ids.
TEST(ExportPreparation, PrivatizedFileHidesAllOfItsLivingPeople) {
  GedcomData data;
  data.header_extensions.push_back({1, std::nullopt, "_H", std::nullopt, {}});
  data.unknown_records.push_back({0, std::nullopt, "_R", std::nullopt, {}});
  data.unknown_record_tags.push_back("_R");
  data.individuals.resize(2);
  // The pointers stay valid because the vector already has its final size and the loop does not
  // grow it.
  for (auto& [individual, xref] :
       {std::pair{&data.individuals[0], "I7"}, std::pair{&data.individuals[1], "I8"}}) {
    individual->xref = xref;
    individual->names = {kvr_core::model::PersonName::simple("Ann", "Roe")};
    individual->notes = {"a note"};
    // One flag for each note, in the same order. The note is public, so its removal below is due
    // to the living person and not to the flag.
    individual->notes_private = {false};
    individual->citations.push_back({});
    individual->media.push_back(GMedia{OptionalText("M1"), {}, {}, {}});
    individual->extras->web_address = OptionalText("https://example.org");
  }
  data.families.resize(1);
  data.families[0].xref = "F1";
  data.families[0].husband = OptionalText("I7");
  data.families[0].wife = OptionalText("I8");
  data.families[0].notes = {"couple note"};
  data.families[0].notes_private = {false};
  data.families[0].media.push_back({});
  data.families[0].extras->web_address = OptionalText("https://example.org/f");

  // The set holds plain ids: 7 stands for the person whose cross-reference is "I7".
  privatize_file_mode(data, {7});
  EXPECT_TRUE(data.header_extensions.empty() && data.unknown_records.empty() &&
              data.unknown_record_tags.empty());
  const auto& living = data.individuals[0];
  ASSERT_EQ(living.names.size(), 1u);
  // Only the given name is replaced, so "Ann Roe" becomes "Living Roe".
  EXPECT_EQ(living.names[0].given, OptionalText("Living"));
  EXPECT_EQ(living.names[0].surname, OptionalText("Roe"));
  EXPECT_TRUE(living.notes.empty() && living.citations.empty() && living.media.empty());
  EXPECT_FALSE(living.extras.has_value());
  EXPECT_EQ(data.individuals[1].notes.size(), 1u);  // I8 is not living
  const auto& marriage = data.families[0];
  // One living partner is enough to strip the couple's own content; the links to both partners
  // stay, so the family keeps its shape.
  EXPECT_TRUE(marriage.notes.empty() && marriage.media.empty() && !marriage.extras.has_value());
  EXPECT_EQ(marriage.husband, OptionalText("I7"));
}

GMedia media_item(std::optional<const char*> xref, bool description_private) {
  GMedia media;
  if (xref) media.xref = OptionalText(*xref);
  media.description = OptionalText("a description");
  media.extras->description_private = description_private;
  return media;
}

// M1 stands in three places, as a record, on a person and in a fact's citation, but counts as one
// item.
TEST(ExportPreparation, PrivateMediaDescriptionsCountEachItemOnce) {
  GedcomData data;
  data.media = {media_item("M1", true), media_item("M2", false)};
  data.individuals.resize(1);
  data.individuals[0].media = {media_item("M1", true)};
  data.individuals[0].facts.resize(1);
  data.individuals[0].facts[0].citations.push_back({});
  data.individuals[0].facts[0].citations[0].media = {media_item("M1", true)};
  EXPECT_EQ(hide_private_descriptions(data),
            "Left out the description of 1 media item: it was imported by a 0.2.0 development "
            "build from a GEDCOM NOTE that may have been private.");
  // Counting once does not mean hiding once: the copy deep in the citation loses its description
  // too.
  EXPECT_FALSE(data.individuals[0].facts[0].citations[0].media[0].description);
  EXPECT_TRUE(data.media[1].description);

  // The M1 copies are already hidden and count no more. The new total of 2 is the item without a
  // cross-reference, counted by itself, plus M3.
  data.families.resize(1);
  data.families[0].media = {media_item(std::nullopt, true), media_item("M3", true)};
  // The first 41 characters end just after "items", which covers the count and the plural.
  EXPECT_EQ(hide_private_descriptions(data)->substr(0, 41),
            "Left out the description of 2 media items");
  EXPECT_EQ(hide_private_descriptions(data), std::nullopt);  // nothing left to hide
}

// Every entry made here carries a NOTE line of its own, so even a DATE entry adds one to the note
// count.
NestedUnknown kept(const char* tag, std::vector<NestedUnknown> nested = {}) {
  return NestedUnknown{
      std::nullopt,     tag, 0, std::nullopt, {{2, std::nullopt, "NOTE", std::nullopt, {}}},
      std::move(nested)};
}

// Kept note structures, and kept lines of every other tag, anywhere in the data.
std::pair<std::size_t, std::size_t> kept_lines(GedcomData& data) {
  std::size_t notes = 0, others = 0;
  // A std::function, because the lambda has to call itself for the nested entries.
  std::function<void(const std::vector<NestedUnknown>&)> count =
      [&](const std::vector<NestedUnknown>& list) {
        for (const auto& entry : list) {
          (entry.tag == "NOTE" || entry.tag == "SNOTE" ? notes : others)++;
          for (const auto& line : entry.children) notes += line.tag == "NOTE";
          count(entry.nested);
        }
      };
  const auto extras = [&](const auto& owner) { count((*owner.extras).nested_unknown); };
  for_each_media(data, extras);
  for (const auto& c : data.citations) extras(c);
  for (const auto& s : data.sources) extras(s);
  for (const auto& r : data.repositories) extras(r);
  for (const auto& p : data.individuals) {
    extras(p);
    for (const auto& f : p.facts) {
      extras(f);
      for (const auto& c : f.citations) extras(c);
    }
  }
  return {notes, others};
}

GedcomData noted_data() {
  GedcomData data;
  const auto remnants = [] {
    // By kept_lines() one set holds 7 notes: the NOTE and SNOTE entries, plus the NOTE line under
    // each of the five entries. The 3 others are DATE, _X and _Y.
    return std::vector{kept("NOTE"), kept("DATE", {kept("SNOTE", {kept("_X")}), kept("_Y")})};
  };
  data.citations.resize(1);
  data.citations[0].note = OptionalText("kept");
  data.citations[0].extras->nested_unknown = remnants();
  data.sources.resize(1);
  data.sources[0].extras->nested_unknown = remnants();
  data.repositories.resize(1);
  data.repositories[0].extras->record_note = OptionalText("repository note");
  data.repositories[0].extras->note_private = true;
  data.repositories[0].extras->nested_unknown = remnants();
  data.media.resize(1);
  data.media[0].extras->nested_unknown = remnants();
  data.individuals.resize(1);
  auto& person = data.individuals[0];
  person.notes = {"person note"};
  person.notes_private = {false};
  person.extras->nested_unknown = remnants();
  person.facts.resize(2);
  person.facts[0].notes = {"fact note"};
  person.facts[0].notes_private = {false};
  person.facts[0].extras->nested_unknown = remnants();
  person.facts[1].extras->nested_unknown = remnants();  // a fact without a note
  return data;
}

TEST(ExportPreparation, NotesOffLeaveNoKeptNoteLinesAtAnyDepth) {
  GedcomData data = noted_data();
  ExportOptions options;
  options.include_notes = false;
  strip_export_notes(data, options);
  const auto [notes, others] = kept_lines(data);
  EXPECT_EQ(notes, 0u);
  // _X is not among them: it goes with the SNOTE entry that holds it.
  EXPECT_EQ(others, 7u * 2);  // DATE and _Y of each of the seven records
  EXPECT_FALSE(data.citations[0].note);
  EXPECT_FALSE(data.repositories[0].extras->record_note);
}

TEST(ExportPreparation, KeptNoteLinesStayWithTheirNotes) {
  GedcomData data = noted_data();
  ExportOptions options;
  options.exclude_private = true;
  strip_export_notes(data, options);
  // Kept: the citation's, the person's and the first fact's (each has its note). Stripped: the
  // source, the repository (its note is private), the media object and the second fact.
  EXPECT_EQ(kept_lines(data).first, 3u * 7);
  EXPECT_FALSE(data.repositories[0].extras->record_note);
  EXPECT_FALSE(data.repositories[0].extras->note_private);
  // Of the two top-level entries, NOTE is gone and DATE stays, without its note lines.
  EXPECT_EQ((*data.individuals[0].facts[1].extras).nested_unknown.size(), 1u);
}

TEST(ExportPreparation, KeptDetailWarningsByTagForExportedRecordsOnly) {
  GedcomData data;
  data.individuals.resize(1);
  data.individuals[0].xref = "I1";
  data.families.resize(1);
  data.families[0].xref = "F1";
  // I2 is not in the data, so its NAME entry must not count: NAME comes to 1 and NOTE to 2.
  const KeptLineWarnings kept = {{"I1", "NOTE"}, {"F1", "NOTE"}, {"I1", "NAME"}, {"I2", "NAME"}};
  const auto warning = [](const char* count, const char* tag) {
    return fmt::format(
        "Left out {} of {} entries: they were kept by a 0.2.0 development build before each "
        "entry was tracked, so the entry they belong to cannot be proven.",
        count, tag);
  };
  // One warning for each tag, sorted by tag rather than in the order of the entries.
  EXPECT_EQ(kept_detail_warnings(data, kept),
            (std::vector<std::string>{warning("1 kept GEDCOM detail", "NAME"),
                                      warning("2 kept GEDCOM details", "NOTE")}));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
