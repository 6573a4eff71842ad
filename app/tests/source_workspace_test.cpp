/*
 * Runs the source, citation, repository and tag commands as a window would, with JSON arguments in
 * and JSON or refusal text out, and checks replies, undo steps and the rows left in the store.
 * Every test starts from one person, one source and two citations, of which only the first is
 * linked to the person, so linked and unlinked results can be told apart. Calls that must succeed
 * go mostly through reply(), which parses the answer; refusals are compared as whole Answer values
 * from run().
 */
#include "commands/source_workspace.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "source_fixture.hpp"

namespace {

using namespace kivora_app;
using nlohmann::json;

// The members are initialised in the order they are declared, after both bases, and each
// initialiser writes to the tree. census must stay above linked and loose, which pass its value
// on; declared below them, it would be read before it was set.
struct SourceWorkspace : testing::Test, test_calls::SourceTree {
  std::int64_t ann = person("Ann", "Lee");
  std::int64_t census = source("Census");
  std::int64_t linked = citation(census, "p. 4");
  std::int64_t loose = citation(census);

  // Certainty 2 is read back through target_citations and citation_usage. loose gets no link here,
  // which makes it the one entry of the unlinked list.
  SourceWorkspace() { link("citation_link", linked, "person", ann, 2); }

  // A refusal is plain text, not JSON, so on failure "null" is parsed instead: the test records
  // the failure with the command's name and goes on rather than throwing from the parser.
  json reply(std::string_view command, const json& args = json::object()) {
    Answer answer = run("main", command, args.dump());
    EXPECT_TRUE(answer.ok) << command << ": " << answer.text;
    return json::parse(answer.ok ? answer.text : "null");
  }
  static std::vector<std::int64_t> ids(const json& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row["id"]);
    return out;
  }
  // Returns the raw Answer, so a test can check a success as well as the exact words of a refusal.
  Answer save_extra(std::int64_t id, const json& extra) {
    return run("main", "save_citation_extra", json{{"id", id}, {"extra", extra}}.dump());
  }
  // Extras are kept as setting rows whose names start with this prefix, so the count shows whether
  // a row was written, removed or brought back.
  std::int64_t extra_rows() {
    return count("SELECT count(*) FROM setting WHERE name LIKE 'citation-extra:%'");
  }
};

TEST_F(SourceWorkspace, TheThreeCitationLists) {
  // The extra is saved apart from the citation, yet its keys come back merged into the citation's
  // own row below.
  ASSERT_TRUE(save_extra(linked, {{"reference_note", "film 12"}}).ok);
  json of_source = reply("source_citations", {{"sourceId", census}});
  EXPECT_EQ(ids(of_source), (std::vector<std::int64_t>{linked, loose}));
  // Certainty belongs to a link, not to a citation. Listed by source, linked shows null although
  // its one link holds 2; listed by target, the same citation shows 2.
  EXPECT_EQ(of_source[0]["certainty"], nullptr);
  EXPECT_EQ(of_source[0]["link_count"], 1);
  EXPECT_EQ(of_source[0]["reference_note"], "film 12");
  EXPECT_EQ(of_source[0]["master_source_title"], "Census");
  EXPECT_EQ(of_source[1]["link_count"], 0);
  // A citation with no field values answers an empty object, not null.
  EXPECT_EQ(of_source[1]["field_values"], json::object());

  json of_target = reply("target_citations", {{"target", {{"kind", "person"}, {"id", ann}}}});
  EXPECT_EQ(ids(of_target), (std::vector<std::int64_t>{linked}));
  EXPECT_EQ(of_target[0]["certainty"], 2);

  json unlinked = reply("unlinked_citations");
  EXPECT_EQ(ids(unlinked), (std::vector<std::int64_t>{loose}));
  EXPECT_EQ(unlinked[0]["certainty"], nullptr);

  EXPECT_EQ(reply("source_citations", {{"sourceId", source("Empty")}}), json::array());
  // loose was the only citation without a link, so deleting it must leave an empty array.
  ASSERT_TRUE(run("main", "delete_citation", json{{"id", loose}}.dump()).ok);
  EXPECT_EQ(reply("unlinked_citations"), json::array());
}

