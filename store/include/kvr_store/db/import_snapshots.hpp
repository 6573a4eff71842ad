// Finding the rows an import added, changed or removed, so that the whole import becomes one
// undo entry. While the import writes, the connection reports the rowid of every row it
// inserts, updates or deletes in the tree's record tables; only those rows are compared
// afterwards, by a 128-bit digest of each under its key, with the same rows as the tree had
// them before. A row no write reached is the same on both sides and is never read. Meant for
// use inside the import's transaction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvr_core/string_map.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {

class Store;

// The tables an import may write, parents first (the order in which undo re-inserts them).
// clang-format off
inline constexpr std::array<std::string_view, 26> IMPORT_TABLES = {
    "source_template", "source_template_field", "repository", "master_source",
    "source_template_link", "source_template_conflict", "source_template_legacy", "citation",
    "place", "fact_type", "person", "person_name", "relationship", "child_link", "fact", "note",
    "media_item", "media_link", "tag", "tag_link", "task", "web_link", "record_note",
    "citation_link", "historical_event", "setting"};
// clang-format on

// A keyed digest of one row's values: equal rows give equal digests, and rows whose images
// differ give different ones but with negligible chance.
using RowDigest = std::array<std::uint8_t, 16>;

// Key text to digest. The key text is the compact JSON of the key column ("name" for
// `setting`, else "id"): 42, or "a name" in quotation marks; a later row with the same key
// replaces an earlier one.
using TableImage = kvr_core::StringMap<RowDigest>;
using Snapshot = std::unordered_map<std::string, TableImage>;

// Rowids by table, in the order of IMPORT_TABLES.
using TableRowids = std::array<std::vector<std::int64_t>, IMPORT_TABLES.size()>;

// The rowids written in each import table while a `TouchedRows` lives: every row inserted,
// updated or deleted through the connection itself in its "main" database, by triggers and
// foreign-key actions too. Only one may watch a connection at a time.
class TouchedRows {
 public:
  explicit TouchedRows(Store& store);
  ~TouchedRows();
  TouchedRows(const TouchedRows&) = delete;
  TouchedRows& operator=(const TouchedRows&) = delete;

  // Each table's rowids, sorted, without repeats.
  TableRowids rows() const;

  // Called by the connection for each write.
  void add(const char* table, std::int64_t rowid);

 private:
  Store& store_;
  TableRowids rows_;
  std::size_t last_ = 0;  // the table written last, looked at first
};

// The rows of `rowids` in every import table as the store sees them. A table that cannot be read
// fails the snapshot: an entry taken from a partial snapshot would not undo the import.
Result<Snapshot> snapshot_tables(Store& store, const TableRowids& rowids);

// True when `other` holds no row under `key` or a different one.
bool row_changed(const TableImage& other, std::string_view key, const RowDigest& row);

// The images of the written rows that differ from the tree as last committed: the after side
// holds the rows now present whose key is new or whose row changed, the before side the former
// rows of the keys that are gone or changed. The former rows are read through a second,
// read-only connection to the tree's file, which still sees the tree as it was committed
// before the open transaction. Tables without a changed row are absent.
struct ChangedRows {
  RowImages before;
  RowImages after;
};
Result<ChangedRows> changed_rows(Store& store, const TableRowids& written);

}  // namespace kvr_store
