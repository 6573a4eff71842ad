// Reading a file handed in for import, failures as the system's error: a bounded or whole read
// that takes EINTR in its stride and stops at the end of the file.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "kvr_zip/io.hpp"

namespace kvr_migrate::detail {

std::expected<kvr_zip::File, std::error_code> open_read_only(const std::filesystem::path& path);

// Reads into `buffer` until `size` bytes are in or the file ends; gives the bytes read.
std::expected<std::size_t, std::error_code> read_up_to(const kvr_zip::File& file, char* buffer,
                                                       std::size_t size);

// The first `limit` bytes, or all of a shorter file.
std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path,
                                                       std::size_t limit);

// The whole file.
std::expected<std::string, std::error_code> read_whole(const std::filesystem::path& path);

}  // namespace kvr_migrate::detail