TEST_F(SourceWorkspace, UsageOfPersonCoupleFactAndUnlinkedCitations) {
  const auto bob = person("Bob", "Ray");
  // The first partner is NULL, so Bob is the only person the couple can lead to. The usage row of
  // the marriage fact must therefore name him as its person.
  const auto couple =
      insert("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL,?1)", {bob});
  const auto marriage = insert(
      "INSERT INTO fact(target_kind, target_id, tag) VALUES('relationship',?1,'MARR')", {couple});
  link("citation_link", linked, "fact", marriage, 3);
  json usage = reply("citation_usage", {{"id", linked}});
  ASSERT_EQ(usage.size(), 2u);
  // Comparing the whole object pins the set of keys too: a person link has to carry the fact keys
  // as nulls, and an added or missing key fails the test.
  EXPECT_EQ(usage[0], (json{{"kind", "person"},
                            {"id", ann},
                            {"person_id", ann},
                            {"person_name", "Ann Lee"},
                            {"fact_name", nullptr},
                            {"certainty", 2},
                            {"fact_date", nullptr},
                            {"fact_place", nullptr},
                            {"person_sort_name", "Lee, Ann"}}));
  EXPECT_EQ(usage[1]["person_id"], bob);
  // The fact was stored with the tag MARR; the usage row gives its readable name.
  EXPECT_EQ(usage[1]["fact_name"], "Marriage");
  EXPECT_EQ(reply("citation_usage", {{"id", loose}}), json::array());
}

TEST_F(SourceWorkspace, ExtrasSavedUnchangedAndEmptiedWithUndo) {
  const json extra{{"web_address", "https://example.org/1"}, {"include_web", true}};
  // The fixture's own rows may already have added undo steps, so the counts below are relative to
  // this one.
  const auto before = undoable();
  app.clear();
  ASSERT_TRUE(save_extra(loose, extra).ok);
  EXPECT_EQ(undoable(), before + 1);
  ASSERT_TRUE(save_extra(loose, extra).ok);
  // Saving the same extra again adds no undo step, so one undo never appears to do nothing.
  EXPECT_EQ(undoable(), before + 1);
  // Both saves count as tree changes since the clear, although only the first added an undo step.
  EXPECT_EQ(tree_changes(), 2u);

  // An empty object removes the setting row instead of storing an empty one; undo then brings the
  // row back with its old content.
  ASSERT_TRUE(save_extra(loose, json::object()).ok);
  EXPECT_EQ(extra_rows(), 0);
  ASSERT_TRUE(run("main", "undo").ok);
  EXPECT_EQ(extra_rows(), 1);
  EXPECT_EQ(reply("unlinked_citations")[0]["web_address"], "https://example.org/1");

  ASSERT_TRUE(run("main", "delete_citation", json{{"id", loose}}.dump()).ok);
  // Counts every setting, not just the extras, so the refused save is shown to leave no row under
  // any name.
  const auto settings = count("SELECT count(*) FROM setting");
  EXPECT_EQ(save_extra(loose, extra), (Answer{false, "Citation no longer exists"}));
  EXPECT_EQ(count("SELECT count(*) FROM setting"), settings);
}

