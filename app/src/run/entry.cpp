/*
 * Picks the self-test or the application from the command line, after fixing the allocator's
 * settings while no other thread runs.
 */
#include "run/entry.hpp"

#include <algorithm>
#include <string_view>

#include "run/allocator.hpp"
#include "run/run.hpp"
#include "smoke/smoke.hpp"

namespace kivora_app {

std::optional<std::vector<std::string>> smoke_arguments(std::span<char* const> argv) {
  auto is_switch = [](const char* arg) { return std::string_view(arg) == "--smoke"; };
  auto found = std::ranges::find_if(argv, is_switch);
  if (found == argv.end()) return std::nullopt;
  // When "--smoke" is the last argument this is an empty list, which still selects the self-test.
  return std::vector<std::string>(found + 1, argv.end());
}

int main(int argc, char** argv) {
  run::settle_allocator();
  std::span<char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (auto smoke = smoke_arguments(arguments)) return smoke::run(*smoke);
  return run::run(arguments);
}

}  // namespace kivora_app
