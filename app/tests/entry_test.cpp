/*
 * Runs a table of command lines through `smoke_arguments` and compares what comes back. A list
 * means the switch was found and holds what follows it, possibly nothing; no value means the
 * switch was absent.
 */
#include "run/entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kivora_app::smoke_arguments;
using Args = std::vector<std::string>;

std::optional<Args> scan(Args command_line) {
  std::vector<char*> argv;
  // The loop takes references so that the pointers lead into `command_line` itself, which lives
  // until the call has returned. Pointers into loop copies would dangle.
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

}  // namespace
