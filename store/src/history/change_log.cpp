// The change log: record rows written after a store operation's own writes, and the change
// list of edit rows that the history journal's triggers add.
#include "db/row_batch.hpp"
#include "db/row_reading.hpp"
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

// Rows go into the waiting batch once defer_change_log has been called, and straight to the table
// otherwise. Both results are dropped on purpose.
void Store::log_change(std::string_view entity, std::int64_t entity_id, std::string_view action,
                       std::string_view detail) {
  // A record row is bookkeeping: losing it must never undo or fail the change it describes.
  if (state_->change_rows) {
    (void)state_->change_rows->add(state_->db, std::string(entity), entity_id, std::string(action),
                                   std::string(detail));
    return;
  }
  (void)state_->db.execute(
      "INSERT INTO change_log(entity, entity_id, action, detail) VALUES(?1,?2,?3,?4)",
      {entity, entity_id, action, detail});
}

// A second call while a batch is waiting does nothing, so rows already held are not lost.
void Store::defer_change_log() {
  if (!state_->change_rows)
    state_->change_rows.emplace(
        RowBatch("change_log(entity, entity_id, action, detail, ts)", 4, "", 1));
}

// The batch is dropped even when writing it failed, and log_change then writes directly again.
// Unlike log_change, this reports the failure.
Result<void> Store::flush_change_log() {
  if (!state_->change_rows) return {};
  auto flushed = state_->change_rows->flush(state_->db);
  state_->change_rows.reset();
  return flushed;
}

// Gives 0 for an empty log, so the result can always be passed to edits_since as a starting mark.
// Rows still waiting in the batch are not seen.
Result<std::int64_t> Store::last_change_id() {
  return state_->db.query_int64("SELECT COALESCE(MAX(id),0) FROM change_log");
}

// Counts only edit rows above the mark; record rows logged in between do not add to it.
Result<std::int64_t> Store::edits_since(std::int64_t change_id) {
  return state_->db.query_int64("SELECT COUNT(*) FROM change_log WHERE id > ?1 AND entity = 'edit'",
                                {change_id});
}

// Newest first. The left join keeps edits that match no person, which then have no person_id and
// an empty name.
Result<std::vector<ChangeLogEntry>> Store::change_log(std::int64_t limit, std::int64_t offset) {
  std::vector<ChangeLogEntry> entries;
  KVR_TRY(state_->db.query(
      "SELECT c.id, c.ts, c.action, COALESCE(c.detail, ''), p.id, COALESCE(p.display_name, '')\n"
      "FROM change_log c LEFT JOIN person p ON p.id = c.entity_id\n"
      "WHERE c.entity = 'edit' ORDER BY c.id DESC LIMIT ?1 OFFSET ?2",
      {limit, offset}, [&](const sqlite::Row& row) -> Result<void> {
        ChangeLogEntry entry;
        KVR_READ(entry.id, row.get_int64(0));
        KVR_READ(entry.timestamp, row.get_text(1));
        KVR_READ(entry.action, row.get_text(2));
        KVR_READ(entry.label, row.get_text(3));
        KVR_READ(entry.person_id, row.get_optional_int64(4));
        KVR_READ(entry.person_name, row.get_text(5));
        entries.push_back(std::move(entry));
        return {};
      }));
  return entries;
}

}  // namespace kvr_store
