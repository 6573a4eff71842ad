#include "kvr_migrate/gedcom/kept_extras.hpp"

#include <gtest/gtest.h>

#include <string>

#include "import_fixture.hpp"
#include "kvr_core/model.hpp"
#include "round_trip.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_core::model::LinkTargetKind;
using kvr_gedcom::ExchangeExtras;

constexpr std::string_view EMPTY_ROW = EMPTY_EXTRAS_ROW;

class KeptExtrasTest : public ImportTest {
 protected:
  // Writes the file's individuals as people (names only) and stores their extras, as the
  // record writer does, the first one's with `first_lines` as its unknown lines (an
  // individual reads almost every line as a fact); returns their ids.
  std::vector<std::int64_t> write_people(ImportState& state, std::string_view first_lines = "") {
    std::vector<std::int64_t> ids;
    for (const kvr_gedcom::IndiRecord& person : state.data.individuals) {
      ExchangeExtras extras = *person.extras;
      if (ids.empty() && !first_lines.empty()) {
        auto parsed = kvr_gedcom::parse("0 HEAD\n0 X\n" + std::string(first_lines), false);
        EXPECT_TRUE(parsed) << parsed.error().message();
        extras.unknown = parsed->records.at(0).children;
      }
      kvr_store::PersonInput input;
      input.names.assign(person.names.begin(), person.names.end());
      auto id = store().create_person(input);
      EXPECT_TRUE(id) << id.error().message();
      ids.push_back(*id);
      state.pointers["@" + person.xref.str() + "@"] = "@I" + std::to_string(*id) + "@";
      EXPECT_TRUE(import_extras(store(), state, LinkTargetKind::Person, *id, extras));
    }
    return ids;
  }

  std::string person_row(std::int64_t id) {
    return setting("gedcom-extra:person:" + std::to_string(id));
  }
};

TEST_F(KeptExtrasTest, ARecordThatKeepsNothingGetsNoRow) {
  // The second person's row a tree left behind, the third's only kept line a pointer to a
  // record the file lacks, which the rewrite drops.
  ok(db().execute("INSERT INTO setting(name, value) VALUES('gedcom-extra:person:2', ?1)",
                  {std::string(EMPTY_ROW)}));
  ImportState& state = start("0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n0 @I3@ INDI\n");
  auto ids = write_people(state);
  ImportState& dangling = start("0 @I3@ INDI\n");
  ids.push_back(write_people(dangling, "1 ZTO @GONE@\n").at(0));
  ok(dangling.kept_extras.flush(store()));
  EXPECT_NE(person_row(ids.at(3)), "<none>");
  ok(finish_kept_gedcom(store(), state));
  ok(finish_kept_gedcom(store(), dangling));
  EXPECT_EQ(ids.at(1), 2);
  for (const std::int64_t id : ids) EXPECT_EQ(person_row(id), "<none>") << id;
  // No kept lines: no header or records rows.
  EXPECT_EQ(count("SELECT count(*) FROM setting WHERE name LIKE 'gedcom-%'"), 0);
  // What the export reads for such a record is what the empty row gave it.
  auto empty = ExchangeExtras::from_json(EMPTY_ROW);
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_EQ(*empty, ExchangeExtras{});
}

TEST_F(KeptExtrasTest, WebLinksAndTheRecordNoteOfASource) {
  ImportState& state = start("");
  kvr_store::MasterSourceInput input;
  input.title = "S";
  auto source = store().create_master_source(input);
  ok(source);
  ok(import_record_note(store(), LinkTargetKind::MasterSource, *source, "joined notes"));
  ExchangeExtras extras;
  extras.web_links = {{"", "http://a"}, {"Home", "http://b"}};
  extras.record_note = "from the extension";
  extras.note_private = true;
  ok(import_extras(store(), state, LinkTargetKind::MasterSource, *source, extras));

  EXPECT_EQ(text("SELECT group_concat(title || '|' || url || '|' || link_order, ';') FROM "
                 "web_link WHERE target_kind='master_source' AND target_id=?1",
                 {*source}),
            "|http://a|0;Home|http://b|1");
  EXPECT_EQ(text("SELECT text || '|' || private || '|' || format FROM record_note WHERE "
                 "target_kind='master_source' AND target_id=?1",
                 {*source}),
            "from the extension|1|plain");

  // A person keeps its notes as note rows: no record note.
  ok(import_extras(store(), state, LinkTargetKind::Person, 1, extras));
  EXPECT_EQ(count("SELECT count(*) FROM record_note WHERE target_kind='person'"), 0);
}

