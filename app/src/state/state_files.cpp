/*
 * Replaces text files whole and reads them back, handing on each failure as the system's own text.
 * `write` makes the folder, then runs `write_temporary` and `replace` in that order, and a failure
 * in the first step leaves the target untouched. The temporary name is fixed for a target and no
 * lock is taken here, so callers must keep two writers of one target apart.
 */
#include "state/state_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "commands/reply.hpp"
#include "kvr_core/file.hpp"

namespace kivora_app::state_files {

namespace {

std::unexpected<std::string> os_error(const std::error_code& error) {
  return std::unexpected(error.message());
}

}  // namespace

Reply<std::filesystem::path> write_temporary(const std::filesystem::path& target,
                                             std::string_view text) {
  auto temporary = target;
  // Only the last extension is swapped: "recent-trees.json" becomes "recent-trees.json.tmp", in
  // the same folder, so the later rename stays within one directory.
  temporary.replace_extension("json.tmp");
  auto file = kvr_core::file::File::open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!file) return os_error(file.error());
  if (auto written = kvr_core::file::write_all(file->fd(), text); !written)
    return os_error(written.error());
  // The flush has to succeed before the path is handed out, since `replace` would otherwise
  // publish text that may not be on disk.
  if (auto flushed = kvr_core::file::flush_and_close(std::move(*file)); !flushed)
    return os_error(flushed.error());
  return temporary;
}

Reply<void> replace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return os_error(kvr_core::file::last_error());
  // The rename itself lives in the folder: flush it too, or the old file may return.
  auto folder = target.parent_path();
  if (folder.empty()) folder = ".";
  if (auto synced = kvr_core::file::sync_folder(folder); !synced) return os_error(synced.error());
  return {};
}

Reply<void> write(const std::filesystem::path& folder, std::string_view name,
                  std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(error.message());
  const auto target = folder / name;
  auto temporary = write_temporary(target, text);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  return replace(*temporary, target);
}

// An empty file gives an empty string, not nothing.
std::optional<std::string> read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace kivora_app::state_files
