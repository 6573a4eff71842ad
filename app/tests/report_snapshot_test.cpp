// The report snapshot, the supplement and the kept publications on trees made by an import.
#include <gtest/gtest.h>

#include <fstream>

#include "kvr_core/notes.hpp"
#include "kvr_store_testing/connection.hpp"
#include "reports/reports.hpp"
#include "tree_commands.hpp"
#include "trees/tree_work.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::reports;
using kivora_app::test_calls::gedcom_file;
using kivora_app::test_calls::TreeApp;
using kvr_core::model::LinkTargetKind;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Anna (born 1990) and her son Karl (born 2015) count as living; John (1800-1870) does not.
constexpr std::string_view FAMILY = R"(0 HEAD
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Anna /Berg/
1 NAME Annie /Lund/
1 SEX F
1 BIRT
2 DATE 1990
2 SOUR @S1@
3 PAGE p. 4
1 NOTE Anna's diary
1 FAMS @F1@
0 @I2@ INDI
1 NAME Karl /Berg/
1 SEX M
1 BIRT
2 DATE 2015
1 FAMC @F1@
0 @I3@ INDI
1 NAME John /Doe/
1 SEX M
1 BIRT
2 DATE 1800
2 SOUR @S1@
3 PAGE 12
1 DEAT
2 DATE 1870
1 NOTE Died at sea
0 @F1@ FAM
1 WIFE @I1@
1 CHIL @I2@
1 MARR
2 DATE 2010
2 NOTE Wedding
0 @S1@ SOUR
1 TITL Parish Register
0 TRLR
)";

// Opens a new tree in the window "main" and imports the family above, so each test starts from
// three people, one couple and one source. Tests then use call() for commands as the page sends
// them, and sql() for rows that the import does not make.
struct ReportTree : ::testing::Test {
  TreeApp t;
  void SetUp() override {
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Tree.kvr")).ok);
    const fs::path file = t.dir.path() / "family.ged";
    std::ofstream(file) << FAMILY;
    // The import is called directly and not through t.run, which is given a window label, so the
    // label is set here for the rest of the scope.
    windows::InvokingLabel calling("main");
    auto imported =
        commands::import_gedcom_in_tree(t.state, t.app, telemetry::ImportKind::Import, file);
    ASSERT_TRUE(imported) << imported.error();
  }
  // The assertion sits inside the lambda and leaves only that lambda. After a failed statement the
  // test is marked as failed but goes on running.
  void sql(std::string_view text) {
    t.with_store("main", [&](kvr_store::Store& store) {
      auto done = connection(store).execute_batch(text);
      ASSERT_TRUE(done) << done.error().message();
    });
  }
  // Looks the person up by any of their names, so "Annie" would find Anna as well. The name must
  // exist, and if several people share it the earliest name row decides.
  std::int64_t id_of(std::string_view given) {
    std::int64_t id = 0;
    t.with_store("main", [&](kvr_store::Store& store) {
      id = *connection(store).query_int64(
          "SELECT person_id FROM person_name WHERE given = ?1 ORDER BY id LIMIT 1",
          {std::string(given)});
    });
    return id;
  }
  // A refused command is recorded as a failure and gives null JSON, so only successful answers are
  // parsed.
  Json call(std::string_view command, std::string_view payload = "{}") {
    auto answer = t.run("main", command, payload);
    EXPECT_TRUE(answer.ok) << answer.text;
    return answer.ok ? Json::parse(answer.text) : Json();
  }
  // Media items linked to Anna and to John, and record notes of every kind.
  void add_media_and_record_notes() {
    // The odd values each serve a check. Blank captions, authors and note texts must count as
    // missing, media item 2 is private and linked to nobody, citation 60 is attached to nothing,
    // and repository 999 does not exist.
    sql(R"(
      INSERT INTO media_item(id, file_name, caption, guid) VALUES (1, 'a.jpg', '  ', 'g1');
      INSERT INTO media_item(id, file_name, caption, guid, private) VALUES (2, 'j.jpg', ' Ship ', 'g2', 1);
      INSERT INTO media_link(media_item_id, target_kind, target_id) SELECT 1, 'person', person_id
        FROM person_name WHERE given = 'Anna';
      INSERT INTO media_link(media_item_id, target_kind, target_id, private) SELECT 1, 'person',
        person_id, 1 FROM person_name WHERE given = 'John';
      INSERT INTO master_source(id, title, author, publisher_name) VALUES (50, 'Census', '  ', 'Crown');
      INSERT INTO master_source(id, title) VALUES (51, 'Blank');
      INSERT INTO citation(id, master_source_id, page_number) VALUES (60, 50, '   ');
      INSERT INTO record_note(target_kind, target_id, text, format) VALUES
        ('media_item', 1, 'first scan', 'plain'), ('citation', 60, 'cited', 'plain'),
        ('master_source', 51, '   ', 'plain'), ('master_source', 50, '**Bound** volume', 'markup'),
        ('media_item', 2, 'the ship', 'plain'), ('repository', 999, 'gone', 'plain');
    )");
  }
};

