/*
 * Turns one drag's reports into page events through a few flags. The first motion asks for the
 * paths, their arrival sends the enter event, and later motions send over events. A drop or a
 * settled leave resets the whole object, so the next drag starts afresh.
 */
#include "run/drag_drop.hpp"

#include <utility>

#include "kvr_core/json_writer.hpp"
#include "trees/documents.hpp"

namespace kivora_app::drag_drop {

namespace {

PageEvent with_paths(std::string_view name, const std::vector<std::string>& paths) {
  PageEvent event{name, {}};
  kvr_core::json::ObjectWriter(event.payload).field("paths", paths);
  return event;
}

PageEvent bare(std::string_view name) { return {name, "null"}; }

}  // namespace

std::vector<std::string> dropped_paths(const std::vector<std::string>& urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    auto path = documents::file_url_path(url);
    if (!path) continue;
    if (auto text = documents::path_text(*path)) paths.push_back(std::move(*text));
  }
  return paths;
}

FileDrag::Step FileDrag::motion() {
  leaving_ = false;
  // Tested before fetching_, which stays set after the paths arrive; the other way round no over
  // event would be sent.
  if (entered_) return {{bare(OVER_EVENT)}};
  if (fetching_) return {};
  fetching_ = true;
  Step step;
  step.fetch = true;
  return step;
}

FileDrag::Step FileDrag::received(std::vector<std::string> paths) {
  // A late answer for a drag that has ended, or a second one, changes nothing.
  if (!fetching_ || entered_) return {};
  paths_ = std::move(paths);
  Step step = enter();
  if (drop_pending_) {
    Step dropping = drop();
    // drop() returns exactly one event, so front() is valid, and it follows the enter event
    // already in the step.
    step.events.push_back(std::move(dropping.events.front()));
    step.finish = dropping.finish;
    step.accepted = dropping.accepted;
  }
  return step;
}

FileDrag::Step FileDrag::left() {
  if (active()) leaving_ = true;
  return {};
}

FileDrag::Step FileDrag::dropped() {
  leaving_ = false;
  // A drop with no fetch begun is sent at once with no paths, so it finishes unaccepted.
  if (entered_ || !fetching_) return drop();
  // The paths are still on their way: the drop is sent with them.
  drop_pending_ = true;
  return {};
}

FileDrag::Step FileDrag::settle() {
  if (!leaving_) return {};
  // Read before the reset clears it: a page that never got an enter event gets no leave event.
  bool was_entered = entered_;
  *this = FileDrag();
  if (!was_entered) return {};
  return {{bare(LEAVE_EVENT)}};
}

FileDrag::Step FileDrag::enter() {
  entered_ = true;
  return {{with_paths(ENTER_EVENT, paths_)}};
}

FileDrag::Step FileDrag::drop() {
  Step step{{with_paths(DROP_EVENT, paths_)}, false, true, !paths_.empty()};
  *this = FileDrag();
  return step;
}

}  // namespace kivora_app::drag_drop
