#include "files.hpp"

#include <unistd.h>

#include <cerrno>

#include "kvr_store/error.hpp"

namespace kivora_app::backup {

std::string io_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

std::expected<kvr_core::file::File, std::error_code> create_new(const std::filesystem::path& path,
                                                         unsigned mode, bool readable) {
  return kvr_core::file::File::open(path, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, mode);
}

std::expected<void, std::error_code> full_flush(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return {};
    if (errno != EINTR) return std::unexpected(kvr_core::file::last_error());
  }
}

void remove_quietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace kivora_app::backup
