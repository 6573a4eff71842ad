/*
 * Carries SQL from a Connection through prepared statements to typed column reads, and turns
 * SQLite's result codes into StoreError values. Connection, Statement and Row share one handle
 * with a WriterThread: binding, stepping and preparing settle with that thread, which also brings
 * back its failure, while column reads and resets only wait for it. A one-call execute borrows a
 * statement from the cache, binds, steps to the end and gives it back when the Statement dies.
 * Closing stops the writer, then finalizes the held statements, and only then closes the handle.
 */
#include "db/sqlite.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "db/writer_thread.hpp"

namespace kvr_store::sqlite {

// The handle keeps only the message of its latest call, so this must run before another call on
// the connection replaces it. Without a handle the general text for the code is used.
StoreError error_of(sqlite3* db, int code) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return StoreError(SqliteError{code, text != nullptr ? text : sqlite3_errstr(code)});
}

namespace {

// Connection::open compares SQLite's message with this text and adds the path only on a match.
constexpr std::string_view CANNOT_OPEN = "unable to open database file";

std::string_view storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

}  // namespace

// --- Row ---------------------------------------------------------------------------------

sqlite3_stmt* Row::statement() const {
  if (writer_ != nullptr) writer_->wait();
  return stmt_;
}

int Row::column_count() const { return sqlite3_column_count(statement()); }

// SQLite gives a null name when memory runs out; it becomes an empty string here.
std::string Row::column_name(int index) const {
  const char* name = sqlite3_column_name(statement(), index);
  return name != nullptr ? name : "";
}

bool Row::is_null(int index) const {
  return sqlite3_column_type(statement(), index) == SQLITE_NULL;
}

// The type is asked before the value is read, because a column read may convert the value in place
// and the reported type is undefined after that.
Value Row::value(int index) const {
  switch (sqlite3_column_type(statement(), index)) {
    case SQLITE_INTEGER:
      return std::int64_t{sqlite3_column_int64(statement(), index)};
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement(), index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement(), index));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement(), index)));
    }
    case SQLITE_BLOB: {
      // A zero-length blob comes back as a null pointer; its size is then 0, so the range is empty
      // and the result is an empty Blob, not a null value.
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement(), index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement(), index));
      return Blob{std::vector<std::uint8_t>(data, data + size)};
    }
    default:
      return nullptr;
  }
}

// Code 0 marks a mismatch found here and not a failure reported by SQLite. An integer in column 1,
// called name, read as text gives "column 1 (name) holds INTEGER where TEXT was expected".
StoreError Row::type_error(int index, std::string_view wanted) const {
  return StoreError(SqliteError{
      0, fmt::format("column {} ({}) holds {} where {} was expected", index, column_name(index),
                     storage_class_name(sqlite3_column_type(statement(), index)), wanted)});
}

Result<std::int64_t> Row::get_int64(int index) const {
  // Without this check SQLite would convert silently: both NULL and the text 'abc' would read as
  // 0.
  if (sqlite3_column_type(statement(), index) != SQLITE_INTEGER)
    return std::unexpected(type_error(index, "INTEGER"));
  return sqlite3_column_int64(statement(), index);
}

Result<double> Row::get_double(int index) const {
  const int type = sqlite3_column_type(statement(), index);
  // An integer beyond 2^53 in size may be rounded on its way to a double.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
    return std::unexpected(type_error(index, "REAL"));
  return sqlite3_column_double(statement(), index);
}

Result<std::string> Row::get_text(int index) const {
  sqlite3_stmt* stmt = statement();
  if (sqlite3_column_type(stmt, index) != SQLITE_TEXT)
    return std::unexpected(type_error(index, "TEXT"));
  // The text before its length, as SQLite asks, so that the length is the text's in UTF-8.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)));
}

