#include "kivora_app/update_check.hpp"

#include <gtest/gtest.h>

#include "fake_https_server.hpp"

namespace {

using namespace kivora_app;
using updates::Update;

updates::Version version(std::string_view text) {
  auto parsed = updates::parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(updates::Version{});
}

TEST(UpdateCheck, VersionsFollowSemanticVersionOrder) {
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.0+build.1",
                             "1.0.1",       "1.2.0",         "1.10.0",
                             "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(version(ascending[i]), version(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(updates::to_string(version(ascending[i])), ascending[i]);
  }
  EXPECT_EQ(version("1.0.0") <=> version("1.0.0"), std::strong_ordering::equal);
  for (const char* bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.0+", "1..0", ""})
    EXPECT_FALSE(updates::parse_version(bad)) << bad;
}

TEST(UpdateCheck, EndpointsMustBeGivenAndSecure) {
  auto none = updates::make_updater({}, "key");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Updater does not have any endpoints set.");
  auto plain = updates::make_updater({"https://a/latest.json", "http://b/latest.json"}, "key");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(),
            "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST(UpdateCheck, PlaceholdersAreFilledPlainOrEncoded) {
  const auto keys = updates::platform_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], keys[1] + "-bin");
#if defined(__x86_64__)
  EXPECT_EQ(keys[1], "linux-x86_64");
#endif
  EXPECT_EQ(updates::fill_placeholders(
                "https://h/{{target}}-{{arch}}/%7B%7Bbundle_type%7D%7D?v={{current_version}}",
                "1.0.0-rc.1+b\x01\xc3\xa9"),
            "https://h/" + keys[1] + "/bin?v=1.0.0-rc.1%2Bb%01%C3%A9");
}

std::string download(const std::string& url) {
  return R"({"url":")" + url + R"(","signature":"c2ln"})";
}

std::string release(const std::string& version, const std::string& platforms) {
  return R"({"version":")" + version + R"(","notes":"New","platforms":{)" + platforms + "}}";
}

TEST(UpdateCheck, FeedAnswersDecideInEndpointOrder) {
  http::init();
  test_http::FakeHttpsServer server;
  ASSERT_TRUE(server.ok());
  const auto keys = updates::platform_keys();
  const std::string exact = "\"" + keys[0] + "\":" + download("https://d/exact");
  const std::string fallback = "\"" + keys[1] + "\":" + download("https://d/fallback");
  const Update newer{"2.0.0", "New", "https://d/fallback", "c2ln"};
  const std::string no_release = "Could not fetch a valid release JSON from the remote";
  struct Answer {
    int status;
    std::string body;
  };
  struct Case {
    const char* what;
    Answer first, second;
    std::expected<std::optional<Update>, std::string> expected;
  };
  const Case cases[] = {
      {"a newer release", {200, release("2.0.0", fallback)}, {404, ""}, newer},
      {"the exact key first",
       {200, release("2.0.0", fallback + "," + exact)},
       {404, ""},
       Update{"2.0.0", "New", "https://d/exact", "c2ln"}},
      {"a download at the top level",
       {200, R"({"version":"2.0.0","url":"https://d/top","signature":"c2ln"})"},
       {404, ""},
       Update{"2.0.0", std::nullopt, "https://d/top", "c2ln"}},
      {"204 is no update", {204, ""}, {200, release("2.0.0", fallback)}, std::nullopt},
      {"the same version", {200, release("1.0.0", fallback)}, {404, ""}, std::nullopt},
      {"a pre-release of it", {200, release("1.0.0-beta.1", fallback)}, {404, ""}, std::nullopt},
      {"a failing first endpoint", {500, "oops"}, {200, release("2.0.0", fallback)}, newer},
      {"a bad body, then a 404",
       {200, "<html>"},
       {404, ""},
       std::unexpected(std::string("the updater response is not a JSON object"))},
      {"no signature",
       {200, R"({"version":"2.0.0","platforms":{")" + keys[1] + R"(":{"url":"https://d"}}})"},
       {503, ""},
       std::unexpected(std::string("the `signature` field was not set on the updater response"))},
      {"no url",
       {200, R"({"version":"2.0.0"})"},
       {503, ""},
       std::unexpected(std::string("the `url` field was not set on the updater response"))},
      {"only failing statuses", {404, ""}, {503, ""}, std::unexpected(no_release)},
      {"no entry for this platform",
       {200, release("2.0.0", "\"windows-x86_64\":" + download("https://d/w"))},
       {404, ""},
       std::unexpected("None of the fallback platforms `" + keys[0] + ", " + keys[1] +
                       "` were found in the response `platforms` object")},
  };
  const auto updater = updates::make_updater(
      {server.origin() + "/{{target}}-{{arch}}/first.json", server.origin() + "/second.json"},
      "key", server.settings());
  ASSERT_TRUE(updater) << updater.error();
  for (const auto& c : cases) {
    server.reply("/" + keys[1] + "/first.json", c.first.status, c.first.body);
    server.reply("/second.json", c.second.status, c.second.body);
    EXPECT_EQ(updates::check(*updater, version("1.0.0")), c.expected) << c.what;
  }
  auto asked = server.requests();
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked[0].headers.find("Accept: application/json"), std::string::npos);
  EXPECT_NE(asked[0].headers.find("User-Agent: kivora-updater/"), std::string::npos);
}

TEST(UpdateCheck, AnUnreachableEndpointGivesItsTransportFailure) {
  http::init();
  auto updater = updates::make_updater({"https://127.0.0.1:1/latest.json"}, "key");
  ASSERT_TRUE(updater);
  auto checked = updates::check(*updater, version("1.0.0"));
  ASSERT_FALSE(checked);
  EXPECT_FALSE(checked.error().empty());
  EXPECT_NE(checked.error(), "Could not fetch a valid release JSON from the remote");
}

}  // namespace
