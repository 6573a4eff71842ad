#include "commands/place_commands.hpp"

#include <gtest/gtest.h>

#include "commands/app_state.hpp"
#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::EditTree;

constexpr std::string_view ONLY_HTTP =
    "Kivora only opens http and https links. Copy this address to open it yourself: ";

TEST(PlaceCheck, ReadsTheCountryFromTheLastPartBack) {
  struct Case {
    std::string text;
    std::optional<std::string> normalized;
    std::optional<std::string> country;
  } cases[] = {
      {" Aarhus ,Denmark", "Aarhus, Denmark", "DK"},
      {"Denmark, Aarhus", "Denmark, Aarhus", "DK"},
      {"Nowhere, Somewhere", "Nowhere, Somewhere", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto check = place_check(c.text);
    EXPECT_EQ(check.normalized, c.normalized) << c.text;
    EXPECT_EQ(check.country_code, c.country) << c.text;
    EXPECT_FALSE(check.error) << c.text;
  }
  const auto seven = place_check("a,b,c,d,e,f,g");
  EXPECT_TRUE(seven.error);
  EXPECT_FALSE(seven.normalized || seven.country_code);
}

TEST(PlaceSuggestions, BlankNeedsNoTreeAndTreePlacesHideCountriesOfTheirName) {
  AppState no_tree;
  EXPECT_EQ(test_calls::call(no_tree, "place_suggestions", R"({"query":"  "})").text, "[]");
  EXPECT_FALSE(place_suggestions("Den", no_tree));

  EditTree t;
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(
        connection(s).execute("INSERT INTO place(name, display_name) VALUES('DENMARK','DENMARK')"));
  });
  const auto list = place_suggestions(" Denm ", t.state);
  ASSERT_TRUE(list);
  ASSERT_FALSE(list->empty());
  EXPECT_EQ((*list)[0].source, "tree");
  EXPECT_EQ((*list)[0].name, "DENMARK");
  for (std::size_t i = 1; i < list->size(); ++i) {
    EXPECT_EQ((*list)[i].source, "gazetteer");
    EXPECT_NE((*list)[i].name, "Denmark");
  }
}

TEST(PlaceCommands, ListsByNameAndCreatingReusesAPlace) {
  EditTree t;
  const auto b = t.run("main", "create_place", R"({"name":"Bergen, Norway"})");
  ASSERT_TRUE(b.ok) << b.text;
  EXPECT_EQ(t.run("main", "create_place", R"({"name":"Bergen, Norway"})").text, b.text);
  ASSERT_TRUE(t.run("main", "create_place", R"({"name":"Aalborg"})").ok);
  EXPECT_EQ(t.tree_changes(), 3u);  // reusing a place is still an edit
  const auto places = list_places(t.state, std::nullopt);
  ASSERT_TRUE(places);
  ASSERT_EQ(places->size(), 2u);
  EXPECT_EQ((*places)[0].name, "Aalborg");
  EXPECT_EQ(list_places(t.state, 1)->size(), 1u);
}

TEST(WebLinks, SavedListedOpenedAndRefused) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  const std::string target = fmt::format(R"({{"kind":"person","id":{}}})", person);
  auto save = [&](std::string_view url) {
    return t.run("main", "save_web_link",
                 fmt::format(R"({{"target":{},"title":"T","url":"{}"}})", target, url));
  };
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"HTTPS://example.org/a", true},
      {"http://example.org", true},
      {"mailto:ann@example.org", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    const auto saved = save(c.url);
    ASSERT_TRUE(saved.ok) << saved.text;
    const auto opened = t.run("main", "open_web_link", fmt::format(R"({{"id":{}}})", saved.text));
    EXPECT_EQ(opened.ok, c.opens) << c.url;
    if (!c.opens) {
      EXPECT_EQ(opened.text, std::string(ONLY_HTTP) + c.url);
    }
  }
  EXPECT_EQ(t.app.opened_uris(),
            (std::vector<std::string>{"HTTPS://example.org/a", "http://example.org"}));
  const auto links = t.run("main", "list_web_links", fmt::format(R"({{"target":{}}})", target));
  EXPECT_NE(links.text.find("mailto:ann@example.org"), std::string::npos);

  t.app.fail_open_uri("no browser");
  EXPECT_EQ(t.run("main", "open_web_link", R"({"id":1})").text,
            "Could not open the browser: no browser");
  ASSERT_TRUE(t.run("main", "delete_web_link", R"({"id":1})").ok);
  EXPECT_EQ(t.run("main", "open_web_link", R"({"id":1})").text,
            "The web link no longer exists in this tree");
}

TEST(Attachments, CountsAndTitlesInOrderWithTheFirstFailureForAll) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  const auto counts = t.run("main", "attachment_counts",
                            fmt::format(R"({{"target":{{"kind":"person","id":{}}}}})", person));
  ASSERT_TRUE(counts.ok) << counts.text;
  EXPECT_EQ(t.run("main", "resolve_targets", R"({"targets":[]})").text, "[]");
  const auto titles = resolve_targets({{kvr_core::model::LinkTargetKind::Person, person},
                                       {kvr_core::model::LinkTargetKind::Person, person + 100}},
                                      t.state);
  ASSERT_TRUE(titles);
  ASSERT_EQ(titles->size(), 2u);
  EXPECT_TRUE((*titles)[0].exists);
  EXPECT_FALSE((*titles)[1].exists);
}

}  // namespace
