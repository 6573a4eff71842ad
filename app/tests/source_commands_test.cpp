/*
 * Exercises the source commands by JSON call: listing, adding and deleting templates, formatting
 * citations from field values, and attaching templates to sources. reply() is for calls that must
 * succeed and returns the parsed answer, while refusals go through run() directly so that their
 * text can be compared. Each test works on the fixture's tree, where 14 templates are listed
 * before any custom one is added. The custom template has to be created first in the tests that
 * format with it or delete it.
 */
#include "commands/source_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "source_fixture.hpp"

namespace {

using namespace kivora_app;
using nlohmann::json;

// A custom template: one required field with a default, one optional, a blank full format and
// no short format.
const json CUSTOM = {
    {"id", "my-census"},
    {"name", "Household census"},
    {"category", "Census"},
    {"fields",
     {{{"key", "year"}, {"label", "Census Year"}, {"field_type", "date"}, {"required", true}},
      {{"key", "district"}, {"label", "District"}, {"field_type", "text"}}}},
    {"bibliography_format", "{year} census,  {district} {page}"},
    {"full_format", "   "}};

struct SourceCommands : testing::Test, test_calls::SourceTree {
  // A refusal is recorded as a test failure and turned into JSON null, because its plain text
  // would make the parser throw and hide the message.
  json reply(std::string_view command, const json& args = json::object()) {
    Answer answer = run("main", command, args.dump());
    EXPECT_TRUE(answer.ok) << command << ": " << answer.text;
    return json::parse(answer.ok ? answer.text : "null");
  }
  // nlohmann::json keeps object keys sorted, so the names come out in byte order, which is the
  // order the expected lists are written in.
  std::vector<std::string> keys(const json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
  }
};

TEST_F(SourceCommands, TemplatesListInByteOrderWithSortedKeys) {
  json listed = reply("list_source_templates");
  ASSERT_EQ(listed.size(), 14u);
  for (std::size_t i = 1; i < listed.size(); ++i) {
    const auto key = [&](std::size_t at) {
      return std::pair(listed[at]["category"].get<std::string>(),
                       listed[at]["name"].get<std::string>());
    };
    // Pairs compare by category first and by name within it. The strict comparison also means that
    // no two templates share both.
    EXPECT_LT(key(i - 1), key(i));
  }
  EXPECT_EQ(keys(listed[0]),
            (std::vector<std::string>{"bibliography_format", "category", "fields", "full_format",
                                      "id", "name", "short_format"}));
  // A format the template lacks is still present in the answer as a null, so the set of keys stays
  // the same from one template to the next.
  EXPECT_EQ(listed[0]["full_format"], nullptr);
  EXPECT_EQ(keys(listed[0]["fields"][0]),
            (std::vector<std::string>{"citation_specific", "default", "field_type", "hint", "key",
                                      "label", "required"}));

  app.clear();
  EXPECT_EQ(reply("create_custom_template", {{"template", CUSTOM}}), "my-census");
  EXPECT_EQ(tree_changes(), 1u);
  listed = reply("list_source_templates");
  ASSERT_EQ(listed.size(), 15u);
  EXPECT_EQ(listed[0]["id"], "my-census");  // "Census" sorts before every lower-case category
  EXPECT_EQ(listed[0]["fields"][1]["default"], nullptr);

  json categories = reply("source_template_categories");
  ASSERT_GE(categories.size(), 2u);
  EXPECT_EQ(categories[0], "Census");
  // "Census" and "census" differ only in case and are two categories. The list is sorted and has
  // no repeats, however many templates share a category.
  EXPECT_NE(std::ranges::find(categories, "census"), categories.end());
  EXPECT_TRUE(std::ranges::is_sorted(categories));
  EXPECT_EQ(std::ranges::adjacent_find(categories), categories.end());
  EXPECT_EQ(std::ranges::count(categories, "vital-records"), 1);
}

// Answers are compared as text, so the order of the three keys is fixed too. With only the year
// given, "{year} census,  {district} {page}" leaves a run of spaces behind, which is collapsed and
// trimmed to "1900 census,". The blank full format falls back to the bibliography, whereas the
// missing short format gives an empty string. "page" is filled in although the template declares
// no such field. Punctuation around empty fields stays, as the "census-record" case shows.
TEST_F(SourceCommands, FormatCitationRendersChecksAndFallsBack) {
  ASSERT_EQ(reply("create_custom_template", {{"template", CUSTOM}}), "my-census");
  const struct {
    std::string template_id;
    json values;
    Answer want;
  } cases[] = {
      {"my-census",
       {{"year", "1900"}},
       {true, R"({"bibliography":"1900 census,","full":"1900 census,","short":""})"}},
      {"my-census",
       {{"year", "1900"}, {"district", "Ward 4"}, {"page", "12"}},
       {true,
        R"({"bibliography":"1900 census, Ward 4 12","full":"1900 census, Ward 4 12","short":""})"}},
      {"my-census", {{"year", "  "}}, {false, "required field 'Census Year' is empty"}},
      {"nowhere", json::object(), {false, "template 'nowhere' not found"}},
      {"census-record",
       {{"census_year", "1900"}, {"census_place", "Boston"}},
       {true,
        R"({"bibliography":"1900 census, Boston, ; page , dwelling , family . .","full":)"
        R"("1900 census, Boston, ; page , dwelling , family . .","short":"1900 census, Boston"})"}},
  };
  for (const auto& c : cases) {
    // The second call, inside the message, runs only when the comparison fails, because the
    // streamed text is not evaluated otherwise.
    EXPECT_EQ(run("main", "format_citation",
                  json{{"templateId", c.template_id}, {"fieldValues", c.values}}.dump()),
              c.want)
        << run("main", "format_citation",
               json{{"templateId", c.template_id}, {"fieldValues", c.values}}.dump())
               .text;
  }
}

TEST_F(SourceCommands, BadTemplatesAndBuiltInDeletionsAreRefused) {
  // A copy is changed, since CUSTOM itself is shared by the other tests.
  json nameless = CUSTOM;
  nameless.erase("name");
  Answer bad = run("main", "create_custom_template", json{{"template", nameless}}.dump());
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.text.starts_with("bad template: ")) << bad.text;
  // The first 14 characters are exactly the prefix "bad template: "; what follows it is left open.
  EXPECT_EQ(run("main", "create_custom_template", R"({"template":null})").text.substr(0, 14),
            "bad template: ");
  EXPECT_EQ(run("main", "delete_source_template", R"({"templateId":"book"})"),
            (Answer{false, "Only unused custom templates can be deleted"}));
  EXPECT_EQ(reply("list_source_templates").size(), 14u);

