/*
 * Copies a citation to clipboard data and pastes it back through the command dispatcher, then
 * checks the reply, the stored rows and the undo history. The fixture prepares one source, one
 * citation linked to Ann and one extras setting, and its helpers build the command arguments that
 * the tests vary. A single number folds three row counts together, so a test sees at once whether
 * a paste wrote everything or nothing. Tests take their undo baseline and clear the recorded
 * events after preparing people and places, so that preparation is not counted.
 */
#include "commands/citation_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "source_fixture.hpp"

namespace {

using namespace kivora_app;
using nlohmann::json;

constexpr std::string_view MISSING = "The selected record no longer exists in this tree";

struct CitationPaste : testing::Test, test_calls::SourceTree {
  // These members initialise in declaration order: the citation needs the id of the source above
  // it.
  std::int64_t ann = person("Ann", "Lee");
  std::int64_t census = source("Census");
  std::int64_t cited = citation(census, "p. 4");

  CitationPaste() {
    // The certainty of 2 sits on the link, and the copied data must carry it along.
    link("citation_link", cited, "person", ann, 2);
    store([&](kvr_store::Store& s) {
      kvr_store::workflows::CitationExtra extra;
      extra.reference_note = "film 12";
      ASSERT_TRUE(kvr_store::workflows::write_citation_extra(s, cited, extra));
    });
  }
  json copy() {
    Answer copied = run("main", "copy_citation_data", json{{"id", cited}}.dump());
    EXPECT_TRUE(copied.ok) << copied.text;
    return json::parse(copied.text);
  }
  Answer paste(const json& copied, json target, json certainty = nullptr) {
    json args{{"id", cited},
              {"data", copied["data"]},
              {"expectedTreeId", copied["tree_id"]},
              {"target", std::move(target)}};
    // A null certainty is left out of the arguments, so the paste falls back to the one in the
    // copied data.
    if (!certainty.is_null()) args["certainty"] = std::move(certainty);
    return run("main", "paste_citation", args.dump());
  }
  json person_target(std::int64_t id) const { return {{"kind", "person"}, {"id", id}}; }
  // Hundreds count citations, tens count links and units count extras settings. The fixture starts
  // at 111; a full paste gives 222, and a paste without a link gives 212. The digits stay readable
  // while each count is below ten.
  std::int64_t rows() {
    return count(
        "SELECT (SELECT count(*) FROM citation)*100 + "
        "(SELECT count(*) FROM citation_link)*10 + "
        "(SELECT count(*) FROM setting WHERE name LIKE "
        "'citation-extra:%')");
  }
};

TEST_F(CitationPaste, CopyAnswersTheDataAndTreeIdWithSortedKeys) {
  const auto before = undoable();
  app.clear();
  json copied = copy();
  std::vector<std::string> keys;
  for (const auto& [key, value] : copied.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"data", "tree_id"}));
  EXPECT_NE(copied["tree_id"], "unknown");
  EXPECT_EQ(copied["data"]["certainty"], 2);
  EXPECT_EQ(copied["data"]["page_number"], "p. 4");
  keys.clear();
  for (const auto& [key, value] : copied["data"]["extra"].items()) keys.push_back(key);
  EXPECT_TRUE(std::ranges::is_sorted(keys));
  EXPECT_EQ(undoable(), before);
  EXPECT_EQ(tree_changes(), 0u);
}

TEST_F(CitationPaste, WritesCitationLinkAndExtrasAsOneUndoStep) {
  const json copied = copy();
  const auto bob = person("Bob", "Lee");
  const auto before = undoable();
  app.clear();
  Answer pasted = paste(copied, person_target(bob));
  ASSERT_TRUE(pasted.ok) << pasted.text;
  const auto id = std::stoll(pasted.text);
  EXPECT_EQ(count("SELECT count(*) FROM citation_link WHERE citation_id=" + std::to_string(id) +
                  " AND target_id=" + std::to_string(bob) + " AND certainty=2"),
            1);
  EXPECT_EQ(rows(), 222);
  EXPECT_EQ(undoable(), before + 1);
  EXPECT_EQ(tree_changes(), 1u);
  // Undo must take the citation count from 2 back to 1 and redo must restore it; the next check
  // shows that the link and the extras came back with it.
  undo_redo_round("SELECT count(*) FROM citation", 1, 2);
  EXPECT_EQ(rows(), 222);
  ASSERT_TRUE(run("main", "undo").ok);
  EXPECT_EQ(rows(), 111);
}

