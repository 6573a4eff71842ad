/*
 * Sends the tag commands through run() as JSON and checks the answer, the database rows and the
 * number of undo steps. The fixture's helpers build the payloads, and each count of undo steps is
 * compared with a value read before the calls under test. app.clear() comes before the calls whose
 * tree changes are counted. Repeating a create or a link succeeds but adds no row and no undo
 * step, while a refused link leaves both counts as they were.
 */
#include "commands/research_tag_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "source_fixture.hpp"

namespace {

using namespace kivora_app;
using nlohmann::json;

struct ResearchTags : testing::Test, test_calls::SourceTree {
  std::int64_t ann = person("Ann", "Lee");

  Answer create(std::string_view name, json color = nullptr) {
    return run("main", "create_tag", json{{"name", name}, {"color", std::move(color)}}.dump());
  }
  Answer link_call(std::string_view command, std::int64_t tag, std::string_view kind,
                   std::int64_t id) {
    return run("main", command,
               json{{"tagId", tag}, {"target", {{"kind", kind}, {"id", id}}}}.dump());
  }
  // The text is parsed without a look at ok, so a refusal, which is plain words and not JSON,
  // throws and fails the test.
  json tags_of(std::int64_t person_id) {
    return json::parse(
        run("main", "tags_for", json{{"target", {{"kind", "person"}, {"id", person_id}}}}.dump())
            .text);
  }
};

TEST_F(ResearchTags, CreateTrimsKeepsTheFirstColourAndRecordsOnlyANewTag) {
  const auto before = undoable();
  app.clear();
  Answer made = create("  Brick wall ", 255);
  ASSERT_TRUE(made.ok) << made.text;
  EXPECT_EQ(undoable(), before + 1);
  EXPECT_EQ(create("Brick wall", 7), made);
  EXPECT_EQ(undoable(), before + 1);
  // The repeated create adds no undo step but still counts as a tree change: one new tag and one
  // repeat make 2.
  EXPECT_EQ(tree_changes(), 2u);
  EXPECT_TRUE(create("brick wall").ok);
  EXPECT_TRUE(create("Census").ok);
  json listed = json::parse(run("main", "list_tags").text);
  ASSERT_EQ(listed.size(), 3u);
  // The two spellings are two tags, next to each other in either order.
  const auto& first = listed[0]["name"] == "Brick wall" ? listed[0] : listed[1];
  EXPECT_EQ(first, (json{{"id", std::stoll(made.text)},
                         {"name", "Brick wall"},
                         {"color", 255},
                         {"emphasize", false},
                         {"is_system", false}}));
  EXPECT_EQ((&first == &listed[0] ? listed[1] : listed[0])["name"], "brick wall");
  EXPECT_EQ(listed[2]["name"], "Census");

  ASSERT_TRUE(run("main", "undo").ok);  // the last new tag
  EXPECT_EQ(count("SELECT count(*) FROM tag"), 2);
}

TEST_F(ResearchTags, ABlankNameIsRefusedWithOrWithoutATree) {
  EXPECT_EQ(create("  \t"), (Answer{false, "Tag name is required"}));
  ASSERT_TRUE(run("main", "close_tree").ok);
  // The name is checked before the tree, so a blank name gets the same refusal with no tree open.
  // Only a usable name such as "x" gets as far as the second refusal.
  EXPECT_EQ(create(" "), (Answer{false, "Tag name is required"}));
  EXPECT_EQ(create("x"), (Answer{false, "no tree is open"}));
}

TEST_F(ResearchTags, LinkOnceUnlinkAndUndo) {
  const auto tag = std::stoll(create("Brick wall").text);
  const auto before = undoable();
  app.clear();
  ASSERT_TRUE(link_call("link_tag", tag, "person", ann).ok);
  ASSERT_TRUE(link_call("link_tag", tag, "person", ann).ok);
  EXPECT_EQ(count("SELECT count(*) FROM tag_link"), 1);
  EXPECT_EQ(undoable(), before + 1);
  EXPECT_EQ(tags_of(ann).size(), 1u);
  EXPECT_TRUE(tags_of(ann + 1).empty());

  ASSERT_TRUE(link_call("unlink_tag", tag, "fact", 77).ok);  // no such link
  EXPECT_EQ(undoable(), before + 1);
  // Two links and one unlink make 3 changes, although only the first link altered a row.
  EXPECT_EQ(tree_changes(), 3u);

  undo_redo_round("SELECT count(*) FROM tag_link", 0, 1);
  EXPECT_EQ(count("SELECT count(*) FROM tag"), 1);
  // The link must be back after the undo and redo above: this unlink finds a row to remove and so
  // adds the second undo step.
  ASSERT_TRUE(link_call("unlink_tag", tag, "person", ann).ok);
  EXPECT_EQ(count("SELECT count(*) FROM tag_link"), 0);
  EXPECT_EQ(undoable(), before + 2);
}

TEST_F(ResearchTags, LinksOfOtherKindsOrToMissingRecordsAreRefused) {
  const auto tag = std::stoll(create("Brick wall").text);
  const auto place = insert("INSERT INTO place(name) VALUES('Boston')", {});
  const auto cited = citation(source("Census"));
  // Read after the setup, so the tag, place and citation do not count. The place and the citation
  // do exist, which means their refusals below are about the kind alone.
  const auto before = undoable();
  EXPECT_EQ(link_call("link_tag", tag, "place", place),
            (Answer{false, "Tags cannot be attached to place records"}));
  EXPECT_EQ(link_call("link_tag", tag, "citation", cited),
            (Answer{false, "Tags cannot be attached to citation records"}));
  EXPECT_EQ(link_call("link_tag", tag, "person", 9999),
            (Answer{false, "The selected record no longer exists in this tree"}));
  EXPECT_FALSE(link_call("link_tag", tag + 100, "person", ann).ok);  // no such tag
  EXPECT_EQ(count("SELECT count(*) FROM tag_link"), 0);
  EXPECT_EQ(undoable(), before);
}

}  // namespace
