// Report and chart files: the finished CSV, PDF, SVG or PNG image that the user interface made
// of a report, book or chart, checked for its extension, size and signature and written to the
// path the user chose. The file appears complete or not at all, and an existing file is
// replaced only when the user confirmed it. None of this touches the tree.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/reply.hpp"

namespace kivora_app::reports {

// The answer that makes the user interface ask whether to replace the file.
inline constexpr std::string_view CONFIRM_OVERWRITE = "Confirm overwrite: this file already exists";

// Writes `bytes` to a hidden ".<name>.<pid>-<nanoseconds>.part" sibling, flushes it, then links
// it to the target (never replacing anything) or, with `overwrite`, renames it over the target.
// After a failure the target is as it was and no temporary file is left.
Reply<void> write_export_file(const std::filesystem::path& target,
                              std::span<const std::uint8_t> bytes, bool overwrite);

// Whether anything, a dangling link included, is at a path named .pdf, .csv, .svg or .png.
Reply<bool> export_path_exists(const std::string& path);

Reply<void> report_export_pdf(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              std::optional<bool> overwrite);
Reply<void> report_export_csv(const std::string& path, const std::string& csv,
                              std::optional<bool> overwrite);

}  // namespace kivora_app::reports

namespace kivora_app::workspaces {

Reply<void> chart_export(const std::string& path, const std::string& svg,
                         std::optional<bool> overwrite);
Reply<void> chart_export_png(const std::string& path, const std::vector<std::uint8_t>& bytes,
                             std::optional<bool> overwrite);

}  // namespace kivora_app::workspaces