TEST_F(CitationPaste, ClampsTheCertaintyOrTakesTheClipboards) {
  const json copied = copy();
  // Values outside 0 to 3 are pulled to the nearer end: 5 is stored as 3 and -1 as 0. Null takes
  // the copied 2, and 1 is kept.
  const struct {
    json given;
    std::int64_t stored;
  } cases[] = {{5, 3}, {-1, 0}, {nullptr, 2}, {1, 1}};
  for (const auto& c : cases) {
    const auto target = person("Kid", "Lee");
    Answer pasted = paste(copied, person_target(target), c.given);
    ASSERT_TRUE(pasted.ok) << pasted.text;
    EXPECT_EQ(count("SELECT certainty FROM citation_link WHERE citation_id=" + pasted.text),
              c.stored)
        << c.given;
  }
}

TEST_F(CitationPaste, WithoutATargetLeavesAnUnlinkedCitation) {
  Answer pasted = paste(copy(), nullptr);
  ASSERT_TRUE(pasted.ok) << pasted.text;
  EXPECT_EQ(rows(), 212);
  ASSERT_TRUE(run("main", "undo").ok);
  EXPECT_EQ(rows(), 111);
}

TEST_F(CitationPaste, RefusalsWriteNothing) {
  const json copied = copy();
  const auto place = insert("INSERT INTO place(name) VALUES('Boston')", {});
  const auto before = undoable();
  app.clear();
  // Ids of 9999 stand for records that do not exist, here the target and further down the source.
  EXPECT_EQ(paste(copied, person_target(9999)), (Answer{false, std::string(MISSING)}));
  EXPECT_EQ(paste(copied, json{{"kind", "place"}, {"id", place}}),
            (Answer{false, "Citations cannot be attached to place records"}));
  json wrong_tree = copied;
  wrong_tree["tree_id"] = "unknown";
  EXPECT_EQ(paste(wrong_tree, person_target(ann)),
            (Answer{false, std::string(commands::FOREIGN_CLIPBOARD)}));
  json gone_source = copied;
  gone_source["data"]["master_source_id"] = 9999;
  EXPECT_EQ(paste(gone_source, person_target(ann)), (Answer{false, std::string(MISSING)}));
  EXPECT_EQ(rows(), 111);
  EXPECT_EQ(undoable(), before);
  EXPECT_EQ(tree_changes(), 0u);

  // Without data the citation is read again, so a deleted one answers the store's words.
  json own{{"id", 9999}, {"expectedTreeId", copied["tree_id"]}};
  Answer missing = run("main", "paste_citation", own.dump());
  EXPECT_FALSE(missing.ok);
  own["id"] = cited;
  EXPECT_TRUE(run("main", "paste_citation", own.dump()).ok);
}

TEST_F(CitationPaste, AnotherTreeRefusesTheCopy) {
  const json copied = copy();
  ASSERT_TRUE(run("main", "new_tree", path_arg("b.kvr")).ok);
  const auto bob = person("Bob", "Ray");
  const auto other_source = source("Census");
  const auto before = undoable();
  json data = copied;
  // The source id is changed to one that exists in the new tree, so the tree id is what remains to
  // refuse the paste.
  data["data"]["master_source_id"] = other_source;
  EXPECT_EQ(paste(data, person_target(bob)),
            (Answer{false, std::string(commands::FOREIGN_CLIPBOARD)}));
  EXPECT_EQ(count("SELECT count(*) FROM citation"), 0);
  EXPECT_EQ(undoable(), before);
}

TEST_F(CitationPaste, CitationsForAndCreateAnswerThroughTheDispatcher) {
  Answer created = run(
      "main", "create_citation",
      json{
          {"input",
           {{"master_source_id", census}, {"page_number", "p. 9"}, {"target", person_target(ann)}}}}
          .dump());
  ASSERT_TRUE(created.ok) << created.text;
  json listed =
      json::parse(run("main", "citations_for", json{{"target", person_target(ann)}}.dump()).text);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], cited);
  EXPECT_EQ(listed[1]["page_number"], "p. 9");
  EXPECT_EQ(listed[1]["master_source_title"], "Census");
}

}  // namespace
