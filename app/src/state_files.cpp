/*
 * Replaces and reads whole text files with direct system calls, turning `errno` into message text
 * for the caller. `write` creates the folder and chains `write_temporary` to `replace`; the first
 * failing step ends the chain, and its text is the result. Descriptors are owned by `Descriptor`,
 * so each early return closes them, and the calls that a signal may interrupt go through `retry`.
 */
#include "state_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace kivora_app::state_files {

namespace {

// Takes the code as an argument, so `errno` is read at the failing call, before a destructor's
// close can change it.
std::string os_error(int code) { return std::generic_category().message(code); }

// Retries a system call that a signal interrupted.
template <typename Call>
auto retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Owns one descriptor and cannot be copied, as two owners would close the same number twice. A
// negative number, from a failed open, is held but not closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failed close is seen.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  // Becomes -1 before an explicit close, so the destructor cannot close a number the system has
  // since given to another file.
  int fd_;
};

}  // namespace

std::expected<std::filesystem::path, std::string> write_temporary(
    const std::filesystem::path& target, std::string_view text) {
  auto temporary = target;
  temporary.replace_extension("json.tmp");
  Descriptor file(retry(
      [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }));
  if (file.get() < 0) return std::unexpected(os_error(errno));
  // A write may take only part of the text: if 6 of 10 bytes go out, the view drops those 6 and
  // the next round sends the other 4. Empty text skips the loop and leaves an empty file.
  while (!text.empty()) {
    const auto written = retry([&] { return ::write(file.get(), text.data(), text.size()); });
    if (written < 0) return std::unexpected(os_error(errno));
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (retry([&] { return ::fsync(file.get()); }) != 0) return std::unexpected(os_error(errno));
  // Some file systems report a write error only at close, so this result counts as much as the
  // flush.
  if (!file.close()) return std::unexpected(os_error(errno));
  return temporary;
}

std::expected<void, std::string> replace(const std::filesystem::path& temporary,
                                         const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
  // The rename itself lives in the folder: flush it too, or the old file may return.
  auto folder = target.parent_path();
  // A bare file name has an empty parent path, which cannot be opened; "." stands for the working
  // directory.
  if (folder.empty()) folder = ".";
  Descriptor directory(
      retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (directory.get() < 0) return std::unexpected(os_error(errno));
  if (retry([&] { return ::fsync(directory.get()); }) != 0) return std::unexpected(os_error(errno));
  return {};
}

std::expected<void, std::string> write(const std::filesystem::path& folder, std::string_view name,
                                       std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  const auto target = folder / name;
  auto temporary = write_temporary(target, text);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  return replace(*temporary, target);
}

std::optional<std::string> read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace kivora_app::state_files
