/*
 * Checks how a stored tree is gathered into GEDCOM records for export. The tests build a tree
 * through the store's own calls, an import or plain SQL, run `collect_records` through the
 * fixture, and compare the records with the ids the store gave. They cover order, privacy, notes,
 * citations, media and kept lines of an earlier import, where the tree's present data must win
 * over what was kept. The last ones take a sample file through import, export and import again,
 * and read a column of the wrong type.
 */
#include "kvr_migrate/gedcom/collect_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "gedcom/export_steps.hpp"
#include "import_fixture.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/writer.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_migrate::gedcom {
namespace {

// The collection's groups are filled in any order and keep each group's own order.
TEST(ExportGroupsTest, SealedGroupsKeepTheOrderOfAdding) {
  // The values number the order of adding while the keys are mixed, so key 9 must give 1, 3, 6. A
  // sort by key that did not keep equal keys in order could pass for key 1 but not here.
  Groups<int> groups;
  for (const auto& [key, value] : {std::pair{9, 1}, {3, 2}, {9, 3}, {1, 4}, {3, 5}, {9, 6}}) {
    groups.add(key, value);
  }
  // The lookups follow the sealing, once the last value has been added.
  groups.seal();
  const auto values = [&](std::uint64_t key) {
    const auto found = groups.of(key);
    return std::vector<int>(found.begin(), found.end());
  };
  EXPECT_EQ(values(9), (std::vector<int>{1, 3, 6}));
  EXPECT_EQ(values(3), (std::vector<int>{2, 5}));
  EXPECT_EQ(values(1), (std::vector<int>{4}));
  // The absent keys are chosen for their places: 2 lies between keys that exist, and 10 lies
  // beyond the greatest.
  EXPECT_TRUE(values(2).empty());
  EXPECT_TRUE(values(10).empty());
  // People and facts number their ids separately, so the same id under two kinds must not share a
  // group.
  EXPECT_NE(key_of(LinkTargetKind::Person, 7), key_of(LinkTargetKind::Fact, 7));
}

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::PersonName;
using kvr_core::model::Sex;
using kvr_gedcom::GedcomData;

// The helpers return ids so that expectations can be written as pointers. A failed helper reports
// the failure and returns 0 or empty data, and the test runs on.
class CollectTest : public ImportTest {
 protected:
  // The body follows "0 HEAD" directly, so level 1 lines at its start belong to the header; it
  // must end with a line break, or the trailer would join its last line. The assertions leave this
  // helper but not the test that called it.
  void import_text(std::string_view body) {
    auto read = kvr_gedcom::read_records("0 HEAD\n" + std::string(body) + "0 TRLR\n", false);
    ASSERT_TRUE(read) << read.error().message();
    files_.push_back(std::move(*read));
    auto summary = write_records(store(), files_.back(), {});
    ASSERT_TRUE(summary) << summary.error().message();
  }

  GedcomData collect(CollectOptions options = {}) {
    // Both outputs are cleared first, so after a second collection in the same test they show that
    // collection alone.
    warnings_.clear();
    facts_.clear();
    auto data = collect_records(store(), options, warnings_, facts_);
    // The streamed message is evaluated only when the check fails, which matters because `error()`
    // may not be called on a result that holds a value.
    EXPECT_TRUE(data) << data.error().message();
    return data.value_or(GedcomData{});
  }

