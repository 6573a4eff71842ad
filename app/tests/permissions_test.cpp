#include "platform/permissions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kivora_app::permissions;

TEST(Permissions, EventsAreGrantedToMainAndTreeWindowsOnly) {
  struct Case {
    std::string_view label;
    bool granted;
  };
  const Case cases[] = {
      {"main", true},  {"tree-1", true},   {"tree-42", true}, {"tree-", true},
      {"tree", false}, {"treex-1", false}, {"mainx", false},  {"xmain", false},
      {"Main", false}, {"", false},        {"other", false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_listen(c.label), c.granted) << c.label;
}

TEST(Permissions, GlobStarsMatchAnyRun) {
  EXPECT_TRUE(label_matches("*", ""));
  EXPECT_TRUE(label_matches("a*b*c", "aXbYbc"));
  EXPECT_FALSE(label_matches("a*b*c", "aXbYb"));
  EXPECT_TRUE(label_matches("**", "x"));
  EXPECT_FALSE(label_matches("", "x"));
}

TEST(Permissions, OnlyTheProgramsOwnOriginIsAnAppPage) {
  struct Case {
    std::string_view uri;
    bool release;
    bool development;
  };
  const Case cases[] = {
      {"kivora://localhost/index.html", true, true},
      {"kivora://localhost", true, true},
      {"kivora://localhost/?x#y", true, true},
      {"kivora://localhost.evil.example/", false, false},
      {"kivora://localhost:8080/", false, false},
      {"kivora://other/index.html", false, false},
      {"KIVORA://localhost/", false, false},
      {"http://localhost:5173/", false, true},
      {"http://localhost:51730/", false, false},
      {"http://localhost:5173@evil.example/", false, false},
      {"https://example.com/", false, false},
      {"about:blank", false, false},
      {"data:text/html,x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_app_page(c.uri, false), c.release) << c.uri;
    EXPECT_EQ(is_app_page(c.uri, true), c.development) << c.uri;
  }
}

}  // namespace
