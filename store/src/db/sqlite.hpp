// A thin owning layer over SQLite's C interface: one connection, its prepared statements (the
// most recent `STATEMENT_CACHE_CAPACITY` kept for reuse under their SQL text and reset after
// every use), typed parameter binding and typed column reads. Every failure is a StoreError
// carrying SQLite's own message.
#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "kvr_core/text.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store::sqlite {

// Enough for every statement one import or edit uses in turn, so that none is prepared twice.
inline constexpr std::size_t STATEMENT_CACHE_CAPACITY = 256;

// One bound parameter, made implicitly from each value type so that a parameter list reads
// {a, b, c}. Absent optionals bind as NULL.
class Param {
 public:
  Param(std::nullptr_t) {}
  template <std::integral I>
  Param(I value) : value_(static_cast<std::int64_t>(value)) {}
  Param(double value) : value_(value) {}
  Param(std::string_view value) : value_(value) {}
  // A null pointer is no text at all and binds as NULL.
  Param(const char* value) {
    if (value != nullptr) value_ = std::string_view(value);
  }
  Param(const std::string& value) : value_(std::string_view(value)) {}
  Param(const std::optional<std::string>& value) {
    if (value) value_ = std::string_view(*value);
  }
  Param(const kvr_core::Text& value) : value_(value.view()) {}
  Param(const kvr_core::OptionalText& value) {
    if (value) value_ = value->view();
  }
  Param(const std::optional<std::int64_t>& value) {
    if (value) value_ = *value;
  }

  const std::variant<std::monostate, std::int64_t, double, std::string_view>& value() const {
    return value_;
  }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string_view> value_;
};

using Params = std::initializer_list<Param>;

// A piece of SQL text fixed when the program is built: it can only be made from a string
// literal (or a constant pointer to one), so that no caller's text can change what a statement
// does.
// Every value goes into the parameters; a list of ids is one parameter (`json_list`), read
// as `IN (SELECT value FROM json_each(?N))`.
class Clause {
 public:
  consteval Clause(const char* text) : text_(text) {}
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// The ids as one JSON array parameter, for `IN (SELECT value FROM json_each(?N))`.
std::string json_list(std::span<const std::int64_t> ids);

// A column value of any storage class, for readers that learn a table's columns at run time.
struct Blob {
  std::vector<std::uint8_t> bytes;
  bool operator==(const Blob&) const = default;
};
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;
// A value as a parameter that views its text; a blob binds as NULL.
Param as_param(const Value& value);

class WriterThread;

// The current row of a statement that has just stepped onto a row.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt, WriterThread* writer = nullptr) : stmt_(stmt), writer_(writer) {}

  int column_count() const;
  std::string column_name(int index) const;
  bool is_null(int index) const;
  Value value(int index) const;

  // Each read fails unless the column holds the expected storage class (NULL included only
  // by the optional forms); an INTEGER also reads as a double.
  Result<std::int64_t> get_int64(int index) const;
  Result<double> get_double(int index) const;
  Result<std::string> get_text(int index) const;
  Result<std::optional<std::int64_t>> get_optional_int64(int index) const;
  Result<std::optional<std::string>> get_optional_text(int index) const;

 private:
  StoreError type_error(int index, std::string_view wanted) const;
  // Waits for the connection's writer thread, as every use of the connection does.
  sqlite3_stmt* statement() const;
  sqlite3_stmt* stmt_;
  WriterThread* writer_;
};

class Connection;

// A statement of a connection's cache, by its SQL text; lent while a Statement holds it.
struct CachedStatement {
  std::string sql;
  sqlite3_stmt* stmt = nullptr;
  bool lent = false;
};

// An owned prepared statement. A statement borrowed from the cache goes back to it, reset and
// with its bindings cleared, when this value dies.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Result<void> bind(Params params);
  // The same for a list built at run time.
  Result<void> bind_all(std::span<const Param> params);
  // True when the statement stepped onto a row, false when it is done.
  Result<bool> step();
  Row row() const { return Row(stmt_, writer_); }
  // Runs the statement to its end.
  Result<void> run();
  void reset();

 private:
  friend class Connection;
  friend class WriterThread;
  Statement(sqlite3_stmt* stmt, CachedStatement* cached, WriterThread* writer)
      : stmt_(stmt), cached_(cached), writer_(writer) {}
  void release();
  // Binds texts without copying them, for a statement stepped only while the values live and
  // reset (its bindings cleared) before they go: the connection's own one-call helpers.
  Result<void> bind_borrowed(Params params);
  Result<void> bind_texts(std::span<const Param> params, bool copy);

  sqlite3_stmt* stmt_ = nullptr;
  CachedStatement* cached_ = nullptr;  // null for a statement outside the cache
  WriterThread* writer_ = nullptr;     // the connection's, which every use waits for
};

// The name SQLite is given for a file, so that connections which allow URI names never read
// a user's relative path beginning with "file:" as a URI.
std::filesystem::path plain_file_name(const std::filesystem::path& path);
// Refuses a path holding a NUL byte: the system would read it as the name cut at that byte.
Result<void> check_no_nul(const std::filesystem::path& path);

class Connection {
 public:
  // `flags` are SQLite's open flags. The error of a failed open names the path when SQLite
  // could not open the file at all.
  static Result<Connection> open(const std::filesystem::path& path, int flags);
  static Result<Connection> open_in_memory();

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Closes the connection and ignores a failure to close.
  ~Connection();
  // Closes the connection now and reports a failure to close.
  Result<void> close();

