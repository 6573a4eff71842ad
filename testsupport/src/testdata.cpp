/*
 * Locates the shared test files, reads files whole and makes scratch folders that last as long as
 * their TempDir.
 */
#include "kvr_test/testdata.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace kvr_test {

std::optional<std::filesystem::path> testdata_dir() {
  namespace fs = std::filesystem;
  // An empty variable counts as unset; one that names no folder gives nothing, without trying the
  // folder beside the project.
  if (const char* env = std::getenv("KIVORA_TESTDATA"); env && *env) {
    if (fs::is_directory(env)) return fs::path(env);
    return std::nullopt;
  }
  fs::path beside = fs::path(KVR_SOURCE_DIR).parent_path() / "shared" / "testdata";
  if (fs::is_directory(beside)) return beside;
  return std::nullopt;
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() /
            ("kvr-test-" + std::to_string(rd()) + std::to_string(rd()));
    // False means the name was already taken, so another is drawn and no existing folder is
    // adopted.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kvr_test
