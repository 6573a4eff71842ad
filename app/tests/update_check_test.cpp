/*
 * Tests the steps from a release feed to an accepted package: versions are parsed and compared,
 * endpoints are checked and filled in, and their answers give an update, no update or an error.
 * The download is then held to its size limits, and the file's own version is compared with the
 * offered and the running one. Most tests run a table of cases, and those that need the network
 * use a fake HTTPS server on this machine. No dialogs or installation take part here.
 */
#include "updates/update_check.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/reply.hpp"
#include "fake_https_server.hpp"
#include "state/config.hpp"

namespace {

using namespace kivora_app;
using updates::Update;

// A text that does not parse fails the test but yields a default version, so the caller goes on
// without reading an empty result.
updates::Version version(std::string_view text) {
  auto parsed = updates::parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(updates::Version{});
}

TEST(UpdateCheck, VersionsFollowSemanticVersionOrder) {
  // Each entry must be less than the next. Numbers compare as numbers, so beta.2 comes before
  // beta.11 and 1.2.0 before 1.10.0, where comparing as text would turn both around. A build
  // suffix also counts here: 1.0.0+build.1 comes after 1.0.0.
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                             "1.0.0-rc.1",  "1.0.0",         "1.0.0+build.1",
                             "1.0.1",       "1.2.0",         "1.10.0",
                             "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(version(ascending[i]), version(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
    // Writing a parsed version out again must give the same text, with its pre-release and build
    // parts.
    EXPECT_EQ(updates::to_string(version(ascending[i])), ascending[i]);
  }
  EXPECT_EQ(version("1.0.0") <=> version("1.0.0"), std::strong_ordering::equal);
  // In turn: a missing part, a leading zero, an empty pre-release, a leading zero in a numeric
  // pre-release part, a prefix, an empty build part, an empty middle part and no text.
  for (const char* bad : {"1.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.0+", "1..0", ""})
    EXPECT_FALSE(updates::parse_version(bad)) << bad;
}

TEST(UpdateCheck, EndpointsMustBeGivenAndSecure) {
  // The endpoints are judged when the updater is made, before there is any request.
  auto none = updates::make_updater({}, "key");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Updater does not have any endpoints set.");
  // One plain http address spoils the whole list, even behind a secure one.
  auto plain = updates::make_updater({"https://a/latest.json", "http://b/latest.json"}, "key");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(),
            "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST(UpdateCheck, PlaceholdersAreFilledPlainOrEncoded) {
  // The keys go from specific to general: the first adds "-bin" to the second, and a feed is
  // searched in that order.
  const auto keys = updates::platform_keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], keys[1] + "-bin");
#if defined(__x86_64__)
  EXPECT_EQ(keys[1], "linux-x86_64");
#endif
  // Placeholders are found with plain braces and with braces written as %7B and %7D. The version
  // put in is percent-encoded: "+" becomes %2B, the control byte %01 and the two bytes of the
  // accented letter %C3%A9, while letters, digits, "." and "-" stay.
  EXPECT_EQ(updates::fill_placeholders(
                "https://h/{{target}}-{{arch}}/%7B%7Bbundle_type%7D%7D?v={{current_version}}",
                "1.0.0-rc.1+b\x01\xc3\xa9"),
            "https://h/" + keys[1] + "/bin?v=1.0.0-rc.1%2Bb%01%C3%A9");
}

// The signature is a fixed text; the feed check hands it on as it stands and does not verify it.
std::string download(const std::string& url) {
  return R"({"url":")" + url + R"(","signature":"c2ln"})";
}

