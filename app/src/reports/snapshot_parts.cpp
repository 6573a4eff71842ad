// The report snapshot in parts and the parts the windows have yet to read.
#include "reports/snapshot_parts.hpp"

#include <algorithm>

#include "kvr_core/json_writer.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {

namespace json = kvr_core::json;

namespace {

// Writes the lists' records into parts, closing a part once it reaches its size and going on
// with the same list in the next.
class PartWriter {
 public:
  explicit PartWriter(std::size_t part_bytes) : part_bytes_(part_bytes) {}

  template <typename T>
  void list(std::string_view name, const std::vector<T>& records) {
    open_list(name);
    for (const auto& record : records) {
      // The previous record closed the part, so the list is opened again under its name, and only
      // now that another record follows. If the second of three people fills a part, the parts are
      // {"people":[r1,r2]} and {"people":[r3], with the next list going on in the second.
      if (!in_list_) {
        open_list(name);
      } else if (!first_) {
        current_ += ',';
      }
      first_ = false;
      json::append_value(current_, record);
      if (current_.size() >= part_bytes_) close_part();
    }
    // When the last record closed the part, `close_part` has already written the bracket.
    if (in_list_) current_ += ']';
    in_list_ = false;
  }

  std::vector<std::string> done() && {
    if (open_) close_part();
    return std::move(parts_);
  }

 private:
  void open_list(std::string_view name) {
    // An open object already holds a finished list, so a comma must come before the next name.
    if (open_) {
      current_ += ',';
    } else {
      // The spare quarter makes room for the record that crosses the limit: 1,310,720 bytes for a
      // part size of 1,048,576.
      current_.reserve(part_bytes_ + part_bytes_ / 4);
      current_ += '{';
      open_ = true;
    }
    current_ += '"';
    current_ += name;
    current_ += "\":[";
    in_list_ = true;
    first_ = true;
  }

  void close_part() {
    if (in_list_) current_ += ']';
    current_ += '}';
    parts_.push_back(std::move(current_));
    // A moved-from string has no specified content, so it is reset before the next part is
    // written.
    current_ = {};
    open_ = in_list_ = false;
  }

  std::size_t part_bytes_;
  std::vector<std::string> parts_;
  std::string current_;
  bool open_ = false;
  bool in_list_ = false;
  bool first_ = true;
};

constexpr std::string_view NOT_KEPT = "That part of the tree's data is no longer kept; try again.";

}  // namespace

// Even an empty list is opened, so an empty snapshot still gives one part:
// {"people":[],"couples":[],"citations":[],"preferred_parents":[]}.
std::vector<std::string> snapshot_parts(const ReportSnapshot& snapshot, std::size_t part_bytes) {
  PartWriter writer(part_bytes);
  writer.list("people", snapshot.people);
  writer.list("couples", snapshot.couples);
  writer.list("citations", snapshot.citations);
  writer.list("preferred_parents", snapshot.preferred_parents);
  return std::move(writer).done();
}

void append_json(std::string& out, const SnapshotHandle& handle) {
  json::ObjectWriter(out).field("handle", handle.handle).field("parts", handle.parts);
}

// The text is already JSON, so it is appended without quoting or escaping.
void append_json(std::string& out, const SnapshotPart& part) { out += part.json; }

SnapshotHandle KeptSnapshots::keep(std::string_view label, std::vector<std::string> parts) {
  std::lock_guard lock(mutex_);
  Readings& readings = kept_[std::string(label)];
  // Dropping the oldest before adding keeps a window at four readings or fewer.
  if (readings.size() == READINGS_PER_WINDOW) readings.erase(readings.begin());
  // Counted before the parts are moved away on the next line.
  const std::size_t count = parts.size();
  // One counter under the lock serves all windows, and it is raised before use, so the first
  // handle is 1.
  readings.push_back({++last_handle_, std::move(parts), count});
  return {readings.back().handle, count};
}

Reply<SnapshotPart> KeptSnapshots::take(std::string_view label, std::uint64_t handle,
                                        std::int64_t index) {
  std::lock_guard lock(mutex_);
  auto window = kept_.find(label);
  if (window == kept_.end()) return std::unexpected(std::string(NOT_KEPT));
  Readings& readings = window->second;
  auto kept = std::ranges::find(readings, handle, &Kept::handle);
  // The negative test must come before the casts. An empty string marks a part already handed out,
  // which works because a written part holds at least its braces.
  if (kept == readings.end() || index < 0 ||
      static_cast<std::uint64_t>(index) >= kept->parts.size() ||
      kept->parts[static_cast<std::size_t>(index)].empty()) {
    return std::unexpected(std::string(NOT_KEPT));
  }
  SnapshotPart part{std::move(kept->parts[static_cast<std::size_t>(index)])};
  // The move alone does not promise an empty string, and emptiness is the mark that the part is
  // gone.
  kept->parts[static_cast<std::size_t>(index)].clear();
  // Erasing invalidates `kept`, so only `readings` is used after this.
  if (--kept->left == 0) readings.erase(kept);
  if (readings.empty()) kept_.erase(window);
  return part;
}

void KeptSnapshots::release(std::string_view label, std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto window = kept_.find(label);
  if (window == kept_.end()) return;
  std::erase_if(window->second, [&](const Kept& kept) { return kept.handle == handle; });
  // A window with no readings left keeps no entry in the map.
  if (window->second.empty()) kept_.erase(window);
}

void KeptSnapshots::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = kept_.find(label); it != kept_.end()) kept_.erase(it);
}

}  // namespace kivora_app::reports