TEST_F(KeptExtrasTest, PointersFollowTheImportedRowsAndDanglingOnesGo) {
  ImportState& state = start(
      "0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n"
      "0 @X1@ _CUSTOM\n1 _REF @X2@\n"
      "0 @X2@ _OTHER\n1 _REF @I1@\n1 _REF @M1@\n");
  const auto ids = write_people(state,
                                "1 ZTO @I2@\n2 _SUB kept\n1 ZGONE @Z9@\n2 _SUB dropped\n"
                                "1 ZESC @@mail@\n1 ZAT @\n1 ZTEXT see @I2@ here\n");
  ok(finish_kept_gedcom(store(), state));

  const std::string row = person_row(ids.at(0));
  const std::string second = "@I" + std::to_string(ids.at(1)) + "@";
  EXPECT_NE(row.find(R"("tag":"ZTO","value":")" + second + "\""), std::string::npos) << row;
  EXPECT_NE(row.find("kept"), std::string::npos);
  EXPECT_EQ(row.find("ZGONE"), std::string::npos);
  EXPECT_EQ(row.find("dropped"), std::string::npos);
  EXPECT_NE(row.find("@@mail@"), std::string::npos);
  EXPECT_EQ(row.find("ZAT"), std::string::npos);  // "@" alone is a pointer to nothing
  EXPECT_NE(row.find("see @I2@ here"), std::string::npos);
  EXPECT_EQ(row.substr(0, 22), R"({"citation_guidance":n)");

  auto records = kvr_gedcom::Node::list_from_json(setting(state.records_setting));
  ASSERT_TRUE(records) << records.error().message();
  ASSERT_EQ(records->size(), 2u);
  const std::string x2 = state.pointers.at("@X2@");
  EXPECT_EQ(x2.size(), 3 + 32 + 1u);
  EXPECT_EQ(x2.substr(0, 3), "@LX");
  EXPECT_EQ(records->at(0).children.at(0).value, x2);
  EXPECT_EQ(records->at(1).xref, x2);
  // Media objects are not in the map: the line naming one goes.
  ASSERT_EQ(records->at(1).children.size(), 1u);
  EXPECT_EQ(records->at(1).children.at(0).value, "@I" + std::to_string(ids.at(0)) + "@");
}

TEST_F(KeptExtrasTest, EarlierImportsStayByteForByte) {
  const std::string body = "0 @I1@ INDI\n1 NAME A /B/\n";
  ImportState& first = start("1 _HEAD_EXT @I1@\n" + body);
  const auto ids = write_people(first, "1 ZTO @I1@\n");
  ok(finish_kept_gedcom(store(), first));
  const std::string before = person_row(ids.at(0));
  const std::string header = setting(first.header_setting);
  EXPECT_NE(header.find("@I" + std::to_string(ids.at(0)) + "@"), std::string::npos) << header;

  // A row whose value is NULL is nothing to rewrite and fails nothing.
  ok(db().execute("INSERT INTO setting(name, value) VALUES('gedcom-extra:person:999', NULL)"));
  ImportState& second = start("1 _HEAD_EXT @I1@\n" + body);
  // The second import maps the same file pointer elsewhere.
  second.pointers["@I" + std::to_string(ids.at(0)) + "@"] = "@I777@";
  write_people(second, "1 ZTO @I1@\n");
  ok(finish_kept_gedcom(store(), second));
  EXPECT_EQ(person_row(ids.at(0)), before);
  EXPECT_EQ(setting(first.header_setting), header);
  EXPECT_NE(second.header_setting, first.header_setting);
  EXPECT_EQ(count("SELECT count(*) FROM setting WHERE name LIKE 'gedcom-header:%'"), 2);
}

TEST_F(KeptExtrasTest, LinesDownToTheDeepestLevelStoreAndReadBack) {
  // A chain of lines from `top` to level 99, the deepest holding a pointer.
  auto chain = [](int top) {
    std::string out;
    for (int level = top; level <= 99; ++level) {
      out += std::to_string(level) + (level == 99 ? " _DEEP @I1@\n" : " _DEEP\n");
    }
    return out;
  };
  ImportState& state =
      start("1 _HX\n" + chain(2) + "0 @I1@ INDI\n1 NAME A /B/\n0 @X1@ _CUSTOM\n" + chain(1));
  const auto ids = write_people(state, chain(1));
  ok(finish_kept_gedcom(store(), state));

  auto extras = ExchangeExtras::from_json(person_row(ids.at(0)));
  ASSERT_TRUE(extras) << extras.error().message();
  const kvr_gedcom::Node* node = &extras->unknown.at(0);
  while (!node->children.empty()) node = &node->children.at(0);
  EXPECT_EQ(node->level, 99u);
  EXPECT_EQ(node->value, "@I" + std::to_string(ids.at(0)) + "@");
  for (const std::string& name : {state.records_setting, state.header_setting}) {
    auto rows = kvr_gedcom::Node::list_from_json(setting(name));
    EXPECT_TRUE(rows) << name << ": " << rows.error().message();
  }
}

}  // namespace
}  // namespace kvr_migrate::gedcom