TEST_F(ReportTree, TheSnapshotHoldsEveryPersonCoupleAndFactCitation) {
  const Json snapshot = call("report_snapshot");
  ASSERT_EQ(snapshot["people"].size(), 3u);
  EXPECT_EQ(snapshot["people"][0]["names"].size(), 2u);
  EXPECT_EQ(snapshot["people"][0]["names"][0]["given"], "Anna");
  EXPECT_EQ(snapshot["people"][0]["notes"].size(), 1u);
  // The reference may be left out or be null. Only a real value fails, because that would mean
  // that reading had given the person a number.
  EXPECT_FALSE(snapshot["people"][0].contains("auto_reference") &&
               !snapshot["people"][0]["auto_reference"].is_null())
      << "reading assigns no number";
  ASSERT_EQ(snapshot["couples"].size(), 1u);
  EXPECT_EQ(snapshot["couples"][0]["facts"].size(), 1u);
  ASSERT_EQ(snapshot["citations"].size(), 2u);
  EXPECT_EQ(snapshot["citations"][0]["source"], "Parish Register");
  EXPECT_EQ(snapshot["citations"][0]["page"], "p. 4");
  // The imported citation states no certainty, and that comes out as 0.
  EXPECT_EQ(snapshot["citations"][0]["certainty"], 0);
  ASSERT_EQ(snapshot["preferred_parents"].size(), 1u);
  EXPECT_EQ(snapshot["preferred_parents"][0]["child_id"], id_of("Karl"));
  EXPECT_EQ(snapshot["preferred_parents"][0]["relationship_id"], snapshot["couples"][0]["id"]);

  // A citation of a person is not a fact citation.
  sql("INSERT INTO citation_link(citation_id, target_kind, target_id) SELECT id, 'person', 1 "
      "FROM citation LIMIT 1");
  EXPECT_EQ(call("report_snapshot")["citations"].size(), 2u);
}

TEST_F(ReportTree, APrivatizedTreeShowsLivingPeopleByOneNameAndNothingOfTheirs) {
  add_media_and_record_notes();
  sql("INSERT INTO change_log(entity, entity_id, action, detail) SELECT 'edit', person_id, "
      "'edit', 'Edit person' FROM person_name WHERE given IN ('Anna', 'John') ORDER BY id");
  ASSERT_TRUE(t.run("main", "set_privatized", R"({"on":true})").ok);
  const Json snapshot = call("report_snapshot");
  const Json& anna = snapshot["people"][0];
  // Anna was imported with two names. The married name Lund must go too, so a single entry
  // remains, with "Living" in place of the given name and the surname kept.
  ASSERT_EQ(anna["names"].size(), 1u);
  EXPECT_EQ(anna["names"][0]["given"], "Living");
  EXPECT_EQ(anna["names"][0]["surname"], "Berg");
  EXPECT_EQ(anna["notes"], Json::array());
  EXPECT_EQ(anna["facts"], Json::array());
  // The link to the parent stays, but the name shown inside it has to be hidden as well, or Karl's
  // record would give Anna away.
  const Json& karl = snapshot["people"][1];
  ASSERT_EQ(karl["parents"].size(), 1u);
  EXPECT_EQ(karl["parents"][0]["person"]["display_name"], "Living Berg");
  EXPECT_EQ(snapshot["people"][2]["names"][0]["given"], "John");
  EXPECT_EQ(snapshot["people"][2]["notes"].size(), 1u);
  // The couple is still listed, but its wedding is withheld.
  EXPECT_EQ(snapshot["couples"][0]["facts"], Json::array());
  // Of the two fact citations, Anna's "p. 4" goes and John's "12" stays.
  ASSERT_EQ(snapshot["citations"].size(), 1u);
  EXPECT_EQ(snapshot["citations"][0]["page"], "12");

  const Json supplement = call("report_supplement", R"({"parts":["sources","media","notes"]})");
  // The tree has three notes: Anna's diary, John's death and the wedding. Only John's may appear.
  ASSERT_EQ(supplement["notes"].size(), 1u) << supplement["notes"].dump();
  EXPECT_EQ(supplement["notes"][0]["text"], "Died at sea");
  // The source is found by its title, since the added sources shift its position. If it is missing
  // the result is null, whose size of 0 fails the next assertion.
  const auto register_links = [&] {
    for (const Json& source : supplement["sources"])
      if (source["title"] == "Parish Register") return source["links"];
    return Json();
  }();
  ASSERT_EQ(register_links.size(), 1u);
  EXPECT_EQ(register_links[0]["page"], "12");
  // Anna's link is gone, while John's remains although it is marked private. Hiding the living and
  // the private mark are separate things.
  ASSERT_EQ(supplement["media"][0]["links"].size(), 1u);
  EXPECT_EQ(supplement["media"][0]["links"][0]["id"], id_of("John"));
  EXPECT_EQ(supplement["record_notes"].size(), 5u) << "record notes are nobody's";

  // The change list names a living person as the snapshot does.
  const Json changes = call("report_supplement", R"({"parts":["changes"]})")["changes"];
  ASSERT_GE(changes.size(), 2u);
  // The log rows were added for Anna first and John second, and the list puts the newest first, so
  // John leads.
  EXPECT_EQ(changes[0]["person_name"], "John Doe");
  EXPECT_EQ(changes[1]["person_name"], "Living Berg");
  EXPECT_EQ(changes[1]["person_id"], anna["id"]);
}

