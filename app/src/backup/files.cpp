/*
 * Thin wrappers that give the backup code one way to word I/O errors and to create, flush and
 * delete files.
 */
#include "files.hpp"

#include <unistd.h>

#include "kvr_store/db/error.hpp"

namespace kivora_app::backup {

std::string io_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

std::expected<kvr_core::file::File, std::error_code> create_new(const std::filesystem::path& path,
                                                                unsigned mode, bool readable) {
  // O_EXCL makes the open fail if the path exists, even as a dangling symbolic link.
  return kvr_core::file::File::open(path, (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, mode);
}

std::expected<void, std::error_code> full_flush(int fd) { return kvr_core::file::flush(fd); }

void remove_quietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace kivora_app::backup
