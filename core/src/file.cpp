/*
 * Opens, reads, writes and flushes files through POSIX descriptors, with File as the move-only
 * owner of one descriptor. Failed calls come back as error codes taken from errno, while refused
 * files and writes that make no progress have categories of their own. read_head and read_whole go
 * through open_regular, which checks the type and takes the size on the open descriptor, and that
 * size bounds the buffer. Writing takes two steps: write_all hands the bytes to the system, and
 * flush or sync_folder then asks for them to reach the disk.
 */
#include "kvr_core/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kvr_core::file {

namespace {

// Repeats a system call that a signal interrupted.
template <typename Call>
auto retry(Call&& call) {
  for (;;) {
    auto result = call();
    // errno means something only after a negative result. Other errors leave with errno intact,
    // for last_error to pick up.
    if (result >= 0 || errno != EINTR) return result;
  }
}

class RefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int value) const override {
    switch (static_cast<Refusal>(value)) {
      case Refusal::CharacterDevice:
        return "a character device, not a regular file";
      case Refusal::BlockDevice:
        return "a block device, not a regular file";
      case Refusal::Fifo:
        return "a named pipe (FIFO), not a regular file";
      case Refusal::Socket:
        return "a socket, not a regular file";
      case Refusal::Other:
        break;
      case Refusal::TooLarge:
        return "too large to read into memory";
    }
    // Reached for Refusal::Other and for a number that matches no enumerator.
    return "not a regular file";
  }
};

class WriteZeroCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "write"; }
  std::string message(int) const override { return "failed to write whole buffer"; }
};

// Categories are compared by address, so describe can recognise a refusal only if each one refers
// to this single instance.
const RefusalCategory& refusal_category() {
  static const RefusalCategory category;
  return category;
}

// Call it directly after the failing call, before something else can overwrite errno.
std::unexpected<std::error_code> failed() { return std::unexpected(last_error()); }

std::unexpected<std::error_code> refused(Refusal refusal) {
  return std::unexpected(make_error_code(refusal));
}

// What a file that is not regular is.
Refusal kind_of(mode_t mode) {
  if (S_ISCHR(mode)) return Refusal::CharacterDevice;
  if (S_ISBLK(mode)) return Refusal::BlockDevice;
  if (S_ISFIFO(mode)) return Refusal::Fifo;
  if (S_ISSOCK(mode)) return Refusal::Socket;
  return Refusal::Other;
}

// Why a file that is not regular is refused: a folder as the system itself words it (EISDIR),
// the others by their kind.
std::error_code refusal_of(mode_t mode) {
  if (S_ISDIR(mode)) return std::make_error_code(std::errc::is_a_directory);
  return make_error_code(kind_of(mode));
}

}  // namespace

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code make_error_code(Refusal refusal) {
  return {static_cast<int>(refusal), refusal_category()};
}

// A refusal has no system error number, so none is shown. Others carry theirs: ENOENT on Linux
// ends in "(os error 2)".
std::string describe(const std::error_code& error) {
  if (error.category() == refusal_category()) return error.message();
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

// --- File ----------------------------------------------------------------------------------

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close the descriptor and keep -1.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() { close(); }

Result<File> File::open(const std::filesystem::path& path, int flags, unsigned mode) {
  // c_str() ends at the first NUL, so a path with one inside would open a different, shorter path.
  if (path.native().find('\0') != std::string::npos)
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  return open(path.c_str(), flags, mode);
}

Result<File> File::open(const char* path, int flags, unsigned mode) {
  // O_CLOEXEC keeps the descriptor from passing to programs started with exec. The mode counts
  // only when the flags create a file.
  const int fd = retry([&] { return ::open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode)); });
  if (fd < 0) return failed();
  return File(fd);
}

