// The steps of portraits that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/media/portraits.hpp"

namespace kvr_store::portraits {

// Clears the person's portrait flag and, with a media id, links the item when needed and flags
// it. Only for use inside an edit frame (or an import): it records no entry of its own.
Result<void> mark(sqlite::Connection& db, std::int64_t person_id,
                  std::optional<std::int64_t> media_id);

}  // namespace kvr_store::portraits
