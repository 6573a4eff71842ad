#include "kivora_app/telemetry.hpp"

#include <array>
#include <atomic>

#include "kivora_app/build_settings.hpp"
#include "kivora_app/recent.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::telemetry {

namespace {

std::atomic<bool> g_usage_consent{false};
std::atomic<bool> g_crash_consent{false};
std::atomic<int> g_ui_errors{0};

constexpr int MAX_UI_ERRORS = 20;

// The usage events a page may send; anything else is dropped.
constexpr std::array<std::string_view, 3> UI_EVENTS = {"report_exported", "chart_exported",
                                                       "book_exported"};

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

namespace kivora_app::telemetry {

void track_app_started(AppHandle& app, const recent::RecentStore& store) {
  std::string interface = "modern";
  const auto& preferences = store.user_preferences();
  if (auto found = preferences.find("general.interface"); found != preferences.end()) {
    if (found->second == "classic") interface = "classic";
  }
  nlohmann::ordered_json props{{"interface", interface}};
  track(app, "app_started", kvr_core::json::dump(props));
}

void track_ui_event(const std::string& name, const std::optional<nlohmann::ordered_json>& props,
                    AppHandle& app) {
  if (std::ranges::find(UI_EVENTS, name) == UI_EVENTS.end()) return;
  const bool object = props && props->is_object();
  track(app, name, object ? kvr_core::json::dump(*props) : std::string("{}"));
}

void report_ui_error(const std::string&, const std::optional<std::string>&) {
  if (!crash_consent() || build_settings::CRASH_REPORT_ADDRESS.empty()) return;
  if (g_ui_errors.fetch_add(1) >= MAX_UI_ERRORS) return;
  // The report itself goes out with the crash-report client, which comes with crash reports.
}

void flush() {}

}  // namespace kivora_app::telemetry
