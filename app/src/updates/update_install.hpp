// Installing a downloaded and verified update: the new program file takes the place of the
// running one when the user may replace it; otherwise it is saved in the Downloads folder for
// the user to install. Then the program starts itself again, with its own command line.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"

namespace kivora_app::updates {

struct Installation {
  std::filesystem::path program;                   // the running program's file, as it was at start
  std::vector<std::string> arguments;              // its command line, its name first
  std::optional<std::filesystem::path> downloads;  // XDG Downloads, else home
  // Whether the user may write a path; empty: the system's answer. Tests replace it, as the
  // system answers yes to everything for root.
  std::function<bool(const std::filesystem::path&)> writable;
};

// The running program, resolved now: once it has been replaced its file names the old one.
Installation this_program(std::span<char* const> arguments);

// Puts `file`, the program of `version`, in the program's place. When the program or its folder
// cannot be written, saves it as "kivora-<version>" in the downloads folder, replacing nothing,
// and fails with a sentence that names the saved file and how to install it.
Reply<void> install(std::string_view file, std::string_view version,
                    const Installation& installation);

// Replaces this process with the program, started with the same command line. Returns only
// when that fails, with the reason.
std::string restart(const Installation& installation);

}  // namespace kivora_app::updates