Result<std::optional<std::int64_t>> Row::get_optional_int64(int index) const {
  if (is_null(index)) return std::optional<std::int64_t>();
  auto value = KVR_TRY(get_int64(index));
  return std::optional<std::int64_t>(value);
}

Result<std::optional<std::string>> Row::get_optional_text(int index) const {
  if (is_null(index)) return std::optional<std::string>();
  auto value = KVR_TRY(get_text(index));
  return std::optional<std::string>(std::move(value));
}

// --- Statement ---------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      cached_(std::exchange(other.cached_, nullptr)),
      writer_(std::exchange(other.writer_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test a self-assignment would release the statement and leave the object empty.
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    cached_ = std::exchange(other.cached_, nullptr);
    writer_ = std::exchange(other.writer_, nullptr);
  }
  return *this;
}

Statement::~Statement() { release(); }

// Gives the statement up; a second call finds stmt_ null and does nothing. A cached statement
// stays prepared and is only marked free for the next borrower, while one outside the cache is
// finalized.
void Statement::release() {
  if (stmt_ == nullptr) return;
  if (writer_ != nullptr) writer_->wait();
  if (cached_ != nullptr) {
    reset();
    cached_->lent = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  cached_ = nullptr;
}

// sqlite3_reset repeats the error of the last failed step, which step has already returned, so its
// code is not read. It also keeps the bindings, so they are cleared separately; borrowed text
// pointers would otherwise outlive their strings.
void Statement::reset() {
  if (writer_ != nullptr) writer_->wait();
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Result<void> Statement::bind(Params params) {
  return bind_all(std::span<const Param>(params.begin(), params.size()));
}

Result<void> Statement::bind_all(std::span<const Param> params) { return bind_texts(params, true); }

Result<void> Statement::bind_borrowed(Params params) {
  return bind_texts(std::span<const Param>(params.begin(), params.size()), false);
}

// SQLite numbers parameters from 1, so the first item goes to ?1. The statement must be fresh or
// reset, since SQLite refuses to bind one in mid-run. With `copy` SQLite takes its own copy of
// each text; without it the texts must live until the bindings are cleared. A failure leaves the
// earlier parameters bound.
Result<void> Statement::bind_texts(std::span<const Param> params, bool copy) {
  if (writer_ != nullptr) KVR_TRY(writer_->settle());
  int index = 1;
  for (const Param& param : params) {
    const int code = std::visit(
        [&](const auto& value) {
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            return sqlite3_bind_null(stmt_, index);
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            return sqlite3_bind_int64(stmt_, index, value);
          } else if constexpr (std::is_same_v<V, double>) {
            return sqlite3_bind_double(stmt_, index, value);
          } else {
            // SQLite binds a null pointer as NULL, and an empty view may have one.
            const char* text = value.data() != nullptr ? value.data() : "";
            return sqlite3_bind_text64(stmt_, index, text, value.size(),
                                       copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
          }
        },
        param.value());
    if (code != SQLITE_OK) return std::unexpected(error_of(sqlite3_db_handle(stmt_), code));
    ++index;
  }
  return {};
}

Result<bool> Statement::step() {
  if (writer_ != nullptr) KVR_TRY(writer_->settle());
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return std::unexpected(error_of(sqlite3_db_handle(stmt_), code));
}

// Rows are stepped over and dropped. The statement is not reset here; that is left to the caller
// or to release.
Result<void> Statement::run() {
  for (;;) {
    auto more = KVR_TRY(step());
    if (!more) return {};
  }
}

// --- Connection --------------------------------------------------------------------------

std::filesystem::path plain_file_name(const std::filesystem::path& path) {
  // SQLite reads a name as a URI only when it begins with "file:"; "./" in front keeps such a
  // relative path a plain file.
  if (path.native().starts_with("file:")) return std::filesystem::path(".") / path;
  return path;
}

std::string json_list(std::span<const std::int64_t> ids) {
  std::string text = "[";
  for (const std::int64_t id : ids) {
    // A size above 1 means an id already follows the bracket. The ids 3 and 7 give [3,7], and no
    // ids give [].
    if (text.size() > 1) text += ',';
    text += std::to_string(id);
  }
  return text + "]";
}

Result<void> check_no_nul(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos)
    return std::unexpected(StoreError(SqliteError{SQLITE_MISUSE, "path contains a NUL byte"}));
  return {};
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  KVR_TRY(check_no_nul(path));
  const std::string name = plain_file_name(path).native();
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // text is therefore copied first; closing a null handle does nothing.
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close_v2(db);
    if (text == CANNOT_OPEN) text += ": " + path.string();
    return std::unexpected(StoreError(SqliteError{code, std::move(text)}));
  }
  // Errors carry primary codes only: a duplicate key reports SQLITE_CONSTRAINT, not
  // SQLITE_CONSTRAINT_UNIQUE.
  sqlite3_extended_result_codes(db, 0);
  return Connection(db);
}