  // Several statements separated by semicolons, none of them cached.
  Result<void> execute_batch(std::string_view sql);
  // One statement through the cache, run to its end; the number of rows it changed.
  Result<std::int64_t> execute(std::string_view sql, Params params = {});
  // The same for a list built at run time.
  Result<std::int64_t> execute_all(std::string_view sql, std::span<const Param> params);
  Result<Statement> prepare_cached(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);

  // The steps of a savepoint named by one of the store's fixed names (lower-case letters and
  // "_"). Their statements are prepared once for the connection's life, apart from the cache,
  // so that the many small units of an import neither prepare them again nor push the
  // record statements out. `rollback_to` rolls back and then releases the savepoint.
  Result<void> savepoint(std::string_view name);
  Result<void> release(std::string_view name);
  Result<void> rollback_to(std::string_view name);
  // Whether `in_savepoint` runs its bodies bare, because the transaction around them is rolled
  // back whole on any failure (see WholeTransaction in savepoint.hpp).
  bool savepoints_elided() const { return savepoints_elided_; }
  void set_savepoints_elided(bool elided) { savepoints_elided_ = elided; }

  // Calls `on_row(const Row&) -> Result<void>` for every row, stopping at its first failure.
  template <typename F>
  Result<void> query(std::string_view sql, Params params, F&& on_row);
  // The first row mapped by `map(const Row&) -> Result<T>`; a missing row is a failure.
  template <typename T, typename F>
  Result<T> query_row(std::string_view sql, Params params, F&& map);
  // The same, with a missing row giving none.
  template <typename T, typename F>
  Result<std::optional<T>> query_optional(std::string_view sql, Params params, F&& map);
  // The first column of the first row as an integer or as text.
  Result<std::int64_t> query_int64(std::string_view sql, Params params = {});
  Result<std::string> query_text(std::string_view sql, Params params = {});

  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  bool is_autocommit() const;
  bool is_read_only() const;
  sqlite3* handle() const;
  std::size_t cached_statement_count() const { return cache_.size(); }

  // The error SQLite reports for the connection's last failed call.
  StoreError last_error() const;

  // Between these two, the statements handed to `execute_owned` run on a thread of their own
  // while the caller goes on; every other use of the connection first waits for them, so
  // SQLite sees the same statements in the same order as without the thread. A failure of
  // theirs comes back from the next call that can fail, and again from `stop_writer`.
  void start_writer();
  Result<void> stop_writer();
  // One statement with the values of its parameters, which it owns until it has run: on the
  // writer thread while it runs, at once otherwise. For a write whose outcome the caller
  // does not read; its failure may come back from a later call.
  Result<void> execute_owned(std::shared_ptr<const std::string> sql, std::vector<Value> values);
  Result<void> execute_owned(Clause sql, std::vector<Value> values);

 private:
  friend class Statement;
  explicit Connection(sqlite3* db);
  // The statements of one savepoint name.
  struct HeldSavepoint {
    std::string name;
    Statement begin;
    Statement release;
    Statement rollback_to;
  };
  void finalize_cache();
  // Waits for the writer thread, with its failure for a call that can fail.
  void wait() const;
  Result<void> settle();
  Result<void> execute_owned(std::shared_ptr<const std::string> owner, std::string_view sql,
                             std::vector<Value> values);
  Result<HeldSavepoint*> held_savepoint(std::string_view name);

  sqlite3* db_ = nullptr;
  // Most recently used first. A statement is lent in place, so borrowing and giving it back
  // allocate nothing.
  using CacheList = std::list<CachedStatement>;
  CacheList cache_;
  // The entries of cache_ by their SQL text, which each key views.
  std::unordered_map<std::string_view, CacheList::iterator> cache_index_;
  std::vector<HeldSavepoint> savepoints_;
  bool savepoints_elided_ = false;
  // Made with the connection, so that its statements keep one address to wait for.
  std::unique_ptr<WriterThread> writer_;
};

inline constexpr std::string_view NO_ROWS = "Query returned no rows";

template <typename F>
Result<void> Connection::query(std::string_view sql, Params params, F&& on_row) {
  auto stmt = KVR_TRY(prepare_cached(sql));
  KVR_TRY(stmt.bind(params));
  for (;;) {
    auto more = KVR_TRY(stmt.step());
    if (!more) return {};
    KVR_TRY(on_row(stmt.row()));
  }
}

template <typename T, typename F>
Result<std::optional<T>> Connection::query_optional(std::string_view sql, Params params, F&& map) {
  auto stmt = KVR_TRY(prepare_cached(sql));
  // Stepped once, before `map` runs.
  KVR_TRY(stmt.bind_borrowed(params));
  auto more = KVR_TRY(stmt.step());
  if (!more) return std::optional<T>();
  auto value = KVR_TRY(map(stmt.row()));
  return std::optional<T>(std::move(value));
}

template <typename T, typename F>
Result<T> Connection::query_row(std::string_view sql, Params params, F&& map) {
  auto found = KVR_TRY(query_optional<T>(sql, params, std::forward<F>(map)));
  if (!found) return std::unexpected(StoreError(SqliteError{0, std::string(NO_ROWS)}));
  return std::move(*found);
}

}  // namespace kvr_store::sqlite