TEST_F(ReportTree, TheSupplementBuildsTheFivePartsAskedForExactly) {
  add_media_and_record_notes();
  sql("UPDATE note SET text = '**Died** at sea', format = 'markup' WHERE text = 'Died at sea'");
  // The argument is the whole JSON payload. The ordered JSON type keeps the keys as they were
  // written, so the order of the reply is checked too.
  const auto keys = [&](std::string_view parts) {
    std::vector<std::string> out;
    const Json reply = call("report_supplement", parts);
    for (const auto& [key, value] : reply.items()) out.push_back(key);
    return out;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(R"({"parts":[]})"), Keys{});
  EXPECT_EQ(keys(R"({"parts":["media"]})"), Keys{"media"});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(keys(R"({"parts":["notes"]})"), (Keys{"notes", "record_notes"}));
  // Repeated names count once, and unknown ones are ignored without an error, including "Sources"
  // with a capital letter. The reply keeps its own order, sources before factTypes, whatever order
  // was asked for.
  EXPECT_EQ(keys(R"({"parts":["factTypes","sources","sources","Sources","people"]})"),
            (Keys{"sources", "factTypes"}));
  EXPECT_EQ(keys(R"({"parts":["changes"]})"), Keys{"changes"});

  const Json all =
      call("report_supplement", R"({"parts":["sources","media","notes","changes","factTypes"]})");
  // The sources come by title: Blank, Census, Parish Register. Census is therefore second,
  // although its id 50 is lower than Blank's 51.
  const Json& census = all["sources"][1];
  EXPECT_EQ(census["title"], "Census");
  // The author is only spaces, so it is skipped and leaves no empty piece between title and
  // publisher.
  EXPECT_EQ(census["bibliography"], "Census. Crown");
  EXPECT_TRUE(census["repository"].is_null());
  EXPECT_EQ(census["links"], Json::array());
  EXPECT_EQ(all["sources"][0]["bibliography"], "Blank");
  EXPECT_EQ(all["sources"][2]["links"].size(), 2u);
  EXPECT_TRUE(all["sources"][2]["links"][0]["citation_id"].is_number());

  // The private media item without links is still listed, and John's private link is flagged and
  // not dropped. In a tree that is not privatized, the page receives these marks and nothing is
  // hidden.
  EXPECT_EQ(all["media"][1]["links"], Json::array());
  EXPECT_EQ(all["media"][0]["links"][1]["private"], true);

  const Json& john_note = all["notes"].back();
  EXPECT_EQ(john_note["text"], kvr_core::notes::note_plain_text("**Died** at sea", "markup"));
  // The note is stored as markup but sent as plain text, and its format must say so, or a reader
  // would interpret the text a second time.
  EXPECT_EQ(john_note["format"], "plain");

  // Spaces-only notes are left out; labels by kind, the missing record's empty.
  std::vector<std::pair<std::string, std::string>> labels;
  for (const Json& note : all["record_notes"])
    labels.emplace_back(note["label"].get<std::string>(), note["text"].get<std::string>());
  // The notes are grouped by kind, not in the order they were added. A citation takes its source's
  // title as label, a media item its trimmed caption, or its file name when the caption is blank.
  // Six notes were added, and the blank one is missing here.
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, std::string>>{
                        {"Census", kvr_core::notes::note_plain_text("**Bound** volume", "markup")},
                        {"Census", "cited"},
                        {"", "gone"},
                        {"a.jpg", "first scan"},
                        {"Ship", "the ship"}}));
  // The mark comes from media item 2 itself, which is private. The note was added without one.
  EXPECT_EQ(all["record_notes"][4]["record_private"], true);

  for (const Json& type : all["factTypes"]) {
    EXPECT_NE(type["tag"], "NAME");
    EXPECT_NE(type["tag"], "SEX");
  }
  EXPECT_FALSE(all["factTypes"].empty());
}

