// Usage events and crash reports. Nothing leaves the machine without the user's consent, and
// only to an address the build configures: the two consent flags and the question that sets
// them, the one road every usage event takes (`track`), the crash-report client with the hook
// that drops or scrubs every event, and the scrubber that takes home folders and file names
// out of a text.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"
#include "platform/http.hpp"

namespace kivora_app {
class AppHandle;
struct AppState;
namespace recent {
class RecentStore;
}
}  // namespace kivora_app

namespace kivora_app::telemetry {

// --- Consent ---------------------------------------------------------------------------------

// Both flags start false and are written together, by the start-up hook, the answer to the
// usage question and the launch preferences only. Read from any thread.
void set_consents(bool usage, bool crash_reports);
bool usage_consent();
bool crash_consent();

// Whether to ask the usage question: not once asked (`privacy_prompted`), only in a build with
// usage events or crash reports, and true for the first asker of a run alone. A poisoned state
// answers false.
bool usage_prompt_needed(AppState& state);
// Sets both flags to `share`, saves them with `privacy_prompted`, and on Share sends
// "app_started". A failed save is returned; the flags keep the answer for this run.
Reply<void> answer_usage_prompt(bool share, AppState& state, AppHandle& app);

// --- Usage events ----------------------------------------------------------------------------

class UsageClient;

// While it lives, `track` hands events to its client.
class UsageReportGuard {
 public:
  explicit UsageReportGuard(std::shared_ptr<UsageClient> client);
  ~UsageReportGuard();
  UsageReportGuard(UsageReportGuard&&) = default;
  UsageReportGuard& operator=(UsageReportGuard&&) = default;

 private:
  std::shared_ptr<UsageClient> client_;
};

// Starts the usage client for the key (trimmed), POSTing to `endpoint`; none when the key is
// empty: then no event is ever sent and no thread is started.
std::optional<UsageReportGuard> init_usage_reports(std::string_view key, std::string_view endpoint,
                                                   const http::Settings& settings = {});

// Sends one usage event with its JSON object of properties when the user shares usage
// statistics and a client runs; never waits for the network and never fails.
void track(AppHandle& app, std::string_view event, std::string_view props);

// "app_started" with `interface`: "classic" when "general.interface" is that JSON string, else
// "modern".
void track_app_started(AppHandle& app, const recent::RecentStore& store);

// A page's usage event: only the three exports pass, with checked properties.
void track_ui_event(const std::string& name, const std::optional<nlohmann::ordered_json>& props,
                    AppHandle& app);

// How a GEDCOM import was started.
enum class ImportKind { NewTree, Import, Merge };
std::string_view import_kind_text(ImportKind kind);

// The version text of an import source: a GEDCOM file's own (at most 16 characters, "unknown"
// when it has none), "zip" for an archive, "unknown" for anything else or a failure.
std::string gedcom_version(const std::filesystem::path& path);
// The properties of "gedcom_imported"; negative counts are sent as 0.
std::string import_props(ImportKind kind, std::string_view version, std::int64_t people,
                         std::int64_t citations, std::uint64_t errors);
// "gedcom_imported" and "gedcom_import_failed"; neither reads the file without usage consent.
void gedcom_imported(AppHandle& app, ImportKind kind, const std::filesystem::path& path,
                     std::int64_t people, std::int64_t citations, std::uint64_t errors);
void gedcom_import_failed(AppHandle& app, ImportKind kind, const std::filesystem::path& path);

// --- Crash reports ---------------------------------------------------------------------------

struct CrashException {
  std::string type;
  std::optional<std::string> value;
};
struct CrashLogEntry {
  std::string message;
  std::vector<std::string> params;
};
// One crash event as the client sends it. The user and request records and breadcrumbs are
// never filled by this program; the scrubber removes them whatever their origin.
struct CrashEvent {
  std::string level = "error";
  std::optional<std::string> message;
  std::optional<CrashLogEntry> logentry;
  std::vector<CrashException> exceptions;
  std::map<std::string, std::string> tags;
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();
  std::optional<nlohmann::ordered_json> user;
  std::optional<nlohmann::ordered_json> request;
  std::vector<nlohmann::ordered_json> breadcrumbs;
  std::string server_name;
  std::string release;
  std::string environment;
};
void append_json(std::string& out, const CrashEvent& event);

// "kivora@" and the application's version; computed once.
const std::string& release_name();

// Where crash reports go: "https://<public key>@<host>/<project>" with a public key of 32
// hexadecimal digits and a project number of 16 digits.
struct Dsn {
  std::string public_key;
  std::string endpoint;  // the address events are POSTed to
};
std::optional<Dsn> parse_dsn(std::string_view dsn);

class CrashClient;

// While it lives, its client reports crashes and page errors.
class CrashReportGuard {
 public:
  explicit CrashReportGuard(std::shared_ptr<CrashClient> client);
  ~CrashReportGuard();
  CrashReportGuard(CrashReportGuard&&) = default;
  CrashReportGuard& operator=(CrashReportGuard&&) = default;

 private:
  std::shared_ptr<CrashClient> client_;
};

struct CrashSetup {
  http::Settings http{};
  // Where a fatal signal leaves its short record; none: signals and uncaught exceptions are
  // not caught (tests).
  std::optional<std::filesystem::path> spool_folder{};
};

// Starts the crash-report client for the DSN (trimmed): none when it is empty, and then
// nothing is ever sent. A malformed DSN is "invalid value for DSN".
Reply<std::optional<CrashReportGuard>> init_crash_reports(std::string_view dsn,
                                                          const CrashSetup& setup = {});

// Sends, with crash-report consent, the record a fatal signal left in `folder` during an
// earlier run; the record is removed either way.
void report_spooled_crash(const std::filesystem::path& folder);

// The hook every event passes on its way out: scrubbed with crash-report consent, else
// dropped.
std::optional<CrashEvent> before_send(CrashEvent event, const std::optional<std::string>& home);
// Server name "desktop"; no user, request or breadcrumbs; message, log entry, exception values
// and every string of the extra data scrubbed.
CrashEvent scrub_event(CrashEvent event, const std::optional<std::string>& home);
// The home folder (both slash forms) becomes "~", names of files with a known extension
// "<file>".
std::string scrub_text(std::string_view text, const std::optional<std::string>& home);
// HOME, else USERPROFILE, when set, UTF-8 and at least 2 bytes long.
std::optional<std::string> home_text();

// A page's error: "TypeError", "RangeError" and "ReferenceError" keep the first line of their
// message, at most 500 characters, quoted runs cut to "…"; other known names withhold it.
std::string ui_error_message(std::string_view message);
// Whether one trimmed stack line is a location ("at …" or "…@…", ending in line and column).
bool stack_line(std::string_view line);
// The qualifying lines of a stack, at most 60.
std::vector<std::string> collect_stack_lines(std::string_view stack);
// Those lines joined, or none when no line qualifies.
std::optional<std::string> ui_error_stack(std::string_view stack);

// A page's error as a crash report: only with crash-report consent and a client, at most 20 a
// run. Never fails.
void report_ui_error(const std::string& message, const std::optional<std::string>& stack);

// Sends what both clients still hold, waiting at most 2 seconds for the two together.
void flush();

}  // namespace kivora_app::telemetry
