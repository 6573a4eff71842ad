// Putting a GEDCOM text on disk: the file appears at the destination complete or not at all, is
// never written over an existing file or the open tree's own file, and is on the disk before it
// takes the destination's name.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "kvr_gedcom/writer.hpp"
#include "kvr_store/db/safe_write.hpp"

namespace kvr_migrate::gedcom {

// Writes `text` byte for byte. `protected_paths` are the files that must never be replaced
// (the open document). Nothing but the destination is left behind, on failure not even that.
kvr_store::safe_write::Outcome<> write_export_file(
    const std::filesystem::path& destination,
    std::span<const std::filesystem::path> protected_paths, std::string_view text);

// The same for a text made while it is written: `write` puts it into the sink it is given (the
// temporary file), piece by piece, and returns false when the sink stopped it.
using TextWriter = std::function<bool(kvr_gedcom::TextSink&)>;
kvr_store::safe_write::Outcome<> write_export_file(
    const std::filesystem::path& destination,
    std::span<const std::filesystem::path> protected_paths, const TextWriter& write);

}  // namespace kvr_migrate::gedcom
