// The document's metadata keys in `kvr_metadata`, the metadata clock, and the record counts.
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "db/utc_clock.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store {

namespace {

// Writing a key that exists replaces its value instead of failing, so one statement serves both
// the first write and later ones. It depends on `key` being the table's primary key, because ON
// CONFLICT(key) needs a unique constraint to match.
constexpr std::string_view UPSERT_METADATA =
    "INSERT INTO kvr_metadata(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = ?2";

Result<void> put_metadata(sqlite::Connection& db, std::string_view key, std::string_view value) {
  KVR_TRY(db.execute(UPSERT_METADATA, {key, value}));
  return {};
}

}  // namespace

// A key with no row gives an empty optional and a failed query gives an error, so callers can
// supply a fallback for the first without hiding the second.
Result<std::optional<std::string>> Store::get_metadata(std::string_view key) {
  return state_->db.query_optional<std::string>(
      "SELECT value FROM kvr_metadata WHERE key = ?1", {key},
      [](const sqlite::Row& row) { return row.get_text(0); });
}

// Since the writes are upserts, a second call on the same store would give it a new `tree_id` and
// `created_at`.
Result<void> Store::init_kvr_metadata(std::string_view tree_name) {
  // The id comes first so that a failing random source leaves no keys behind.
  auto tree_id = KVR_TRY(new_uuid_v4());
  // The clock is read once so that `created_at` and `modified_at` start out equal.
  const std::string now = now_timestamp();
  return in_savepoint(state_->db, "init_metadata", [&]() -> Result<void> {
    KVR_TRY(put_metadata(state_->db, "format_version", "1"));
    KVR_TRY(put_metadata(state_->db, "tree_id", tree_id));
    KVR_TRY(put_metadata(state_->db, "tree_name", tree_name));
    KVR_TRY(put_metadata(state_->db, "created_at", now));
    KVR_TRY(put_metadata(state_->db, "modified_at", now));
    return put_metadata(state_->db, "app_version", APP_VERSION);
  });
}

// The two keys move together, so `app_version` names the version that last touched the document,
// not the one that created it.
Result<void> Store::touch_modified() {
  return in_savepoint(state_->db, "touch_modified", [&]() -> Result<void> {
    KVR_TRY(put_metadata(state_->db, "modified_at", now_timestamp()));
    return put_metadata(state_->db, "app_version", APP_VERSION);
  });
}

// The fallback covers only a missing row; a stored empty string is returned as it is.
Result<std::string> Store::tree_id() {
  auto value = KVR_TRY(get_metadata("tree_id"));
  return value.value_or("unknown");
}

Result<std::string> Store::tree_name() {
  auto value = KVR_TRY(get_metadata("tree_name"));
  return value.value_or("Untitled Tree");
}

// The clock datetime('now') reads, without a database to ask.
std::string Store::now_timestamp() { return utc_now_text("%Y-%m-%dT%H:%M:%S"); }

// The first count that fails ends the call with its error, so a caller never receives partly
// filled stats.
Result<TreeStats> Store::stats() {
  TreeStats stats;
  const auto count = [&](std::int64_t& field, std::string_view sql) -> Result<void> {
    auto value = KVR_TRY(state_->db.query_int64(sql));
    field = value;
    return {};
  };
  KVR_TRY(count(stats.persons, "SELECT COUNT(*) FROM person"));
  KVR_TRY(count(stats.relationships, "SELECT COUNT(*) FROM relationship"));
  auto marriages = KVR_TRY(relationships::marriage_count(*this));
  stats.marriages = marriages;
  KVR_TRY(count(stats.facts, "SELECT COUNT(*) FROM fact"));
  KVR_TRY(count(stats.master_sources, "SELECT COUNT(*) FROM master_source"));
  KVR_TRY(count(stats.citations, "SELECT COUNT(*) FROM citation"));
  KVR_TRY(count(stats.notes, "SELECT COUNT(*) FROM note"));
  KVR_TRY(count(stats.media, "SELECT COUNT(*) FROM media_item"));
  KVR_TRY(count(stats.places, "SELECT COUNT(*) FROM place"));
  KVR_TRY(count(stats.tasks, "SELECT COUNT(*) FROM task"));
  return stats;
}

// Maps JSON keys to members for `append_json`. A member added to TreeStats reaches the output only
// when it is also listed here.
constexpr auto TREE_STATS_FIELDS = kvr_core::json::record<TreeStats>(
    "struct TreeStats", kvr_core::json::field("persons", &TreeStats::persons),
    kvr_core::json::field("relationships", &TreeStats::relationships),
    kvr_core::json::field("marriages", &TreeStats::marriages),
    kvr_core::json::field("facts", &TreeStats::facts),
    kvr_core::json::field("master_sources", &TreeStats::master_sources),
    kvr_core::json::field("citations", &TreeStats::citations),
    kvr_core::json::field("notes", &TreeStats::notes),
    kvr_core::json::field("media", &TreeStats::media),
    kvr_core::json::field("places", &TreeStats::places),
    kvr_core::json::field("tasks", &TreeStats::tasks));

void append_json(std::string& out, const TreeStats& stats) { TREE_STATS_FIELDS.write(out, stats); }

}  // namespace kvr_store
