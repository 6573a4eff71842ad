/*
 * Runs the usage and crash reporting code from its text scrubbers up to the requests that arrive
 * at a local fake HTTPS server. The early tests feed tables of input to plain functions; the later
 * ones build a Reporting, which starts the clients, and read back the JSON the server received.
 * Consent is set through free functions and outlives any one client, so a test that turns it on
 * must leave it off for the next. Within a test the order is consent, then the reporting calls,
 * then bodies(), which flushes before it reads. The last test forks children that crash, and so
 * does that before it builds its Reporting.
 */
#include "telemetry/telemetry.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>

#include "command_call.hpp"
#include "commands/app_state.hpp"
#include "fake_https_server.hpp"
#include "fake_shell.hpp"
#include "kvr_test/testdata.hpp"
#include "state/recent.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::telemetry;
using test_http::FakeHttpsServer;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const std::string KEY = "A-EU-0123456789";
// 32 hexadecimal digits, a form the DSN parser accepts. The Dsn test shows that 16 digits, or a
// last digit of g, are refused.
constexpr std::string_view PUBLIC_KEY = "0123456789abcdef0123456789abcdef";
constexpr std::string_view PROJECT = "4500000000000001";

// The key stands where a URL has its user name and the project is the whole path. The client turns
// this into the request target /api/4500000000000001/store/ and sends the key in a header.
std::string dsn_for(const FakeHttpsServer& server) {
  return "https://" + std::string(PUBLIC_KEY) + "@" + server.host() + "/" + std::string(PROJECT);
}

// Both clients, sending to one fake server.
struct Reporting {
  // Declared first and so destroyed last: both client guards end while the server they send to
  // still exists.
  FakeHttpsServer server;
  std::optional<UsageReportGuard> usage;
  std::optional<CrashReportGuard> crashes;
  AppState state;
  // Holds a pointer to state, so it has to be declared after it.
  test_shell::FakeShell shell{&state};

  // The flags choose which clients exist and leave consent alone. A test that wants something sent
  // must call set_consents itself.
  explicit Reporting(bool with_usage = true, bool with_crashes = true) {
    EXPECT_TRUE(server.ok());
    if (with_usage) usage = init_usage_reports(KEY, server.origin() + "/events", server.settings());
    if (with_crashes) {
      // Two layers to check: the outer result fails on a malformed DSN, and the inner optional is
      // empty when the DSN is blank. Only a guard in the inner one means that a client runs.
      auto started = init_crash_reports(dsn_for(server), {.http = server.settings()});
      EXPECT_TRUE(started && *started);
      crashes = std::move(*started);
    }
  }
  // Consent does not end with the guards, so without this a later test in the same process would
  // start with it on.
  ~Reporting() { set_consents(false, false); }

  // Flushes, waits for the given number of requests and parses each body. Tests that index the
  // result assert its size first, since the number passed in is only what they expect.
  std::vector<Json> bodies(std::size_t count) {
    flush();
    std::vector<Json> out;
    for (const auto& request : server.wait_for(count)) out.push_back(Json::parse(request.body));
    return out;
  }
};

