/*
 * Decides whether the user is still to be asked about update checks, and records the answer in the
 * preferences behind the `state.recent` lock. `update_prompt_needed` reads them and
 * `answer_update_prompt` writes them, each releasing the lock before it goes further.
 */
#include "kivora_app/updates.hpp"

#include <atomic>

#include "kivora_app/app_handle.hpp"
#include "kivora_app/app_state.hpp"
#include "kivora_app/windows.hpp"
#include "kvr_core/json.hpp"

namespace kivora_app::updates {

namespace {

// Lives as long as the process and is not saved; the saved answer is `updates_prompted`.
std::atomic<bool> g_prompt_asked{false};

// Installing comes with the update feed; until a build has one there is nothing to look for.
void check(AppHandle&) {}

}  // namespace

void append_json(std::string& out, const UpdateProgress& progress) {
  nlohmann::ordered_json j{{"version", progress.version},
                           {"phase", progress.phase},
                           {"received", progress.received},
                           {"total", kvr_core::json::or_null(progress.total)}};
  out += kvr_core::json::dump(j);
}

void startup_check(AppHandle& app) { check(app); }
void menu_check(AppHandle& app) { check(app); }
void check_for_updates(AppHandle& app) { check(app); }

std::optional<UpdateProgress> update_progress() { return std::nullopt; }

bool update_prompt_needed(AppState& state) {
  {
    auto recent = state.recent.lock();
    if (recent.poisoned()) return false;
    const auto& preferences = recent->preferences();
    if (preferences.check_for_updates || preferences.updates_prompted) return false;
  }
  // `exchange` returns the old value, so of several callers just the first gets true. It comes
  // after the preference tests, which would otherwise use up the one prompt.
  return !g_prompt_asked.exchange(true);
}

std::expected<void, std::string> answer_update_prompt(bool check_now, AppState& state,
                                                      AppHandle& app) {
  {
    auto recent = state.recent.lock();
    if (recent.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
    // A copy is edited; a failed save returns before the task starts.
    auto preferences = recent->preferences();
    preferences.check_for_updates = check_now;
    preferences.updates_prompted = true;
    KVR_TRY(recent->set_preferences(preferences));
  }
  if (check_now) app.start_task([&app] { check(app); });
  return {};
}

}  // namespace kivora_app::updates
