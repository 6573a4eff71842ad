// The command-line self-test that `kivora --smoke …` runs instead of the application.
#pragma once

#include <string>
#include <vector>

namespace kivora_app::smoke {

inline constexpr int PASSED = 0;
inline constexpr int FAILED = 1;
inline constexpr int USAGE = 2;

// Runs the mode that the first argument names and returns the exit code. The arguments are the
// command line's bytes; a path among them that is not UTF-8 is refused.
int run(const std::vector<std::string>& arguments);

}  // namespace kivora_app::smoke
