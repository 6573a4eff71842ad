/*
 * Puts a finished temporary file at its destination without replacing anything already there. A
 * caller can first check the destination against its sources, then write to a temporary sibling
 * and flush it before publishing. Publishing tries a hard link, then a rename that refuses to
 * replace, then an exclusive copy; it then removes the temporary name and, on success, syncs the
 * folder. System errors are taken from errno at once, before another call can change it.
 */
#include "kvr_store/safe_write.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "kvr_core/unicode.hpp"
#include "kvr_store/fault_injection.hpp"
#include "kvr_store/store.hpp"
#include "kvr_store/uuid.hpp"

namespace kvr_store {

namespace {

std::error_code last_os_error() { return {errno, std::system_category()}; }

// Repeats a system call that a signal interrupted.
template <typename F>
auto retry(F&& call) {
  // errno is read only after a negative result, because a successful call may leave an old value
  // in it.
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

using fault_injection::reach;
using fault_injection::Step;

}  // namespace

// --- SafeWriteError -------------------------------------------------------------------------

SafeWriteError SafeWriteError::same_as_source(std::filesystem::path destination) {
  return {Kind::SameAsSource, safe_write::path_text(destination)};
}

SafeWriteError SafeWriteError::exists(std::filesystem::path destination) {
  return {Kind::Exists, safe_write::path_text(destination)};
}

SafeWriteError SafeWriteError::io(std::string message, std::error_code code) {
  return {Kind::Io, std::move(message), code};
}

std::string SafeWriteError::message() const {
  switch (kind_) {
    case Kind::SameAsSource:
      return fmt::format("cannot write to {}: it is the file being exported; choose a new path",
                         text_);
    case Kind::Exists:
      return fmt::format(
          "cannot create {}: a file with that name already exists; choose a new path", text_);
    case Kind::Io:
      break;
  }
  return text_;
}

StoreError StoreError::from(const SafeWriteError& error) { return message_text(error.message()); }

// Takes over the descriptor: it is closed on success and on failure alike, so the caller must not
// close it again. The flush error is saved before the close, which could overwrite errno.
std::expected<void, std::error_code> Store::fsync_file(int fd) {
  const int flushed = retry([&] { return ::fsync(fd); });
  const std::error_code error = flushed == 0 ? std::error_code() : last_os_error();
  ::close(fd);
  if (error) return std::unexpected(error);
  return {};
}

namespace safe_write {

namespace {

SafeWriteError io_failure(const std::filesystem::path& destination, const std::error_code& error) {
  return SafeWriteError::io(fmt::format("cannot create {}: {}", path_text(destination),
                                        StoreError::from_io(error).message()),
                            error);
}

// Copies every byte of `from` into `to`, a file this call creates exclusively; a destination
// it created and could not complete is deleted again.
IoResult copy_exclusive(const std::filesystem::path& from, const std::filesystem::path& to) {
  // O_EXCL makes the open fail when the name is taken, even by a dangling symbolic link. Deletion
  // on failure is set up only after this succeeds, so a file made by someone else is never removed
  // here.
  const int out =
      retry([&] { return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (out < 0) return std::unexpected(last_os_error());
  reach(Step::CopyCreated);
  // `closed` says that `out` is already closed, as after fsync_file. Closing the number twice
  // could hit a file another thread has just opened.
  const auto abandon = [&](std::error_code error, bool closed) -> IoResult {
    if (!closed) ::close(out);
    ::unlink(to.c_str());
    return std::unexpected(error);
  };
  const int in = retry([&] { return ::open(from.c_str(), O_RDONLY | O_CLOEXEC); });
  if (in < 0) return abandon(last_os_error(), false);
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t got = retry([&] { return ::read(in, buffer.data(), buffer.size()); });
    if (got < 0) {
      const auto error = last_os_error();
      ::close(in);
      return abandon(error, false);
    }
    if (got == 0) break;
    // A write may take fewer bytes than asked. If 65536 were read and 40000 written, the next
    // round starts at offset 40000 with 25536 left.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = retry([&] { return ::write(out, buffer.data() + done, got - done); });
      // A write of zero bytes sets no errno and would repeat forever, so it is turned into an I/O
      // error.
      if (put <= 0) {
        const auto error = put < 0 ? last_os_error() : std::make_error_code(std::errc::io_error);
        ::close(in);
        return abandon(error, false);
      }
      done += put;
    }
    reach(Step::CopyPartial);
  }
  ::close(in);
  if (auto flushed = Store::fsync_file(out); !flushed) return abandon(flushed.error(), true);
  return {};
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return kvr_core::unicode::decode_lossy(path.string());
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// A path that does not exist yet is resolved through its folder, with the name added back. With
// /data as the current folder and an existing folder a in it, "a/../new.txt" gives /data/new.txt.
// Without a usable name or an existing folder there is no result.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (!error) return canonical;
  const auto name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  auto folder = std::filesystem::canonical(folder_of(path), error);
  if (error) return std::nullopt;
  return folder / name;
}

// Sources are compared before existence is tested, so choosing the exported file itself gets the
// more exact message.
Outcome<> check_destination(const std::filesystem::path& destination,
                            std::span<const std::filesystem::path> sources) {
  if (const auto target = resolved_path(destination)) {
    for (const auto& source : sources) {
      const auto resolved = resolved_path(source);
      std::error_code error;
      // Linux names are case-sensitive; beyond equal paths, only the same file (device and
      // inode, as for a hard link) is the same.
      if ((resolved && *resolved == *target) ||
          std::filesystem::equivalent(source, destination, error))
        return std::unexpected(SafeWriteError::same_as_source(destination));
    }
  }
  // lstat does not follow links, so a symbolic link with a missing target still counts as an
  // existing destination.
  struct stat info{};
  if (::lstat(destination.c_str(), &info) == 0)
    return std::unexpected(SafeWriteError::exists(destination));
  return {};
}

// The temporary file shares the destination's folder because hard links and renames do not work
// across file systems. The random id keeps simultaneous exports apart.
Result<std::filesystem::path> temp_sibling(const std::filesystem::path& destination) {
  auto uuid = KVR_TRY(new_uuid_v4());
  return folder_of(destination) / fmt::format(".kivora-export-{}.partial", uuid);
}

namespace {

class WriteZeroCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "write"; }
  std::string message(int) const override { return "failed to write whole buffer"; }
};

}  // namespace

// The category is static because an error_code keeps a reference to it and compares categories by
// address.
std::error_code write_zero() {
  static const WriteZeroCategory category;
  return {1, category};
}

IoResult write_all(int fd, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t LARGEST_WRITE = 2'147'483'647;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), LARGEST_WRITE);
    const ssize_t put = retry([&] { return ::write(fd, bytes.data(), piece); });
    if (put < 0) return std::unexpected(last_os_error());
    if (put == 0) return std::unexpected(write_zero());
    // Only the bytes reported as written are dropped, so a short write goes on from the next byte.
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

// The kernel tests for the name and renames in one step, leaving no gap in which another process
// could create the file. File systems without this flag answer with invalid_argument, the same
// code the injected refusal returns.
IoResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (fault_injection::renames_refused())
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(last_os_error());
  return {};
}

// After a link the file has both names until publish_file removes the temporary one. Any link or
// rename failure other than a taken name leads to the next method; a taken name ends the attempt
// at once.
Outcome<> publish_no_replace(const std::filesystem::path& temp,
                             const std::filesystem::path& destination) {
  if (!fault_injection::links_refused()) {
    if (::link(temp.c_str(), destination.c_str()) == 0) {
      reach(Step::Linked);
      return {};
    }
    if (errno == EEXIST) return std::unexpected(SafeWriteError::exists(destination));
  }
  auto renamed = rename_no_replace(temp, destination);
  if (renamed) {
    reach(Step::Renamed);
    return {};
  }
  if (renamed.error() == std::errc::file_exists)
    return std::unexpected(SafeWriteError::exists(destination));
  auto copied = copy_exclusive(temp, destination);
  if (copied) return {};
  if (copied.error() == std::errc::file_exists)
    return std::unexpected(SafeWriteError::exists(destination));
  return std::unexpected(io_failure(destination, copied.error()));
}

// The temporary file is removed even when publishing failed, so a retry needs a newly written one.
// After a rename its name is already gone and the unlink result does not matter.
Outcome<> publish_file(const std::filesystem::path& temp,
                       const std::filesystem::path& destination) {
  auto published = publish_no_replace(temp, destination);
  ::unlink(temp.c_str());
  if (published) {
    reach(Step::Published);
    // Syncing after the unlink lets one flush cover both the new name and the removal of the old
    // one.
    sync_dir(folder_of(destination));
  }
  return published;
}

// Failures are not reported, since the file is already in place by then.
void sync_dir(const std::filesystem::path& folder) {
  const int fd = retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  (void)retry([&] { return ::fsync(fd); });
  ::close(fd);
}

}  // namespace safe_write

}  // namespace kvr_store
