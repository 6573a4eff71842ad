// The setup hook: the user's state, then the launch tree.
#include "run/launch.hpp"

#include <fmt/format.h>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/tree_life_cycle.hpp"
#include "updates/updates.hpp"

namespace kivora_app::run {

namespace {

// A launch request that cannot be tried: its name is no text.
struct Unnamed {
  std::string message;
};

// The first tree document among the arguments after the program's own path.
std::optional<std::variant<std::string, Unnamed>> explicit_tree(
    const std::vector<std::string>& arguments) {
  // The search ends at the first tree document even if its name is no text, so a later one is not
  // tried in its place.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::filesystem::path path(arguments[i]);
    if (!documents::is_kvr(path)) continue;
    auto text = documents::path_text(path);
    if (!text) {
      return Unnamed{
          open_failed_message(kvr_core::unicode::decode_lossy(arguments[i]), text.error())};
    }
    return *text;
  }
  return std::nullopt;
}

// Gives none on success, otherwise the message to show. A tree picked from the recent list gets a
// different wording from one that was asked for.
std::optional<std::string> open_launch_tree(AppHandle& app, AppState& state,
                                            const recent::OpenTree& target, bool from_recent) {
  auto opened = commands::open_tree(target.path, state, app);
  if (opened) return std::nullopt;
  if (from_recent) return recent::reopen_failed_message(target.path, opened.error());
  return open_failed_message(target.path, opened.error());
}

}  // namespace

std::string open_failed_message(std::string_view path, std::string_view error) {
  return fmt::format("Could not open {}: {}", path, error);
}

void setup(AppHandle& app, const SetupInput& input) {
  AppState* state = app.state();
  // Without managed state nothing below can run, and the start-up message is not set either.
  if (state == nullptr) return;
  if (input.data_folder) {
    // No export of this run is under way yet: a partial file here is a killed run's.
    (void)kvr_store::safe_write::remove_stale_partials(*input.data_folder);
    // The migration comes before the load, so that the load reads what it leaves behind.
    recent::migrate_legacy_store(*input.data_folder);
    auto loaded = recent::RecentStore::load(*input.data_folder);
    *state->recent.lock() = std::move(loaded);
  }
  bool check = false;
  {
    // The setting is copied out in a block of its own, so the lock is released before the update
    // task starts.
    auto recent = state->recent.lock();
    check = recent->preferences().check_for_updates;
  }
  if (check) app.start_task([&app] { updates::startup_check(app); });
  {
    // The consents are set before the start is tracked, and the lock is held throughout because
    // the tracking call reads the same store.
    auto recent = state->recent.lock();
    telemetry::set_consents(recent->preferences().share_usage_statistics,
                            recent->preferences().send_crash_reports);
    telemetry::track_app_started(app, *recent);
  }
  if (input.data_folder) telemetry::report_spooled_crash(*input.data_folder);
  auto argument = explicit_tree(input.arguments);
  // Takes the waiting path and clears it in one locked step, before ready is set, so this launch
  // uses it once.
  std::optional<std::string> pending = std::exchange(*state->pending_path.lock(), std::nullopt);
  *state->ready.lock() = true;

  std::optional<std::string> message;
  // A waiting path wins over the command line. With both present the argument is ignored, even one
  // whose name is no text, and its message is not shown.
  std::optional<std::string> request = pending;
  if (!request && argument) {
    if (auto* unnamed = std::get_if<Unnamed>(&*argument)) {
      message = unnamed->message;
    } else {
      request = std::get<std::string>(*argument);
    }
  }
  // True only when neither source named a tree, so the target can come from nowhere but the recent
  // store.
  const bool from_recent = !pending && !argument;
  if (!message) {
    recent::LaunchTarget target;
    {
      // The lock ends with this block, so it is not held while the tree opens.
      auto recent = state->recent.lock();
      target = recent::launch_target(*recent, request);
    }
    // Any other kind of target leaves the message empty, as does a tree that opens.
    if (const auto* open = std::get_if<recent::OpenTree>(&target)) {
      message = open_launch_tree(app, *state, *open, from_recent);
    } else if (const auto* missing = std::get_if<recent::MissingTree>(&target)) {
      message = recent::missing_tree_message(*missing);
    }
  }
  *state->startup_message.lock() = std::move(message);
}

}  // namespace kivora_app::run