// The platforms are given as bare JSON members without outer braces, so a case can join several
// with a comma.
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
  // The expected reply has three forms: an update, an empty value when there is nothing newer, and
  // an error.
  struct Case {
    const char* what;
    Answer first, second;
    kivora_app::Reply<std::optional<Update>> expected;
  };
  // The first usable answer decides. A 204 ends the search as "no update", although the second
  // endpoint offers 2.0.0, while a 500 passes on to the second. If no endpoint gives a usable
  // answer, the fault found in a body is reported rather than the general text, which is left for
  // the case where there were only failing statuses.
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
      {"a declared size",
       {200,
        release("2.0.0",
                "\"" + keys[1] + R"(":{"url":"https://d/fallback","signature":"c2ln","size":42})")},
       {404, ""},
       Update{"2.0.0", "New", "https://d/fallback", "c2ln", 42}},
      {"a size that is no number of bytes",
       {200, release("2.0.0",
                     "\"" + keys[1] + R"(":{"url":"https://d/f","signature":"c2ln","size":-1})")},
       {404, ""},
       std::unexpected(
           std::string("the `size` field of the updater response is not a number of bytes"))},
      {"only failing statuses", {404, ""}, {503, ""}, std::unexpected(no_release)},
      {"no entry for this platform",
       {200, release("2.0.0", "\"windows-x86_64\":" + download("https://d/w"))},
       {404, ""},
       std::unexpected("None of the fallback platforms `" + keys[0] + ", " + keys[1] +
                       "` were found in the response `platforms` object")},
  };
  // One updater serves all cases. The first endpoint has placeholders, so it is reached only if
  // they are filled with this platform's key.
  const auto updater = updates::make_updater(
      {server.origin() + "/{{target}}-{{arch}}/first.json", server.origin() + "/second.json"},
      "key", server.settings());
  ASSERT_TRUE(updater) << updater.error();
  for (const auto& c : cases) {
    // Each case puts its own answers over those of the case before.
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
  // Port 1 of this machine is expected to have no listener, so the connection itself fails and no
  // HTTP status arrives.
  auto updater = updates::make_updater({"https://127.0.0.1:1/latest.json"}, "key");
  ASSERT_TRUE(updater);
  auto checked = updates::check(*updater, version("1.0.0"));
  ASSERT_FALSE(checked);
  // The wording comes from the transport, so the test asks only that there is a text and that it
  // is not the general one.
  EXPECT_FALSE(checked.error().empty());
  EXPECT_NE(checked.error(), "Could not fetch a valid release JSON from the remote");
}

TEST(UpdatePackage, AFileNamesItsOwnVersionOnce) {
  // The mark is joined to the versions at run time. A literal holding both would put a second
  // version into this test program's own file, and the check at the end of this test would fail.
  const std::string mark = updates::PACKAGE_VERSION_MARK;
  const std::string none = "The update does not name its version.";
  struct Case {
    const char* what;
    std::string file;
    kivora_app::Reply<std::string> version;
  };
  // A version counts only when a NUL or a line end closes it, so one that runs to the end of the
  // file is not taken. A mark with nothing behind it is skipped, and repeats are accepted as long
  // as they agree.
  const Case cases[] = {
      {"ended by a NUL",
       "\x7f"
       "ELF..." +
           mark + "2.0.0" + std::string(1, '\0') + "...",
       "2.0.0"},
      {"ended by a line end", "#!/bin/sh\n# " + mark + "2.1.0-rc.1\n", "2.1.0-rc.1"},
      {"after the bare mark", mark + std::string(1, '\0') + mark + "2.0.0\n", "2.0.0"},
      {"twice the same", mark + "2.0.0\n" + mark + "2.0.0\n", "2.0.0"},
      {"two versions", mark + "2.0.0\n" + mark + "1.0.0\n",
       std::unexpected(std::string("The update names more than one version of itself."))},
      {"not a version", mark + "two\n", std::unexpected(none)},
      {"unended at the end", "x" + mark + "2.0.0", std::unexpected(none)},
      {"no mark", "#!/bin/sh\necho 2.0.0\n", std::unexpected(none)},
  };
  for (const auto& c : cases) {
    auto found = updates::package_version(c.file);
    const kivora_app::Reply<std::string> text =
        found ? kivora_app::Reply<std::string>(updates::to_string(*found))
              : std::unexpected(found.error());
    EXPECT_EQ(text, c.version) << c.what;
  }
  // This very program names the version it runs as.
  std::ostringstream program;
  // The link /proc/self/exe leads to the file of the running process, which is read whole as
  // bytes.
  program << std::ifstream("/proc/self/exe", std::ios::binary).rdbuf();
  auto own = updates::package_version(program.str());
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(updates::to_string(*own), config::Identity{}.version);
}

TEST(UpdatePackage, AVerifiedFileMustBeTheOfferedNewerRelease) {
  const std::string file = std::string(updates::PACKAGE_VERSION_MARK) + "2.0.0\n";
  const Update offered{"2.0.0", std::nullopt, "https://d/k", "c2ln"};
  EXPECT_TRUE(updates::check_package(file, offered, version("1.0.0")));
  // The file says 2.0.0 and the feed 2.0.1. Both are newer than the running 1.0.0, but they must
  // also agree.
  EXPECT_EQ(
      updates::check_package(file, Update{"2.0.1", {}, "https://d/k", "c2ln"}, version("1.0.0")),
      std::unexpected(
          std::string("The update is version 2.0.0, not the 2.0.1 that the release feed "
                      "offers.")));
  // An equal version is refused too: the file has to be strictly newer than the running program.
  EXPECT_EQ(updates::check_package(file, offered, version("2.0.0")),
            std::unexpected(
                std::string("The update's version 2.0.0 is not newer than the running 2.0.0.")));
}

TEST(UpdateDownload, StopsPastTheDeclaredSizeOrTheCap) {
  http::init();
  test_http::FakeHttpsServer server;
  ASSERT_TRUE(server.ok());
  auto updater =
      updates::make_updater({server.origin() + "/latest.json"}, "key", server.settings());
  ASSERT_TRUE(updater);
  // A cap of 1 MiB keeps the test small; the big body is one byte longer than that.
  updater->max_download = 1u << 20;
  const std::string big((1u << 20) + 1, 'x');
  server.reply("/big", 200, big);
  // The empty last argument leaves out the length header, so the excess shows only while the bytes
  // arrive.
  server.reply("/big-unsized", 200, big, "");
  server.reply("/small", 200, "12345");
  struct Case {
    const char* what;
    std::string path;
    std::optional<std::uint64_t> size;
    kivora_app::Reply<std::size_t> received;
  };
  const std::string capped = "The update is larger than 1 MiB, the most an update may be.";
  // The cap holds whatever the feed declares: 5 MiB declared still fails at 1 MiB. Below the cap
  // the declared size is the limit, so 5 bytes pass for a declared 5 and fail for a declared 4.
  const Case cases[] = {
      {"over the cap by its length", "/big", std::nullopt, std::unexpected(capped)},
      {"over the cap as it streams", "/big-unsized", std::nullopt, std::unexpected(capped)},
      {"a declared size over the cap", "/big", 5u << 20, std::unexpected(capped)},
      {"over the declared size", "/small", 4,
       std::unexpected(std::string("The update is larger than the 4 bytes its release feed "
                                   "declares."))},
      {"the declared size", "/small", 5, 5},
      {"no size under the cap", "/small", std::nullopt, 5},
  };
  for (const auto& c : cases) {
    Update update{"2.0.0", std::nullopt, server.origin() + c.path, "c2ln", c.size};
    // Adds up the bytes reported to the progress callback. They must stay within the cap even when
    // the download is refused.
    std::size_t chunks = 0;
    bool ended = false;
    auto file = updates::download(
        *updater, update, [&](std::size_t length, auto) { chunks += length; },
        [&] { ended = true; });
    const kivora_app::Reply<std::size_t> received =
        file ? kivora_app::Reply<std::size_t>(file->size()) : std::unexpected(file.error());
    EXPECT_EQ(received, c.received) << c.what;
    EXPECT_LE(chunks, updater->max_download) << c.what;
    // The end callback runs for a complete download and not for a refused one.
    EXPECT_EQ(ended, file.has_value()) << c.what;
  }
}

}  // namespace