Result<Connection> Connection::open_in_memory() {
  // NOMUTEX turns off SQLite's own lock on the connection, so the waits for the writer thread are
  // what keep two threads from using it at once.
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Connection::Connection(sqlite3* db) : db_(db), writer_(std::make_unique<WriterThread>(db)) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      cache_index_(std::move(other.cache_index_)),
      savepoints_(std::move(other.savepoints_)),
      savepoints_elided_(std::exchange(other.savepoints_elided_, false)),
      writer_(std::move(other.writer_)) {
  // Moving a list moves no nodes, so the iterators in the index and the entry addresses held by
  // lent statements stay good. The source is cleared so that it keeps no iterators into a list it
  // no longer owns.
  other.cache_.clear();
  other.cache_index_.clear();
  other.savepoints_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    (void)close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    cache_index_ = std::move(other.cache_index_);
    savepoints_ = std::move(other.savepoints_);
    savepoints_elided_ = std::exchange(other.savepoints_elided_, false);
    // This destroys the previous writer, so it must come after close, which released the savepoint
    // statements that hold its address.
    writer_ = std::move(other.writer_);
    other.cache_.clear();
    other.cache_index_.clear();
    other.savepoints_.clear();
  }
  return *this;
}

Connection::~Connection() { (void)close(); }

// Called from close once the writer has stopped. The index goes before the list because its keys
// view the strings in the entries. Clearing the savepoints finalizes their statements.
void Connection::finalize_cache() {
  for (CachedStatement& cached : cache_) sqlite3_finalize(cached.stmt);
  cache_index_.clear();
  cache_.clear();
  savepoints_.clear();
}

// A second call succeeds and does nothing. The statements go first because sqlite3_close refuses
// with SQLITE_BUSY while one remains. An error from closing is returned in place of one from the
// writer.
Result<void> Connection::close() {
  if (db_ == nullptr) return {};
  auto written = stop_writer();
  finalize_cache();
  const int code = sqlite3_close(db_);
  if (code != SQLITE_OK) {
    StoreError error = error_of(db_, code);
    // A statement still prepared elsewhere keeps the handle alive; let SQLite finish the
    // close when it is finalised rather than leak the connection.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return std::unexpected(std::move(error));
  }
  db_ = nullptr;
  return written;
}

StoreError Connection::last_error() const {
  wait();
  return error_of(db_, sqlite3_errcode(db_));
}

void Connection::wait() const {
  if (writer_) writer_->wait();
}

Result<void> Connection::settle() {
  if (writer_) return writer_->settle();
  return {};
}

void Connection::start_writer() {
  if (writer_) writer_->start();
}

Result<void> Connection::stop_writer() {
  if (writer_) return writer_->stop();
  return {};
}