Result<File> File::open_at(const File& folder, const std::string& name, int flags, unsigned mode) {
  const int fd = retry([&] {
    // The name is resolved from the open folder, even if that folder has been renamed since.
    // O_NOFOLLOW covers only the last component, which is why enter_folders passes one step at a
    // time.
    return ::openat(folder.fd(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
  });
  if (fd < 0) return failed();
  return File(fd);
}

// The descriptor becomes -1 as it is closed, so a second call or the destructor does nothing more.
void File::close() {
  // close(2) is not repeated on EINTR: on Linux the descriptor is released either way.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// --- Reading -------------------------------------------------------------------------------

Result<std::uint64_t> regular_size(const File& file) {
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0) return failed();
  if (!S_ISREG(info.st_mode)) return std::unexpected(refusal_of(info.st_mode));
  // This is the size at this moment; the file can still grow or shrink before it is read.
  return static_cast<std::uint64_t>(info.st_size);
}

Result<Regular> open_regular(const std::filesystem::path& path) {
  // Without O_NONBLOCK the open of a named pipe waits for a writer, possibly for ever; the
  // check that refuses it comes after the open, so the open must not wait.
  auto file = File::open(path, O_RDONLY | O_NONBLOCK);
  struct stat info{};
  // A socket cannot be opened at all (ENXIO, "no such device"); it is named as what it is.
  if (!file && file.error() == std::errc::no_such_device_or_address &&
      ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
    return refused(Refusal::Socket);
  if (!file) return std::unexpected(file.error());
  auto size = regular_size(*file);
  if (!size) return std::unexpected(size.error());
  // Only the open had to avoid waiting. Clearing the one bit keeps the other status flags as they
  // are.
  const int flags = ::fcntl(file->fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file->fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed();
  return Regular{std::move(*file), *size};
}

// A single read may deliver less than asked, so it repeats until the buffer is full or read
// returns 0. A count below the buffer size therefore means the end of the file.
Result<std::size_t> read_up_to(const File& file, std::span<char> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got =
        retry([&] { return ::read(file.fd(), buffer.data() + done, buffer.size() - done); });
    if (got < 0) return failed();
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

namespace {

// The first `count` bytes, fewer when the file ends sooner.
Result<std::string> read_count(const File& file, std::size_t count) {
  std::string bytes(count, '\0');
  auto got = read_up_to(file, bytes);
  if (!got) return std::unexpected(got.error());
  // The file may have shrunk since it was measured; without this the tail would be NUL bytes.
  bytes.resize(*got);
  return bytes;
}

}  // namespace

Result<std::string> read_head(const std::filesystem::path& path, std::size_t limit) {
  auto opened = open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  // The smaller of limit and size is allocated: a limit of 4096 on a 100-byte file takes 100
  // bytes.
  return read_count(opened->file,
                    static_cast<std::size_t>(std::min<std::uint64_t>(limit, opened->size)));
}

Result<std::string> read_whole(const std::filesystem::path& path, std::uint64_t limit) {
  auto opened = open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  // Checked before anything is allocated. The max_size test also keeps the cast below from cutting
  // the size short.
  if (opened->size > limit || opened->size > std::string().max_size())
    return refused(Refusal::TooLarge);
  return read_count(opened->file, static_cast<std::size_t>(opened->size));
}

// --- Writing and flushing ------------------------------------------------------------------

std::error_code write_zero() {
  static const WriteZeroCategory category;
  // The value must not be 0, because an error code of 0 tests as no error.
  return {1, category};
}

Result<> write_all(int fd, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t LARGEST_WRITE = 2'147'483'647;
  while (!bytes.empty()) {
    // Longer buffers go out in pieces: 5,000,000,000 bytes need at least three writes.
    const std::size_t piece = std::min(bytes.size(), LARGEST_WRITE);
    const ssize_t put = retry([&] { return ::write(fd, bytes.data(), piece); });
    if (put < 0) return failed();
    // Nothing was accepted although the piece is not empty; going on could loop for ever.
    if (put == 0) return std::unexpected(write_zero());
    // A short write is normal, so only the accepted bytes are dropped and the rest goes round
    // again.
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

Result<> write_all(int fd, std::string_view text) {
  return write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<> flush(const File& file) { return flush(file.fd()); }

Result<> flush(int fd) {
  if (retry([&] { return ::fsync(fd); }) != 0) return failed();
  return {};
}

// Taking the file by value ends its life here, whether or not the flush worked. The result is
// formed before the close, which could change errno.
Result<> flush_and_close(File file) {
  auto flushed = flush(file);
  file.close();
  return flushed;
}

// Flushing a file does not cover its entry in the folder, so a new or renamed file needs this as
// well to survive a crash.
Result<> sync_folder(const std::filesystem::path& folder) {
  auto opened = File::open(folder, O_RDONLY | O_DIRECTORY);
  if (!opened) return std::unexpected(opened.error());
  return flush(*opened);
}

Result<File> enter_folders(const File& root, std::string_view relative) {
  // Opening "." gives a descriptor of its own, so the walk can replace it while root stays with
  // the caller.
  auto here = File::open_at(root, ".", O_RDONLY | O_DIRECTORY);
  if (!here) return here;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string step(relative.substr(0, slash));
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    // "a//b/./c" therefore enters a, b and c.
    if (step.empty() || step == ".") continue;
    // A ".." would climb out of the folder and possibly above root.
    if (step == "..") return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    // EEXIST is accepted for whatever bears the name; the open below then fails unless it is a
    // real folder and no link. Folders made before a failure stay.
    if (::mkdirat(here->fd(), step.c_str(), 0777) != 0 && errno != EEXIST) return failed();
    auto inner = File::open_at(*here, step, O_RDONLY | O_DIRECTORY);
    if (!inner) return inner;
    *here = std::move(*inner);
  }
  return here;
}

}  // namespace kvr_core::file
