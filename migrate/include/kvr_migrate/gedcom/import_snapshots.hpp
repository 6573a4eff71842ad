// Finding the rows an import added, changed or removed, so that the whole import becomes one
// undo entry. A snapshot holds, for each of the tree's record tables, a 128-bit digest of every
// row under its key; the rows themselves are only read again for the few keys that differ.
// Meant for use inside the import's transaction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kvr_core/string_map.hpp"
#include "kvr_store/history.hpp"
#include "kvr_store/sqlite.hpp"

namespace kvr_migrate::gedcom {

// The tables an import may write, parents first (the order in which undo re-inserts them).
// clang-format off
inline constexpr std::array<std::string_view, 26> kImportTables = {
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

// Every row of every import table. A table that cannot be read fails the snapshot: an entry
// taken from a partial snapshot would not undo the import.
kvr_store::Result<Snapshot> snapshot_tables(kvr_store::sqlite::Connection& db);

// True when `other` holds no row under `key` or a different one.
bool row_changed(const TableImage& other, std::string_view key, const RowDigest& row);

// The images of the rows that differ from `before`, which was taken inside the same open
// transaction before anything was written: the after side holds the rows now present whose key
// is new or whose row changed, the before side the former rows of the keys that are gone or
// changed. Those former rows are read through a second, read-only connection to the tree's
// file, which still sees the tree as it was committed. Tables without a changed row are absent.
struct ChangedRows {
  kvr_store::RowImages before;
  kvr_store::RowImages after;
};
kvr_store::Result<ChangedRows> changed_rows(kvr_store::sqlite::Connection& db, Snapshot before);

}  // namespace kvr_migrate::gedcom
