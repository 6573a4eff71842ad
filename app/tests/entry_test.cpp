#include "kivora_app/entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivora_app/smoke.hpp"

namespace {

using kivora_app::smoke_arguments;
using Args = std::vector<std::string>;

std::optional<Args> scan(Args command_line) {
  std::vector<char*> argv;
  for (auto& arg : command_line) argv.push_back(arg.data());
  return smoke_arguments(argv);
}

struct ScanCase {
  Args command_line;
  std::optional<Args> smoke;
};

const ScanCase SCAN_CASES[] = {
    {{"kivora", "--smoke", "self-test"}, Args{"self-test"}},
    {{"kivora", "--smoke"}, Args{}},
    {{"kivora", "tree.kvr", "--smoke", "a", "b"}, Args{"a", "b"}},
    {{"kivora", "--smoke", "a", "--smoke", "b"}, Args{"a", "--smoke", "b"}},
    {{"kivora", "--smoke=self-test"}, std::nullopt},
    {{"kivora", "--SMOKE"}, std::nullopt},
    {{"kivora", "-smoke"}, std::nullopt},
    {{"kivora"}, std::nullopt},
    // The program's own name counts as an element.
    {{"--smoke", "first-person"}, Args{"first-person"}},
    // Arguments are bytes: one that is not UTF-8 neither stops the scan nor changes.
    {{"kivora", "\xff\xfe.kvr", "--smoke", "x\xc3", "y.ged"}, Args{"x\xc3", "y.ged"}},
    {{"kivora", "\xff"}, std::nullopt},
};

TEST(Entry, TheSelfTestGetsTheArgumentsAfterTheFirstSwitch) {
  for (const auto& c : SCAN_CASES) {
    EXPECT_EQ(scan(c.command_line), c.smoke) << testing::PrintToString(c.command_line);
  }
}

struct SmokeCase {
  Args arguments;
  int code;
  std::string stderr_text;
};

TEST(Smoke, UsageAndRefusedArguments) {
  const SmokeCase cases[] = {
      {{},
       kivora_app::smoke::USAGE,
       "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke "
       "gedcom-exchange | kivora --smoke <tree.db> <file.ged>\n"},
      {{"tree.kvr"}, kivora_app::smoke::USAGE, "smoke: missing gedcom path\n"},
      {{"tr\xff"
        "ee.kvr",
        "in.ged"},
       kivora_app::smoke::FAILED,
       "smoke: a path is not valid UTF-8: tr\uFFFDee.kvr\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    int code = kivora_app::smoke::run(c.arguments);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
    EXPECT_EQ(code, c.code);
  }
}

}  // namespace
