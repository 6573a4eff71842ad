/*
 * Runs an update from the question to the restart. check lets one flow in at a time through
 * CHECKING; run_check then works on a copy of the configuration, asks the feed, offers the release
 * and hands it to download_and_install. Progress goes through publish, which keeps the last value
 * for update_progress and reveal and also sends it out. After a successful install run_check sets
 * g_restart and ends the event loop, and restart is meant to be called after that. The
 * configuration and the last progress each have their own mutex, as several threads may use them.
 */
#include "updates/updates.hpp"

#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/try.hpp"
#include "kvr_core/unicode.hpp"
#include "menus/menu.hpp"
#include "platform/minisign.hpp"
#include "state/config.hpp"
#include "trees/tree_windows.hpp"
#include "trees/windows.hpp"
#include "updates/update_check.hpp"

namespace kivora_app::updates {

std::atomic<bool> CHECKING{false};

namespace {

constexpr std::string_view PRODUCT = "Kivora";
constexpr std::string_view TITLE = "Software Update";
constexpr std::size_t MAX_NOTES = 600;
// Without a size, progress goes out once per this many bytes.
constexpr std::uint64_t UNSIZED_STEP = 256 * 1024;
constexpr auto STARTUP_DELAY = std::chrono::seconds(5);

// Set by the first update_prompt_needed that says yes, and kept for the life of the process.
std::atomic<bool> g_prompt_asked{false};
std::atomic<bool> g_restart{false};

std::mutex g_progress_mutex;
std::optional<UpdateProgress> g_last_progress;

std::mutex g_configuration_mutex;
// Hands out the shared object itself, so callers must hold g_configuration_mutex. Until configure
// is called it holds just a version, and make_updater refuses its empty endpoint list.
Configuration& configured() {
  static Configuration configuration = [] {
    Configuration initial;
    initial.current_version = std::string(config::Identity{}.version);
    return initial;
  }();
  return configuration;
}

// Returns a copy, so a check keeps the same settings to its end even if configure is called
// meanwhile.
Configuration configuration() {
  std::lock_guard lock(g_configuration_mutex);
  return configured();
}

// Whole percent, rounded down: 50 of 200 gives 5000 / 200 = 25, and 300 of 200 is capped at 100.
// The product saturates instead of wrapping. `total` must not be 0; advance ensures that by
// treating a size of 0 as unknown.
std::uint64_t percent(std::uint64_t value, std::uint64_t total) {
  const std::uint64_t part = std::min(value, total);
  const std::uint64_t product = part > std::numeric_limits<std::uint64_t>::max() / 100
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : part * 100;
  return product / total;
}

// The offer; false for "Later", for any other way of closing it and when it cannot be shown.
bool accepted(AppHandle& app, const Update& update, std::string_view current) {
  dialogs::MessageDialogs* dialogs = app.message_dialogs();
  if (dialogs == nullptr) return false;
  auto answer = dialogs->confirm(TITLE, update_prompt(update.version, current, update.notes),
                                 dialogs::MessageKind::Info, "Install and Restart", "Later");
  return answer.value_or(false);
}

// Downloads, verifies and installs; the failure is the sentence the user reads.
Reply<void> download_and_install(AppHandle& app, const Updater& updater, const Update& update,
                                 const Version& current, const Installation& installation) {
  ProgressTracker tracker(update.version);
  // Sent before the first chunk, since the tracker publishes only when a chunk makes it due.
  publish(app, tracker.current());
  const auto installing = UpdateProgress::installing(update.version);
  auto file = download(
      updater, update,
      [&](std::size_t length, std::optional<std::uint64_t> total) {
        tracker.advance(app, length, total);
      },
      [&] { publish(app, installing); });
  if (!file) return std::unexpected(std::move(file.error()));
  const std::span bytes(reinterpret_cast<const unsigned char*>(file->data()), file->size());
  // Both checks read the same bytes in memory that install writes, and KVR_TRY returns on the
  // first failure, so nothing reaches the disk unless the signature and the version inside the
  // file are accepted.
  KVR_TRY(minisign::verify(bytes, updater.public_key, update.signature));
  KVR_TRY(check_package(*file, update, current));
  return install(*file, update.version, installation);
}

// The flow after the swap; true when the program is restarting.
bool run_check(AppHandle& app, bool interactive) {
  const Configuration settings = configuration();
  auto updater = make_updater(settings.endpoints, settings.public_key, settings.http);
  auto current = parse_version(settings.current_version);
  // The first failure decides the message; the feed is asked only when both the updater and the
  // current version are valid.
  Reply<std::optional<Update>> found = !updater   ? std::unexpected(updater.error())
                                       : !current ? std::unexpected(current.error())
                                                  : check(*updater, *current);
  if (!found) {
    if (interactive) {
      show_dialog(app, fmt::format("{} could not check for updates.\n\n{}", PRODUCT, found.error()),
                  dialogs::MessageKind::Warning);
    }
    return false;
  }
  // The outer Reply says whether the feed answered, the inner optional whether it had something
  // newer.
  if (!*found) {
    if (interactive) {
      show_dialog(app,
                  fmt::format("{} {} is the latest version.", PRODUCT, settings.current_version),
                  dialogs::MessageKind::Info);
    }
    return false;
  }
  const Update& update = **found;
  if (!accepted(app, update, settings.current_version)) return false;
  auto installed = download_and_install(app, *updater, update, *current, settings.installation);
  if (!installed) {
    // Clears the progress before the dialog, which waits for the user. The dialog appears even for
    // a silent check, because the user has accepted the offer by now. A copy saved in the
    // downloads folder is reported here too.
    publish(app, std::nullopt);
    show_dialog(app,
                fmt::format("The update to {} {} could not be installed.\n\n{}", PRODUCT,
                            update.version, installed.error()),
                dialogs::MessageKind::Error);
    return false;
  }
  // The exit handling runs when the event loop has ended; the program then starts the new file.
  g_restart = true;
  app.exit(0);
  // True makes check leave CHECKING set, so no new check starts while the program is shutting
  // down.
  return true;
}

}  // namespace

UpdateProgress UpdateProgress::installing(std::string version) {
  return {std::move(version), "installing", 0, std::nullopt};
}

constexpr auto UPDATE_PROGRESS_FIELDS = kvr_core::json::record<UpdateProgress>(
    "struct UpdateProgress", kvr_core::json::field("version", &UpdateProgress::version),
    kvr_core::json::field("phase", &UpdateProgress::phase),
    kvr_core::json::field("received", &UpdateProgress::received),
    kvr_core::json::field("total", &UpdateProgress::total));

void append_json(std::string& out, const UpdateProgress& progress) {
  UPDATE_PROGRESS_FIELDS.write(out, progress);
}

ProgressTracker::ProgressTracker(std::string version) : version_(std::move(version)) {}

UpdateProgress ProgressTracker::current() const {
  return {version_, "downloading", received_, total_};
}

// Publishes when the size first becomes known, then when the whole percent changes: with 1000
// bytes in total and the last report at 100, 105 is still 10 percent and stays quiet, while 110 is
// 11 and goes out. Once the total is reached, each further chunk is published. Without a size,
// chunks of 64 KiB lead to a report on every fourth.
void ProgressTracker::advance(AppHandle& app, std::uint64_t length,
                              std::optional<std::uint64_t> content_length) {
  received_ = length > std::numeric_limits<std::uint64_t>::max() - received_
                  ? std::numeric_limits<std::uint64_t>::max()
                  : received_ + length;
  const bool had_total = total_.has_value();
  total_ = content_length && *content_length != 0 ? content_length : std::nullopt;
  bool due = false;
  if (!total_) {
    // Cannot wrap: last_published_ is an earlier value of received_, which never shrinks.
    due = received_ - last_published_ >= UNSIZED_STEP;
  } else if (!had_total) {
    due = true;
  } else {
    due = received_ >= *total_ || percent(received_, *total_) != percent(last_published_, *total_);
  }
  if (!due) return;
  last_published_ = received_;
  publish(app, current());
}

void configure(Configuration configuration) {
  std::lock_guard lock(g_configuration_mutex);
  configured() = std::move(configuration);
}

Configuration configuration_of(const config::Context& context, std::span<char* const> arguments) {
  Configuration configuration;
  // An empty feed adds no endpoint, so a check ends with the error of make_updater instead of
  // asking an empty address.
  if (!context.updater.feed.empty()) configuration.endpoints.emplace_back(context.updater.feed);
  configuration.public_key = std::string(context.updater.public_key);
  const auto& version = context.package.version;
  configuration.current_version =
      fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
  configuration.installation = this_program(arguments);
  return configuration;
}

void check(AppHandle& app, bool interactive) {
  // exchange tests and sets in one step, so of two threads arriving together only one goes on.
  if (CHECKING.exchange(true)) {
    // A check runs already: its progress comes back into view, nothing queues.
    if (interactive) reveal(app);
    return;
  }
  if (!run_check(app, interactive)) CHECKING = false;
}

void menu_check(AppHandle& app) { check(app, true); }

void startup_check(AppHandle& app) {
  // Blocks the calling thread. CHECKING is not taken until the wait is over, so a check from the
  // menu can run in the meantime.
  std::this_thread::sleep_for(STARTUP_DELAY);
  check(app, false);
}

void check_for_updates(AppHandle& app) { check(app, true); }

bool restart_requested() { return g_restart; }

// The copied configuration lives until the call returns, which keeps the strings that argv points
// to valid.
std::string restart() { return updates::restart(configuration().installation); }

void show_dialog(AppHandle& app, std::string_view message, dialogs::MessageKind kind) {
  if (dialogs::MessageDialogs* dialogs = app.message_dialogs()) dialogs->show(TITLE, message, kind);
}

std::string update_prompt(std::string_view version, std::string_view current,
                          const std::optional<std::string>& notes) {
  std::string text = fmt::format("{} {} is available. You have {}.", PRODUCT, version, current);
  if (notes) {
    const std::string_view trimmed = kvr_core::unicode::trim(*notes);
    // Notes of nothing but white space add no empty paragraph. Length is counted in characters
    // after trimming: 600 are shown whole, 601 become 600 and an ellipsis.
    if (!trimmed.empty()) {
      text += "\n\n";
      text += kvr_core::unicode::take_chars(trimmed, MAX_NOTES);
      if (kvr_core::unicode::char_count(trimmed) > MAX_NOTES) text += "\u2026";
    }
  }
  text += fmt::format("\n\n{} will restart to finish the update. Your trees are saved.", PRODUCT);
  return text;
}

void publish(AppHandle& app, const std::optional<UpdateProgress>& progress) {
  {
    // The lock covers just the assignment and is released before emit, so whatever emit sets off
    // can call update_progress without a deadlock.
    std::lock_guard lock(g_progress_mutex);
    g_last_progress = progress;
  }
  std::string payload;
  if (progress) {
    append_json(payload, *progress);
  } else {
    payload = "null";
  }
  app.emit("update-progress", payload);
}

void reveal(AppHandle& app) {
  auto progress = update_progress();
  // No progress means the running check is still asking the feed or waiting for an answer, so
  // there is nothing to bring back.
  if (!progress) return;
  std::string payload;
  append_json(payload, *progress);
  app.emit("update-progress-reveal", payload);
  if (auto target = menu::target_window(app)) (void)windows::focus_window(*target, app);
}

std::optional<UpdateProgress> update_progress() {
  std::lock_guard lock(g_progress_mutex);
  return g_last_progress;
}

bool update_prompt_needed(AppState& state) {
  {
    auto recent = state.recent.lock();
    if (recent.poisoned()) return false;
    const auto& preferences = recent->preferences();
    if (preferences.check_for_updates || preferences.updates_prompted) return false;
  }
  // Comes last, so a call that the preferences already answered does not use up the one question
  // of this run.
  return !g_prompt_asked.exchange(true);
}

Reply<void> answer_update_prompt(bool check_now, AppState& state, AppHandle& app) {
  {
    auto recent = state.recent.lock();
    if (recent.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
    auto preferences = recent->preferences();
    preferences.check_for_updates = check_now;
    preferences.updates_prompted = true;
    // A failure to store returns here, before any check starts. Either answer sets
    // updates_prompted, so a stored no is not asked about again.
    KVR_TRY(recent->set_preferences(preferences));
  }
  // Started after the lock on the recent state is released. The task keeps a reference to `app`,
  // which must outlive it.
  if (check_now) app.start_task([&app] { startup_check(app); });
  return {};
}

}  // namespace kivora_app::updates
