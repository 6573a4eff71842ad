// The update flow as the windows see it: the checks at launch and from the menu, the question
// whether to check automatically, and the last published progress of an install. A build
// without an update feed checks nothing and never publishes progress.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kivora_app {
class AppHandle;
struct AppState;
}  // namespace kivora_app

namespace kivora_app::updates {

struct UpdateProgress {
  std::string version;
  std::string phase;  // "downloading" or "installing"
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  bool operator==(const UpdateProgress&) const = default;
};

void append_json(std::string& out, const UpdateProgress& progress);

// The check at launch, when the user asked for automatic checks.
void startup_check(AppHandle& app);
// The check the user started from the menu.
void menu_check(AppHandle& app);
// The body of `check_for_updates`, the page menu's check: answers null when the check has
// ended, never a failure.
void check_for_updates(AppHandle& app);
// The last published progress; none before any update began.
std::optional<UpdateProgress> update_progress();
// True at most once per run, while automatic checks are off and the question was never answered.
bool update_prompt_needed(AppState& state);
// Stores the answer and that it was given; a true answer starts a check.
std::expected<void, std::string> answer_update_prompt(bool check, AppState& state, AppHandle& app);

}  // namespace kivora_app::updates