  ASSERT_EQ(reply("create_custom_template", {{"template", CUSTOM}}), "my-census");
  EXPECT_EQ(reply("delete_source_template", {{"templateId", "my-census"}}), nullptr);
  EXPECT_EQ(reply("list_source_templates").size(), 14u);
  // Undo takes back the deletion and not the creation, so the count returns to 15.
  ASSERT_TRUE(run("main", "undo").ok);
  EXPECT_EQ(reply("list_source_templates").size(), 15u);

  ASSERT_TRUE(run("main", "close_tree").ok);
  // The template is read before the tree is looked for, so even with no tree open the answer is
  // about the template.
  bad = run("main", "create_custom_template", json{{"template", nameless}}.dump());
  EXPECT_TRUE(bad.text.starts_with("bad template: ")) << bad.text;
}

TEST_F(SourceCommands, SourcesWithTemplatesAndTheirBibliography) {
  EXPECT_EQ(run("main", "create_master_source", R"({"input":{"title":"  "}})"),
            (Answer{false, "Source title is required"}));
  // The reply is the new source's id, kept as JSON so that it can go straight into later payloads.
  const auto plain = reply("create_master_source", {{"input", {{"title", "Parish register"}}}});
  const auto census = reply("save_source_with_template",
                            {{"input", {{"title", "US Census"}}},
                             {"templateId", "census-record"},
                             {"fieldValues", {{"census_year", "1900"}, {"repository", "NARA"}}}});
  json assigned = reply("get_source_template", {{"sourceId", census}});
  EXPECT_EQ(assigned["template_id"], "census-record");
  EXPECT_EQ(assigned["field_values"], (json{{"census_year", "1900"}, {"repository", "NARA"}}));

  // Field values belong to a template, so a source without one refuses even an empty set of them.
  EXPECT_EQ(run("main", "save_source_template_values",
                json{{"sourceId", plain}, {"fieldValues", json::object()}}.dump()),
            (Answer{false, "Choose a source template first"}));
  json sources = reply("list_master_sources");
  // Two sources and not three: the refused blank title left no row behind.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0]["title"], "Parish register");
  EXPECT_EQ(reply("source_bibliography").size(), 2u);

  // A null templateId detaches the template. The source remains, and asking for its template then
  // gives a null id and no refusal.
  EXPECT_EQ(reply("set_source_template", {{"sourceId", census}, {"templateId", nullptr}}), nullptr);
  EXPECT_EQ(reply("get_source_template", {{"sourceId", census}})["template_id"], nullptr);
  // The template is named in the call itself: "plain" has none assigned, and the citation is saved
  // all the same.
  const auto cited =
      reply("save_templated_citation",
            {{"masterSourceId", plain},
             {"templateId", "book"},
             {"fieldValues", {{"author", "Ames"}, {"title", "Lees"}, {"page", "7"}}}});
  EXPECT_EQ(count("SELECT count(*) FROM citation WHERE id=" + cited.dump()), 1);
}

}  // namespace
