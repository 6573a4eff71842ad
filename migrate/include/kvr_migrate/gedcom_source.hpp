// The GEDCOM records of a file handed in for import, read without touching any tree: from a
// loose GEDCOM file, or from the single GEDCOM entry of a ZIP archive.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_zip/reader.hpp"

namespace kvr_migrate {

// A file that begins with "PK" is taken as an archive, which must hold exactly one entry named
// *.ged or *.gedcom; anything else is read whole as GEDCOM text.
Result<kvr_gedcom::GedcomData> read_gedcom_source(const std::filesystem::path& path);

// The positions, in directory order, of the entries named *.ged or *.gedcom (any case).
std::vector<std::size_t> gedcom_entries(const kvr_zip::ZipArchive& archive);

}  // namespace kvr_migrate