TEST(ScrubText, HomeFoldersAndFileNames) {
  struct Case {
    std::optional<std::string> home;
    std::string text;
    std::string scrubbed;
  };
  const std::optional<std::string> ann = "/Users/ann";
  // Slashes match in either direction: this home is also found in "C:/Users/ann/x.ged", and
  // /Users/ann is found in "\Users\ann\x.kvr". The text keeps the slashes it came with.
  const std::optional<std::string> windows = "C:\\Users\\ann";
  const std::vector<Case> cases = {
      {ann, "cannot open /Users/ann/Trees/Smith.kvr", "cannot open ~/Trees/<file>.kvr"},
      {ann, "Could not open Smith Family.kvr", "Could not open Smith <file>.kvr"},
      {ann, "(copy) Smith.ged", "(<file>.ged"},
      {ann, "family.2024.kvr", "<file>.kvr"},
      {ann, "photo.JPG", "<file>.JPG"},
      {ann, "notes.pdfx", "notes.pdfx"},
      {windows, "C:\\Users\\ann\\x.ged", "~\\<file>.ged"},
      {windows, "C:/Users/ann/x.ged", "~/<file>.ged"},
      {ann, "open \\Users\\ann\\x.kvr", "open ~\\<file>.kvr"},
      {std::nullopt, ".kvr", ".kvr"},
      {std::nullopt, "/   .ged", "/   .ged"},
      {std::nullopt, "x.pdf2", "x.pdf2"},
      {std::nullopt, "x.kvrb", "<file>.kvrb"},
      {std::nullopt, "'Smith.ged'", "'<file>.ged'"},
      {std::nullopt, "see Smith.ged and Jones.ged", "see <file>.ged and <file>.ged"},
      {std::nullopt, "a\tb:c.zip", "a\t<file>.zip"},
      // The media a tree holds, which the promise of "no file names" covers too.
      {std::nullopt, "lost Smith-letters.docx", "lost <file>.docx"},
      {std::nullopt, "[grandma.heic] [song.mp3] <plan.svg> `readme.md`",
       "[<file>.heic] [<file>.mp3] <<file>.svg> `<file>.md`"},
      {std::nullopt, "scan.jp2 clip.MP4 voice.wav tune.ogg pic.gif x.bmp y.webp z.txt w.rtf",
       "<file>.jp2 <file>.MP4 <file>.wav <file>.ogg <file>.gif <file>.bmp <file>.webp <file>.txt "
       "<file>.rtf"},
      {std::nullopt, "old.doc", "<file>.doc"},
  };
  for (const auto& c : cases) EXPECT_EQ(scrub_text(c.text, c.home), c.scrubbed) << c.text;
}

// Fills the fields that could identify someone, then checks what is left of each. Some are
// scrubbed as text, while the user, request, breadcrumbs and log parameters are dropped whole.
TEST(ScrubEvent, LeavesNothingThatNamesTheUserOrTheirFiles) {
  CrashEvent event;
  event.message = "cannot open /home/ann/Smith.kvr";
  event.logentry = CrashLogEntry{"reading /home/ann/a.ged", {"/home/ann/a.ged"}};
  // The second exception has no value, so the scrubber must cope with an absent text as well as a
  // present one.
  event.exceptions = {{"std::runtime_error", "disk /home/ann full"}, {"x", std::nullopt}};
  event.extra = nlohmann::ordered_json::parse(
      R"({"path":"/home/ann/x.pdf","deep":[1,true,null,{"files":["b.csv",{"c.png":"d.zip"}]}]})");
  event.user = nlohmann::ordered_json{{"id", "ann"}};
  event.request = nlohmann::ordered_json{{"url", "x"}};
  event.breadcrumbs = {nlohmann::ordered_json("opened")};
  event.server_name = "ann-laptop";
  event.tags["source"] = "webview";

  auto scrubbed = scrub_event(event, "/home/ann");
  // The machine name is replaced by a fixed word rather than scrubbed, since "ann-laptop" contains
  // neither a path nor a file name to match.
  EXPECT_EQ(scrubbed.server_name, "desktop");
  EXPECT_FALSE(scrubbed.user);
  EXPECT_FALSE(scrubbed.request);
  EXPECT_TRUE(scrubbed.breadcrumbs.empty());
  EXPECT_EQ(scrubbed.message, "cannot open ~/<file>.kvr");
  EXPECT_EQ(scrubbed.logentry->message, "reading ~/<file>.ged");
  EXPECT_TRUE(scrubbed.logentry->params.empty());
  EXPECT_EQ(scrubbed.exceptions[0].value, "disk ~ full");
  EXPECT_EQ(scrubbed.exceptions[0].type, "std::runtime_error");
  EXPECT_EQ(
      scrubbed.extra.dump(),
      R"({"path":"~/<file>.pdf","deep":[1,true,null,{"files":["<file>.csv",{"c.png":"<file>.zip"}]}]})");
  EXPECT_EQ(scrubbed.tags, event.tags);

  // The same event is offered twice and only the crash consent changes in between, so the consent
  // alone decides whether an event comes back.
  EXPECT_FALSE(before_send(event, std::nullopt)) << "no consent, no event";
  set_consents(false, true);
  EXPECT_EQ(before_send(event, std::nullopt)->server_name, "desktop");
  // No Reporting exists in this test to reset the consent at its end.
  set_consents(false, false);
}

