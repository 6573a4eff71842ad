#include "kvr_migrate/gedcom/export_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "kvr_store/store.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace safe_write = kvr_store::safe_write;
using kvr_store::SafeWriteError;

constexpr std::size_t kWriteBuffer = 8192;

std::error_code last_os_error() { return {errno, std::system_category()}; }

std::string os_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

// Every byte, in pieces of the write buffer's size; interrupted and short writes go on.
std::expected<void, std::error_code> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const std::size_t piece = std::min(text.size(), kWriteBuffer);
    const ssize_t put = ::write(fd, text.data(), piece);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      return std::unexpected(put < 0 ? last_os_error() : std::make_error_code(std::errc::io_error));
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

int create_new(const std::filesystem::path& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

safe_write::Outcome<> write_export_file(const std::filesystem::path& destination,
                                        std::span<const std::filesystem::path> protected_paths,
                                        std::string_view text) {
  KVR_TRY(safe_write::check_destination(destination, protected_paths));
  const std::string folder = safe_write::path_text(safe_write::folder_of(destination));
  auto temp = safe_write::temp_sibling(destination);
  if (!temp)
    return std::unexpected(
        SafeWriteError::io(fmt::format("cannot write in {}: {}", folder, temp.error().message())));
  const int fd = create_new(*temp);
  if (fd < 0) {
    const auto error = last_os_error();
    return std::unexpected(
        SafeWriteError::io(fmt::format("cannot write in {}: {}", folder, os_text(error)), error));
  }
  auto written = write_all(fd, text);
  if (!written) ::close(fd);
  // Closes the file either way.
  if (written) written = kvr_store::Store::fsync_file(fd);
  if (!written) {
    ::unlink(temp->c_str());
    return std::unexpected(
        SafeWriteError::io(fmt::format("writing {} failed: {}", safe_write::path_text(destination),
                                       os_text(written.error())),
                           written.error()));
  }
  return safe_write::publish_file(*temp, destination);
}

}  // namespace kvr_migrate::gedcom
