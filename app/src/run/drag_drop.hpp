// Files dragged onto a window from another program. The page does not get them as browser file
// objects: it gets four events with the files' paths, "drag-enter" and "drag-drop" with
// {"paths":[…]}, "drag-over" and "drag-leave" with null. `FileDrag` turns what the display
// reports of one drag into those events; the shell feeds it and sends what it returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivora_app::drag_drop {

inline constexpr std::string_view ENTER_EVENT = "drag-enter";
inline constexpr std::string_view OVER_EVENT = "drag-over";
inline constexpr std::string_view DROP_EVENT = "drag-drop";
inline constexpr std::string_view LEAVE_EVENT = "drag-leave";

struct PageEvent {
  std::string_view name;
  std::string payload;  // JSON text
  bool operator==(const PageEvent&) const = default;
};

// The local files among the URLs of a drag, as text, in order. URLs that name no local file,
// and files whose name is not UTF-8 (the page could only be given another name), are left out.
std::vector<std::string> dropped_paths(const std::vector<std::string>& urls);

// One window's drag. The display reports the drag leaving the window just before a drop on
// it, so a leave is only settled once the display is idle again.
class FileDrag {
 public:
  struct Step {
    std::vector<PageEvent> events;  // to send to the window, in order
    bool fetch = false;             // ask the drag's source for its URLs
    bool finish = false;            // tell the source that the drop is done
    bool accepted = false;          // with `finish`: the drop carried paths
  };

  // The pointer moved over the window with the drag.
  Step motion();
  // The source answered `fetch` with these paths (`dropped_paths`).
  Step received(std::vector<std::string> paths);
  // The drag left the window, or is about to drop on it.
  Step left();
  // The drag was dropped on the window.
  Step dropped();
  // The display is idle after `left`: a leave without a drop is sent now.
  Step settle();
  // Whether this drag is under way and its events are ours.
  bool active() const { return fetching_ || entered_; }

 private:
  Step enter();
  Step drop();

  bool fetching_ = false;
  bool entered_ = false;
  bool leaving_ = false;
  bool drop_pending_ = false;
  std::vector<std::string> paths_;
};

}  // namespace kivora_app::drag_drop
