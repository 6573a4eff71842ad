/*
 * Puts a finished file at a new name without ever replacing one that is there. `check_destination`
 * refuses a bad name early; `PartialFile::begin` then picks a temporary name in the destination's
 * folder, records when the run started in the shared `Runs` table and sweeps out older leftovers.
 * The caller writes, closes and flushes that temporary file before `publish_file`, which syncs
 * only the folder when a link or rename gives the file its name. The recorded starts keep a sweep
 * in one thread from taking files that another is still writing.
 */
#include "kvr_store/db/safe_write.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

#include "kvr_core/unicode.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"

namespace kvr_store {

namespace {

// Call this straight after the failing system call, since any later call may overwrite errno.
std::error_code last_os_error() { return {errno, std::system_category()}; }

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
    // An I/O error's text is already a whole sentence from `io_failure`, while the other kinds
    // hold only the path.
    case Kind::Io:
      break;
  }
  return text_;
}

StoreError StoreError::from(const SafeWriteError& error) { return message_text(error.message()); }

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
  using kvr_core::file::File;
  // O_EXCL fails with EEXIST when the name is taken, even by a dangling link. That return comes
  // before `abandon` exists, so a file this call did not create is never unlinked.
  auto out = File::open(to, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!out) return std::unexpected(out.error());
  reach(Step::CopyCreated);
  const auto abandon = [&](std::error_code error) -> IoResult {
    out->close();
    ::unlink(to.c_str());
    return std::unexpected(error);
  };
  auto in = File::open(from, O_RDONLY);
  if (!in) return abandon(in.error());
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    auto got = kvr_core::file::read_up_to(*in, buffer);
    if (!got) return abandon(got.error());
    if (*got == 0) break;
    if (auto put = write_all(out->fd(), std::string_view(buffer.data(), *got)); !put)
      return abandon(put.error());
    reach(Step::CopyPartial);
    // A read that leaves room in the buffer is taken as the end: 70,000 bytes go as 65,536 and
    // then 4,464. A length that is an exact multiple of 65,536 ends at the zero read above
    // instead.
    if (*got < buffer.size()) break;
  }
  // The copy has data of its own, which the caller's flush of the temporary file did not cover.
  if (auto flushed = kvr_core::file::flush(*out); !flushed) return abandon(flushed.error());
  return {};
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return kvr_core::unicode::decode_lossy(path.string());
}

// A bare name such as "tree.db" has an empty parent, which could not be opened or listed as a
// folder.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// `canonical` fails for a file that does not exist yet, so only its folder is resolved and the
// name put back: with /a/link leading to /b, /a/link/new.db becomes /b/new.db. Names that are
// empty, "." or ".." name no new file and give none.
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

// Sources are compared before existence is tested, because a source usually exists and would
// otherwise be reported as merely taken. Passing here reserves nothing; publishing refuses a taken
// name again.
Outcome<> check_destination(const std::filesystem::path& destination,
                            std::span<const std::filesystem::path> sources) {
  if (const auto target = resolved_path(destination)) {
    for (const auto& source : sources) {
      const auto resolved = resolved_path(source);
      // Not read: when the files cannot be compared, as when the destination does not exist,
      // `equivalent` returns false and they count as different.
      std::error_code error;
      // Linux names are case-sensitive; beyond equal paths, only the same file (device and
      // inode, as for a hard link) is the same.
      if ((resolved && *resolved == *target) ||
          std::filesystem::equivalent(source, destination, error))
        return std::unexpected(SafeWriteError::same_as_source(destination));
    }
  }
  struct stat info{};
  // lstat does not follow links, so a dangling link also counts as an existing file.
  if (::lstat(destination.c_str(), &info) == 0)
    return std::unexpected(SafeWriteError::exists(destination));
  return {};
}

