// What a file handed in for import holds, described before anything is imported: its kind,
// size and hash, whether its genealogy records can be read, how many there are, and what the
// user should be warned of or is advised to do. Changes no tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_migrate/recognition.hpp"

namespace kvr_migrate {

// What to do with a Family Tree Maker tree, which is not read here.
inline constexpr std::string_view FTM_ADVICE =
    "Open the tree in Family Tree Maker, choose File \u2192 Export and pick GEDCOM as the output "
    "format, then import the exported .ged file here.";

struct MigrationPreview {
  std::string source_path;  // the path as text, invalid UTF-8 replaced
  MigrationSource source_format;
  std::uint64_t file_size = 0;
  std::string sha256;
  bool readable = false;  // the records were read and counted
  std::vector<std::string> warnings;
  std::vector<std::string> recommendations;
  std::optional<ImportSummary> records;  // only when readable
};

void append_json(std::string& out, const MigrationPreview& preview);

// Fails only when the file cannot be recognised, sized or hashed; records that cannot be read
// leave `readable` false with the reason among the warnings.
Result<MigrationPreview> preview(const std::filesystem::path& path);

class KeptPreview;
// The same, keeping the records read in `kept` for a new tree made from the file next.
Result<MigrationPreview> preview(const std::filesystem::path& path, KeptPreview& kept);

// The counts of records read from a file, as an import would bring them in.
ImportSummary count_records(const kvr_gedcom::GedcomData& data);

}  // namespace kvr_migrate
