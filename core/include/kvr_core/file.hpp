// The program's one way to open, read, flush and close files: an owned descriptor, reads that
// take only regular files and stop at the size seen when the file was opened, and the flushes
// of a file and of a folder's entries. Failures are std::error_code values: the system's errno,
// or a refusal of this module (`Refusal`), whose message() is a whole phrase such as
// "a named pipe (FIFO), not a regular file".
//
//   auto text = KVR_TRY(file::read_whole(path));   // a device, pipe or folder is refused
//
// Everything here is safe to use from several threads on different descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace kvr_core::file {

template <typename T = void>
using Result = std::expected<T, std::error_code>;

// errno as an error code.
std::error_code last_error();

// Why a path was not read although the system would have opened it. A folder is refused as
// the system words it, with EISDIR.
enum class Refusal {
  CharacterDevice = 1,
  BlockDevice,
  Fifo,
  Socket,
  Other,     // not a regular file of any kind named above
  TooLarge,  // over the limit its reader was given
};
std::error_code make_error_code(Refusal refusal);

// An error's text for the user: the system's message with "(os error N)", a refusal's phrase
// alone.
std::string describe(const std::error_code& error);

// An owned file descriptor, closed when the value dies.
class File {
 public:
  File() = default;
  explicit File(int fd) noexcept : fd_(fd) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // open(2) with O_CLOEXEC added, repeated when a signal interrupts it. A path holding a NUL
  // is refused as an invalid argument rather than opened cut short.
  static Result<File> open(const std::filesystem::path& path, int flags, unsigned mode = 0);
  // The same for a C string; it allocates nothing, so a signal handler may call it.
  static Result<File> open(const char* path, int flags, unsigned mode = 0);
  // openat(2) of one name inside the open folder `folder`, with O_NOFOLLOW and O_CLOEXEC added:
  // a symbolic link in the name's place fails with ELOOP.
  static Result<File> open_at(const File& folder, const std::string& name, int flags,
                              unsigned mode = 0);

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes without a word: a failure of close(2) says nothing that flush() has not said.
  void close();

 private:
  int fd_ = -1;
};

// A regular file open for reading and its size when it was opened.
struct Regular {
  File file;
  std::uint64_t size = 0;
};

// Opens `path` read-only and refuses anything but a regular file (a symbolic link is followed
// to what it names). The open does not wait for a writer to a named pipe.
Result<Regular> open_regular(const std::filesystem::path& path);
// The same check on a descriptor already open; gives its size.
Result<std::uint64_t> regular_size(const File& file);

// Reads from the current position into `buffer` until it is full or the file ends; gives the
// number of bytes read.
Result<std::size_t> read_up_to(const File& file, std::span<char> buffer);

// The first min(`limit`, size) bytes of a regular file.
Result<std::string> read_head(const std::filesystem::path& path, std::size_t limit);
// Every byte of a regular file up to the size it had when opened (a file that grows meanwhile
// is read to that size); one over `limit` bytes is refused as TooLarge before any is read.
Result<std::string> read_whole(const std::filesystem::path& path,
                               std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

// Writes every byte at the descriptor's position, in writes of at most 2,147,483,647 bytes,
// repeating interrupted ones. A write that takes nothing fails with `write_zero()`.
Result<> write_all(int fd, std::span<const std::uint8_t> bytes);
Result<> write_all(int fd, std::string_view text);
// "failed to write whole buffer".
std::error_code write_zero();

// Flushes the file's content to stable storage (fsync), keeping it open.
Result<> flush(const File& file);
// The same for a descriptor that another owner closes.
Result<> flush(int fd);
// Flushes, then closes either way; the flush's failure is the result.
Result<> flush_and_close(File file);
// Flushes a folder's entries (a new, renamed or removed name) to stable storage.
Result<> sync_folder(const std::filesystem::path& folder);

// Enters the folders of `relative` inside `root` (steps split at '/', empty and "." steps
// skipped), creating the missing ones; a symbolic link at any step is refused, as is "..".
Result<File> enter_folders(const File& root, std::string_view relative);

}  // namespace kvr_core::file

template <>
struct std::is_error_code_enum<kvr_core::file::Refusal> : std::true_type {};