// The snapshot reads its people table by table; each must be the record its own person view
// reads, in a privatized tree too.
TEST(ReportData, TheSnapshotReadsEveryPersonAsThePersonViewDoes) {
  KVR_REQUIRE_TESTDATA(data);
  // Counts the hidden people over the three files together, so that the privatized comparison
  // cannot pass merely because nobody was hidden.
  std::size_t living = 0;
  for (const char* file : {"misc/royal92.ged", "torture55/TGC551.ged", "gedcom555/REMARR.GED"}) {
    SCOPED_TRACE(file);
    TreeApp t;
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Tree.kvr")).ok);
    {
      windows::InvokingLabel calling("main");
      auto imported = commands::import_gedcom_in_tree(t.state, t.app, telemetry::ImportKind::Import,
                                                      gedcom_file(data, file));
      ASSERT_TRUE(imported) << imported.error();
    }
    for (const bool privatized : {false, true}) {
      SCOPED_TRACE(privatized ? "privatized" : "all shown");
      ASSERT_TRUE(
          t.run("main", "set_privatized", privatized ? R"({"on":true})" : R"({"on":false})").ok);
      t.with_store("main", [&](kvr_store::Store& store) {
        const auto together = snapshot(store);
        ASSERT_TRUE(together) << together.error();
        std::vector<kvr_store::PersonDetail> alone;
        // The people are read one by one in id order, because the two lists are compared position
        // by position. The callback names its return type since KVR_TRY leaves it early with an
        // error.
        ASSERT_TRUE(connection(store).query(
            "SELECT id FROM person ORDER BY id", {},
            [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
              alone.push_back(KVR_TRY(store.load_person(KVR_TRY(row.get_int64(0)), true)));
              return {};
            }));
        auto people = store.load_all_people();
        ASSERT_TRUE(people);
        EXPECT_EQ(*people, alone);
        // The facts of each couple in the snapshot must equal what a separate query for that
        // couple returns.
        for (const auto& couple : together->couples)
          EXPECT_EQ(couple.facts, *store.facts_for({LinkTargetKind::Relationship, couple.id}));
        EXPECT_FALSE(together->people.empty());
        if (privatized) living += store.privatized_living_ids()->size();
      });
    }
  }
  EXPECT_GT(living, 0u) << "the privatized trees hide somebody";
}

// The parts' lists appended part after part, as the page joins them.
Json joined_parts(const std::vector<std::string>& parts) {
  // A list is created as soon as a part names it, even when it is empty there, so empty lists
  // survive the joining. The keys keep the order in which they first appear, which must be that of
  // the whole snapshot.
  Json whole = Json::object();
  for (const auto& text : parts) {
    const Json part = Json::parse(text);
    EXPECT_TRUE(part.is_object() && !part.empty()) << text;
    for (const auto& [name, records] : part.items()) {
      if (!whole.contains(name)) whole[name] = Json::array();
      for (const auto& record : records) whole[name].push_back(record);
    }
  }
  return whole;
}

