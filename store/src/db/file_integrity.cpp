#include "db/file_integrity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kvr_store {

namespace {

namespace fs = std::filesystem;

constexpr int READ_ONLY_FLAGS = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// Below this the parts take as long as the whole (a tree of 100,000 people in 25 MB does).
constexpr std::int64_t PARTED_FROM_BYTES = 64 * 1024 * 1024;
constexpr std::size_t MAX_WORKERS = 6;

constexpr std::string_view FULL_CHECK = "PRAGMA integrity_check";
constexpr std::string_view STRUCTURE_CHECK = "SELECT * FROM pragma_quick_check";
constexpr std::string_view TABLE_CHECK = "SELECT * FROM pragma_integrity_check(?1)";
constexpr std::string_view FOREIGN_KEY_COUNT = "SELECT COUNT(*) FROM pragma_foreign_key_check";

StoreError integrity_failure(std::string_view first_row) {
  return StoreError::message_text(fmt::format("SQLite integrity check failed: {}", first_row));
}

StoreError foreign_key_failure(std::int64_t violations) {
  return StoreError::message_text(
      fmt::format("SQLite foreign key check failed: {} violations", violations));
}

// One part: the structure check (no table), a table's check, or the foreign-key count.
struct Part {
  enum class Kind { Structure, Table, ForeignKeys } kind;
  std::string table;
};

struct Outcome {
  std::optional<StoreError> error;  // the part could not run
  std::string first_row = "ok";     // of an integrity part
  std::int64_t violations = 0;      // of the foreign-key part
};

Result<void> run_part(sqlite::Connection& db, const Part& part, Outcome& outcome) {
  switch (part.kind) {
    case Part::Kind::Structure:
      KVR_READ(outcome.first_row, db.query_text(STRUCTURE_CHECK));
      break;
    case Part::Kind::Table:
      KVR_READ(outcome.first_row, db.query_text(TABLE_CHECK, {part.table}));
      break;
    case Part::Kind::ForeignKeys:
      KVR_READ(outcome.violations, db.query_int64(FOREIGN_KEY_COUNT));
      break;
  }
  return {};
}

// The structure check and the foreign-key count first, since each reads the whole file, then
// the tables in schema order.
Result<std::vector<Part>> parts_of(sqlite::Connection& db) {
  std::vector<Part> parts = {{Part::Kind::Structure, {}}, {Part::Kind::ForeignKeys, {}}};
  KVR_TRY(db.query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     parts.push_back({Part::Kind::Table, KVR_TRY(row.get_text(0))});
                     return {};
                   }));
  return parts;
}

// Each worker takes the next part not yet taken, on a connection of its own.
std::vector<Outcome> run_parts(const fs::path& path, const std::vector<Part>& parts,
                               std::size_t workers) {
  std::vector<Outcome> outcomes(parts.size());
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    auto db = open_read_only(path);
    for (std::size_t i = next++; i < parts.size(); i = next++) {
      auto ran =
          db ? run_part(*db, parts[i], outcomes[i]) : Result<void>(std::unexpected(db.error()));
      if (!ran) outcomes[i].error = std::move(ran.error());
    }
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
  }
  return outcomes;
}

// `db` lists the parts and, when one finds damage, names it by the full check's first row, as
// the user would read it from a check in one piece.
Result<void> verify_in_parts(sqlite::Connection& db, const fs::path& path, std::size_t workers) {
  const std::vector<Part> parts = KVR_TRY(parts_of(db));
  const std::vector<Outcome> outcomes = run_parts(path, parts, workers);
  for (const Outcome& outcome : outcomes)
    if (outcome.error) return std::unexpected(*outcome.error);
  const auto damaged = std::ranges::find_if(
      outcomes, [](const Outcome& outcome) { return outcome.first_row != "ok"; });
  if (damaged != outcomes.end()) {
    auto first = KVR_TRY(db.query_text(FULL_CHECK));
    return std::unexpected(integrity_failure(first != "ok" ? first : damaged->first_row));
  }
  for (const Outcome& outcome : outcomes)
    if (outcome.violations != 0) return std::unexpected(foreign_key_failure(outcome.violations));
  return {};
}

}  // namespace

Result<sqlite::Connection> open_read_only(const fs::path& path) {
  return sqlite::Connection::open(path, READ_ONLY_FLAGS);
}

Result<void> verify_connection(sqlite::Connection& db) {
  auto first = KVR_TRY(db.query_text(FULL_CHECK));
  if (first != "ok") return std::unexpected(integrity_failure(first));
  auto violations = KVR_TRY(db.query_int64(FOREIGN_KEY_COUNT));
  if (violations != 0) return std::unexpected(foreign_key_failure(violations));
  return {};
}

Result<void> verify_file_integrity(const fs::path& path) {
  auto db = KVR_TRY(open_read_only(path));
  const std::int64_t bytes =
      KVR_TRY(db.query_int64("PRAGMA page_count")) * KVR_TRY(db.query_int64("PRAGMA page_size"));
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_WORKERS);
  if (bytes < PARTED_FROM_BYTES || workers == 1) return verify_connection(db);
  return verify_in_parts(db, path, workers);
}

Result<void> verify_file_in_parts(const fs::path& path, std::size_t workers) {
  auto db = KVR_TRY(open_read_only(path));
  return verify_in_parts(db, path, std::max<std::size_t>(workers, 1));
}

}  // namespace kvr_store
