// The crash-report client: uncaught exceptions and page errors as text events, and the short
// record a fatal signal leaves for the next start. No memory dumps: they would pass by the
// scrubber.
#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "commands/reply.hpp"
#include "kvr_core/file.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "state/config.hpp"
#include "telemetry/telemetry.hpp"
#include "telemetry/telemetry_clients.hpp"

namespace kivora_app::telemetry {

namespace {

namespace fs = std::filesystem;

constexpr auto FLUSH_LIMIT = std::chrono::seconds(2);
constexpr const char* SPOOL_NAME = "crash-record";

// Guards the pointer below, not the client's own work: `crash_client` copies the pointer under the
// lock, and callers then use the client without it.
std::mutex g_crash_mutex;
std::shared_ptr<CrashClient> g_crash_client;

// --- Fatal signals: only async-signal-safe calls from here on ----------------------------

constexpr std::array<int, 5> FATAL_SIGNALS = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Filled before the handlers are installed, because a handler must not allocate and so cannot
// build a path itself. The size includes the terminating zero.
char g_spool_path[4096] = {};

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// Leaves just the signal's name, such as the 7 bytes "SIGSEGV", for `report_spooled_crash` to read
// at the next start. An earlier record is overwritten, and a failed open or write is passed over
// because the process is ending anyway.
void on_fatal_signal(int signal) {
  if (auto file = kvr_core::file::File::open(g_spool_path, O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
    const char* name = signal_name(signal);
    (void)!::write(file->fd(), name, std::strlen(name));
  }
  // The handler was reset on entry: the signal now ends the process as it would have.
  ::raise(signal);
}

void catch_fatal_signals(const fs::path& folder) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  std::string path = (folder / SPOOL_NAME).string();
  // A path that does not fit, 4096 bytes or more, means no handlers at all, since a shortened path
  // would name another file.
  if (path.size() >= sizeof g_spool_path) return;
  std::memcpy(g_spool_path, path.c_str(), path.size() + 1);
  // A stack overflow leaves no stack to run the handler on: it gets one of its own.
  static std::vector<char> alternate(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
  // The buffer is static because the system keeps using this memory after the function returns.
  stack_t stack{};
  stack.ss_sp = alternate.data();
  stack.ss_size = alternate.size();
  sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_handler = on_fatal_signal;
  // SA_RESETHAND restores the default action before the handler runs, so its `raise` ends the
  // process instead of calling it again. SA_ONSTACK makes the handler use the stack set above.
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : FATAL_SIGNALS) sigaction(signal, &action, nullptr);
}

// --- Uncaught exceptions -------------------------------------------------------------------

[[noreturn]] void on_terminate() {
  CrashEvent event;
  event.level = "fatal";
  CrashException exception{"uncaught exception", std::nullopt};
  // There is no current exception when terminate was called for another reason, such as destroying
  // a joinable thread. The event then keeps the type "uncaught exception" and has no value, as it
  // also does for a thrown object that is not a `std::exception`.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      // Through the base reference, typeid gives the type actually thrown. Its mangled name, for
      // example "St13runtime_error", becomes "std::runtime_error"; if demangling fails the mangled
      // form is kept. The text is copied before the buffer is freed, and freeing null does
      // nothing.
      const char* mangled = typeid(error).name();
      int status = 0;
      char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      exception.type = readable != nullptr ? readable : mangled;
      std::free(readable);
      exception.value = error.what();
    } catch (...) {
    }
  }
  event.exceptions.push_back(std::move(exception));
  if (auto client = crash_client()) {
    client->capture(std::move(event));
    // Aborting would lose an event still waiting to be sent, so this waits for it, up to the
    // limit.
    client->flush(std::chrono::steady_clock::now() + FLUSH_LIMIT);
  }
  // Reported already: the abort that follows leaves no record for the next start.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// Empty text passes, so the caller must check the length itself.
bool is_hex(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

}  // namespace

const std::string& release_name() {
  static const std::string release = "kivora@" + std::string(config::Identity{}.version);
  return release;
}

// Optional parts are left out when absent, and so are empty lists of exceptions and breadcrumbs,
// while tags and extra are written even when empty.
void append_json(std::string& out, const CrashEvent& event) {
  kvr_core::json::ObjectWriter object(out);
  object.field("level", event.level)
      .field("platform", "native")
      .field("release", event.release)
      .field("environment", event.environment)
      .field("server_name", event.server_name)
      .field("os", os_name());
  if (event.message) object.field("message", *event.message);
  if (event.logentry) {
    kvr_core::json::ObjectWriter(object.key("logentry"))
        .field("message", event.logentry->message)
        .field("params", event.logentry->params);
  }
  if (!event.exceptions.empty()) {
    std::string& list = object.key("exception");
    list += '[';
    for (std::size_t i = 0; i < event.exceptions.size(); ++i) {
      if (i > 0) list += ',';
      kvr_core::json::ObjectWriter(list)
          .field("type", event.exceptions[i].type)
          .field("value", event.exceptions[i].value);
    }
    list += ']';
  }
  object.field("tags", event.tags);
  object.field("extra", event.extra);
  if (event.user) object.field("user", *event.user);
  if (event.request) object.field("request", *event.request);
  if (!event.breadcrumbs.empty()) object.field("breadcrumbs", event.breadcrumbs);
}

// Accepts only the scheme, a key of 32 hex digits, '@', a host, '/' and a project of 16 digits,
// and builds the endpoint from the host and project. The key is returned apart and stays out of
// the endpoint.
std::optional<Dsn> parse_dsn(std::string_view dsn) {
  constexpr std::string_view scheme = "https://";
  if (!dsn.starts_with(scheme)) return std::nullopt;
  dsn.remove_prefix(scheme.size());
  auto at = dsn.find('@');
  auto slash = dsn.find('/');
  // An '@' after the first slash belongs to the path, not to the key.
  if (at == std::string_view::npos || slash == std::string_view::npos || at > slash) {
    return std::nullopt;
  }
  // With '@' at 32 and the slash at 40, the key is characters 0 to 31, the host the 7 characters
  // from 33, and the project all that follows 40.
  std::string_view key = dsn.substr(0, at);
  std::string_view host = dsn.substr(at + 1, slash - at - 1);
  std::string_view project = dsn.substr(slash + 1);
  if (key.size() != 32 || !is_hex(key) || host.empty() ||
      host.find_first_of("@?#/\\ ") != std::string_view::npos || project.size() != 16 ||
      !kvr_core::unicode::is_ascii_digits(project)) {
    return std::nullopt;
  }
  return Dsn{std::string(key),
             std::string(scheme) + std::string(host) + "/api/" + std::string(project) + "/store/"};
}

CrashClient::CrashClient(const Dsn& dsn, const http::Settings& settings,
                         std::optional<std::string> home)
    : home_(std::move(home)),
      sender_(dsn.endpoint, {"X-Crash-Report-Key: " + dsn.public_key}, settings) {}

// Overwrites the release, environment and server name, whatever the caller set. `before_send`
// comes before any JSON is built and can drop the event by giving nothing; the result of the post
// is ignored.
void CrashClient::capture(CrashEvent event) {
  event.release = release_name();
  event.environment = "production";
  event.server_name = "desktop";
  auto sent = before_send(std::move(event), home_);
  if (!sent) return;
  std::string body;
  append_json(body, *sent);
  (void)sender_.post(std::move(body));
}

std::shared_ptr<CrashClient> crash_client() {
  std::lock_guard lock(g_crash_mutex);
  return g_crash_client;
}

// Publishes the client to `crash_client`; a later guard takes the place of an earlier one.
CrashReportGuard::CrashReportGuard(std::shared_ptr<CrashClient> client)
    : client_(std::move(client)) {
  std::lock_guard lock(g_crash_mutex);
  g_crash_client = client_;
}

CrashReportGuard::~CrashReportGuard() {
  if (!client_) return;  // moved from
  std::lock_guard lock(g_crash_mutex);
  // Withdraws only its own client, so an older guard that ends late does not remove a newer one's.
  if (g_crash_client == client_) g_crash_client.reset();
}

// Blank text gives success without a guard, and malformed text gives an error. The caller must
// keep the guard for as long as reports are wanted, because its end withdraws the client.
Reply<std::optional<CrashReportGuard>> init_crash_reports(std::string_view dsn,
                                                          const CrashSetup& setup) {
  dsn = kvr_core::unicode::trim(dsn);
  if (dsn.empty()) return std::optional<CrashReportGuard>();
  auto parsed = parse_dsn(dsn);
  if (!parsed) return std::unexpected(std::string("invalid value for DSN"));
  std::optional<CrashReportGuard> guard(
      CrashReportGuard(std::make_shared<CrashClient>(*parsed, setup.http, home_text())));
  // The guard has already published the client here, so the terminate handler can find it from its
  // first call.
  if (setup.spool_folder) {
    std::set_terminate(on_terminate);
    catch_fatal_signals(*setup.spool_folder);
  }
  return guard;
}

// Call this after `init_crash_reports`: the record is removed before the client is looked up, so
// it is reported at most once and is dropped when there is no client.
void report_spooled_crash(const fs::path& folder) {
  const fs::path path = folder / SPOOL_NAME;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::error_code ignored;
  fs::remove(path, ignored);
  auto client = crash_client();
  if (!client) return;
  CrashEvent event;
  event.level = "fatal";
  // At most 16 characters of the file are used, giving for example "Fatal signal SIGSEGV".
  event.message = "Fatal signal " + std::string(kvr_core::unicode::take_chars(text.str(), 16));
  event.tags["source"] = "signal";
  client->capture(std::move(event));
}

void report_ui_error(const std::string& message, const std::optional<std::string>& stack) {
  if (!crash_consent()) return;
  auto client = crash_client();
  if (!client) return;
  // Counting comes last, so an error stopped by consent or by a missing client is not counted.
  if (!client->count_ui_error()) return;
  CrashEvent event;
  event.message = ui_error_message(message);
  event.tags["source"] = "webview";
  if (stack) {
    if (auto lines = ui_error_stack(*stack)) event.extra["stack"] = *lines;
  }
  client->capture(std::move(event));
}

void flush() {
  // One limit for the two clients together.
  const auto deadline = std::chrono::steady_clock::now() + FLUSH_LIMIT;
  if (auto client = usage_client()) client->flush(deadline);
  if (auto client = crash_client()) client->flush(deadline);
}

}  // namespace kivora_app::telemetry
