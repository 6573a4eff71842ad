#include "kivora_app/smoke.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "kvr_core/unicode.hpp"

namespace kivora_app::smoke {

namespace {

constexpr std::string_view USAGE_LINE =
    "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke "
    "gedcom-exchange | kivora --smoke <tree.db> <file.ged>";

constexpr std::array<std::string_view, 3> MODES = {"self-test", "first-person", "gedcom-exchange"};

int fail_with(std::string_view line, int code) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  return code;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail_with(USAGE_LINE, USAGE);
  const std::string& first = arguments.front();
  bool named_mode = std::ranges::find(MODES, first) != MODES.end();
  if (!named_mode && arguments.size() < 2) return fail_with("smoke: missing gedcom path", USAGE);
  if (!named_mode) {
    for (std::size_t i = 0; i < 2; ++i) {
      if (!kvr_core::unicode::is_valid_utf8(arguments[i])) {
        return fail_with(
            "smoke: a path is not valid UTF-8: " + kvr_core::unicode::decode_lossy(arguments[i]),
            FAILED);
      }
    }
  }
  // The self-test modes come with the importer; until then every mode reports that it cannot run.
  return fail_with("smoke: " + (named_mode ? first : std::string("tree import")) +
                       " is not available in this build",
                   FAILED);
}

}  // namespace kivora_app::smoke
