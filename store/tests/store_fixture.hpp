// Helpers shared by the store's tests: unwrapping results, raw connections, and documents of
// an older schema version built by running the first migrations only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "db/migrations.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_store::test {

// The value of a successful result; a failure ends the test with the error's message.
template <typename T>
T ok(Result<T> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.error().message());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

template <typename T>
std::string error_text(const Result<T>& result) {
  if (result) throw std::runtime_error("expected a failure, got success");
  return result.error().message();
}

inline sqlite::Connection raw_connection(const std::filesystem::path& path) {
  return ok(sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

// A document at schema version `version`, stamped as a tree so that it validates.
inline void build_version(const std::filesystem::path& path, std::int64_t version) {
  auto db = raw_connection(path);
  ok(migrations::apply(db, version));
  ok(db.execute_batch("PRAGMA application_id = 1263097426; PRAGMA user_version = " +
                      std::to_string(version)));
}

inline std::int64_t count(sqlite::Connection& db, const std::string& sql) {
  return ok(db.query_int64(sql));
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace kvr_store::test
