#include "kivora_app/telemetry.hpp"

#include "kvr_core/unicode.hpp"

namespace kivora_app::telemetry {

std::optional<CrashReportGuard> init_crash_reports(std::string_view address) {
  if (kvr_core::unicode::trim(address).empty()) return std::nullopt;
  // The client itself comes with the crash reports; a build that sets an address gets a guard
  // so that start-up keeps the order it will need.
  return CrashReportGuard{};
}

}  // namespace kivora_app::telemetry
