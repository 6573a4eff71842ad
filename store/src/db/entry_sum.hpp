// An order-blind sum of index entries, so that a table's rows and one of its indexes are
// compared by reading each once in its own order rather than by a look-up a row: the SQL
// aggregate `entry_sum(collations, key..., rowid)` adds a keyed hash of each entry as the
// index compares it (under its columns' collations, a whole number stored as a real the same
// as the integer), so that two sets of entries that the index holds as equal sum the same and
// any other two differ but by chance, one in 2^64 for a key the file cannot know.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace kvr_store {

struct EntrySumKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// A fresh key from the system's random source.
EntrySumKey random_entry_sum_key();

// Registers `entry_sum` on `db` with `key`, which must outlive the connection's use of it.
// `collations` holds a letter a key column: 'b' BINARY, 'n' NOCASE, 'r' RTRIM.
Result<void> add_entry_sum(sqlite::Connection& db, const EntrySumKey& key);

}  // namespace kvr_store