TEST(UiErrors, MessagesAndStackLines) {
  const std::vector<std::pair<std::string, std::string>> messages = {
      {"TypeError: Cannot read properties of undefined (reading 'name')",
       "TypeError: Cannot read properties of undefined (reading '\u2026')"},
      {"TypeError: x is not a function", "TypeError: x is not a function"},
      {"RangeError: Invalid array length\nat a\nat b", "RangeError: Invalid array length"},
      {"ReferenceError: a \"b\" c `d` e\r\nmore", "ReferenceError: a \"\u2026\" c `\u2026` e"},
      {"TypeError: can't x", "TypeError: can'\u2026"},
      {"Error: disk full", "Error: (message withheld)"},
      {"SyntaxError: Unexpected token", "SyntaxError: (message withheld)"},
      {"Script error.", "Error: (message withheld)"},
      {"CustomError: boom", "Error: (message withheld)"},
      {"TypeError:x", "Error: (message withheld)"},
      {"Err: short name", "Error: (message withheld)"},
      {"TypeError: " + std::string(600, 'x'), "TypeError: " + std::string(500, 'x')},
  };
  for (const auto& [message, sent] : messages) EXPECT_EQ(ui_error_message(message), sent);

  // A line passes when it ends in a colon, digits, a colon and digits, with or without a closing
  // bracket, and has at most 500 bytes. "at " (3) plus 493 letters plus ":1:2" (4) makes exactly
  // 500; one more letter is refused.
  const std::vector<std::pair<std::string, bool>> lines = {
      {"at foo (app.js:12:345)", true},
      {"foo@app.js:12:345", true},
      {"at foo (native)", false},
      {"TypeError: boom", false},
      {"at foo (app.js:x:345)", false},
      {"at foo (app.js:12:)", false},
      {"at :12:34", true},
      {"at " + std::string(493, 'a') + ":1:2", true},  // 500 bytes
      {"at " + std::string(494, 'a') + ":1:2", false},
  };
  for (const auto& [line, sent] : lines) EXPECT_EQ(stack_line(line), sent) << line;

  // The message line is no stack line and is skipped, so the 60 lines kept out of 100 frames run
  // from f0 to f59.
  std::string stack = "TypeError: boom\n";
  for (int i = 0; i < 100; ++i)
    stack += "    at f" + std::to_string(i) + " (app.js:1:" + std::to_string(i) + ")\n";
  auto collected = collect_stack_lines(stack);
  ASSERT_EQ(collected.size(), 60u);
  EXPECT_EQ(collected.front(), "at f0 (app.js:1:0)");
  EXPECT_EQ(collected.back(), "at f59 (app.js:1:59)");
  // With no usable line the answer is no stack at all, not an empty string.
  EXPECT_EQ(ui_error_stack("TypeError: boom\nat native"), std::nullopt);
  EXPECT_EQ(ui_error_stack("at a (x.js:1:2)\r\n  b@y.js:3:4  "), "at a (x.js:1:2)\nb@y.js:3:4");
}

TEST(Dsn, OnlyAWellFormedSecureAddress) {
  // A blank DSN means that reporting is not set up. It succeeds without a client, unlike the
  // malformed ones below, which are errors.
  EXPECT_EQ(init_crash_reports(" \t")->has_value(), false);
  // Each of these breaks one rule: the scheme is not https, the key is too short, the key has a g
  // in it, the project is too short, the host is missing, or there is no URL form at all.
  for (std::string_view bad :
       {"http://0123456789abcdef0123456789abcdef@reports.example/4500000000000001",
        "https://0123456789abcdef@reports.example/4500000000000001",
        "https://0123456789abcdef0123456789abcdeg@reports.example/4500000000000001",
        "https://0123456789abcdef0123456789abcdef@reports.example/45",
        "https://0123456789abcdef0123456789abcdef@/4500000000000001", "reports.example"}) {
    EXPECT_EQ(init_crash_reports(bad).error(), "invalid value for DSN") << bad;
  }
  auto dsn = parse_dsn("https://0123456789abcdef0123456789abcdef@reports.example/4500000000000001");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->public_key, "0123456789abcdef0123456789abcdef");
  // The key does not appear in the endpoint; requests carry it in the X-Crash-Report-Key header.
  EXPECT_EQ(dsn->endpoint, "https://reports.example/api/4500000000000001/store/");
  EXPECT_EQ(release_name(), "kivora@0.4.2");
}

