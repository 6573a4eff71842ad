// The journal's steps on the connection and the edit frames that run a change on it, for the
// store's own sources.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <type_traits>

#include "db/sqlite.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {

// The images of one edit's scope, taken before and again after its change.
using Scope = std::function<Result<RowImages>(sqlite::Connection&)>;

namespace history {

// The rows of "SELECT * FROM <table> WHERE <where>" with `params` bound from ?1; the table
// name is quoted as an identifier. A statement that cannot be prepared, bound or stepped is a
// failure; no matching row is an empty list.
Result<std::vector<RowImage>> dump_where(sqlite::Connection& db, std::string_view table,
                                         sqlite::Clause where, sqlite::Params params);

// The rows now in the database under the keys ("name" for `setting`, else "id") of each
// table's images, under the same table names.
Result<RowImages> current_rows(sqlite::Connection& db, const RowImages& images);

// The image value of one column, and the SQL value that replay binds for an image value.
RowImage image_value(const sqlite::Value& value);
sqlite::Value replay_value(const RowImage& value);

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

// Brings the rows of `other` (the state now) to `target`: rows only `other` holds are deleted,
// children first; `target`'s rows are written parents first, updated in place when their key
// exists. Only members that are columns of the table are written; tables outside the journal's
// replay orders are ignored.
Result<void> apply_side(sqlite::Connection& db, const RowImages& target, const RowImages& other);

// The non-template cores of the frames below.
Result<void> run_workspace_edit(Store& store, std::string_view label, const Scope& scope,
                                const std::function<Result<void>(sqlite::Connection&)>& change);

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
