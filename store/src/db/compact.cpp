/*
 * Rebuilds the tree's database to give back its unused pages, once an integrity check has passed,
 * and reports the size before and after. Any failing step returns its error at once, so a damaged
 * file is refused before anything is rewritten.
 */
#include "kvr_store/db/compact.hpp"

#include <fmt/format.h>

#include "db/store_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::tools {

// Page count times page size, so the log's own bytes are left out: 1,000 pages of 4,096 bytes give
// 4,096,000.
Result<std::int64_t> file_size(Store& store) {
  return connection(store).query_int64(
      "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
}

Result<CompactResult> compact_file(Store& store) {
  auto& db = connection(store);
  // The first row names the first problem; one problem is enough to refuse.
  const std::string integrity = KVR_TRY(db.query_text("PRAGMA integrity_check"));
  if (integrity != "ok")
    return fail_message(fmt::format(
        "The tree failed its integrity check ({}); restore a backup instead of compacting.",
        integrity));
  CompactResult result;
  result.bytes_before = KVR_TRY(file_size(store));
  store.wait_for_log_copy();
  // In WAL mode VACUUM writes the rebuilt pages to the log; the checkpoint then moves them into
  // the file and empties the log.
  KVR_TRY(db.execute_batch("VACUUM; PRAGMA wal_checkpoint(TRUNCATE);"));
  result.bytes_after = KVR_TRY(file_size(store));
  result.integrity = integrity;
  return result;
}

constexpr auto COMPACT_RESULT_FIELDS = kvr_core::json::record<CompactResult>(
    "struct CompactResult", kvr_core::json::field("bytes_before", &CompactResult::bytes_before),
    kvr_core::json::field("bytes_after", &CompactResult::bytes_after),
    kvr_core::json::field("integrity", &CompactResult::integrity));

void append_json(std::string& out, const CompactResult& result) {
  COMPACT_RESULT_FIELDS.write(out, result);
}

}  // namespace kvr_store::tools
