// Flushing a finished file to stable storage by its path, for writes that bypassed SQLite's own
// flushes or were made outside it.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <system_error>

#include "kvr_core/file.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

inline Result<void> flush_written_file(const std::filesystem::path& path) {
  auto file = kvr_core::file::File::open(path, O_WRONLY);
  if (!file) return std::unexpected(StoreError::from_io(file.error()));
  if (auto flushed = kvr_core::file::flush_and_close(std::move(*file)); !flushed)
    return std::unexpected(StoreError::from_io(flushed.error()));
  return {};
}

}  // namespace kvr_store
