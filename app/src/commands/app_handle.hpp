// The application handle: what a command body may ask of the running application beyond its
// state, that is retitling a window and sending an event to every window. The shell implements
// it over its windows; `HeadlessApp` stands in where there is no display (tests, benchmarks)
// and records what was asked of it.
#pragma once

#include <algorithm>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/reply.hpp"
#include "menus/menu.hpp"

namespace kivora_app {

struct AppState;
namespace dialogs {
class FileDialogs;
class MessageDialogs;
}  // namespace dialogs

// An open native window; `focused` is none when its focus cannot be read.
struct OpenWindow {
  std::string label;
  std::optional<bool> focused;
};

// What a window command asks of a native window.
enum class WindowRequest { Maximize, Unmaximize, Minimize, Unminimize, Focus, Close };

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The managed application state, or null when none is managed.
  virtual AppState* state() = 0;
  // Sets the title of the window with this label; false when there is no such window.
  virtual bool set_title(std::string_view label, std::string_view title) = 0;
  // Sends the event to every window; `payload` is its JSON text.
  virtual void emit(std::string_view event, std::string_view payload) = 0;

  // The window side below runs on the display's own thread; a handle without windows has none
  // and refuses every request.
  virtual menu::MenuState* menu_state() { return nullptr; }
  virtual std::vector<OpenWindow> open_windows() { return {}; }
  // Builds the native bar of one window; null when the window is gone.
  virtual std::unique_ptr<menu::MenuFacility> menu_facility(std::string_view) { return nullptr; }
  // Makes a window with this label and title, showing the user interface.
  virtual Reply<void> create_window(std::string_view, std::string_view) {
    return std::unexpected(std::string("no display"));
  }
  virtual Reply<void> request(std::string_view label, WindowRequest) {
    return std::unexpected(std::string(label) + " is not open");
  }
  // None when the window is gone or its state cannot be read.
  virtual std::optional<bool> maximized(std::string_view) { return std::nullopt; }
  virtual std::optional<std::string> title(std::string_view) { return std::nullopt; }
  // Hands a web address to the user's default browser without waiting for it; the failure is
  // the system's text.
  virtual Reply<void> open_uri(const std::string& uri);
  // Runs `task` on a worker thread; nobody waits for it.
  virtual void start_task(std::function<void()> task) { task(); }
  // Runs `work` on the display's thread: at once when called there, else later; nobody waits.
  virtual void on_display_thread(std::function<void()> work) { work(); }
  // The native file and folder dialogs; null without a display.
  virtual dialogs::FileDialogs* file_dialogs() { return nullptr; }
  // Free-standing message dialogs; null without a display.
  virtual dialogs::MessageDialogs* message_dialogs() { return nullptr; }
  // Ends the event loop with `code` once the exit handling has run; nothing without a display.
  virtual void exit(int) {}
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

  // Records the address instead of starting a browser; refused with `open_failure` when set.
  Reply<void> open_uri(const std::string& uri) override {
    std::lock_guard lock(mutex_);
    if (open_failure_) return std::unexpected(*open_failure_);
    opened_.push_back(uri);
    return {};
  }
  void fail_open_uri(std::optional<std::string> failure) {
    std::lock_guard lock(mutex_);
    open_failure_ = std::move(failure);
  }
  std::vector<std::string> opened_uris() {
    std::lock_guard lock(mutex_);
    return opened_;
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
  std::vector<std::string> opened_;
  std::optional<std::string> open_failure_;
};

}  // namespace kivora_app