  std::int64_t person(std::string_view given, Sex sex = Sex::Unknown, bool is_private = false) {
    auto id = store().create_person({{PersonName::simple(given, "")}, sex, is_private});
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t couple(std::optional<std::int64_t> first, std::optional<std::int64_t> second) {
    auto id = store().create_relationship(first, second);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t fact(LinkTarget owner, std::string tag, std::optional<std::string> date = {}) {
    kvr_store::FactInput input;
    input.owner = owner;
    input.tag = std::move(tag);
    input.date_text = std::move(date);
    auto id = store().upsert_fact(input);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t note(LinkTarget target, std::string_view text, bool is_private = false,
                    std::string_view format = "plain") {
    auto id = store().add_note_formatted(target, "", text, is_private, format);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t source(std::string title) {
    kvr_store::MasterSourceInput input;
    input.title = std::move(title);
    auto id = store().create_master_source(input);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  // Without a target the citation is linked to nothing. The page is the same for every citation
  // made here, so tests can expect "p. 1".
  std::int64_t citation(std::int64_t source_id, std::optional<LinkTarget> target,
                        std::optional<std::string> comment = {}) {
    kvr_store::CitationInput input;
    input.master_source_id = source_id;
    input.page_number = "p. 1";
    input.comment = std::move(comment);
    input.target = target;
    auto id = store().create_citation(input);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  std::int64_t media(std::string_view file, std::optional<LinkTarget> target) {
    auto id = store().add_media_file(file, target);
    EXPECT_TRUE(id) << id.error().message();
    return id.value_or(0);
  }

  // Sets columns directly, such as the private flags and the certainty, and makes rows that an
  // import or an edit could have left.
  void sql(std::string_view statement, kvr_store::sqlite::Params params = {}) {
    auto done = db().execute(statement, params);
    ASSERT_TRUE(done) << done.error().message();
  }

  void set(const std::string& name, std::string_view value) {
    ok(store().set_setting(name, value));
  }

  // A missing record comes back as an empty one, not as a failure, so a test can show that a
  // record was left out by its empty `xref`. The empty record is static because a reference to it
  // is returned.
  static const kvr_gedcom::IndiRecord& indi(const GedcomData& data, std::int64_t id) {
    static const kvr_gedcom::IndiRecord none;
    auto found = std::ranges::find(data.individuals, "I" + std::to_string(id),
                                   [](const auto& i) { return i.xref.str(); });
    return found == data.individuals.end() ? none : *found;
  }

  static const kvr_gedcom::FamRecord& fam(const GedcomData& data, std::int64_t id) {
    static const kvr_gedcom::FamRecord none;
    auto found = std::ranges::find(data.families, "F" + std::to_string(id),
                                   [](const auto& f) { return f.xref.str(); });
    return found == data.families.end() ? none : *found;
  }

  // The pointer as the records hold it, without the at signs: person 7 is "I7".
  static std::string pointer(char letter, std::int64_t id) { return letter + std::to_string(id); }

  KeptLineWarnings warnings_;
  PersonFactIndex facts_;
};

template <typename List>
std::vector<std::string> texts(const List& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.str());
  return out;
}

// An empty tree must give empty lists and no warnings, not a failure.
TEST_F(CollectTest, EmptyTreeGivesEmptyLists) {
  EXPECT_EQ(collect(), GedcomData{});
  EXPECT_TRUE(warnings_.empty());
  EXPECT_TRUE(facts_.empty());
}

TEST_F(CollectTest, PeopleFamiliesAndTheirLinks) {
  // Carl is created first, so an order by id alone would put him first. "ann" and "Ann" are equal
  // without regard to case and show that the lower id then decides.
  const auto carl = person("Carl", Sex::Male);
  const auto ann = person("ann", Sex::Female);
  const auto ann2 = person("Ann", Sex::Female);
  const auto bea = person("Bea", Sex::Female);
  const auto first = couple(ann, carl);  // the wife's row first
  const auto second = couple(carl, bea);
  const auto alone = couple(ann2, std::nullopt);
  const auto orphans = couple(std::nullopt, std::nullopt);
  ok(store().set_relationship_status(first, "divorced"));
  ok(store().set_relationship_status(second, "Divorced"));
  ok(store().set_relationship_status(alone, "annulled"));
  // This couple has both the status and a fact that says the same, to show that the status adds no
  // second ANUL.
  fact({LinkTargetKind::Relationship, alone}, "ANUL");
  ok(store().add_child_to_relationship(first, ann2, "adopted"));
  ok(store().add_child_to_relationship(orphans, bea, "birth"));

  const GedcomData data = collect();
  // Display names without regard to case, then id.
  std::vector<std::string> order;
  for (const auto& i : data.individuals) order.push_back(i.xref.str());
  EXPECT_EQ(order, (std::vector{pointer('I', ann), pointer('I', ann2), pointer('I', bea),
                                pointer('I', carl)}));

  const auto& divorced = fam(data, first);
  // The couple was stored with Ann first; the roles come from the sexes and not from the order of
  // the partners.
  EXPECT_EQ(divorced.husband, pointer('I', carl));
  EXPECT_EQ(divorced.wife, pointer('I', ann));
  EXPECT_EQ(texts(divorced.children), (std::vector{pointer('I', ann2)}));
  ASSERT_EQ(divorced.facts.size(), 1u);
  // No fact was entered for this couple: the status alone becomes a DIV event with the value "Y".
  EXPECT_EQ(divorced.facts[0].tag, "DIV");
  EXPECT_EQ(divorced.facts[0].value, "Y");
  EXPECT_TRUE(fam(data, second).facts.empty());  // only the status exactly "divorced"
  ASSERT_EQ(fam(data, alone).facts.size(), 1u);  // its own ANUL, no second one
  EXPECT_EQ(fam(data, orphans).husband, std::nullopt);
  EXPECT_EQ(texts(fam(data, orphans).children), (std::vector{pointer('I', bea)}));

  const auto& c = indi(data, carl);
  EXPECT_EQ(texts(c.fams), (std::vector{pointer('F', first), pointer('F', second)}));
  // Carl belongs to two couples, so their order is recorded as 1 and 2. Ann belongs to one, where
  // there is nothing to order and the list stays empty.
  EXPECT_EQ(std::vector(c.spouse_order.begin(), c.spouse_order.end()),
            (std::vector<std::optional<std::uint32_t>>{1, 2}));
  EXPECT_TRUE(indi(data, ann).spouse_order.empty());
  // The only partner of a couple links to it as its spouse, and a couple without partners is
  // still its children's family: every link of a family is written on both sides.
  EXPECT_EQ(texts(indi(data, ann2).fams), (std::vector{pointer('F', alone)}));
  ASSERT_EQ(indi(data, ann2).famc.size(), 1u);
  EXPECT_EQ(indi(data, ann2).famc[0].family, pointer('F', first));
  // The nature given when the child was attached arrives on the child's side of the link.
  EXPECT_EQ(indi(data, ann2).famc[0].pedi, "adopted");
  ASSERT_EQ(indi(data, bea).famc.size(), 1u);
  EXPECT_EQ(indi(data, bea).famc[0].family, pointer('F', orphans));
}

TEST_F(CollectTest, HusbandAndWifeFollowTheirSex) {
  // Partner 1 is the husband unless `swapped` is set. The swap is decided among the partners that
  // are exported, so a private one counts as absent.
  struct Case {
    std::optional<Sex> first, second;  // none: no partner
    bool first_private, second_private;
    bool swapped;
  };
  // A lone woman must be the wife and a lone man the husband, whichever place they hold. With both
  // present, only a woman first and a man second change places; two women, or a woman and a person
  // of unknown sex, stay as stored. The third and eighth cases differ only in the second partner's
  // privacy, and that alone turns the result.
  const std::vector<Case> cases = {
      {Sex::Female, Sex::Male, false, false, true},
      {Sex::Female, std::nullopt, false, false, true},
      {Sex::Female, Sex::Unknown, false, true, true},  // partner 2 left out
      {std::nullopt, Sex::Male, false, false, true},
      {Sex::Male, Sex::Male, true, false, true},  // partner 1 left out, partner 2 male
      {Sex::Male, Sex::Female, false, false, false},
      {Sex::Female, Sex::Female, false, false, false},
      {Sex::Female, Sex::Unknown, false, false, false},
      {Sex::Unknown, Sex::Male, false, false, false},
      {std::nullopt, Sex::Female, false, false, false},
  };
  std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> partners;
  std::vector<std::int64_t> couples;
  for (const Case& c : cases) {
    std::optional<std::int64_t> a, b;
    if (c.first) a = person("A", *c.first, c.first_private);
    if (c.second) b = person("B", *c.second, c.second_private);
    couples.push_back(couple(a, b));
    // The private partner exists in the store but is expected as none, since the collection below
    // leaves private people out.
    partners.emplace_back(c.first_private ? std::nullopt : a, c.second_private ? std::nullopt : b);
  }
  const GedcomData data = collect({.exclude_private = true});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& family = fam(data, couples[i]);
    auto [a, b] = partners[i];
    // The expectation is swapped, not the data: with a woman first and a man second, the second id
    // is expected as husband.
    if (cases[i].swapped) std::swap(a, b);
    const auto as_pointer = [](std::optional<std::int64_t> id) -> kvr_core::OptionalText {
      if (!id) return std::nullopt;
      return "I" + std::to_string(*id);
    };
    EXPECT_EQ(family.husband, as_pointer(a)) << "case " << i;
    EXPECT_EQ(family.wife, as_pointer(b)) << "case " << i;
  }
}

TEST_F(CollectTest, PrivateRecordsLeftOutOnlyWhenAsked) {
  const auto dad = person("Dad", Sex::Male, true);
  const auto mum = person("Mum", Sex::Female, true);
  const auto kid = person("Kid", Sex::Male, true);
  const auto open = person("Open", Sex::Male);
  // The four couples each lose something different: this one has nobody left, `secret` is private
  // itself, `shown` loses one partner, and `link_parents` loses its partner and, through a private
  // link, its child.
  const auto parents = couple(dad, mum);
  ok(store().add_child_to_relationship(parents, kid, "birth"));
  const auto secret = couple(open, std::nullopt);
  sql("UPDATE relationship SET private=1 WHERE id=?1", {secret});
  const auto shown = couple(open, dad);
  const auto link_parents = couple(mum, std::nullopt);
  ok(store().add_child_to_relationship(link_parents, open, "birth"));
  sql("UPDATE child_link SET private=1 WHERE child_id=?1", {open});
  const auto f = fact({LinkTargetKind::Person, open}, "OCCU");
  sql("UPDATE fact SET private=1 WHERE id=?1", {f});
  note({LinkTargetKind::Person, open}, "secret", true);

  const GedcomData all = collect();
  // Without the option, private records and links are all there, and a private note arrives with
  // its flag set.
  EXPECT_EQ(all.individuals.size(), 4u);
  EXPECT_EQ(all.families.size(), 4u);
  EXPECT_EQ(indi(all, open).facts.size(), 1u);
  EXPECT_EQ(texts(indi(all, open).notes), (std::vector<std::string>{"secret"}));
  EXPECT_EQ(std::vector(indi(all, open).notes_private.begin(), indi(all, open).notes_private.end()),
            (std::vector<bool>{true}));

  const GedcomData data = collect({.exclude_private = true});
  // Of four people only Open is left, and of four families only the one in which Open is a
  // partner.
  ASSERT_EQ(data.individuals.size(), 1u);
  const auto& o = indi(data, open);
  EXPECT_TRUE(o.facts.empty());
  EXPECT_TRUE(o.notes.empty());
  EXPECT_TRUE(o.famc.empty());  // the private link, and its family is gone too
  EXPECT_EQ(texts(o.fams), (std::vector{pointer('F', shown)}));
  // Dad is private, so the family stays with its husband and without a wife; it must not point to
  // a person who is not exported.
  EXPECT_EQ(fam(data, shown).wife, std::nullopt);
  EXPECT_EQ(fam(data, parents).xref, "");  // both partners and the child private
  EXPECT_EQ(fam(data, secret).xref, "");
  // The index has an entry for the exported person even though the one fact was left out: no facts
  // to go by is not the same as an unknown person.
  EXPECT_EQ(facts_.size(), 1u);
  EXPECT_TRUE(facts_.at(pointer('I', open)).empty());
}

TEST_F(CollectTest, FactsWithTheirTypesNotesAndDates) {
  // Custom types have no GEDCOM tag of their own. The expectations below show both event classes
  // becoming EVEN and the attribute becoming FACT, with the type's name beside them; the third
  // type has an empty name.
  sql("INSERT INTO fact_type(tag,name,class,custom) VALUES ('_GRAD','Graduation','person_event',1),"
      "('_EYES','Eye colour','person_attribute',1),('_NONE','','relationship_event',1)");
  const auto p = person("P");
  const LinkTarget self{LinkTargetKind::Person, p};
  const auto grad = fact(self, "_GRAD", "about 1850 or so");
  fact(self, "_EYES");
  fact(self, "_NONE");
  // The formats differ on purpose: the marked-up note must lose its asterisks and arrive as "first
  // bold".
  const auto n1 = note({LinkTargetKind::Fact, grad}, "first **bold**", true, "markup");
  const auto n2 = note({LinkTargetKind::Fact, grad}, "second");
  const auto n3 = note({LinkTargetKind::Fact, grad}, "third", true);
  set("gedcom-extra:fact:" + std::to_string(grad),
      R"({"nested_unknown":[)"
      R"({"identity":)" +
          std::to_string(n1) +
          R"(,"tag":"NOTE","occurrence":0,"value":"a","children":[],"nested":[]},)"
          R"({"identity":)" +
          std::to_string(n2) +
          R"(,"tag":"NOTE","occurrence":1,"value":"b","children":[],"nested":[]},)"
          R"({"tag":"NOTE","occurrence":2,"value":"c","children":[],"nested":[]},)"
          R"({"tag":"SOUR","occurrence":0,"value":"d","children":[],"nested":[]}]})");

  // Four lines were kept under the fact. Those naming `n1` and `n2` still have their notes, and
  // the SOUR line stays without an identity. The NOTE line without one cannot be matched to a
  // note, so it is dropped: three remain, with one warning.
  GedcomData data = collect();
  auto facts = indi(data, p).facts;
  ASSERT_EQ(facts.size(), 3u);
  // Dated first, then by id.
  EXPECT_EQ(facts[0].tag, "EVEN");
  EXPECT_EQ(facts[0].fact_type, "Graduation");
  EXPECT_EQ(facts[0].date, "about 1850 or so");  // the stored text, not a reparse
  EXPECT_EQ(facts[1].tag, "FACT");
  EXPECT_EQ(facts[1].fact_type, "Eye colour");
  EXPECT_EQ(facts[2].tag, "EVEN");
  EXPECT_EQ(facts[2].fact_type, "");
  // Every note, each with its privacy.
  EXPECT_EQ(texts(facts[0].notes), (std::vector<std::string>{"first bold", "second", "third"}));
  EXPECT_EQ(std::vector(facts[0].notes_private.begin(), facts[0].notes_private.end()),
            (std::vector<bool>{true, false, true}));
  // The ids stand in the order of the notes, so a kept line can be put under the note it belongs
  // to.
  EXPECT_EQ(facts[0].extras->identities.at("NOTE"), (std::vector<std::int64_t>{n1, n2, n3}));
  ASSERT_EQ(facts[0].extras->nested_unknown.size(), 3u);
  EXPECT_EQ(facts[0].extras->nested_unknown[2].tag, "SOUR");
  EXPECT_EQ(warnings_, (KeptLineWarnings{{pointer('I', p), "NOTE"}}));
  // The index keeps the stored tags, "_GRAD" and not "EVEN", and lists the undated facts with no
  // date.
  EXPECT_EQ(facts_.at(pointer('I', p)),
            (std::vector<IndexedFact>{
                {"_GRAD", "about 1850 or so"}, {"_EYES", std::nullopt}, {"_NONE", std::nullopt}}));
  // Without the living test nothing is indexed, and the records are the same.
  EXPECT_EQ(collect({.index_facts = false}), data);
  EXPECT_TRUE(facts_.empty());

  data = collect({.exclude_private = true});
  facts = indi(data, p).facts;
  // The first and third notes are private. Their texts, their ids and the line kept under the
  // first go together, leaving one note and two kept lines, the second note's and the SOUR.
  EXPECT_EQ(texts(facts[0].notes), (std::vector<std::string>{"second"}));
  EXPECT_EQ(facts[0].extras->identities.at("NOTE"), (std::vector<std::int64_t>{n2}));
  ASSERT_EQ(facts[0].extras->nested_unknown.size(), 2u);
  EXPECT_EQ(facts[0].extras->nested_unknown[0].identity, n2);
}

TEST_F(CollectTest, CitationsWithQualityTextAndNote) {
  const auto p = person("P");
  const auto s = source("Census");
  const LinkTarget self{LinkTargetKind::Person, p};
  struct Case {
    std::int64_t certainty;
    std::optional<std::string> comment;
    std::optional<std::uint32_t> quality;
    kvr_core::OptionalText data_text;
  };
  // Certainty 0 and -1 give no quality, while 2 and 7 pass through unchanged, so nothing is
  // clamped to a highest value. A comment that is blank gives no text, but one that is not keeps
  // its outer spaces.
  const std::vector<Case> cases = {
      {0, "   ", std::nullopt, std::nullopt},
      {-1, " x ", std::nullopt, " x "},
      {2, std::nullopt, 2, std::nullopt},
      {7, "", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto id = citation(s, self, c.comment);
    // The certainty is a column of the link and not of the citation, which is why the unlinked
    // citation below has no quality.
    sql("UPDATE citation_link SET certainty=?1 WHERE citation_id=?2", {c.certainty, id});
  }
  const auto noted = citation(s, self);
  sql("INSERT INTO record_note(target_kind,target_id,text) VALUES ('citation',?1,' \t ')", {noted});
  const auto loose = citation(s, std::nullopt);
  sql("INSERT INTO record_note(target_kind,target_id,text) VALUES ('citation',?1,'see *this*')",
      {loose});

  const GedcomData data = collect();
  const auto& citations = indi(data, p).citations;
  // The four cases and the citation with the blank note; the loose one must not appear under the
  // person.
  ASSERT_EQ(citations.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(citations[i].quality, cases[i].quality) << i;
    EXPECT_EQ(citations[i].data_text, cases[i].data_text) << i;
    EXPECT_EQ(citations[i].source, pointer('S', s));
    EXPECT_EQ(citations[i].page, "p. 1");
  }
  EXPECT_EQ(citations.back().note, std::nullopt);  // blank once plain
  ASSERT_EQ(data.citations.size(), 1u);            // the one linked to nothing
  EXPECT_EQ(data.citations[0].quality, std::nullopt);
  // The asterisks stay because this note was stored without a markup format, unlike the marked-up
  // one in the facts test.
  EXPECT_EQ(data.citations[0].note, "see *this*");  // a plain note stays as written
  ASSERT_EQ(data.sources.size(), 1u);
  EXPECT_EQ(data.sources[0].title, "Census");
}

TEST_F(CollectTest, TreeDataWinsOverKeptData) {
  // The import leaves data in two places: what the tree has columns for, and kept lines such as
  // "_ZZZ" and the citation's web address. The edits below change one side and check which one is
  // exported.
  import_text(
      "0 @R1@ REPO\n1 NAME Archive\n1 WWW https://old.example\n1 _ZZZ kept\n"
      "0 @S1@ SOUR\n1 TITL Parish book\n1 REPO @R1@\n1 PUBL Publisher\n"
      "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SOUR @S1@\n2 PAGE 12\n2 _KVR_CITATION_WWW "
      "https://cite.example\n"
      "1 NOTE one\n1 NOTE two\n");
  // The import made one row in each of these tables, so a query without a condition finds it. A
  // failed query gives 0, which the comparisons below would not match.
  const auto repo = db().query_int64("SELECT id FROM repository").value_or(0);
  const auto src = db().query_int64("SELECT id FROM master_source").value_or(0);
  const auto cit = db().query_int64("SELECT id FROM citation").value_or(0);
  const auto ann = db().query_int64("SELECT id FROM person").value_or(0);
  GedcomData data = collect();
  ASSERT_EQ(data.repositories.size(), 1u);
  // Before any edit the imported address arrives as a web link with an empty title.
  EXPECT_EQ(data.repositories[0].extras->web_links,
            (std::vector<kvr_gedcom::GWebLink>{{"", "https://old.example"}}));
  ASSERT_EQ(indi(data, ann).citations.size(), 1u);
  EXPECT_EQ(indi(data, ann).citations[0].extras->web_address, "https://cite.example");
  ASSERT_EQ(data.repositories[0].extras->unknown.size(), 1u);

  // Edits since the import.
  sql("UPDATE web_link SET title='New', url='https://new.example'");
  // The citation's address lives in this setting; with an empty object in its place, the address
  // must be gone from the export.
  ok(store().set_setting("citation-extra:" + std::to_string(cit), "{}"));
  // The blank location must add no template value, while the date must replace the one that the
  // template link holds.
  sql("UPDATE master_source SET publisher_location='  ', publish_date='1901' WHERE id=?1", {src});
  sql("INSERT INTO source_template(template_id,name,bibliography_format) VALUES ('t','T','{x}')");
  // The link says 1900 and the source itself 1901, so the export must say 1901. The field "x" has
  // no column to replace it and stays "y".
  sql("INSERT INTO source_template_link(master_source_id,template_id,field_values) "
      "SELECT ?1, id, '{\"published_date\":\"1900\",\"x\":\"y\"}' FROM source_template "
      "WHERE template_id='t'",
      {src});
  const auto first_note = db().query_int64("SELECT MIN(id) FROM note").value_or(0);
  // With the first of two notes deleted, the export must give "two" alone and not bring "one" back
  // from the import.
  sql("DELETE FROM note WHERE id=?1", {first_note});

  data = collect();
  EXPECT_EQ(data.repositories[0].extras->web_links,
            (std::vector<kvr_gedcom::GWebLink>{{"New", "https://new.example"}}));
  EXPECT_EQ(indi(data, ann).citations[0].extras->web_address, std::nullopt);
  const auto& extras = *data.sources[0].extras;
  EXPECT_EQ(extras.template_values,
            (std::map<std::string, std::string>{{"published_date", "1901"}, {"x", "y"}}));
  ASSERT_TRUE(extras.template_.has_value());
  EXPECT_EQ(extras.template_->id, "t");
  EXPECT_EQ(data.sources[0].repository, pointer('R', repo));
  EXPECT_EQ(texts(indi(data, ann).notes), (std::vector<std::string>{"two"}));
  // The unknown line survives the edits, since nothing in the tree takes its place.
  EXPECT_EQ(data.repositories[0].extras->unknown.size(), 1u);
}

TEST_F(CollectTest, KeptHeadersRecordsAndUnreadableValues) {
  // Two imports into one tree, each with a header line of its own and a record under the same
  // pointer. Neither may overwrite the other, so two of both are expected.
  import_text("1 _HEAD_ONE a\n0 @X1@ _THING one\n");
  import_text("1 _HEAD_TWO b\n0 @X1@ _THING two\n");
  std::vector<std::string> expected;
  // Reads the kept headers straight from the settings in order of name, the order in which the
  // export must give them.
  ok(db().query("SELECT value FROM setting WHERE name LIKE 'gedcom-header:%' ORDER BY name", {},
                [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
                  const auto nodes = kvr_gedcom::Node::list_from_json(*row.get_text(0));
                  for (const auto& node : *nodes) expected.push_back(node.tag);
                  return {};
                }));
  GedcomData data = collect();
  std::vector<std::string> tags;
  for (const auto& node : data.header_extensions) tags.push_back(node.tag);
  EXPECT_EQ(tags, expected);
  // Guards the comparison above, which would also hold if both lists were empty.
  EXPECT_EQ(tags.size(), 2u);
  EXPECT_EQ(data.unknown_records.size(), 2u);

  // Kept extras that do not read are as none; a kept header that does not read fails.
  const auto ann = person("Ann");
  set("gedcom-extra:person:" + std::to_string(ann), "not json");
  data = collect();
  // The person is still exported, just without extras.
  EXPECT_FALSE(indi(data, ann).extras.has_value());
  const std::string broken = R"([{"level":0,"children":[]}])";
  set("gedcom-header:zzz", broken);
  // Called directly because the fixture's `collect` would report the failure that is wanted here.
  auto failed = collect_records(store(), {}, warnings_, facts_);
  ASSERT_FALSE(failed);
  // The collection must pass on the node reader's own message, so the expected text is obtained by
  // giving that reader the same value.
  EXPECT_EQ(failed.error().message(), kvr_gedcom::Node::list_from_json(broken).error().message());
}

TEST_F(CollectTest, KeptPartsTheTreeOwnsAreNotExported) {
  const auto s = source("Book");
  const auto c = citation(s, std::nullopt);
  // The same kept text is given to a source and a citation. It holds links, a note and template
  // values that the tree stores in tables of its own, and one unknown line that it does not. With
  // those tables empty, only the unknown line may come out, or data deleted from the tree would
  // return with the export.
  const std::string kept =
      R"({"web_links":[{"title":"kept","url":"u"}],"record_note":"kept note",)"
      R"("template":{"id":"k","name":"K","category":"c","fields":[],"bibliography_format":"{x}",)"
      R"("full_format":null,"short_format":null},"template_values":{"a":"b"},)"
      R"("unknown":[{"level":1,"xref":null,"tag":"_X","value":null,"children":[]}]})";
  set("gedcom-extra:master_source:" + std::to_string(s), kept);
  set("gedcom-extra:citation:" + std::to_string(c), kept);
  const GedcomData data = collect();
  ASSERT_EQ(data.sources.size(), 1u);
  ASSERT_EQ(data.citations.size(), 1u);
  for (const kvr_gedcom::ExchangeExtras* extras :
       {&*data.sources[0].extras, &*data.citations[0].extras}) {
    EXPECT_EQ(extras->unknown.size(), 1u);  // what the tree has no place for stays
    EXPECT_TRUE(extras->web_links.empty());
    EXPECT_EQ(extras->record_note, std::nullopt);
    EXPECT_TRUE(extras->template_values.empty());
  }
  EXPECT_FALSE(data.sources[0].extras->template_.has_value());   // no template link
  EXPECT_TRUE(data.citations[0].extras->template_.has_value());  // a citation has none of its own
}

TEST_F(CollectTest, NestedLinesFollowTheExportedNamesAndNotes) {
  const auto p = person("P");
  const LinkTarget self{LinkTargetKind::Person, p};
  const auto n5 = note(self, "five");
  const auto n9 = note(self, "nine");
  const auto name = db().query_int64("SELECT id FROM person_name").value_or(0);
  // One kept line as JSON. Without an identity the field is left out altogether, not written as
  // null.
  const auto entry = [](std::optional<std::int64_t> identity, const char* tag) {
    std::string out = "{";
    if (identity) out += R"("identity":)" + std::to_string(*identity) + ",";
    return out + R"("tag":")" + tag + R"(","occurrence":0,"value":null,"children":[],"nested":[]})";
  };
  set("gedcom-extra:person:" + std::to_string(p),
      R"({"nested_unknown":[)" + entry(n5, "NOTE") + "," + entry(n9, "NOTE") + "," +
          entry(std::nullopt, "NOTE") + "," + entry(name, "NAME") + "," + entry(-3, "NAME") + "]}");
  // Of the five kept lines, those for `n9` and the person's name still have an owner. The line of
  // the note deleted here, the NOTE without an identity and the NAME with -3 have none, so two
  // remain.
  sql("DELETE FROM note WHERE id=?1", {n5});
  const GedcomData data = collect();
  const auto& extras = *indi(data, p).extras;
  ASSERT_EQ(extras.nested_unknown.size(), 2u);
  EXPECT_EQ(extras.nested_unknown[0].identity, n9);
  EXPECT_EQ(extras.nested_unknown[1].identity, name);
  EXPECT_EQ(extras.identities.at("NOTE"), (std::vector<std::int64_t>{n9}));
  EXPECT_EQ(extras.identities.at("NAME"), (std::vector<std::int64_t>{name}));
  // NOTE is listed once although two NOTE lines were dropped: the warnings go by person and tag,
  // not by line.
  EXPECT_EQ(warnings_, (KeptLineWarnings{{pointer('I', p), "NAME"}, {pointer('I', p), "NOTE"}}));
}

TEST_F(CollectTest, MediaInDisplayOrderWithKeptDetails) {
  const auto p = person("P");
  const LinkTarget self{LinkTargetKind::Person, p};
  const auto a = media("a.jpg", self);
  const auto b = media("b.jpg", self);
  const auto c = media("c.jpg", self);
  // Clears the flag on every link first, so that `b` alone is the portrait whatever adding the
  // files had set.
  sql("UPDATE media_link SET portrait=0");
  sql("UPDATE media_link SET portrait=1 WHERE media_item_id=?1", {b});
  // Two kinds of privacy: `c` is a public item behind a private link, while `hidden` below is a
  // private item with no link.
  sql("UPDATE media_link SET private=1 WHERE media_item_id=?1", {c});
  // An empty caption is not a missing one: it gives an empty title, where `b`, whose caption is
  // left alone, gives none.
  sql("UPDATE media_item SET caption='' WHERE id=?1", {a});
  const auto unlinked = media("loose.png", std::nullopt);
  const auto hidden = media("hidden.png", std::nullopt);
  sql("UPDATE media_item SET private=1, description='d' WHERE id=?1", {hidden});
  set("gedcom_media_file:" + std::to_string(a),
      R"({"file":"old.jpg","format":"jpeg","medium":"photo","title":"old"})");
  set("gedcom-extra:media_item:" + std::to_string(a), R"({"note_private":true})");
  set("gedcom-extra:media_item:" + std::to_string(b),
      R"({"note_private":true,"description_private":false})");
  set("gedcom_media_file:" + std::to_string(c), "{}");

  GedcomData data = collect();
  const auto& m = indi(data, p).media;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].xref, pointer('M', b));  // the portrait, then link order
  EXPECT_EQ(m[1].xref, pointer('M', a));
  EXPECT_EQ(m[1].files[0].file, "a.jpg");  // the tree's name, the kept format and medium
  EXPECT_EQ(m[1].files[0].format, "jpeg");
  EXPECT_EQ(m[1].files[0].medium, "photo");
  // The kept title "old" is not used: the tree's caption decides, even when it is empty.
  EXPECT_EQ(m[1].files[0].title, "");
  EXPECT_EQ(m[0].files[0].title, std::nullopt);
  EXPECT_EQ(m[2].files[0].format, std::nullopt);
  // Both flags were kept for `b`, and the description's own wins over the older note flag. With
  // the note flag alone, `a` counts as private, and `c`, with neither, as public.
  EXPECT_EQ(m[0].extras->description_private, false);
  EXPECT_EQ(m[1].extras->description_private, true);  // from the older note flag
  EXPECT_EQ(m[2].extras->description_private, false);
  // The tree's list holds the two items linked to nothing; those linked to the person are not
  // repeated there.
  ASSERT_EQ(data.media.size(), 2u);
  EXPECT_EQ(data.media[0].xref, pointer('M', unlinked));

  data = collect({.hide_private_media = true});
  // Hiding private media drops `c` for its link and `hidden` for the item itself, which leaves two
  // and one.
  EXPECT_EQ(indi(data, p).media.size(), 2u);
  ASSERT_EQ(data.media.size(), 1u);
  EXPECT_EQ(data.media[0].xref, pointer('M', unlinked));
}

// Each person and family described by names rather than pointers, sorted: two collections of
// the same people agree on it whatever ids the trees gave them.
std::vector<std::string> described(const GedcomData& data) {
  // Filled while the people are described, so the people must come before the families, whose
  // partners and children are looked up here.
  std::map<std::string, std::string> names;
  std::vector<std::string> out;
  const auto facts = [](const std::vector<kvr_gedcom::GFact>& list) {
    std::vector<std::string> all;
    for (const auto& f : list) {
      // The first export hands on dates as entered, the writer gives them GEDCOM's case.
      const std::string date = kvr_core::unicode::to_upper(f.date.value_or(""));
      // Notes and citations are compared by number, while tag, date, place and value are compared
      // by their text.
      all.push_back(f.tag.str() + "|" + date + "|" + f.place.value_or("") + "|" +
                    f.value.value_or("") + "|" + std::to_string(f.notes.size()) + "|" +
                    std::to_string(f.citations.size()));
    }
    // Sorted because the order of facts can depend on their ids, which differ between two trees.
    std::ranges::sort(all);
    std::string joined;
    for (const auto& f : all) joined += f + ";";
    return joined;
  };
  for (const auto& i : data.individuals) {
    names[i.xref.str()] = i.names.empty() ? "" : i.names[0].gedcom_form();
    out.push_back("INDI " + names[i.xref.str()] + " " + std::string(sex_code(i.sex)) + " " +
                  std::to_string(i.names.size()) + " " + std::to_string(i.notes.size()) + " " +
                  std::to_string(i.citations.size()) + " " + facts(i.facts));
  }
  const auto name = [&](const kvr_core::OptionalText& xref) {
    // A missing partner is shown as "-", so that it differs from a partner without a name, who
    // gives an empty text.
    return xref ? names[xref->str()] : std::string("-");
  };
  for (const auto& f : data.families) {
    std::vector<std::string> children;
    for (const auto& c : f.children) children.push_back(names[c.str()]);
    std::ranges::sort(children);
    std::string line = "FAM " + name(f.husband) + " + " + name(f.wife) + " :";
    for (const auto& c : children) line += " " + c;
    out.push_back(line + " " + facts(f.facts));
  }
  for (const auto& source : data.sources) out.push_back("SOUR " + source.title.value_or(""));
  std::ranges::sort(out);
  return out;
}

// The sample goes into the tree, out as GEDCOM text, and into a second, empty tree, and both trees
// are then collected and compared. Whatever the collector, the writer or the importer loses on the
// way shows as a difference between the two.
TEST_F(CollectTest, ImportExportImportKeepsTheTree) {
  KVR_REQUIRE_TESTDATA(dir);
  std::ifstream in(dir / "gedcom" / "gedcom555" / "555SAMPLE.GED", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto read = kvr_gedcom::read_gedcom(bytes, false);
  ASSERT_TRUE(read) << read.error().message();
  ok(write_records(store(), *read, {}));
  const GedcomData first = collect();
  // Two empty trees would also agree, so the first must hold people.
  ASSERT_FALSE(first.individuals.empty());

  const std::string text = kvr_gedcom::write(first, {});
  auto again = kvr_gedcom::read_records(text, false);
  ASSERT_TRUE(again) << again.error().message();
  // A store of its own, so that records are neither merged with the first import nor compared with
  // themselves.
  auto second_store = kvr_store::Store::create_kvr(dir_.path() / "again.kvr", "Again");
  ASSERT_TRUE(second_store) << second_store.error().message();
  ok(write_records(*second_store, *again, {}));
  // Called directly, as the fixture's `collect` reads the first store.
  auto second = collect_records(*second_store, {}, warnings_, facts_);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(described(*second), described(first));
  EXPECT_EQ(second->header_extensions, first.header_extensions);
}

TEST_F(CollectTest, TextColumnOfAnotherTypeFailsTheRead) {
  const auto p = person("P");
  // In SQLite x'41' is a blob, which a text column stores unconverted. The collection must fail on
  // it and not export the person with a title missing or made up.
  sql("INSERT INTO web_link(target_kind,target_id,title,url) VALUES ('person',?1,x'41','u')", {p});
  auto failed = collect_records(store(), {}, warnings_, facts_);
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace kvr_migrate::gedcom
