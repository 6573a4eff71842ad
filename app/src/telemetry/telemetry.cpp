// Consent, the usage question and usage events.
#include "telemetry/telemetry.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/try.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/recognition.hpp"
#include "state/config.hpp"
#include "state/recent.hpp"
#include "telemetry/telemetry_clients.hpp"
#include "trees/windows.hpp"

namespace kivora_app::telemetry {

namespace {

std::atomic<bool> g_usage_consent{false};
std::atomic<bool> g_crash_consent{false};
// Set when usage_prompt_needed answers true, and held in memory only, so it lasts for this run.
std::atomic<bool> g_asked{false};

std::mutex g_usage_mutex;
std::shared_ptr<UsageClient> g_usage_client;

}  // namespace

void set_consents(bool usage, bool crash_reports) {
  g_usage_consent.exchange(usage);
  g_crash_consent.exchange(crash_reports);
}
bool usage_consent() { return g_usage_consent.load(); }
bool crash_consent() { return g_crash_consent.load(); }

bool usage_prompt_needed(AppState& state) {
  {
    auto recent = state.recent.lock();
    if (recent.poisoned() || recent->preferences().privacy_prompted) return false;
  }
  if (!usage_client() && !crash_client()) return false;
  // Comes last so that a false answer above does not use up the run's single question. The
  // exchange lets just one of several simultaneous callers through.
  return !g_asked.exchange(true);
}

Reply<void> answer_usage_prompt(bool share, AppState& state, AppHandle& app) {
  auto recent = state.recent.lock();
  if (recent.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
  // The flags have to be set before track_app_started, since track reads them. A failed save
  // returns before that call, so no "app_started" is sent then.
  set_consents(share, share);
  auto preferences = recent->preferences();
  preferences.share_usage_statistics = share;
  preferences.send_crash_reports = share;
  preferences.privacy_prompted = true;
  KVR_TRY(recent->set_preferences(preferences));
  // The lock is still held, so the store is handed over instead of being locked again.
  if (share) track_app_started(app, *recent);
  return {};
}

// --- The usage client ----------------------------------------------------------------------

std::string os_name() {
  // Joins system and release, as in "Linux 6.8.0". The machine's own name, which uname also fills
  // in, is left out.
  utsname system{};
  if (uname(&system) != 0) return "Linux";
  return std::string(system.sysname) + " " + system.release;
}

std::string locale_name() {
  // "de_DE.UTF-8@euro" names the locale "de_DE".
  const char* name = std::setlocale(LC_MESSAGES, nullptr);
  // Until a program sets its locale, setlocale reports "C", which says nothing about the user, so
  // the environment is asked in the POSIX order of precedence. The first non-empty variable
  // decides even when it is "C": LC_ALL=C with LANG=de_DE gives "en_US".
  std::string_view text = name != nullptr ? name : "";
  if (text.empty() || text == "C" || text == "POSIX") {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        text = value;
        break;
      }
    }
  }
  // The result is tested again after the cut because "C.UTF-8" passes the first test and becomes
  // "C" only here.
  text = text.substr(0, text.find_first_of(".@"));
  return text.empty() || text == "C" || text == "POSIX" ? std::string("en_US") : std::string(text);
}

UsageClient::UsageClient(std::string key, std::string endpoint, const http::Settings& settings)
    : key_(std::move(key)), sender_(std::move(endpoint), {}, settings) {}

// `props` goes into the body as raw text, so it must be one complete JSON object; anything else
// would spoil the whole body. The inner block ends the writer before the body is moved away. With
// a full queue the event is dropped silently.
void UsageClient::send(std::string_view event, std::string_view props) {
  std::string body;
  {
    kvr_core::json::ObjectWriter out(body);
    out.field("key", key_).field("event", event);
    out.key("properties") += props;
    out.field("app_version", config::Identity{}.version)
        .field("os", os_name())
        .field("locale", locale_name());
  }
  (void)sender_.post(std::move(body));
}

// The shared copy keeps a client alive while it is in use, even if its guard ends meanwhile. The
// last holder destroys it and so joins the sender's thread.
std::shared_ptr<UsageClient> usage_client() {
  std::lock_guard lock(g_usage_mutex);
  return g_usage_client;
}

UsageReportGuard::UsageReportGuard(std::shared_ptr<UsageClient> client)
    : client_(std::move(client)) {
  std::lock_guard lock(g_usage_mutex);
  g_usage_client = client_;
}

UsageReportGuard::~UsageReportGuard() {
  if (!client_) return;  // moved from
  std::lock_guard lock(g_usage_mutex);
  // A later guard may have installed its own client, which has to stay. `client_` still holds a
  // reference here, so the client is not destroyed, nor its thread joined, under this lock.
  if (g_usage_client == client_) g_usage_client.reset();
}

