// The update flow: look in the release feed for a newer version, offer it, download it with
// its progress shown in every window, check its signature, install it and restart. It starts
// from the menu item and its command (reporting every outcome in a dialog), and at launch or
// after the user asked for automatic checks (silent unless there is an update). One check runs
// at a time. This module also keeps the last published progress and asks, once, whether to
// check automatically.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"
#include "platform/http.hpp"
#include "updates/message_dialogs.hpp"
#include "updates/update_install.hpp"

namespace kivora_app {
class AppHandle;
struct AppState;
namespace config {
struct Context;
}
}  // namespace kivora_app

namespace kivora_app::updates {

// True from the moment a check starts until its last dialog has been dismissed; stays true
// once the program is restarting.
extern std::atomic<bool> CHECKING;

struct UpdateProgress {
  std::string version;
  std::string phase;  // "downloading" or "installing"
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  bool operator==(const UpdateProgress&) const = default;

  static UpdateProgress installing(std::string version);
};

void append_json(std::string& out, const UpdateProgress& progress);

// The running state of one download, publishing about once per whole percent when its size is
// known and once per 256 KiB otherwise.
class ProgressTracker {
 public:
  explicit ProgressTracker(std::string version);
  UpdateProgress current() const;
  // Adds a chunk of `length` bytes; `content_length` is the download's size when it was given.
  void advance(AppHandle& app, std::uint64_t length, std::optional<std::uint64_t> content_length);

 private:
  std::optional<std::uint64_t> total_;
  std::string version_;
  std::uint64_t received_ = 0;
  std::uint64_t last_published_ = 0;
};

// Where the flow finds the release feed, the key that checks downloads, the running version and
// the program to replace. Set once at start; a process that never sets it has no endpoint.
struct Configuration {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of the minisign public key file
  http::Settings http;
  std::string current_version;
  Installation installation;
};
void configure(Configuration configuration);
// The configuration of the built program: the embedded feed and key, its version, itself.
Configuration configuration_of(const config::Context& context, std::span<char* const> arguments);

// Runs the flow; returns when it has ended (or at once when another check runs). Waits for the
// user's dialogs, so it runs on a worker thread.
void check(AppHandle& app, bool interactive);
// The check the user started from the menu.
void menu_check(AppHandle& app);
// The check at launch, when the user asked for automatic checks: after 5 seconds, silent.
void startup_check(AppHandle& app);
// The body of the command "check_for_updates": a check that reports every outcome.
void check_for_updates(AppHandle& app);
// True once an installed update waits for the event loop to end so the new program can start.
bool restart_requested();
// Replaces the process with the installed program; returns only on failure, with the reason.
std::string restart();

// A free-standing "Software Update" dialog; returns once it has been dismissed.
void show_dialog(AppHandle& app, std::string_view message, dialogs::MessageKind kind);
// The text of the offer; release notes are cut after 600 characters.
std::string update_prompt(std::string_view version, std::string_view current,
                          const std::optional<std::string>& notes);

// Keeps `progress` (or none) as the last published one and sends it to every window.
void publish(AppHandle& app, const std::optional<UpdateProgress>& progress);
// Shows a download under way again in every window and brings the menu's window to the front.
void reveal(AppHandle& app);
// The last published progress; none before any update began and after one failed.
std::optional<UpdateProgress> update_progress();
// True at most once per run, while automatic checks are off and the question was never answered.
bool update_prompt_needed(AppState& state);
// Stores the answer and that it was given; a true answer starts a check.
Reply<void> answer_update_prompt(bool check, AppState& state, AppHandle& app);

}  // namespace kivora_app::updates
