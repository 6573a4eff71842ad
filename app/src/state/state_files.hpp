// How a state file of the application data folder is replaced: the new text goes to the sibling
// "<name>.json.tmp", is flushed, and is then renamed over the old file, whose folder is flushed
// in turn. A power cut or a crash at any moment leaves the old file or the new one, never a
// partial or empty file.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/reply.hpp"

namespace kivora_app::state_files {

// The two steps of `write`, apart for the tests that stop a writer between them.
Reply<std::filesystem::path> write_temporary(const std::filesystem::path& target,
                                             std::string_view text);
Reply<void> replace(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Creates the folder when needed and replaces the file `name` in it; the failure is the
// operating system's description of the error.
Reply<void> write(const std::filesystem::path& folder, std::string_view name,
                  std::string_view text);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read(const std::filesystem::path& file);

}  // namespace kivora_app::state_files
