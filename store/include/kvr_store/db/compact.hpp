// Compacting the tree file: rebuilding the open document in place so that the space of deleted
// rows goes back to the file system, after a check that it is sound enough to rebuild.
#pragma once

#include <cstdint>
#include <string>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::tools {

// Sizes are the page count times the page size as the connection sees them, not the size of
// the file and its write-ahead log on disk.
struct CompactResult {
  std::int64_t bytes_before = 0;
  std::int64_t bytes_after = 0;
  std::string integrity;  // always "ok" in a result
  bool operator==(const CompactResult&) const = default;
};

// The database's size in bytes.
Result<std::int64_t> file_size(Store& store);

// Refuses a document that fails the integrity check, naming the first problem and changing
// nothing; otherwise vacuums it and truncates the write-ahead log. Opens no edit and leaves the
// undo history as it is; it fails while a transaction or a statement of the connection is open.
Result<CompactResult> compact_file(Store& store);

void append_json(std::string& out, const CompactResult& result);

}  // namespace kvr_store::tools
