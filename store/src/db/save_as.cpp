// Saving the open tree under another name: a compacted, verified copy with portable media and
// no undo history, published without ever replacing a file. A new document that nothing else
// has opened is published the same way without the copy.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <future>
#include <span>

#include "db/file_flush.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "kvr_store/db/verified_open.hpp"
#include "media/media_db.hpp"

namespace kvr_store {

namespace {

namespace fs = std::filesystem;
using fault_injection::reach;
using fault_injection::Step;

struct MediaItem {
  std::int64_t id = 0;
  std::string file_name;
};

using safe_write::path_text;

StoreError io_error(const std::error_code& error) { return StoreError::from_io(error); }

void remove_files(const std::vector<fs::path>& files) {
  for (const auto& file : files) ::unlink(file.c_str());
}

// The extension as it was (case kept), "bin" when there is none or it is not UTF-8 text; a
// name ending in a full stop keeps its empty extension.
std::string copied_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "bin";
  const std::string extension = name.substr(dot + 1);
  return kvr_core::unicode::is_valid_utf8(extension) ? extension : "bin";
}

bool names_regular_file(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Copies one media file beside the destination; the new stored name, or the I/O error.
Result<std::string> copy_media_file(const fs::path& source, const fs::path& target_folder,
                                    std::vector<fs::path>& created) {
  auto uuid = KVR_TRY(new_uuid_v4());
  const std::string name = fmt::format("media/{}.{}", uuid, copied_extension(source));
  std::error_code error;
  fs::create_directories(target_folder / "media", error);
  if (error) return std::unexpected(io_error(error));
  const fs::path copy = target_folder / name;
  fs::copy_file(source, copy, fs::copy_options::none, error);
  if (error) {
    ::unlink(copy.c_str());
    return std::unexpected(io_error(error));
  }
  created.push_back(copy);
  // The published tree will name this file, so its content must be on disk before it is.
  KVR_TRY(flush_written_file(copy));
  return name;
}

// The stored name for one item in the copy, or none to leave it as it is.
Result<std::optional<std::string>> portable_name(const MediaItem& item,
                                                 const fs::path& source_folder,
                                                 const fs::path& target_folder,
                                                 std::vector<fs::path>& created) {
  const std::string& name = item.file_name;
  if (name.empty() || name.find("://") != std::string::npos) return std::optional<std::string>();
  const bool absolute = name.front() == '/';
  const fs::path path = absolute ? fs::path(name) : source_folder / name;
  const bool media = media::is_inside_tree_folder(name) || media::is_media_type(path);
  // A relative name that leads outside the tree's folder would be read against the copy's
  // folder; made absolute, the copy still names the same file.
  if (!media && absolute) return std::optional<std::string>();
  if (media && names_regular_file(path)) {
    auto copied = KVR_TRY(copy_media_file(path, target_folder, created));
    return std::optional<std::string>(std::move(copied));
  }
  std::error_code error;
  const fs::path expected = fs::absolute(path, error);
  if (error) return std::unexpected(io_error(error));
  return std::optional<std::string>(path_text(expected));
}

Result<std::vector<MediaItem>> read_media_items(sqlite::Connection& db) {
  std::vector<MediaItem> items;
  KVR_TRY(db.query("SELECT id,file_name FROM media_item", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     auto id = KVR_TRY(row.get_int64(0));
                     auto name = KVR_TRY(row.get_text(1));
                     items.push_back({id, std::move(name)});
                     return {};
                   }));
  return items;
}

// A file's validation on a thread and read-only connections of its own, for a file that
// nothing writes to meanwhile.
std::future<Result<void>> validate_beside(fs::path file) {
  return std::async(std::launch::async,
                    [file = std::move(file)] { return Store::validate_kvr(file); });
}

// The open tree's integrity and foreign-key check, beside the VACUUM INTO that reads the same
// checkpointed file on the tree's connection, when the tree has a file; nothing writes to it
// while the caller holds the tree's lock.
class SourceCheck {
 public:
  SourceCheck(Store& store, const std::optional<fs::path>& file) : store_(store) {
    if (file) running_ = validate_beside(*file);
  }
  // Waits for the check; a tree that fails it is never copied.
  Result<void> result() {
    if (!running_.valid()) return store_.verify_integrity();
    return running_.get();
  }

