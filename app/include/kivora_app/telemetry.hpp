// Usage events and crash reports, sent only with the user's consent. For now: the start of the
// crash-report client, which a build without a crash-report address never starts.
#pragma once

#include <optional>
#include <string_view>

namespace kivora_app::telemetry {

// Held for the whole run while the crash-report client is installed.
struct CrashReportGuard {};

// Starts the crash-report client for `address` (trimmed of white space); none when the address
// is empty, and then nothing is ever sent.
std::optional<CrashReportGuard> init_crash_reports(std::string_view address);

}  // namespace kivora_app::telemetry
