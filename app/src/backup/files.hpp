// File helpers shared by the backup writer, the verifier and restore.
#pragma once

#include <fcntl.h>

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "kvr_core/file.hpp"
#include "kvr_zip/io.hpp"

namespace kivora_app::backup {

// The system's description of an I/O failure, as the store words it.
std::string io_text(const std::error_code& error);

// A new file that must not exist yet, open for writing (O_RDWR when `readable`).
std::expected<kvr_core::file::File, std::error_code> create_new(const std::filesystem::path& path,
                                                                unsigned mode,
                                                                bool readable = false);

// Flushes an open file to stable storage, keeping it open.
std::expected<void, std::error_code> full_flush(int fd);

// Removes a file, ignoring a failure.
void remove_quietly(const std::filesystem::path& path);

}  // namespace kivora_app::backup