TEST(GedcomEvents, VersionAndCountsAreAllTheySay) {
  kvr_test::TempDir dir;
  // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so the file
  // is closed before its path is returned.
  auto write = [&](std::string_view name, std::string_view bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
    return dir.path() / name;
  };
  // A zip without entries is just its end record: the 4-byte signature and 18 zero bytes, 22 in
  // all. The lengths are given explicitly because the text contains null bytes.
  const std::string empty_zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {write("seven.ged", "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 TRLR\n"), "7.0"},
      {write("old.ged", "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 TRLR\n"), "5.5.1"},
      {write("backup.zip", empty_zip), "zip"},
      {write("notes.txt", "just text"), "unknown"},
      {dir.path() / "missing.ged", "unknown"},
  };
  for (const auto& [path, version] : cases) EXPECT_EQ(gedcom_version(path), version) << path;
  // Negative counts are raised to zero: -3 people is written as 0, while 12 and 2 pass unchanged.
  EXPECT_EQ(import_props(ImportKind::Merge, "7.0", -3, 12, 2),
            R"({"how":"merge","gedcom_version":"7.0","people":0,"citations":12,"errors":2})");
}

TEST(Reporting, NothingLeavesWithoutConsentAndAClient) {
  {
    // Empty settings: no client, no thread, no connection, whatever the consent.
    Reporting none(false, false);
    EXPECT_FALSE(init_usage_reports(" ", none.server.origin()));
    // Both consents are on here, so only the missing clients can keep the calls below from
    // sending.
    set_consents(true, true);
    track(none.shell, "tree_created", "{}");
    report_ui_error("TypeError: x", std::nullopt);
    EXPECT_FALSE(usage_prompt_needed(none.state));
    flush();
    // Counts connections rather than requests, so one that was opened and never used would show up
    // too.
    EXPECT_EQ(none.server.connections(), 0);
  }
  // The destructor of the inner Reporting has switched consent off again, so the next two calls
  // run with clients but without consent.
  Reporting r;
  track(r.shell, "tree_created", "{}");
  report_ui_error("TypeError: before consent", std::nullopt);
  set_consents(true, false);
  track(r.shell, "tree_created", "{}");
  report_ui_error("TypeError: without crash consent", std::nullopt);
  set_consents(false, true);
  report_ui_error("TypeError: sent", "at a (/home/x/app.js:1:2)");
  // Of the calls above, one usage event and one page error were made under the matching consent,
  // hence two bodies.
  auto bodies = r.bodies(2);
  ASSERT_EQ(bodies.size(), 2u);
  // The two clients may deliver in either order. Only the usage body has an "event" key, which
  // tells them apart.
  const auto& usage = bodies[0].contains("event") ? bodies[0] : bodies[1];
  const auto& crash = bodies[0].contains("event") ? bodies[1] : bodies[0];
  EXPECT_EQ(usage["key"], KEY);
  EXPECT_EQ(usage["event"], "tree_created");
  EXPECT_EQ(usage["properties"], Json::object());
  EXPECT_EQ(usage["app_version"], "0.4.2");
  EXPECT_TRUE(usage["os"].is_string() && usage["locale"].is_string());
  // The six are key, event, properties, app_version, os and locale. A field added to the usage
  // body fails here until this count is changed on purpose.
  EXPECT_EQ(usage.size(), 6u) << "nothing that identifies the machine: " << usage.dump();

  EXPECT_EQ(crash["message"], "TypeError: sent");
  EXPECT_EQ(crash["server_name"], "desktop");
  EXPECT_EQ(crash["release"], "kivora@0.4.2");
  EXPECT_EQ(crash["environment"], "production");
  EXPECT_EQ(crash["tags"], (Json{{"source", "webview"}}));
  EXPECT_TRUE(crash["extra"]["stack"].is_string());
  EXPECT_FALSE(crash.contains("user") || crash.contains("request") ||
               crash.contains("breadcrumbs"));

  const auto requests = r.server.requests();
  // Searches the raw body for the key with both its quotes, so a longer key that merely starts
  // with "event" would not match.
  const auto& crash_request =
      requests[0].body.find("\"event\"") == std::string::npos ? requests[0] : requests[1];
  EXPECT_EQ(crash_request.target, "/api/" + std::string(PROJECT) + "/store/");
  EXPECT_NE(crash_request.headers.find("X-Crash-Report-Key: " + std::string(PUBLIC_KEY)),
            std::string::npos);
}