Result<void> Connection::execute_owned(std::shared_ptr<const std::string> sql,
                                       std::vector<Value> values) {
  // The view is taken before the pointer is moved. It stays good because the string itself does
  // not move, and the owner passed along keeps it alive. The pointer must not be null.
  const std::string_view text = *sql;
  return execute_owned(std::move(sql), text, std::move(values));
}

Result<void> Connection::execute_owned(Clause sql, std::vector<Value> values) {
  // A Clause views a literal that lives as long as the program, so no owner is needed.
  return execute_owned(nullptr, sql.text(), std::move(values));
}

Result<void> Connection::execute_owned(std::shared_ptr<const std::string> owner,
                                       std::string_view sql, std::vector<Value> values) {
  if (writer_ && writer_->running()) {
    return writer_->hand(std::move(owner), sql, std::move(values));
  }
  // These parameters view the strings in `values`, which outlive the call below.
  std::vector<Param> params;
  params.reserve(values.size());
  for (const Value& value : values) params.push_back(as_param(value));
  KVR_TRY(execute_all(sql, params));
  return {};
}

Param as_param(const Value& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
  return nullptr;
}

// Statements ahead of the failing one have already run, and nothing here rolls them back. The text
// is copied because sqlite3_exec needs a terminating NUL, which a view does not promise.
Result<void> Connection::execute_batch(std::string_view sql) {
  KVR_TRY(settle());
  const std::string text(sql);
  char* message = nullptr;
  const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  std::string error = message != nullptr ? message : sqlite3_errstr(code);
  sqlite3_free(message);
  return std::unexpected(StoreError(SqliteError{code, std::move(error)}));
}

Result<Statement> Connection::prepare(std::string_view sql) {
  KVR_TRY(settle());
  sqlite3_stmt* stmt = nullptr;
  const int code =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (code != SQLITE_OK) return std::unexpected(error_of(db_, code));
  // Text made only of spaces or comments compiles without error to a null statement. Refusing it
  // here means a successful prepare gives a real one.
  if (stmt == nullptr)
    return std::unexpected(StoreError(SqliteError{SQLITE_MISUSE, "the SQL text is empty"}));
  return Statement(stmt, nullptr, writer_.get());
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
  if (auto found = cache_index_.find(sql); found != cache_index_.end()) {
    const CacheList::iterator entry = found->second;
    // A statement borrowed twice at once (a query nested in itself) gets a copy of its own.
    if (entry->lent) return prepare(sql);
    // Splicing relinks the node to the front, the most recently used place, without moving it, so
    // its iterator and address stay valid.
    cache_.splice(cache_.begin(), cache_, entry);
    entry->lent = true;
    return Statement(entry->stmt, &*entry, writer_.get());
  }
  auto stmt = KVR_TRY(prepare(sql));
  // The pointer is taken out of `stmt` so that the cache alone owns it; otherwise the destructor
  // of `stmt` would finalize it too. The entry starts lent because it is handed out below.
  cache_.push_front(CachedStatement{std::string(sql), std::exchange(stmt.stmt_, nullptr), true});
  // The key views the string in the list node, since the caller's text may go away sooner.
  cache_index_.emplace(cache_.front().sql, cache_.begin());
  // The oldest statements no one holds make room.
  for (auto entry = std::prev(cache_.end());
       cache_.size() > STATEMENT_CACHE_CAPACITY && entry != cache_.begin();) {
    // Taken before the erase makes `entry` invalid. The walk starts at the least recently used
    // end, skips lent entries and never reaches the new one at the front. With 257 entries and the
    // oldest lent, the next oldest free one goes; if all are lent, the cache stays above its
    // capacity.
    const auto older = std::prev(entry);
    if (!entry->lent) {
      // The index entry goes first, as its key views the text that the list erase destroys.
      cache_index_.erase(entry->sql);
      sqlite3_finalize(entry->stmt);
      cache_.erase(entry);
    }
    entry = older;
  }
  return Statement(cache_.front().stmt, &cache_.front(), writer_.get());
}

