// The integrity and foreign-key check of a tree file by its path, on read-only connections of
// its own, with the messages of Store::verify_integrity. A large file is checked in parts at
// once: the whole file's structure (every page in exactly one tree or the free list, and each
// row's constraints) in one part, and what the full check adds to it (each index against its
// table's rows, the rows split by rowid) in many others, which together cover all that SQLite's
// full integrity check covers. A failure found in parts is named by the full check's own first
// row.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

Result<sqlite::Connection> open_read_only(const std::filesystem::path& path);

// The whole check on one connection, as Store::verify_integrity runs it.
Result<void> verify_connection(sqlite::Connection& db);

// In parts on up to ten threads when the file is large enough to gain by it, else on one
// connection.
Result<void> verify_file_integrity(const std::filesystem::path& path);
// Always in parts, on `workers` threads.
Result<void> verify_file_in_parts(const std::filesystem::path& path, std::size_t workers);

}  // namespace kvr_store
