#include "smoke/smoke.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "kvr_core/sha256.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_test/testdata.hpp"
#include "smoke/smoke_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::smoke::FIXTURE;

// The fixture is part of what the self-test's reports mean: any change to a byte shows here.
TEST(SmokeFixture, IsTheFamilyFileByteForByte) {
  EXPECT_EQ(FIXTURE.size(), 1258u);
  EXPECT_EQ(std::ranges::count(FIXTURE, '\n'), 93);
  EXPECT_EQ(FIXTURE.find('\r'), std::string_view::npos);
  EXPECT_TRUE(FIXTURE.starts_with("0 HEAD\n"));
  EXPECT_TRUE(FIXTURE.ends_with("\n0 TRLR\n"));
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(FIXTURE.data()), FIXTURE.size());
  EXPECT_EQ(kvr_core::sha256_hex(bytes),
            "8704106742aeea75d5d0cb91c8b73e1caa5385e5a2183bd18380ccf54b026924");
  // The only letters outside ASCII: the í of Míra and the é of café.
  std::string outside;
  for (char c : FIXTURE) {
    if (static_cast<unsigned char>(c) >= 0x80) outside += c;
  }
  EXPECT_EQ(outside, "\u00ed\u00e9");
}

struct Refusal {
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  std::string stderr_text;
};

// Usage errors exit with 2 before anything is created.
TEST(Smoke, UsageErrorsCreateNothing) {
  const kvr_test::TempDir dir;
  const std::string at = dir.path().string();
  const Refusal cases[] = {
      {{},
       "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke "
       "gedcom-exchange | kivora --smoke <tree.db> <file.ged>\n"},
      {{"@/tree.kvr"}, "smoke: missing gedcom path\n"},
      {{"@/tree.kvr", ""}, "smoke: missing gedcom path\n"},
      // Mode words are case-sensitive: this is a tree path.
      {{"@/Self-Test"}, "smoke: missing gedcom path\n"},
      // A path that is not UTF-8 would name another file once made text.
      {{"@/tr\xff"
        "ee.kvr",
        "@/in.ged"},
       "smoke: path is not valid UTF-8: @/tr\uFFFDee.kvr\n"},
      {{"@/tree.kvr", "@/in\xc3.ged", "ignored"},
       "smoke: path is not valid UTF-8: @/in\uFFFD.ged\n"},
  };
  auto placed = [&](std::string text) {
    for (auto found = text.find('@'); found != std::string::npos; found = text.find('@', found))
      text.replace(found, 1, at);
    return text;
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments) arguments.push_back(placed(argument));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = kivora_app::smoke::run(arguments);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), placed(c.stderr_text));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, kivora_app::smoke::USAGE);
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.stderr_text;
  }
}

// A second run over the same tree stops before its import, since its exports are there: the
// tree keeps what the first run put in it.
TEST(Smoke, TreeImportChecksItsExportsFirst) {
  const kvr_test::TempDir dir;
  const fs::path gedcom = dir.path() / "family.ged";
  std::ofstream(gedcom, std::ios::binary) << FIXTURE;
  const std::string tree = (dir.path() / "tree.kvr").string();
  const std::vector<std::string> arguments = {tree, gedcom.string()};
  testing::internal::CaptureStdout();
  EXPECT_EQ(kivora_app::smoke::run(arguments), kivora_app::smoke::PASSED);
  (void)testing::internal::GetCapturedStdout();
  const auto people = [&] {
    auto store = kvr_store::Store::open_kvr(tree);
    EXPECT_TRUE(store);
    return store ? store->stats().value().persons : -1;
  };
  const auto before = people();

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kivora_app::smoke::run(arguments), kivora_app::smoke::FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "smoke: cannot create " + tree +
                ".export-5.5.1.ged: a file with that name already exists; choose a new path; "
                "nothing was imported\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(people(), before);
}

}  // namespace