namespace {

constexpr std::string_view PARTIAL_PREFIX = ".kivora-export-";
constexpr std::string_view PARTIAL_SUFFIX = ".partial";
// File systems stamp a write with a clock that may lag the system's by a tick; a write's start
// is taken this much earlier so that its own first bytes never look older than it.
constexpr auto CLOCK_SLACK = std::chrono::seconds(2);

// The start of every PartialFile under way, by its number.
struct Runs {
  std::mutex lock;
  // Raised before use, so the first run is 1 and 0 is free to mean a moved-from PartialFile.
  std::uint64_t last = 0;
  std::map<std::uint64_t, std::filesystem::file_time_type> started;
};

Runs& runs() {
  static Runs all;
  return all;
}

// Nothing started after this moment is left by an export under way; none under way, now.
std::filesystem::file_time_type oldest_run() {
  Runs& all = runs();
  std::lock_guard held(all.lock);
  auto oldest = std::filesystem::file_time_type::clock::now();
  for (const auto& [run, started] : all.started) oldest = std::min(oldest, started);
  return oldest;
}

// ".kivora-export-", a lower-case hyphenated UUID, ".partial", and the files a tree written
// under that name has beside it ("-wal", "-shm", "-journal").
bool is_partial_name(std::string_view name) {
  if (!name.starts_with(PARTIAL_PREFIX)) return false;
  name.remove_prefix(PARTIAL_PREFIX.size());
  // At most one companion ending is stripped, so "….partial-wal" matches but "….partial-wal-shm"
  // does not.
  for (std::string_view companion : {"-wal", "-shm", "-journal"}) {
    if (!name.ends_with(companion)) continue;
    name.remove_suffix(companion.size());
    break;
  }
  if (!name.ends_with(PARTIAL_SUFFIX)) return false;
  name.remove_suffix(PARTIAL_SUFFIX.size());
  return is_uuid_text(name);
}

}  // namespace

// The same folder as the destination, because hard links and renames cannot cross file systems.
Result<std::filesystem::path> temp_sibling(const std::filesystem::path& destination) {
  auto uuid = KVR_TRY(new_uuid_v4());
  return folder_of(destination) / fmt::format("{}{}{}", PARTIAL_PREFIX, uuid, PARTIAL_SUFFIX);
}

Result<PartialFile> PartialFile::begin(const std::filesystem::path& destination) {
  auto path = KVR_TRY(temp_sibling(destination));
  Runs& all = runs();
  std::uint64_t run = 0;
  {
    // The lock must end with this block: the sweep below takes the same mutex through
    // `oldest_run`, and one thread cannot lock a std::mutex twice. The start is recorded before
    // the caller learns the path, so no file of this run is older than its entry.
    std::lock_guard held(all.lock);
    run = ++all.last;
    all.started.emplace(run, std::filesystem::file_time_type::clock::now() - CLOCK_SLACK);
  }
  PartialFile partial(std::move(path), run);
  (void)remove_stale_partials(folder_of(destination));
  return partial;
}

// Zeroing the source's number leaves one owner, so the run is erased once, by the last holder.
PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::move(other.path_)), run_(std::exchange(other.run_, 0)) {}

// Ends the run's protection from sweeps but deletes no file; after a failure the caller removes
// what it wrote.
PartialFile::~PartialFile() {
  if (run_ == 0) return;
  Runs& all = runs();
  std::lock_guard held(all.lock);
  all.started.erase(run_);
}

// Best effort: an error ends the listing, and the files removed so far are returned.
std::vector<std::filesystem::path> remove_stale_partials(const std::filesystem::path& folder) {
  const auto oldest = oldest_run();
  std::vector<std::filesystem::path> removed;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (!is_partial_name(it->path().filename().native())) continue;
    // Only a plain file is taken; a link of that name is left to whoever made it.
    std::error_code ignored;
    // `is_regular_file` follows links, so a link to a plain file needs the second test.
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    const auto modified = std::filesystem::last_write_time(it->path(), ignored);
    // With one run begun at 10:00:00 the limit is 09:59:58: a file last written at 09:59:57 goes,
    // one at 09:59:58 stays. A file whose time cannot be read stays too.
    if (ignored || modified >= oldest) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
  }
  return removed;
}

// The kernel tests for the name and renames in one step, so no other process can slip a file in
// between. The injected refusal is the EINVAL of a file system without this flag.
IoResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (fault_injection::renames_refused())
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(last_os_error());
  return {};
}

// Tries a hard link, then a rename, then a byte copy, since some file systems lack the first or
// both. Each refuses a taken name by itself, and that refusal ends the attempt; other failures of
// the first two move on to the next. The temporary name survives a link or a copy but not a
// rename.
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

// The temporary name is removed whatever the outcome: after a link the data lives on under the
// destination, and after a rename the unlink finds nothing. A failed publish therefore cannot be
// retried from the same file.
Outcome<> publish_file(const std::filesystem::path& temp,
                       const std::filesystem::path& destination) {
  auto published = publish_no_replace(temp, destination);
  ::unlink(temp.c_str());
  if (published) {
    reach(Step::Published);
    // Makes the new name itself last through a crash. A failure is dropped, as the file is already
    // in place.
    sync_dir(folder_of(destination));
  }
  return published;
}

void sync_dir(const std::filesystem::path& folder) { (void)kvr_core::file::sync_folder(folder); }

}  // namespace safe_write

}  // namespace kvr_store
