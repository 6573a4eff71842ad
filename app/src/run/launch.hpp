// The application's own steps in the shell's run: the setup hook, once the event loop is ready,
// and the reaction to each run event (exit, reopen, windows destroyed or focused, documents
// handed over by the desktop).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::run {

// What the setup hook learns from the shell: the whole command line and the application data
// folder (none when it cannot be determined).
struct SetupInput {
  std::vector<std::string> arguments;
  std::optional<std::filesystem::path> data_folder;
};

// Loads the user's state files, starts the launch update check, sets the consent flags, sends
// "app_started", opens the launch tree into "main" and keeps the outcome as the start-up
// message. Runs once, on the main thread, before any command.
void setup(AppHandle& app, const SetupInput& input);

// The run events the application reacts to.
struct ExitRequested {
  std::optional<int> code;        // none: the last window closed
  std::function<void()> prevent;  // refuses the request
};
struct Exit {};
struct Reopen {
  bool has_visible_windows = false;
};
struct WindowDestroyed {
  std::string label;
};
struct WindowFocus {
  std::string label;
  bool focused = false;
};
struct Opened {
  std::vector<std::string> urls;
};
using RunEvent = std::variant<ExitRequested, Exit, Reopen, WindowDestroyed, WindowFocus, Opened>;

// Handles one event on the main thread.
void on_run_event(AppHandle& app, const RunEvent& event);

// "Could not open {path}: {error}".
std::string open_failed_message(std::string_view path, std::string_view error);

}  // namespace kivora_app::run