Result<std::int64_t> Connection::execute(std::string_view sql, Params params) {
  return execute_all(sql, std::span<const Param>(params.begin(), params.size()));
}

Result<std::int64_t> Connection::execute_all(std::string_view sql, std::span<const Param> params) {
  auto stmt = KVR_TRY(prepare_cached(sql));
  // Borrowing the texts works because `stmt` dies inside this call, which clears its bindings
  // while the caller's values still live.
  KVR_TRY(stmt.bind_texts(params, false));
  KVR_TRY(stmt.run());
  return changes();
}

// The pointer leads into savepoints_ and holds only until another name makes the vector grow, so
// callers use it at once.
Result<Connection::HeldSavepoint*> Connection::held_savepoint(std::string_view name) {
  for (HeldSavepoint& held : savepoints_)
    if (held.name == name) return &held;
  // A savepoint name cannot be a bound parameter and is written into the SQL, hence the narrow
  // alphabet: "edit_unit" passes, while "unit2" and an empty name are refused.
  const bool fixed_name = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
  });
  if (!fixed_name)
    return std::unexpected(StoreError(
        SqliteError{SQLITE_MISUSE, fmt::format("\"{}\" is not a savepoint name", name)}));
  // All three are prepared before the entry is stored, so a failure leaves no partly filled one.
  auto begin = KVR_TRY(prepare(fmt::format("SAVEPOINT {}", name)));
  auto release = KVR_TRY(prepare(fmt::format("RELEASE {}", name)));
  auto rollback_to = KVR_TRY(prepare(fmt::format("ROLLBACK TO {}", name)));
  savepoints_.push_back(
      {std::string(name), std::move(begin), std::move(release), std::move(rollback_to)});
  return &savepoints_.back();
}

namespace {

// Resets after a failure too, so that the held statement can be bound or run again; the outcome is
// saved first.
Result<void> run_held(Statement& stmt) {
  auto done = stmt.run();
  stmt.reset();
  return done;
}

}  // namespace

Result<void> Connection::savepoint(std::string_view name) {
  auto held = KVR_TRY(held_savepoint(name));
  return run_held(held->begin);
}

Result<void> Connection::release(std::string_view name) {
  auto held = KVR_TRY(held_savepoint(name));
  return run_held(held->release);
}

Result<void> Connection::rollback_to(std::string_view name) {
  auto held = KVR_TRY(held_savepoint(name));
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so the release after it is what
  // removes it. If the rollback fails, the release is not tried.
  KVR_TRY(run_held(held->rollback_to));
  return run_held(held->release);
}

Result<std::int64_t> Connection::query_int64(std::string_view sql, Params params) {
  return query_row<std::int64_t>(sql, params, [](const Row& row) { return row.get_int64(0); });
}

Result<std::string> Connection::query_text(std::string_view sql, Params params) {
  return query_row<std::string>(sql, params, [](const Row& row) { return row.get_text(0); });
}

// SQLite counts the latest INSERT, UPDATE or DELETE, without rows changed by triggers; other
// statements leave the count as it was.
std::int64_t Connection::changes() const {
  wait();
  return sqlite3_changes64(db_);
}
std::int64_t Connection::last_insert_rowid() const {
  wait();
  return sqlite3_last_insert_rowid(db_);
}
// An outermost SAVEPOINT turns autocommit off just as BEGIN does, so true means that no
// transaction is open.
bool Connection::is_autocommit() const {
  wait();
  return sqlite3_get_autocommit(db_) != 0;
}
bool Connection::is_read_only() const {
  wait();
  // SQLite answers -1 for an unknown database name, so only 1 counts as read-only.
  return sqlite3_db_readonly(db_, "main") == 1;
}
// The wait covers only work handed over before this call, so the pointer must not be used while
// later statements run on the writer thread.
sqlite3* Connection::handle() const {
  wait();
  return db_;
}

}  // namespace kvr_store::sqlite