TEST_F(ReportTree, TheSnapshotsPartsJoinIntoTheWholeSnapshot) {
  const Json whole = call("report_snapshot");
  ReportSnapshot read;
  t.with_store("main", [&](kvr_store::Store& store) { read = *snapshot(store); });
  // For this family that is 3 people, 1 couple, 2 citations and 1 preferred parent entry, so 7
  // records.
  const std::size_t records = whole["people"].size() + whole["couples"].size() +
                              whole["citations"].size() + whole["preferred_parents"].size();
  // One record a part, a few to a part, all in one.
  for (std::size_t bytes : {std::size_t{1}, std::size_t{600}, SNAPSHOT_PART_BYTES}) {
    const auto parts = snapshot_parts(read, bytes);
    EXPECT_EQ(joined_parts(parts), whole) << bytes;
    // The size is a lower bound for closing a part, not an upper limit, and the last part may fall
    // short of it. Writing the bound as i + 1 avoids the wraparound of size() - 1 on an empty
    // list.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      EXPECT_GE(parts[i].size(), bytes) << "a part closes once it is full: " << parts[i];
    if (bytes == 1) {
      // One byte is reached by any record, so each gets a part of its own, 7 in all.
      EXPECT_EQ(parts.size(), records);
    } else if (bytes == SNAPSHOT_PART_BYTES) {
      EXPECT_EQ(parts.size(), 1u);
    }
  }
  // An empty snapshot still gives one part, so the page always has something to read and learns
  // the four list names.
  EXPECT_EQ(snapshot_parts(ReportSnapshot{}, 1),
            std::vector<std::string>{
                R"({"people":[],"couples":[],"citations":[],"preferred_parents":[]})"});
}

// Opening a reading returns a handle and the number of parts, and the parts are then fetched by
// handle and index. A reading ends when its parts have been read or when it is released.
TEST_F(ReportTree, TheKeptPartsAreReadOnceByTheirWindowAndANewReadingReplacesThem) {
  const Json whole = call("report_snapshot");
  const auto read_all = [&](const Json& opened) {
    std::vector<std::string> parts;
    for (std::int64_t index = 0; index < opened["parts"].get<std::int64_t>(); ++index) {
      const std::string args =
          R"({"handle":)" + opened["handle"].dump() + R"(,"index":)" + std::to_string(index) + "}";
      auto part = t.run("main", "report_snapshot_part", args);
      EXPECT_TRUE(part.ok) << part.text;
      parts.push_back(part.text);
    }
    return parts;
  };
  // Takes the window label as an argument, so that a test can ask for a part as another window
  // would.
  const auto part_of = [&](std::string_view label, const Json& opened, int index) {
    return t.run(
        label, "report_snapshot_part",
        R"({"handle":)" + opened["handle"].dump() + R"(,"index":)" + std::to_string(index) + "}");
  };
  constexpr std::string_view GONE = "That part of the tree's data is no longer kept; try again.";

  const Json first = call("report_snapshot_parts");
  EXPECT_EQ(first["parts"], 1);
  EXPECT_EQ(joined_parts(read_all(first)), whole);
  // Every part was read, so nothing is kept any more.
  EXPECT_EQ(part_of("main", first, 0).text, GONE);

  const Json second = call("report_snapshot_parts");
  EXPECT_NE(second["handle"], first["handle"]);
  // The reading has a single part, index 0. An index past the end and a negative one get the same
  // answer as a reading that is gone.
  EXPECT_EQ(part_of("main", second, 1).text, GONE);
  EXPECT_EQ(part_of("main", second, -1).text, GONE);
  EXPECT_FALSE(part_of("tree-2", second, 0).ok) << "another window reads none of it";
  const Json third = call("report_snapshot_parts");
  // Releasing answers with null. The third reading was opened before this, to show that the
  // release touches only the handle it is given.
  EXPECT_EQ(call("report_snapshot_release", R"({"handle":)" + second["handle"].dump() + "}"),
            Json());
  EXPECT_EQ(part_of("main", second, 0).text, GONE);
  EXPECT_TRUE(part_of("main", third, 0).ok) << "releasing one reading keeps the window's others";
  const Json fourth = call("report_snapshot_parts");
  call("report_snapshot_release", R"({"handle":)" + fourth["handle"].dump() + "}");
  EXPECT_EQ(part_of("main", fourth, 0).text, GONE);
}

TEST_F(ReportTree, AWindowReadsSeveralSnapshotsAtOnceAndKeepsItsLastFour) {
  const auto part_of = [&](const Json& opened) {
    return t.run("main", "report_snapshot_part",
                 R"({"handle":)" + opened["handle"].dump() + R"(,"index":0})");
  };
  std::vector<Json> readings;
  // Five readings are opened and none is read, so only the limit of four can make one disappear.
  for (int i = 0; i < 5; ++i) readings.push_back(call("report_snapshot_parts"));
  EXPECT_EQ(part_of(readings[0]).text, "That part of the tree's data is no longer kept; try again.")
      << "the oldest gives way to the fifth";
  // These go from newest to oldest, and each has to be there still. Reading one must not remove
  // the others.
  for (int i = 4; i >= 1; --i) EXPECT_TRUE(part_of(readings[i]).ok) << i;
}

