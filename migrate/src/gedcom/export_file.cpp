/*
 * Writes an exported text to a temporary file and publishes it under the destination's name once
 * the writer has succeeded and the file is flushed. The destination is checked first; then the
 * writer puts its pieces into a sink over the open descriptor, and may take the text back to start
 * the file afresh. The sink remembers its first failure, which becomes the returned error after
 * the writer gives up. Until publishing starts, a guard deletes the temporary file on an early
 * return.
 */
#include "kvr_migrate/gedcom/export_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "kvr_core/file.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace safe_write = kvr_store::safe_write;
using kvr_store::SafeWriteError;

// Upper bound of one write call: a piece of 20000 bytes goes out as 8192, 8192 and 3616.
constexpr std::size_t WRITE_BUFFER = 8192;

// Call it straight after the failed call, before anything else can change errno.
std::error_code last_os_error() { return {errno, std::system_category()}; }

std::string os_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

// Every byte, in pieces of the write buffer's size; interrupted and short writes go on.
std::expected<void, std::error_code> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const std::size_t piece = std::min(text.size(), WRITE_BUFFER);
    const ssize_t put = ::write(fd, text.data(), piece);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it gets an error of its own; going on instead could
    // loop forever.
    if (put <= 0)
      return std::unexpected(put < 0 ? last_os_error() : std::make_error_code(std::errc::io_error));
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

// Every byte from offset 0 on, interrupted and short reads going on.
std::expected<std::string, std::error_code> read_all(int fd, std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // 0 means the file ends before the expected size, which is a failure here and leaves errno
    // unset.
    if (got <= 0)
      return std::unexpected(got < 0 ? last_os_error() : std::make_error_code(std::errc::io_error));
    done += static_cast<std::size_t>(got);
  }
  return text;
}

// The temporary file as the writer's sink; the first failure stops it and is kept.
class FileSink final : public kvr_gedcom::TextSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}

  bool put(std::string_view piece) override {
    if (error_) return false;
    if (auto written = write_all(fd_, piece); !written) {
      error_ = written.error();
      return false;
    }
    // Counted once the whole piece is out. After a failed piece the count may lag behind the file,
    // but error_ then bars both further writing and reading back.
    size_ += piece.size();
    return true;
  }

  std::optional<std::string> take_back() override {
    if (error_) return std::nullopt;
    auto text = read_all(fd_, size_);
    // Truncating leaves the descriptor's offset at the old end, so without the seek the next piece
    // would land behind a gap of zero bytes.
    if (text && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0))
      text = std::unexpected(last_os_error());
    if (!text) {
      error_ = text.error();
      return std::nullopt;
    }
    size_ = 0;
    return std::move(*text);
  }

  std::error_code error() const {
    // The fallback covers a writer that returned false although the sink itself had no failure.
    return error_.value_or(std::make_error_code(std::errc::io_error));
  }

 private:
  int fd_;
  std::size_t size_ = 0;
  std::optional<std::error_code> error_;
};

}  // namespace

safe_write::Outcome<> write_export_file(const std::filesystem::path& destination,
                                        std::span<const std::filesystem::path> protected_paths,
                                        std::string_view text) {
  return write_export_file(destination, protected_paths,
                           [text](kvr_gedcom::TextSink& sink) { return sink.put(text); });
}

safe_write::Outcome<> write_export_file(const std::filesystem::path& destination,
                                        std::span<const std::filesystem::path> protected_paths,
                                        const TextWriter& write) {
  KVR_TRY(safe_write::check_destination(destination, protected_paths));
  const std::string folder = safe_write::path_text(safe_write::folder_of(destination));
  auto temp = safe_write::PartialFile::begin(destination);
  if (!temp)
    return std::unexpected(
        SafeWriteError::io(fmt::format("cannot write in {}: {}", folder, temp.error().message())));
  // Opened for reading too: the writer's final pass takes the text back.
  auto file = kvr_core::file::File::open(temp->path(), O_RDWR | O_CREAT | O_EXCL, 0666);
  if (!file) {
    const auto error = file.error();
    return std::unexpected(
        SafeWriteError::io(fmt::format("cannot write in {}: {}", folder, os_text(error)), error));
  }
  // The temporary file goes again whatever way the writing ends before it is published.
  struct Unpublished {
    // Declared only after the open succeeded: with O_EXCL an open fails on an existing file, and
    // that file must not be deleted here.
    const std::filesystem::path& path;
    bool kept = false;
    ~Unpublished() {
      if (!kept) ::unlink(path.c_str());
    }
  } unpublished{temp->path()};
  FileSink sink(file->fd());
  std::expected<void, std::error_code> written =
      write(sink) ? kvr_core::file::flush(*file) : std::unexpected(sink.error());
  file->close();
  if (!written) {
    return std::unexpected(
        SafeWriteError::io(fmt::format("writing {} failed: {}", safe_write::path_text(destination),
                                       os_text(written.error())),
                           written.error()));
  }
  unpublished.kept = true;  // published or not, publish_file removes it
  return safe_write::publish_file(temp->path(), destination);
}

}  // namespace kvr_migrate::gedcom
