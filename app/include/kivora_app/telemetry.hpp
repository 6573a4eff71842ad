// Usage events and crash reports, sent only with the user's consent: the two consent flags, the
// gate every usage event passes, and the start of the crash-report client, which a build
// without a crash-report address never starts.
#pragma once

#include <optional>
#include <string_view>

namespace kivora_app {
class AppHandle;
}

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

}  // namespace kivora_app::telemetry