TEST_F(SourceWorkspace, ThinEditsPassTheStoresWordsOn) {
  // The refusal counts both fixture citations, linked or not.
  EXPECT_EQ(run("main", "delete_source", json{{"id", census}}.dump()),
            (Answer{false, "Source has 2 citations. Remove those citations first."}));
  EXPECT_EQ(run("main", "replace_source", json{{"id", census}, {"with", census}}.dump()),
            (Answer{false, "Choose a different source"}));
  const auto other = reply("save_source", {{"input", {{"title", "Parish register"}}}});
  // Replacing moves the citations to the other source under their own ids, so the list below holds
  // the same two.
  EXPECT_EQ(reply("replace_source", {{"id", census}, {"with", other}}), nullptr);
  EXPECT_EQ(ids(reply("source_citations", {{"sourceId", other}})),
            (std::vector<std::int64_t>{linked, loose}));

  // Id 0 asks for a new repository; the reply is the id it was given.
  const auto archive =
      reply("save_repository", {{"input", {{"id", 0}, {"name", "State archive"}}}});
  EXPECT_EQ(reply("list_repositories")[0]["id"], archive);
  EXPECT_EQ(reply("delete_repository", {{"id", archive}}), nullptr);
  EXPECT_EQ(reply("list_repositories"), json::array());

  const json target{{"kind", "person"}, {"id", ann}};
  // A certainty above the range is lowered to 3 rather than refused. The next line reads it at
  // index 1, because linked is already first in Ann's list.
  EXPECT_EQ(reply("link_citation", {{"id", loose}, {"target", target}, {"certainty", 9}}), nullptr);
  EXPECT_EQ(reply("target_citations", {{"target", target}})[1]["certainty"], 3);
  EXPECT_EQ(reply("unlink_citation", {{"id", loose}, {"target", target}}), nullptr);
  // The source exists but person 9999 does not, so the refusal can only come from the target.
  const json gone{{"master_source_id", other}, {"target", {{"kind", "person"}, {"id", 9999}}}};
  EXPECT_EQ(run("main", "save_citation", json{{"input", gone}}.dump()),
            (Answer{false, "The selected record no longer exists in this tree"}));
}

TEST_F(SourceWorkspace, ArgumentsAreReadBeforeTheTreeIsTouched) {
  // Cases that differ in one detail show the rule. The page 12 is refused as a number and taken as
  // the string "12"; fieldValues is refused both when absent and when null; certainty has no
  // default; the key sourceid does not stand for sourceId; and neither 4.5 nor "5" will do as an
  // id.
  const struct {
    std::string_view command;
    json args;
    std::string_view refusal_starts;  // empty: the call reaches its operation
  } cases[] = {
      {"save_citation",
       {{"input", {{"master_source_id", census}}}, {"fieldValues", {{"page", 12}}}},
       "invalid args `fieldValues` for command `save_citation`"},
      {"save_citation",
       {{"input", {{"master_source_id", census}}}, {"fieldValues", {{"page", "12"}}}},
       ""},
      {"link_citation",
       {{"id", loose}, {"target", {{"kind", "person"}, {"id", ann}}}},
       "invalid args `certainty` for command `link_citation`"},
      {"format_citation", {{"templateId", "book"}}, "invalid args `fieldValues`"},
      {"format_citation",
       {{"templateId", "book"}, {"fieldValues", nullptr}},
       "invalid args `fieldValues`"},
      {"paste_citation", {{"id", linked}}, "invalid args `expectedTreeId`"},
      {"replace_source", {{"id", census}, {"with", "5"}}, "invalid args `with`"},
      {"get_source_template", {{"sourceid", census}}, "invalid args `sourceId`"},
      {"link_tag",
       {{"tagId", 4.5}, {"target", {{"kind", "person"}, {"id", ann}}}},
       "invalid args `tagId`"},
  };
  for (const auto& c : cases) {
    Answer answer = run("main", c.command, c.args.dump());
    if (c.refusal_starts.empty()) {
      EXPECT_TRUE(answer.ok) << c.command << ": " << answer.text;
    } else {
      EXPECT_FALSE(answer.ok) << c.command;
      // Only the start is compared, so the case pins which argument is blamed and leaves the rest
      // of the message free.
      EXPECT_TRUE(answer.text.starts_with(c.refusal_starts)) << answer.text;
    }
  }
}

}  // namespace
