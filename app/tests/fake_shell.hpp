// A shell without a display that behaves like one: windows that can be made, focused,
// maximized and closed, a native menu bar per window that records how it was built, and events.
// A request can be made to fail by naming it in `failing`.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/file_dialogs.hpp"
#include "commands/reply.hpp"
#include "menus/menu.hpp"

namespace kivora_app::test_shell {

struct FakeWindow {
  std::string title;
  bool focused = false;
  std::optional<bool> maximized = false;  // none: the state cannot be read
  bool minimized = false;
};

class FakeShell final : public AppHandle {
 public:
  explicit FakeShell(AppState* state) : state_(state) {}

  // What makes a call fail: "create", "focus", "maximize", "bar", "close".
  std::set<std::string> failing;
  std::map<std::string, FakeWindow, std::less<>> windows;
  std::vector<HeadlessApp::Event> events;
  // Per window: the lines of its last bar, and how many bars were set on it.
  std::map<std::string, std::vector<std::string>, std::less<>> bars;
  std::map<std::string, int, std::less<>> builds;
  menu::MenuState menus;
  bool with_menu_state = true;
  int tasks = 0;

  void open(std::string label, bool focused = false) {
    windows[label] = FakeWindow{"Kivora", focused};
  }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.name);
    return names;
  }

  AppState* state() override { return state_; }
  bool set_title(std::string_view label, std::string_view title) override {
    auto found = windows.find(label);
    if (found == windows.end()) return false;
    found->second.title = std::string(title);
    return true;
  }
  void emit(std::string_view event, std::string_view payload) override {
    events.push_back({std::string(event), std::string(payload)});
  }
  menu::MenuState* menu_state() override { return with_menu_state ? &menus : nullptr; }
  std::vector<OpenWindow> open_windows() override {
    std::vector<OpenWindow> open;
    for (const auto& [label, window] : windows) open.push_back({label, window.focused});
    return open;
  }
  std::unique_ptr<menu::MenuFacility> menu_facility(std::string_view label) override;
  Reply<void> create_window(std::string_view label, std::string_view title) override {
    if (failing.contains("create")) return std::unexpected(std::string("no more windows"));
    windows[std::string(label)] = FakeWindow{std::string(title)};
    return {};
  }
  Reply<void> request(std::string_view label, WindowRequest request) override {
    auto found = windows.find(label);
    if (found == windows.end()) return std::unexpected(std::string("window is gone"));
    FakeWindow& window = found->second;
    switch (request) {
      case WindowRequest::Maximize:
        if (failing.contains("maximize")) return std::unexpected(std::string("cannot maximize"));
        window.maximized = true;
        break;
      case WindowRequest::Unmaximize:
        window.maximized = false;
        break;
      case WindowRequest::Minimize:
        window.minimized = true;
        break;
      case WindowRequest::Unminimize:
        window.minimized = false;
        break;
      case WindowRequest::Focus:
        if (failing.contains("focus")) return std::unexpected(std::string("cannot focus"));
        for (auto& [other, w] : windows) w.focused = false;
        window.focused = true;
        break;
      case WindowRequest::Close:
        if (failing.contains("close")) return std::unexpected(std::string("cannot close"));
        closed.push_back(std::string(label));
        break;
    }
    return {};
  }
  std::optional<bool> maximized(std::string_view label) override {
    auto found = windows.find(label);
    return found == windows.end() ? std::nullopt : found->second.maximized;
  }
  std::optional<std::string> title(std::string_view label) override {
    auto found = windows.find(label);
    if (found == windows.end()) return std::nullopt;
    return found->second.title;
  }
  void start_task(std::function<void()> task) override {
    ++tasks;
    if (run_tasks) task();
  }
  bool run_tasks = true;  // false: tasks are only counted (one that waits a while, say)
  dialogs::FileDialogs* file_dialogs() override { return dialogs; }
  dialogs::FileDialogs* dialogs = nullptr;  // none: no display
  dialogs::MessageDialogs* message_dialogs() override { return messages; }
  dialogs::MessageDialogs* messages = nullptr;  // none: no display
  void exit(int code) override { exits.push_back(code); }
  std::vector<int> exits;  // the exit codes asked for, in order

  std::vector<std::string> closed;  // close requests, in order

 private:
  AppState* state_;
};

// Writes each step as one line, indented by depth: "menu <id> <title>", "item <id> <title>
// [<accelerator>] [off] [checked|unchecked]", "---", "std <kind> [<title>]".
class RecordingFacility final : public menu::MenuFacility {
 public:
  RecordingFacility(FakeShell& shell, std::string label)
      : shell_(shell), label_(std::move(label)) {}

  Step begin_submenu(std::string_view id, std::string_view title, bool enabled) override {
    line("menu " + std::string(id) + " " + std::string(title) + (enabled ? "" : " off"));
    ++depth_;
    return {};
  }
  Step end_submenu() override {
    --depth_;
    return {};
  }
  Step item(std::string_view id, std::string_view title,
            std::optional<std::string_view> accelerator, bool enabled,
            std::optional<bool> checked) override {
    std::string text = "item " + std::string(id) + " " + std::string(title);
    if (accelerator) text += " [" + std::string(*accelerator) + "]";
    if (!enabled) text += " off";
    if (checked) text += *checked ? " checked" : " unchecked";
    line(text);
    return {};
  }
  Step separator() override {
    line("---");
    return {};
  }
  Step predefined(menu::PredefinedKind kind, std::optional<std::string_view> title) override {
    line("std " + std::to_string(static_cast<int>(kind)) +
         (title ? " " + std::string(*title) : std::string()));
    return {};
  }
  Step set_bar() override {
    if (shell_.failing.contains("bar")) return std::unexpected(std::string("bar refused"));
    shell_.bars[label_] = lines_;
    ++shell_.builds[label_];
    return {};
  }

 private:
  void line(std::string text) { lines_.push_back(std::string(2 * depth_, ' ') + std::move(text)); }
  FakeShell& shell_;
  std::string label_;
  std::vector<std::string> lines_;
  int depth_ = 0;
};

inline std::unique_ptr<menu::MenuFacility> FakeShell::menu_facility(std::string_view label) {
  if (!windows.contains(label)) return nullptr;
  return std::make_unique<RecordingFacility>(*this, std::string(label));
}

}  // namespace kivora_app::test_shell
