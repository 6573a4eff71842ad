// The application handle: what a command body may ask of the running application beyond its
// state, that is retitling a window and sending an event to every window. The shell implements
// it over its windows; `HeadlessApp` stands in where there is no display (tests, benchmarks)
// and records what was asked of it.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora_app {

struct AppState;

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The managed application state, or null when none is managed.
  virtual AppState* state() = 0;
  // Sets the title of the window with this label; false when there is no such window.
  virtual bool set_title(std::string_view label, std::string_view title) = 0;
  // Sends the event to every window; `payload` is its JSON text.
  virtual void emit(std::string_view event, std::string_view payload) = 0;
};

// A handle without windows. Every label counts as an existing window unless `known` says
// otherwise; titles and events are kept in the order they came. Safe to use from any thread.
class HeadlessApp final : public AppHandle {
 public:
  struct Event {
    std::string name;
    std::string payload;
    bool operator==(const Event&) const = default;
  };

  explicit HeadlessApp(AppState* state) : state_(state) {}

  AppState* state() override { return state_; }
  bool set_title(std::string_view label, std::string_view title) override {
    std::lock_guard lock(mutex_);
    if (!known_.empty() && std::find(known_.begin(), known_.end(), label) == known_.end())
      return false;
    titles_.emplace_back(label, title);
    return true;
  }
  void emit(std::string_view event, std::string_view payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::string(payload)});
  }

  // Only these labels are windows from now on (empty: every label).
  void set_windows(std::vector<std::string> labels) {
    std::lock_guard lock(mutex_);
    known_ = std::move(labels);
  }
  std::vector<std::pair<std::string, std::string>> titles() {
    std::lock_guard lock(mutex_);
    return titles_;
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    titles_.clear();
    events_.clear();
  }

 private:
  AppState* state_;
  std::mutex mutex_;
  std::vector<std::string> known_;
  std::vector<std::pair<std::string, std::string>> titles_;
  std::vector<Event> events_;
};

}  // namespace kivora_app
