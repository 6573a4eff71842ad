#include "kivora_app/telemetry.hpp"

#include <atomic>

#include "kivora_app/build_settings.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::telemetry {

namespace {

std::atomic<bool> g_usage_consent{false};
std::atomic<bool> g_crash_consent{false};

}  // namespace

std::optional<CrashReportGuard> init_crash_reports(std::string_view address) {
  if (kvr_core::unicode::trim(address).empty()) return std::nullopt;
  // The client itself comes with the crash reports; a build that sets an address gets a guard
  // so that start-up keeps the order it will need.
  return CrashReportGuard{};
}

void set_usage_consent(bool shared) { g_usage_consent.store(shared, std::memory_order_release); }
bool usage_consent() { return g_usage_consent.load(std::memory_order_acquire); }
void set_crash_consent(bool shared) { g_crash_consent.store(shared, std::memory_order_release); }
bool crash_consent() { return g_crash_consent.load(std::memory_order_acquire); }

bool may_track() { return usage_consent() && !build_settings::ANALYTICS_KEY.empty(); }

void track(AppHandle&, std::string_view, std::string_view) {
  // Nothing leaves the machine yet: the analytics client comes with the usage reports, and it
  // sends only while `may_track`. No build sets an analytics key before then.
}

}  // namespace kivora_app::telemetry
