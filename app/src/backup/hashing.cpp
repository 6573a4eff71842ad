// Moving bytes and hashing them in the same pass, and the file helpers of the backup code.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files.hpp"
#include "kivora_app/backup.hpp"
#include "kvr_store/error.hpp"

namespace kivora_app::backup {

std::expected<void, std::error_code> HashingWriter::write(std::span<const std::uint8_t> bytes) {
  if (fd_ >= 0) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return std::unexpected(kvr_zip::last_error());
      if (put == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
      done += static_cast<std::size_t>(put);
    }
  }
  hash_.update(bytes);
  return {};
}

std::expected<std::size_t, std::error_code> HashingReader::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(kvr_zip::last_error());
    hash_.update(buffer.first(static_cast<std::size_t>(got)));
    return static_cast<std::size_t>(got);
  }
}

std::string io_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

std::expected<kvr_zip::File, std::error_code> create_new(const std::filesystem::path& path,
                                                         unsigned mode, bool readable) {
  return kvr_zip::File::open(path, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, mode);
}

std::expected<void, std::error_code> full_flush(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return {};
    if (errno != EINTR) return std::unexpected(kvr_zip::last_error());
  }
}

void remove_quietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace kivora_app::backup
