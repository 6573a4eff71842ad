// Recognition in its two halves, for a caller that hashes the file beside other work: what the
// first bytes and the size make of a file, and the hash added to it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "kvr_migrate/recognition.hpp"

namespace kvr_migrate::detail {

// `detect_format` after its reads: the kind, with every `sha256` left empty.
Result<MigrationSource> recognise(const std::filesystem::path& path, std::string_view head,
                                  std::uint64_t size);
// Fills the hash of a kind that carries one.
void set_sha256(MigrationSource& source, const std::string& sha256);

}  // namespace kvr_migrate::detail
