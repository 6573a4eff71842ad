// The records that a workspace's preview read, kept for the new tree it may make from the same
// file a moment later, so that the file is read and parsed once. They are kept only while the
// file is provably the one read (same file, size, modified and changed times), and only for a
// file small enough that holding its records costs little: a larger file, an unreadable one,
// the next preview, the migration that takes them or a few idle minutes let them go, so an idle
// workspace never holds a large tree in memory. Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace kvr_migrate {

namespace detail {
struct ReadPreview;
}

class KeptPreview {
 public:
  // A file of 32 MiB holds about 130,000 people, whose records take about four times that.
  static constexpr std::uint64_t MAX_FILE_BYTES = 32ull * 1024 * 1024;
  static constexpr std::chrono::seconds KEEP_FOR{300};

  explicit KeptPreview(std::uint64_t max_file_bytes = MAX_FILE_BYTES,
                       std::chrono::steady_clock::duration keep_for = KEEP_FOR);
  ~KeptPreview();
  KeptPreview(const KeptPreview&) = delete;
  KeptPreview& operator=(const KeptPreview&) = delete;

  // Whether records are held now.
  bool holds() const;

  // What tells one state of a file from another without reading it.
  struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static std::optional<FileStamp> stamp(const std::filesystem::path& path);

  // For the preview and the migration themselves. `stamp_before` is the file as it was found
  // before it was read; records are kept only when the preview is readable, the file is small
  // enough and unchanged since that stamp. `release` lets go of what is held, before a new
  // preview reads, so that two files' records are never held at once.
  void keep(const std::filesystem::path& path, const FileStamp& stamp_before,
            detail::ReadPreview&& read);
  void release();
  // The records of `path` when they were kept for it and the file is still the one read; what
  // is held is let go either way.
  std::optional<detail::ReadPreview> take(const std::filesystem::path& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kvr_migrate
