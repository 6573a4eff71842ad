// The start of the desktop application, in the order every later step relies on.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/reply.hpp"
#include "platform/http.hpp"
#include "platform/shell.hpp"
#include "run/assets.hpp"
#include "run/run.hpp"
#include "state/build_settings.hpp"
#include "state/config.hpp"
#include "state/recent.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "updates/updates.hpp"

namespace kivora_app::run {

namespace {

// The exit code of every fatal start-up failure.
constexpr int FATAL = 101;
constexpr std::size_t CONTEXT_STACK = 8 * 1024 * 1024;

int fatal(const std::string& message) {
  std::fprintf(stderr, "kivora: %s\n", message.c_str());
  return FATAL;
}

struct ContextJob {
  Reply<config::Context> result = std::unexpected(std::string());
};

// Builds the context on a thread with a large stack of its own, as its construction may need.
Reply<config::Context> build_context(std::string& thread_error) {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, CONTEXT_STACK);
  pthread_t thread;
  int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        static_cast<ContextJob*>(data)->result = config::generate_context(assets::embedded());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    thread_error = std::strerror(started);
    return std::unexpected(std::string());
  }
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

bool has_switch(std::span<char* const> arguments, std::string_view name) {
  for (char* argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
    if (std::string_view(argument) == name) return true;
  }
  return false;
}

// The value of "--name=value", or "" without one.
std::string switch_value(std::span<char* const> arguments, std::string_view name) {
  for (char* argument : arguments.subspan(arguments.empty() ? 0 : 1)) {
    const std::string_view text(argument);
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=')
      return std::string(text.substr(name.size() + 1));
  }
  return {};
}

}  // namespace

int run(std::span<char* const> arguments) {
  http::init();
  // Held until the process ends: releasing them would shut the clients down.
  auto crash_reports = telemetry::init_crash_reports(
      build_settings::CRASH_DSN, {.spool_folder = documents::app_data_folder()});
  if (!crash_reports) return fatal(crash_reports.error());
  [[maybe_unused]] auto usage_reports = telemetry::init_usage_reports(
      build_settings::ANALYTICS_KEY, build_settings::ANALYTICS_ENDPOINT);
  // The user's state files are read by the setup hook, once the shell is ready.
  AppState state;

  std::string thread_error;
  auto context = build_context(thread_error);
  if (!thread_error.empty())
    return fatal("unable to create thread with 8MiB stack: " + thread_error);
  if (!context) {
    return fatal("the generated application context failed during its creation: " +
                 context.error());
  }
  if (auto display = platform::open_display(); !display) return fatal(display.error());

  platform::ShellOptions options;
  options.automation = has_switch(arguments, "--automation");
  options.unique = has_switch(arguments, "--unique");
  if (options.automation) {
    options.test_place_search = switch_value(arguments, "--test-place-search");
    options.test_certificate = switch_value(arguments, "--test-certificate");
  }
  options.arguments.assign(arguments.begin(), arguments.end());
#ifdef KIVORA_DEV_SERVER
  options.development = true;
#endif
  updates::configure(updates::configuration_of(*context, arguments));
  const int code = platform::run_shell(*context, state, options);
  // An installed update ended the event loop; the exit handling has run.
  if (updates::restart_requested()) return fatal(updates::restart());
  return code;
}

}  // namespace kivora_app::run
