// Moving bytes and hashing them in the same pass.
#include <unistd.h>

#include <cerrno>

#include "backup/backup.hpp"

namespace kivora_app::backup {

// With a negative descriptor the bytes are only hashed, not stored.
std::expected<void, std::error_code> HashingWriter::write(std::span<const std::uint8_t> bytes) {
  if (fd_ >= 0) {
    for (std::size_t done = 0; done < bytes.size();) {
      // One call may take fewer bytes than asked: if 60 of 100 go, the next round offers the other
      // 40.
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return std::unexpected(kvr_core::file::last_error());
      // Treated as an error, since retrying without progress could loop forever.
      if (put == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
      done += static_cast<std::size_t>(put);
    }
  }
  hash_.update(bytes);
  return {};
}

// Returns after one successful read, which may be short; 0 means end of file.
std::expected<std::size_t, std::error_code> HashingReader::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(kvr_core::file::last_error());
    hash_.update(buffer.first(static_cast<std::size_t>(got)));
    return static_cast<std::size_t>(got);
  }
}

}  // namespace kivora_app::backup
