#include "kvr_store/db/store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

#include "db/connection_mode.hpp"
#include "db/file_integrity.hpp"
#include "db/held_rows.hpp"
#include "db/store_state.hpp"
#include "kvr_core/file.hpp"
#include "kvr_store/db/verified_open.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store {

namespace {

constexpr int READ_WRITE_FLAGS =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int BUSY_TIMEOUT_MS = 10000;

std::string read_only_message(const std::filesystem::path& path) {
  return fmt::format(
      "'{}' is read-only. Kivora opens a family tree only when it can save changes to it; "
      "make the file writable, or copy it to a folder you can write to, and open it again.",
      path.string());
}

bool write_denied(const std::filesystem::path& path) {
  return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

// A tree is written as soon as it opens, so a file the user has marked read-only (no write
// permission for anyone) is refused before it can be touched, even where the process could
// write to it regardless. The folder must take the write-ahead log beside the file.
Result<void> refuse_read_only(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return {};
  const bool marked = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (marked || write_denied(path) || write_denied(folder))
    return fail_message(read_only_message(path));
  return {};
}

// Removes what a failed creation left; unlink never takes a folder of the same name with it.
void remove_document_files(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path.string() + suffix).c_str());
}

// Opens and records the open in the metadata.
Result<Store> open_touched(const std::filesystem::path& path) {
  auto store = Store::open(path);
  if (!store) return store;
  KVR_TRY(store->touch_modified());
  return store;
}

}  // namespace

// --- StoreError ----------------------------------------------------------------------------

StoreError StoreError::from_io(const std::error_code& error) {
  return message_text(kvr_core::file::describe(error));
}

