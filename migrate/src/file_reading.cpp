/*
 * Reads files through POSIX descriptors and hands failures back as error codes. The bounded and
 * the whole read both rest on read_up_to, which loops until the buffer is full or the file ends,
 * so a count below the size asked for means the end was reached.
 */
#include "file_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kvr_migrate::detail {

std::expected<kvr_zip::File, std::error_code> open_read_only(const std::filesystem::path& path) {
  return kvr_zip::File::open(path, O_RDONLY);
}

std::expected<std::size_t, std::error_code> read_up_to(const kvr_zip::File& file, char* buffer,
                                                       std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file.fd(), buffer + done, size - done);
    if (n < 0) {
      // A signal can interrupt the read before it delivers anything; done has not moved, so the
      // same request is made again.
      if (errno == EINTR) continue;
      return std::unexpected(kvr_zip::last_error());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path,
                                                       std::size_t limit) {
  auto file = open_read_only(path);
  if (!file) return std::unexpected(file.error());
  std::string bytes(limit, '\0');
  auto n = read_up_to(*file, bytes.data(), limit);
  if (!n) return std::unexpected(n.error());
  bytes.resize(*n);
  return bytes;
}

std::expected<std::string, std::error_code> read_whole(const std::filesystem::path& path) {
  auto file = open_read_only(path);
  if (!file) return std::unexpected(file.error());
  struct stat info{};
  if (::fstat(file->fd(), &info) != 0) return std::unexpected(kvr_zip::last_error());
  // The size is a first guess; a file that grows meanwhile is read to its end all the same.
  std::string bytes(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1, '\0');
  std::size_t filled = 0;
  while (true) {
    auto n = read_up_to(*file, bytes.data() + filled, bytes.size() - filled);
    if (!n) return std::unexpected(n.error());
    filled += *n;
    // The extra byte in the buffer lets an unchanged file end here on the first pass: 100 bytes
    // fill 100 of 101. A full buffer may mean more to come, so it is doubled and reading goes on.
    if (filled < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace kvr_migrate::detail
