// The report snapshot in parts, and the parts each window has yet to read. The whole snapshot of
// a large tree is over a hundred megabytes of JSON, and one reply of it held the window for
// seconds while WebKit delivered it; the page reads it a part of about a mebibyte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"

namespace kivora_app::reports {

struct ReportSnapshot;

inline constexpr std::size_t SNAPSHOT_PART_BYTES = std::size_t{1} << 20;

// The snapshot as JSON objects, each holding whole records of some of its lists, in the
// snapshot's order ("people", "couples", "citations", "preferred_parents"). Appending each list's
// records part after part gives the whole list; every list is named in some part, an empty one
// as []. A part ends after the record that takes it to `part_bytes`; there is at least one.
std::vector<std::string> snapshot_parts(const ReportSnapshot& snapshot, std::size_t part_bytes);

// What the page reads the kept parts by.
struct SnapshotHandle {
  std::uint64_t handle = 0;
  std::size_t parts = 0;
  bool operator==(const SnapshotHandle&) const = default;
};
void append_json(std::string& out, const SnapshotHandle& handle);

// One part's JSON text, answered as it stands.
struct SnapshotPart {
  std::string json;
};
void append_json(std::string& out, const SnapshotPart& part);

// The parts of the snapshots being read, by window. Views of one window read theirs at once (a
// story added while the book composer loads), so a window keeps its last few readings; a newer
// one beyond those drops the oldest, which a page that stopped reading without its release would
// otherwise hold. Each part is handed out once; handing out the last, or a release, frees the
// snapshot. Safe to share across threads.
class KeptSnapshots {
 public:
  SnapshotHandle keep(std::string_view label, std::vector<std::string> parts);
  // Part `index` of the window's snapshot `handle`; "That part of the tree's data is no longer
  // kept; try again." when it was handed out, released or replaced.
  Reply<SnapshotPart> take(std::string_view label, std::uint64_t handle, std::int64_t index);
  // Frees the window's snapshot `handle`, if it still keeps it.
  void release(std::string_view label, std::uint64_t handle);
  // Frees what the window kept, as it closes.
  void forget(std::string_view label);

 private:
  struct Kept {
    std::uint64_t handle = 0;
    std::vector<std::string> parts;  // a part handed out is left empty
    std::size_t left = 0;
  };
  using Readings = std::vector<Kept>;  // oldest first
  static constexpr std::size_t READINGS_PER_WINDOW = 4;

  std::mutex mutex_;
  std::map<std::string, Readings, std::less<>> kept_;
  std::uint64_t last_handle_ = 0;
};

}  // namespace kivora_app::reports
