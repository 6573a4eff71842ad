// Usage events and crash reports, sent only with the user's consent: the two consent flags, the
// gate every usage event passes, and the start of the crash-report client, which a build
// without a crash-report address never starts.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kivora_app {
class AppHandle;
namespace recent {
class RecentStore;
}
}  // namespace kivora_app

namespace kivora_app::telemetry {

// Held for the whole run while the crash-report client is installed.
struct CrashReportGuard {};

// Starts the crash-report client for `address` (trimmed of white space); none when the address
// is empty, and then nothing is ever sent.
std::optional<CrashReportGuard> init_crash_reports(std::string_view address);

// The user's two consents. Atomic: the clients read them from their own threads without the
// recent store's lock, and a change takes effect at once.
void set_usage_consent(bool shared);
bool usage_consent();
void set_crash_consent(bool shared);
bool crash_consent();

// Whether a usage event may leave the machine: the user shares usage statistics and the build
// has an analytics key.
bool may_track();

// Sends the usage event `event` with its JSON object of properties when `may_track`; nothing
// goes out otherwise, and a failure to send is not reported.
void track(AppHandle& app, std::string_view event, std::string_view properties);

// "app_started" with the property "interface": the preference "general.interface" when it is
// "classic", else "modern"; through `track`.
void track_app_started(AppHandle& app, const recent::RecentStore& store);
// A page's usage event: only "report_exported", "chart_exported" and "book_exported" pass, through
// `track`.
void track_ui_event(const std::string& name, const std::optional<nlohmann::ordered_json>& props,
                    AppHandle& app);
// A page's error as a crash report: only with crash consent and a crash-report client, and at
// most 20 a run. Never fails.
void report_ui_error(const std::string& message, const std::optional<std::string>& stack);
// Sends what is still pending, at exit.
void flush();

}  // namespace kivora_app::telemetry