TEST(ReportData, AnEmptyTreeAndNoTree) {
  TreeApp t;
  // Without an open tree the commands fail with a message. A new, empty tree succeeds with empty
  // lists.
  EXPECT_EQ(t.run("main", "report_snapshot").text, "no tree is open");
  EXPECT_EQ(t.run("main", "report_snapshot_parts").text, "no tree is open");
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Empty.kvr")).ok);
  EXPECT_EQ(t.run("main", "report_snapshot").text,
            R"({"people":[],"couples":[],"citations":[],"preferred_parents":[]})");
  EXPECT_EQ(t.run("main", "imported_publications").text, "[]");
}

// The ordinal is taken from the end of the setting's name and the fields from the JSON object in
// its value. A row that does not fit gives no publication.
TEST(KeptPublications, RowsAreReadByTheirNumberAndColumnsWithoutRegardToCase) {
  const auto parsed = parse_publication(
      "ftm:raw:Publication:7",
      R"({"name":"  Family Book ","CATEGORY":"Books","Type":3,"Xml":" é ","Notes":"n",)"
      R"("Owner":null,"Extra":"","id":4})");
  ASSERT_TRUE(parsed);
  // The name loses its outer spaces, and the number 3 becomes the text "3". The XML " é " counts
  // as 1, so it is trimmed and measured in characters, not in its two bytes. Of the remaining
  // columns only Notes is listed: Owner is null, Extra is empty, and id is left out.
  EXPECT_EQ(*parsed, (ImportedPublication{7, "Books", "3", "Family Book", 1, {"Notes"}}));

  // A minus sign is allowed, but a lone plus, trailing letters and no digits are not. The last
  // number is larger than 64 bits can hold and is refused, not cut short. The value must be a JSON
  // object.
  const struct {
    std::string name;
    std::string value;
    bool kept;
  } rows[] = {
      {"ftm:raw:Publication:", "{}", false},
      {"ftm:raw:Publication:1a", "{}", false},
      {"ftm:raw:Publication:+", "{}", false},
      {"ftm:raw:Publication:-3", "{}", true},
      {"ftm:raw:Publication:1", "[1]", false},
      {"ftm:raw:Publication:1", "not json", false},
      {"ftm:raw:Publication:99999999999999999999", "{}", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_publication(row.name, row.value).has_value(), row.kept) << row.name;

  const auto fields = [](std::string_view text) { return parse_publication("x:1", text); };
  // Only whole numbers are turned into text, so 3.5 gives no type, and a name of spaces counts as
  // missing.
  EXPECT_EQ(fields(R"({"Type":3.5,"Name":"   "})")->type, std::nullopt);
  EXPECT_EQ(fields(R"({"Type":3.5,"Name":"   "})")->name, std::nullopt);
  EXPECT_EQ(fields(R"({"Category":-2})")->category, "-2");
  // Both keys match the same column when case is ignored, and here the value of the second one
  // stands.
  EXPECT_EQ(fields(R"({"category":5,"Category":"x"})")->category, "x");
}

TEST_F(ReportTree, KeptPublicationsComeInNumberOrder) {
  // As text "10" would sort before "9", so the expected order shows that the numbers are compared.
  // The prefix matches in any case, and the rows ending in x or holding a list are passed over
  // without an error.
  sql(R"(INSERT INTO setting(name, value) VALUES
         ('ftm:raw:Publication:10', '{"Name":"Ten"}'),
         ('FTM:RAW:publication:9', '{"Name":"Nine"}'),
         ('ftm:raw:Publication:x', '{"Name":"Letters"}'),
         ('ftm:raw:Publication:3', '[1,2]'))");
  EXPECT_EQ(call("imported_publications"),
            Json::parse(R"([{"ordinal":9,"category":null,"type":null,"name":"Nine",)"
                        R"("xml_length":0,"other_columns":[]},)"
                        R"({"ordinal":10,"category":null,"type":null,"name":"Ten",)"
                        R"("xml_length":0,"other_columns":[]}])"));
  // A row without a value is not passed over like the unreadable ones. It makes the whole command
  // fail, and the message must not begin with the database prefix.
  sql("INSERT INTO setting(name, value) VALUES ('ftm:raw:Publication:11', NULL)");
  auto failed = t.run("main", "imported_publications");
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.text.starts_with("database: ")) << failed.text;
}

}  // namespace