 private:
  Store& store_;
  std::future<Result<void>> running_;
};

// What a tree published under a new name carries along and what it drops: its media files are
// copied beside the destination (listed in `created`, which the caller removes on failure) and
// its undo history is cleared.
Result<void> make_publishable(Store& copy, const fs::path& tree_path, const fs::path& destination,
                              std::vector<fs::path>& created) {
  KVR_READ(created, copy.make_media_portable(tree_path, destination));
  reach(Step::MediaCopied);
  return connection(copy).execute_batch("DELETE FROM op_history");
}

// The closed document file flushed and moved to the destination.
Result<void> flush_and_publish(const fs::path& file, const fs::path& destination) {
  KVR_TRY(flush_written_file(file));
  reach(Step::BeforePublish);
  if (auto published = safe_write::publish_file(file, destination); !published)
    return std::unexpected(StoreError::from(published.error()));
  return {};
}

// A new name the user chose, refused before anything is written: the sources themselves, an
// existing file, or a name that is not text.
Result<void> check_new_name(const fs::path& destination, std::span<const fs::path> sources) {
  KVR_TRY(sqlite::check_no_nul(destination));
  if (!kvr_core::unicode::is_valid_utf8(destination.string()))
    return fail_message(
        fmt::format("cannot create {}: the name is not valid UTF-8 text; choose a new path",
                    path_text(destination)));
  if (auto checked = safe_write::check_destination(destination, sources); !checked)
    return std::unexpected(StoreError::from(checked.error()));
  return {};
}

// The part of the save that leaves files behind to remove when it fails.
Result<void> write_copy(Store& store, const fs::path& tree_path, const fs::path& destination,
                        const fs::path& temp, SourceCheck& source_check, std::optional<Store>& copy,
                        std::vector<fs::path>& created) {
  auto vacuumed =
      connection(store).execute("VACUUM INTO ?1", {path_text(sqlite::plain_file_name(temp))});
  // The copy is validated as open_kvr validates it, while the open tree's check may still run.
  std::future<Result<void>> copy_checked;
  if (vacuumed) copy_checked = validate_beside(temp);
  KVR_TRY(source_check.result());
  KVR_TRY(vacuumed);
  reach(Step::CopyVacuumed);
  KVR_TRY(copy_checked.get());
  auto opened = KVR_TRY(open_verified_kvr(temp));
  copy.emplace(std::move(opened));
  KVR_TRY(make_publishable(*copy, tree_path, destination, created));
  Store closing = std::move(*copy);
  copy.reset();
  KVR_TRY(Store::close_kvr(std::move(closing)));
  reach(Step::CopyClosed);
  return flush_and_publish(temp, destination);
}

}  // namespace

Result<void> Store::save_as(const fs::path& tree_path, const fs::path& destination) {
  auto database = KVR_TRY(database_file());
  std::vector<fs::path> sources = {tree_path};
  if (database) sources.push_back(*database);
  KVR_TRY(check_new_name(destination, sources));
  KVR_TRY(checkpoint());
  SourceCheck source_check(*this, database);
  auto temp = safe_write::PartialFile::begin(destination);
  if (!temp) {
    KVR_TRY(source_check.result());
    return std::unexpected(std::move(temp.error()));
  }
  std::optional<Store> copy;
  std::vector<fs::path> created;
  auto written =
      write_copy(*this, tree_path, destination, temp->path(), source_check, copy, created);
  if (written) return {};
  copy.reset();  // closes the copy's connection before its files go
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    ::unlink((temp->path().string() + suffix).c_str());
  remove_files(created);
  return written;
}

Result<void> Store::publish_in_place(Store document, const fs::path& path,
                                     const fs::path& destination) {
  const std::array<fs::path, 1> sources = {path};
  KVR_TRY(check_new_name(destination, sources));
  std::vector<fs::path> created;
  auto published = [&]() -> Result<void> {
    // Nobody else opens the file, and it is flushed whole before it appears at its name, so
    // its last writes need no flush of their own.
    KVR_TRY(document.state_->db.execute_batch("PRAGMA synchronous = OFF"));
    KVR_TRY(make_publishable(document, path, destination, created));
    KVR_TRY(document.touch_modified());
    KVR_TRY(document.checkpoint());
    reach(Step::DocumentFinished);
    // Nothing writes to the file from here on: the check reads the bytes that are published
    // while they go to the disk, and closing finds the log empty.
    auto flushed = std::async(std::launch::async, [&path] { return flush_written_file(path); });
    auto validated = validate_kvr(path);
    auto written = flushed.get();
    KVR_TRY(std::move(validated));
    KVR_TRY(std::move(written));
    KVR_TRY(Store::close_kvr(std::move(document)));
    return flush_and_publish(path, destination);
  }();
  if (!published) remove_files(created);
  return published;
}

Result<std::vector<fs::path>> Store::make_media_portable(const fs::path& tree_path,
                                                         const fs::path& destination) {
  const fs::path source_folder = safe_write::folder_of(tree_path);
  const fs::path target_folder = safe_write::folder_of(destination);
  auto items = KVR_TRY(read_media_items(state_->db));
  std::vector<fs::path> created;
  const auto rewrite = [&]() -> Result<void> {
    for (const MediaItem& item : items) {
      auto name = KVR_TRY(portable_name(item, source_folder, target_folder, created));
      if (name)
        KVR_TRY(
            state_->db.execute("UPDATE media_item SET file_name=?1 WHERE id=?2", {*name, item.id}));
    }
    return {};
  };
  if (auto done = in_savepoint(state_->db, "portable_media", rewrite); !done) {
    remove_files(created);
    return std::unexpected(std::move(done.error()));
  }
  if (!created.empty()) {
    safe_write::sync_dir(target_folder / "media");
    safe_write::sync_dir(target_folder);
  }
  return created;
}

}  // namespace kvr_store