bool StoreError::is_data_fault() const {
  const SqliteError* sql = sqlite();
  if (sql == nullptr || sql->code == 0 || sql->code == SQLITE_ERROR) return true;
  switch (sql->code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

std::string StoreError::message() const {
  if (const auto* error = sqlite()) {
    if (error->text.find(PRIVATIZED_REFUSAL) != std::string::npos)
      return std::string(PRIVATIZED_REFUSAL);
    return "database: " + error->text;
  }
  return std::get<Message>(value_).text;
}

// --- Opening and closing -------------------------------------------------------------------

Store::Store(std::unique_ptr<State> state) : state_(std::move(state)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

Result<Store> Store::open(const std::filesystem::path& path) {
  KVR_TRY(refuse_read_only(path));
  auto db = KVR_TRY(sqlite::Connection::open(path, READ_WRITE_FLAGS));
  if (db.is_read_only()) return fail_message(read_only_message(path));
  sqlite3_busy_timeout(db.handle(), BUSY_TIMEOUT_MS);
  Store store(std::make_unique<State>(std::move(db)));
  KVR_TRY(store.state_->db.execute_batch(CONNECTION_MODE));
  KVR_TRY(store.migrate());
  KVR_TRY(store.stamp_document());
  KVR_TRY(relationships::upgrade_parent_natures(store));
  return store;
}

namespace {

// An empty file takes its page size with its first write, which the empty transaction is.
Result<void> set_page_size(const std::filesystem::path& path, int page_bytes) {
  auto db = KVR_TRY(sqlite::Connection::open(path, READ_WRITE_FLAGS));
  KVR_TRY(
      db.execute_batch(fmt::format("PRAGMA page_size = {}; BEGIN IMMEDIATE; COMMIT;", page_bytes)));
  return db.close();
}

}  // namespace

Result<Store> Store::create_kvr(const std::filesystem::path& path, std::string_view tree_name,
                                std::optional<int> page_bytes) {
  auto created = kvr_core::file::File::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!created) {
    const auto io = StoreError::from_io(created.error());
    return fail_message(
        fmt::format("cannot create '{}'; choose a new path: {}", path.string(), io.message()));
  }
  created->close();
  auto store = [&]() -> Result<Store> {
    if (page_bytes) KVR_TRY(set_page_size(path, *page_bytes));
    return open(path);
  }();
  if (store) {
    if (auto written = store->init_kvr_metadata(tree_name); !written)
      store = std::unexpected(written.error());
  }
  if (!store) remove_document_files(path);
  return store;
}

namespace {

// A companion file beside the tree ("-wal", "-journal") that holds something.
bool companion_holds(const std::filesystem::path& file, std::string_view suffix) {
  struct stat info{};
  return ::stat((file.string() + std::string(suffix)).c_str(), &info) == 0 && info.st_size > 0;
}

// The application id in the file's header, read without SQLite.
bool header_names_a_tree(const std::filesystem::path& path) {
  std::array<unsigned char, 72> header{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  const auto id =
      static_cast<std::int32_t>(std::uint32_t{header[68]} << 24 | std::uint32_t{header[69]} << 16 |
                                std::uint32_t{header[70]} << 8 | header[71]);
  return std::memcmp(header.data(), "SQLite format 3", 16) == 0 &&
         (id == APPLICATION_ID || id == LEGACY_APPLICATION_ID);
}

// An import the program could not finish (it ended part-way) leaves its rollback journal
// beside the tree. A read-only connection cannot roll it back and refuses the file, so before
// the file is validated a connection of the tree's own kind opens it, and its first read puts
// the tree back as it was before the import.
Result<void> roll_back_unfinished_import(const std::filesystem::path& path) {
  if (!companion_holds(path, "-journal") || !header_names_a_tree(path)) return {};
  auto db = KVR_TRY(sqlite::Connection::open(path, READ_WRITE_FLAGS));
  sqlite3_busy_timeout(db.handle(), BUSY_TIMEOUT_MS);
  KVR_TRY(db.query_int64("PRAGMA schema_version"));
  return db.close();
}

}  // namespace

Result<Store> Store::open_kvr(const std::filesystem::path& path) {
  KVR_TRY(roll_back_unfinished_import(path));
  KVR_TRY(validate_kvr(path));
  return open_touched(path);
}

Result<Store> open_verified_kvr(const std::filesystem::path& path) {
  KVR_TRY(check_kvr_kind(path));
  return open_touched(path);
}

namespace {

// A log left beside the tree holds changes its file lacks: copied or moved without the log,
// the tree is older or unreadable.
bool log_remains(const std::optional<std::filesystem::path>& file) {
  return file && companion_holds(*file, "-wal");
}

}  // namespace

Result<void> Store::close_kvr(Store store) {
  auto file = store.database_file();
  auto checkpointed = store.checkpoint();
  auto closed = store.state_->db.close();
  auto failed = !checkpointed ? std::move(checkpointed) : std::move(closed);
  if (failed || !file || !log_remains(*file)) return failed;
  const std::string name = (*file)->filename().string();
  return fail_message(fmt::format(
      "{}; the tree's last changes are in its -wal file ({}-wal): keep it beside {} and move, copy "
      "or back up the two together",
      failed.error().message(), name, name));
}

// --- Recognising and validating ------------------------------------------------------------

Result<bool> Store::is_kvr_file(const std::filesystem::path& path) {
  auto db = KVR_TRY(open_read_only(path));
  auto id = KVR_TRY(db.query_int64("PRAGMA application_id"));
  const auto value = static_cast<std::int32_t>(id);
  return value == APPLICATION_ID || value == LEGACY_APPLICATION_ID;
}

Result<std::int64_t> Store::read_schema_version(const std::filesystem::path& path) {
  auto db = KVR_TRY(open_read_only(path));
  return db.query_int64("PRAGMA user_version");
}

Result<void> Store::validate_kvr(const std::filesystem::path& path) {
  KVR_TRY(check_kvr_kind(path));
  return verify_file_integrity(path);
}

std::string not_a_tree_message(const std::filesystem::path& path) {
  return fmt::format(
      "'{}' is not a Kivora family tree file. It may be a different application's database or "
      "an unrelated SQLite file.",
      path.string());
}

Result<void> check_kvr_kind(const std::filesystem::path& path) {
  auto is_tree = KVR_TRY(Store::is_kvr_file(path));
  if (!is_tree) {
    if (!open_read_only(path))
      return fail_message(
          fmt::format("cannot open '{}': not a valid SQLite database", path.string()));
    return fail_message(not_a_tree_message(path));
  }
  auto version = KVR_TRY(Store::read_schema_version(path));
  if (version > SCHEMA_VERSION)
    return fail_message(fmt::format(
        "'{}' was created by a newer version of Kivora (schema version {} > {}). Please "
        "update Kivora.",
        path.string(), version, SCHEMA_VERSION));
  return {};
}

Result<void> Store::verify_integrity() { return verify_connection(state_->db); }

Result<void> Store::vacuum_into(const std::filesystem::path& destination) {
  KVR_TRY(state_->db.execute("VACUUM INTO ?1", {sqlite::plain_file_name(destination).string()}));
  return {};
}

void Store::wait_for_log_copy() {
  if (log_copy_.joinable()) log_copy_.join();
}

Result<void> Store::checkpoint() {
  wait_for_log_copy();
  auto busy = KVR_TRY(state_->db.query_int64("PRAGMA wal_checkpoint(TRUNCATE)"));
  if (busy != 0)
    return fail_message(
        "WAL checkpoint is blocked by another connection; close other readers and retry");
  return {};
}

Result<void> Store::commit_large() {
  // With the log written ahead, the commit itself would copy it all into the file.
  const std::int64_t pages = KVR_TRY(state_->db.query_int64("PRAGMA wal_autocheckpoint"));
  const bool wal = KVR_TRY(state_->db.query_text("PRAGMA journal_mode")) == "wal";
  auto file = KVR_TRY(database_file());
  if (wal && file) KVR_TRY(state_->db.execute_batch("PRAGMA wal_autocheckpoint = 0"));
  auto committed = state_->db.execute("COMMIT");
  (void)state_->db.execute_batch(fmt::format("PRAGMA wal_autocheckpoint = {}", pages));
  KVR_TRY(committed);
  if (!wal || !file) return {};
  wait_for_log_copy();
  try {
    log_copy_ = std::jthread([path = std::move(*file)] {
      // A passive checkpoint waits for nobody; what it cannot copy now, a later one will.
      auto db = sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
      if (db) (void)db->execute_batch("PRAGMA wal_checkpoint(PASSIVE)");
    });
  } catch (const std::system_error&) {
    // Without a thread to be had the copy runs here, as the commit's own would have: the
    // transaction is committed either way.
    (void)state_->db.execute_batch("PRAGMA wal_checkpoint(PASSIVE)");
  }
  return {};
}

Result<std::optional<std::filesystem::path>> Store::database_file() {
  auto file =
      KVR_TRY(state_->db.query_text("SELECT file FROM pragma_database_list WHERE name='main'"));
  if (file.empty()) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(file);
}

Result<void> Store::stamp_document() {
  // Pragmas take no bound values; both numbers are constants of the program.
  static const std::string stamp = fmt::format(
      "PRAGMA application_id = {}; PRAGMA user_version = {};", APPLICATION_ID, SCHEMA_VERSION);
  return state_->db.execute_batch(stamp);
}

std::string sql_identifier(std::string_view name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
  return text;
}

std::vector<std::string> quote_identifier(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const std::string& name : names) quoted.push_back("t." + sql_identifier(name));
  return quoted;
}

}  // namespace kvr_store