TEST(Reporting, AtMostTwentyPageErrorsARun) {
  Reporting r(false, true);
  // If this refused error used up one of the twenty places, the last message below would be
  // "TypeError: 18" instead of 19.
  report_ui_error("TypeError: no consent: not counted", std::nullopt);
  set_consents(false, true);
  for (int i = 0; i < 25; ++i) report_ui_error("TypeError: " + std::to_string(i), std::nullopt);
  auto bodies = r.bodies(20);
  ASSERT_EQ(bodies.size(), 20u);
  EXPECT_EQ(bodies.back()["message"], "TypeError: 19");
  EXPECT_FALSE(bodies.back()["extra"].contains("stack"));
}

TEST(Reporting, PagesReportOnlyExports) {
  Reporting r(true, false);
  set_consents(true, false);
  const std::string chart41(41, 'c');
  // Only four of all these calls send. Names with a space, a dot or a non-ASCII letter are
  // refused, as are empty or 41-character ones, while "family-group_2" passes. Formats must match
  // in case and suit the event: "SVG" and a png report are refused. A book export goes out as pdf
  // whatever the page says, and tree_created is not accepted from a page.
  const std::vector<std::pair<std::string, std::string>> sent_or_not = {
      {"book_exported", R"({"format":"csv"})"},
      {"chart_exported", R"({"chart":"bowtie","format":"svg"})"},
      {"chart_exported", R"({"chart":"bowtie","format":"SVG"})"},
      {"chart_exported", R"({"chart":"bowtie","format":"jpeg"})"},
      {"chart_exported", R"({"chart":"bowtie"})"},
      {"chart_exported", R"({"chart":"","format":"pdf"})"},
      {"chart_exported", R"({"chart":")" + chart41 + R"(","format":"pdf"})"},
      {"chart_exported", R"({"chart":"fan chart","format":"pdf"})"},
      {"chart_exported", R"({"chart":"fan.chart","format":"pdf"})"},
      {"chart_exported", R"({"chart":"f\u00e4cher","format":"pdf"})"},
      {"report_exported", R"({"report":"ahnentafel","format":"png"})"},
      {"report_exported", R"({"report":"family-group_2","format":"csv"})"},
      {"tree_created", "{}"},
  };
  for (const auto& [name, props] : sent_or_not) {
    track_ui_event(name, nlohmann::ordered_json::parse(props), r.shell);
  }
  track_ui_event("book_exported", std::nullopt, r.shell);
  std::vector<std::string> got;
  for (const auto& body : r.bodies(4))
    got.push_back(body["event"].get<std::string>() + " " + body["properties"].dump());
  // Sorted so that the comparison does not depend on the order of arrival.
  std::ranges::sort(got);
  EXPECT_EQ(got, (std::vector<std::string>{
                     R"(book_exported {"format":"pdf"})", R"(book_exported {"format":"pdf"})",
                     R"(chart_exported {"chart":"bowtie","format":"svg"})",
                     R"(report_exported {"report":"family-group_2","format":"csv"})"}));
}

