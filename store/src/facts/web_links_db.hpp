// The steps of web_links that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/facts/web_links.hpp"

namespace kvr_store::workflows {

// Maps the columns id, target_kind, target_id, title, url; an unknown kind fails with
// "unknown web link target <code>".
Result<WebLink> web_link_from_row(const sqlite::Row& row);

}  // namespace kvr_store::workflows