std::optional<UsageReportGuard> init_usage_reports(std::string_view key, std::string_view endpoint,
                                                   const http::Settings& settings) {
  std::string trimmed(kvr_core::unicode::trim(key));
  // A key of blanks alone counts as empty. The return has to come before the client is built,
  // because building it starts the sender's thread.
  if (trimmed.empty()) return std::nullopt;
  return UsageReportGuard(std::make_shared<UsageClient>(
      std::move(trimmed), std::string(kvr_core::unicode::trim(endpoint)), settings));
}

// --- Usage events ----------------------------------------------------------------------------

void track(AppHandle&, std::string_view event, std::string_view props) {
  if (!usage_consent()) return;
  if (auto client = usage_client()) client->send(event, props);
}

void track_app_started(AppHandle& app, const recent::RecentStore& store) {
  // This default also covers a missing or unknown setting, so the stored text itself is never
  // sent.
  std::string_view interface = "modern";
  const auto& preferences = store.user_preferences();
  if (auto found = preferences.find("general.interface"); found != preferences.end()) {
    if (found->second == "classic") interface = "classic";
  }
  std::string props;
  kvr_core::json::ObjectWriter(props).field("interface", interface);
  track(app, "app_started", props);
}

namespace {

// A kind of chart or report: 1 to 40 ASCII letters, digits, "-" and "_".
bool is_kind_name(std::string_view text) {
  if (text.empty() || text.size() > 40) return false;
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::optional<std::string> string_member(const std::optional<nlohmann::ordered_json>& props,
                                         const char* key) {
  // A missing record, a non-object, an absent key and a non-string all give none; get on another
  // type would throw.
  if (!props || !props->is_object()) return std::nullopt;
  auto found = props->find(key);
  if (found == props->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

void track_ui_event(const std::string& name, const std::optional<nlohmann::ordered_json>& props,
                    AppHandle& app) {
  std::optional<std::string> format = string_member(props, "format");
  if (format && format->size() != 3) format.reset();
  // Properties are built anew from the two checked values: {"chart":"fan","format":"svg","x":1}
  // leaves as {"chart":"fan","format":"svg"}. A missing or unlisted format, such as "svg" for a
  // report, sends nothing.
  auto send = [&](const char* kind_key, std::initializer_list<std::string_view> formats) {
    auto kind = string_member(props, kind_key);
    if (!format || !kind || !is_kind_name(*kind)) return;
    if (std::ranges::find(formats, std::string_view(*format)) == formats.end()) return;
    std::string out;
    kvr_core::json::ObjectWriter(out).field(kind_key, *kind).field("format", *format);
    track(app, name, out);
  };
  if (name == "book_exported") {
    track(app, name, R"({"format":"pdf"})");
  } else if (name == "chart_exported") {
    send("chart", {"pdf", "svg", "png"});
  } else if (name == "report_exported") {
    send("report", {"pdf", "csv"});
  }
}

std::string_view import_kind_text(ImportKind kind) {
  switch (kind) {
    case ImportKind::NewTree:
      return "new_tree";
    case ImportKind::Import:
      return "import";
    case ImportKind::Merge:
      return "merge";
  }
  // Reached only by a value outside the enumerators, which a cast can produce.
  return "import";
}

std::string gedcom_version(const std::filesystem::path& path) {
  auto source = kvr_migrate::detect_format(path);
  if (!source) return "unknown";
  if (source->get<kvr_migrate::ZipFile>() != nullptr) return "zip";
  const auto* gedcom = source->get<kvr_migrate::GedcomFile>();
  if (gedcom == nullptr) return "unknown";
  // This text comes out of the user's file, so blanks alone count as no version and the length is
  // limited.
  std::string_view version = kvr_core::unicode::trim(gedcom->version);
  if (version.empty()) return "unknown";
  return std::string(kvr_core::unicode::take_chars(version, 16));
}

std::string import_props(ImportKind kind, std::string_view version, std::int64_t people,
                         std::int64_t citations, std::uint64_t errors) {
  std::string out;
  // The explicit template argument is needed because the literal 0 is an int and max takes two
  // values of one type.
  kvr_core::json::ObjectWriter(out)
      .field("how", import_kind_text(kind))
      .field("gedcom_version", version)
      .field("people", std::max<std::int64_t>(people, 0))
      .field("citations", std::max<std::int64_t>(citations, 0))
      .field("errors", errors);
  return out;
}

void gedcom_imported(AppHandle& app, ImportKind kind, const std::filesystem::path& path,
                     std::int64_t people, std::int64_t citations, std::uint64_t errors) {
  // track tests consent too, but its arguments are evaluated first and gedcom_version reads the
  // file, so the test has to be made here as well.
  if (!usage_consent()) return;
  track(app, "gedcom_imported",
        import_props(kind, gedcom_version(path), people, citations, errors));
}

void gedcom_import_failed(AppHandle& app, ImportKind kind, const std::filesystem::path& path) {
  // Needed for the same reason: the properties, version included, are built before track is
  // reached.
  if (!usage_consent()) return;
  std::string out;
  kvr_core::json::ObjectWriter(out)
      .field("how", import_kind_text(kind))
      .field("gedcom_version", gedcom_version(path));
  track(app, "gedcom_import_failed", out);
}

}  // namespace kivora_app::telemetry