TEST(UsagePrompt, AskedOnceAndAnsweredIntoTheLaunchPreferences) {
  Reporting r(false, true);  // crash reports alone are reason enough to ask
  kvr_test::TempDir dir;
  *r.state.recent.lock() = recent::RecentStore::load(dir.path());
  using test_calls::call;
  // Two windows open in one run: only the first asks.
  EXPECT_EQ(call(r.state, "usage_prompt_needed", "{}", &r.shell, "main"), (Answer{true, "true"}));
  EXPECT_EQ(call(r.state, "usage_prompt_needed", "{}", &r.shell, "tree-1"),
            (Answer{true, "false"}));

  EXPECT_EQ(call(r.state, "answer_usage_prompt", R"({"share":true})", &r.shell),
            (Answer{true, "null"}));
  EXPECT_TRUE(usage_consent());
  EXPECT_TRUE(crash_consent());
  // Loads a second store from the folder, so the checks read what was written to disk and not the
  // store in memory.
  auto saved = recent::RecentStore::load(dir.path()).preferences();
  EXPECT_TRUE(saved.share_usage_statistics && saved.send_crash_reports && saved.privacy_prompted);
  EXPECT_TRUE(saved.reopen_last_tree) << "the others stay as they were";
  EXPECT_TRUE(fs::exists(dir.path() / recent::LAUNCH_PREFERENCES_FILE));

  // The answer can be changed later, and a refusal withdraws both consents together.
  EXPECT_EQ(call(r.state, "answer_usage_prompt", R"({"share":false})", &r.shell),
            (Answer{true, "null"}));
  EXPECT_FALSE(usage_consent() || crash_consent());
  EXPECT_FALSE(recent::RecentStore::load(dir.path()).preferences().share_usage_statistics);

  // With the store unusable the command fails and consent stays off, although the answer was yes.
  // A save that fails is different: the next test shows the answer kept.
  r.state.recent.poison();
  EXPECT_EQ(call(r.state, "answer_usage_prompt", R"({"share":true})", &r.shell),
            (Answer{false, "state poisoned"}));
  EXPECT_FALSE(usage_consent());
}

TEST(UsagePrompt, ShareSendsAppStartedOnceAndAFailedSaveKeepsTheAnswer) {
  Reporting r(true, false);
  ASSERT_TRUE(r.state.recent.lock()->set_user_preferences({{"general.interface", "classic"}}));
  // No data folder: the save fails, the flags keep the answer for the run, nothing is sent.
  EXPECT_EQ(answer_usage_prompt(true, r.state, r.shell).error(), "no app-data directory");
  EXPECT_TRUE(usage_consent());
  kvr_test::TempDir dir;
  *r.state.recent.lock() = recent::RecentStore::load(dir.path());
  // Loading replaced the whole store, so the preference has to be set again. It supplies the
  // "interface" property of the event.
  ASSERT_TRUE(r.state.recent.lock()->set_user_preferences({{"general.interface", "classic"}}));
  ASSERT_TRUE(answer_usage_prompt(true, r.state, r.shell));
  // Two answers were given, but the one whose save failed sent nothing, so a single app_started
  // arrives.
  auto bodies = r.bodies(1);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["event"], "app_started");
  EXPECT_EQ(bodies[0]["properties"], (Json{{"interface", "classic"}}));
  EXPECT_EQ(r.server.requests().size(), 1u);
}

TEST(CrashReports, AFatalSignalIsReportedAtTheNextStartOnlyWithConsent) {
  // Both runs crash before this process has a thread of its own to share with a child.
  kvr_test::TempDir without_consent;
  kvr_test::TempDir with_consent;
  for (const fs::path& data : {without_consent.path(), with_consent.path()}) {
    pid_t child = fork();
    if (child == 0) {
      // The guard stays in scope until the signal is raised, so crash reporting is still active in
      // the child at that moment. The spool folder is where the record is left for the next start.
      auto started = init_crash_reports(
          "https://" + std::string(PUBLIC_KEY) + "@127.0.0.1:9/" + std::string(PROJECT),
          {.spool_folder = data});
      // _exit skips the exit handlers and buffered output copied from the parent. The codes 3 and
      // 4 tell a failed start from a signal that did not end the process.
      if (!started) _exit(3);
      std::raise(SIGSEGV);
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Writing the record must not swallow the signal: the child still has to die of SIGSEGV, as
    // the parent sees here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    ASSERT_TRUE(fs::exists(data / "crash-record"));
  }

  Reporting r(false, true);
  // Without consent the record is deleted, not kept, so giving consent later cannot send an old
  // crash.
  report_spooled_crash(without_consent.path());
  EXPECT_FALSE(fs::exists(without_consent.path() / "crash-record")) << "gone, unsent";
  set_consents(false, true);
  report_spooled_crash(with_consent.path());
  EXPECT_FALSE(fs::exists(with_consent.path() / "crash-record"));
  auto bodies = r.bodies(1);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["message"], "Fatal signal SIGSEGV");
  EXPECT_EQ(bodies[0]["level"], "fatal");
  EXPECT_EQ(r.server.requests().size(), 1u);
}

}  // namespace
