// Undoable edits: JSON images of table rows, the edit frames that take them before and after a
// change, and the undo and redo journal (`op_history`) that replays them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kvr_store/db/error.hpp"
#include "kvr_store/db/sqlite.hpp"

namespace kvr_store {

class Store;

// One table row as a JSON object, one member per column in name order. Values: NULL as null,
// integers and finite reals as numbers (other reals as null), text as a string (lossy UTF-8),
// a blob as BLOB_PREFIX followed by two lower-case hex digits per byte. A text that itself
// begins with BLOB_PREFIX or TEXT_PREFIX is written behind TEXT_PREFIX, so that replay gives
// blobs back only for values that were blobs.
using RowImage = nlohmann::json;

// The images of one side of an edit: table name to its rows in the order they were read. A
// table present with no rows was looked at and held none; an absent table was not looked at.
using RowImages = std::map<std::string, std::vector<RowImage>>;

// The images of one edit's scope, taken before and again after its change.
using Scope = std::function<Result<RowImages>(sqlite::Connection&)>;

namespace history {

inline constexpr std::string_view BLOB_PREFIX = "__blob_hex__";
inline constexpr std::string_view TEXT_PREFIX = "__text__";
// Entries whose number lies this far or further below the newest one are dropped.
inline constexpr std::int64_t JOURNAL_LIMIT = 500;

// The rows of "SELECT * FROM <table> WHERE <where>" with `params` bound from ?1; the table
// name is quoted as an identifier. A statement that cannot be prepared, bound or stepped is a
// failure; no matching row is an empty list.
Result<std::vector<RowImage>> dump_where(sqlite::Connection& db, std::string_view table,
                                         sqlite::Clause where, sqlite::Params params);

// The rows now in the database under the keys ("name" for `setting`, else "id") of each
// table's images, under the same table names.
Result<RowImages> current_rows(sqlite::Connection& db, const RowImages& images);

// Adds every table of `later` to `into`, replacing a list already held under the same name
// (unlike std::map::merge, which keeps the first).
void merge_images(RowImages& into, RowImages later);

// Drops each image whose integer "id" equals that of the image kept just before it.
void dedup_rows_by_id(std::vector<RowImage>& rows);

// The stored form: compact JSON, tables in name order.
std::string to_json_text(const RowImages& images);
// None when the text is not a JSON object whose members are all arrays.
std::optional<RowImages> parse_row_images(std::string_view text);

// The image value of one column, and the SQL value that replay binds for an image value.
RowImage image_value(const sqlite::Value& value);
sqlite::Value replay_value(const RowImage& value);

struct HistoryEntry {
  std::string kind;
  std::string label;
  std::vector<std::int64_t> affected;  // empty unless the stored text is an array of integers
  bool operator==(const HistoryEntry&) const = default;
};

struct HistoryDepth {
  std::int64_t undoable = 0;
  std::int64_t redoable = 0;
  bool operator==(const HistoryDepth&) const = default;
};

// Drops the undone entries, adds one applied entry and trims the journal. Opens no
// transaction: the caller's savepoint or transaction removes the entry again on rollback.
Result<void> record(sqlite::Connection& db, std::string_view kind, std::string_view label,
                    std::span<const std::int64_t> affected, const RowImages& before,
                    const RowImages& after);

// Replay the newest applied entry's before images, or the oldest undone entry's after images,
// in a transaction of their own (a transaction already open is refused and left as it is).
// None when there is nothing to replay. An entry whose images cannot be read is refused and
// stays as it was.
Result<std::optional<HistoryEntry>> undo(sqlite::Connection& db);
Result<std::optional<HistoryEntry>> redo(sqlite::Connection& db);
Result<HistoryDepth> depth(sqlite::Connection& db);
Result<HistoryDepth> depth(Store& store);

// Brings the rows of `other` (the state now) to `target`: rows only `other` holds are deleted,
// children first; `target`'s rows are written parents first, updated in place when their key
// exists. Only members that are columns of the table are written; tables outside the journal's
// replay orders are ignored.
Result<void> apply_side(sqlite::Connection& db, const RowImages& target, const RowImages& other);

// The non-template cores of the frames below.
Result<void> run_workspace_edit(Store& store, std::string_view label, const Scope& scope,
                                const std::function<Result<void>(sqlite::Connection&)>& change);

}  // namespace history

// What a person-level change reports to its frame: the people whose shown data it changed
// (the main one first) and the images it took before and after writing.
struct GenealogyImages {
  std::vector<std::int64_t> affected;
  RowImages before;
  RowImages after;
  // Set by a change whose label depends on what it found; replaces the frame's label.
  std::optional<std::string> label;
};

namespace history {
Result<void> run_genealogy_edit(
    Store& store, std::string_view kind, std::string_view label,
    const std::function<Result<void>(sqlite::Connection&, GenealogyImages&)>& change);
}  // namespace history

namespace detail {
template <typename T, typename Run>
Result<T> keep_result(Run&& run) {
  if constexpr (std::is_void_v<T>) {
    return run([](Result<void> done) { return done; });
  } else {
    std::optional<T> value;
    auto done = run([&](Result<T> result) -> Result<void> {
      KVR_READ(value, std::move(result));
      return {};
    });
    KVR_TRY(std::move(done));
    return std::move(*value);
  }
}
}  // namespace detail

// The generic undoable edit (savepoint `workspace_edit`, kind "workspace"): the scope is imaged
// before and after `change(db) -> Result<T>`, and an entry is recorded when the two differ.
// Any failure, of the scope's reads included, rolls the savepoint back and is returned.
template <typename F>
auto workspace_edit(Store& store, std::string_view label, const Scope& scope, F&& change)
    -> std::invoke_result_t<F&, sqlite::Connection&> {
  using T = typename std::invoke_result_t<F&, sqlite::Connection&>::value_type;
  return detail::keep_result<T>([&](auto keep) {
    return history::run_workspace_edit(store, label, scope,
                                       [&](sqlite::Connection& db) { return keep(change(db)); });
  });
}

// The person-level edit (savepoint `genealogy_edit`): `change(db, images) -> Result<T>` takes
// its own images and names the affected people; the entry is always recorded.
template <typename F>
auto genealogy_edit(Store& store, std::string_view kind, std::string_view label, F&& change)
    -> std::invoke_result_t<F&, sqlite::Connection&, GenealogyImages&> {
  using T = typename std::invoke_result_t<F&, sqlite::Connection&, GenealogyImages&>::value_type;
  return detail::keep_result<T>([&](auto keep) {
    return history::run_genealogy_edit(
        store, kind, label,
        [&](sqlite::Connection& db, GenealogyImages& images) { return keep(change(db, images)); });
  });
}

}  // namespace kvr_store
