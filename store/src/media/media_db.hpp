// The steps of media that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/media/media.hpp"

namespace kvr_store::media {

// Stored JSON that cannot be read gives empty categories or the default edits.
Presentation presentation_from_row(const sqlite::Row& row);

}  // namespace kvr_store::media
