// Finding the shared test files (GEDCOM written by other programs) and scratch folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kvr_test {

// The shared testdata folder: $KIVORA_TESTDATA when set, else ../shared/testdata beside the
// project root. Absent when neither exists; tests then skip with a clear message.
std::optional<std::filesystem::path> testdata_dir();

// The whole file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A fresh, empty folder under the system's temporary folder, removed when the value dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kvr_test

// Skips the current test when the shared testdata folder is missing; otherwise binds `var`.
#define KVR_REQUIRE_TESTDATA(var)                                                    \
  auto var##_opt = ::kvr_test::testdata_dir();                                       \
  if (!var##_opt) GTEST_SKIP() << "shared testdata not found (set KIVORA_TESTDATA)"; \
  const std::filesystem::path var = *var##_opt
