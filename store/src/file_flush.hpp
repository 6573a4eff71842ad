// Flushing a finished file to stable storage by its path, for writes that bypassed SQLite's own
// flushes or were made outside it.
#pragma once

#include <fcntl.h>

#include <filesystem>
#include <system_error>

#include "kvr_store/store.hpp"

namespace kvr_store {

inline Result<void> flush_written_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(StoreError::from_io({errno, std::system_category()}));
  if (auto flushed = Store::fsync_file(fd); !flushed)
    return std::unexpected(StoreError::from_io(flushed.error()));
  return {};
}

}  // namespace kvr_store
