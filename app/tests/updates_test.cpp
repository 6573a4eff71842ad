/*
 * Runs the whole update flow: a check reads the feed, asks in a dialog, downloads and verifies the
 * package, replaces the program file and requests a restart. The fixture joins a fake HTTPS
 * server, a fake shell and recorded dialogs through one process-wide configuration. The running
 * flag CHECKING and the published progress are process-wide too, so they must be reset between
 * tests. One test starts this test program again as a child to go through the real restart. The
 * tests at the end cover the prompt text, the progress steps and the parsing of lengths.
 */
#include "updates/updates.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "base64_text.hpp"
#include "command_call.hpp"
#include "commands/reply.hpp"
#include "fake_https_server.hpp"
#include "fake_shell.hpp"
#include "kvr_test/testdata.hpp"
#include "updates/update_check.hpp"

namespace {

using namespace kivora_app;
using dialogs::MessageKind;
using test_calls::to_base64;
namespace fs = std::filesystem;

// Records every dialog; a question is answered with `accept`. `hold` keeps a dialog open until
// `release` is called.
class FakeMessages final : public dialogs::MessageDialogs {
 public:
  // The title is left out because record checks it for every dialog.
  struct Shown {
    MessageKind kind;
    std::string message;
    bool question;
    bool operator==(const Shown&) const = default;
  };
  bool accept = true;
  // Set this before the check starts on another thread; after that it is changed only by release,
  // under the mutex.
  bool hold = false;

  void show(std::string_view title, std::string_view message, MessageKind kind) override {
    record(title, message, kind, false);
  }
  // The answer is given only once record returns, so a held question keeps its check waiting.
  kivora_app::Reply<bool> confirm(std::string_view title, std::string_view message,
                                  MessageKind kind, std::string_view ok,
                                  std::string_view cancel) override {
    EXPECT_EQ(ok, "Install and Restart");
    EXPECT_EQ(cancel, "Later");
    record(title, message, kind, true);
    return accept;
  }
  // Returns a copy made under the lock, since a dialog may be open on another thread at that
  // moment.
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Returns at once if a dialog is already open. Without this wait a test could make its second
  // request before the first check has reached its dialog.
  void wait_until_open() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold = false;
    changed_.notify_all();
  }

 private:
  // Stores the dialog, tells wait_until_open that it is open, then waits for hold to end. Waiting
  // gives up the mutex, so shown and release can run meanwhile. With hold off it passes straight
  // through.
  void record(std::string_view title, std::string_view message, MessageKind kind, bool question) {
    EXPECT_EQ(title, "Software Update");
    std::unique_lock lock(mutex_);
    shown_.push_back({kind, std::string(message), question});
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold; });
    open_ = false;
  }
  std::mutex mutex_;
  // Serves both directions, "a dialog has opened" and "the hold has ended", each waiter testing
  // its own condition.
  std::condition_variable changed_;
  std::vector<Shown> shown_;
  bool open_ = false;
};

void write_file(const fs::path& path, std::string_view text) {
  // Replaces what the file held. The stream is closed at the end of the statement, so the text is
  // complete before the next line runs.
  std::ofstream(path, std::ios::binary) << text;
}

// Each names its version as a program file does; made at run time, so that this test program's
// own file names only the version it runs as.
std::string program_of(const char* version, const char* says) {
  // The script writes its word into the file named by its first argument, so a test can see that
  // it ran and with which argument.
  return "#!/bin/sh\n# " + std::string(updates::PACKAGE_VERSION_MARK) + version + "\necho " + says +
         " > \"$1\"\n";
}
const std::string NEW_PROGRAM = program_of("2.0.0", "new");
// An older release, signed with the same key.
const std::string OLD_BUILD = program_of("1.5.0", "old");

// A release feed at the fake server with one download for this platform, the program above
// signed by minisign with a key made for the test, and a program file to replace.
class UpdateFlow : public testing::Test {
 protected:
  // Making keys and signatures runs an outside program, so it is done once for the whole suite.
  // Three files are signed with the same key: the new program, a text without a version and the
  // older build.
  static void SetUpTestSuite() {
    http::init();
    keys_ = new kvr_test::TempDir;
    // Single quotes keep the shell from splitting a path at a space.
    const auto at = [](const char* name) { return "'" + (keys_->path() / name).string() + "'"; };
    write_file(keys_->path() / "new", NEW_PROGRAM);
    write_file(keys_->path() / "other", "something else");
    write_file(keys_->path() / "old-build", OLD_BUILD);
    // The -W option makes a key without a password, so that signing asks for nothing. The commands
    // are joined by &&, so the first failure ends the chain with a status other than 0.
    const std::string script =
        "minisign -G -W -p " + at("k.pub") + " -s " + at("k.sec") + " && minisign -S -s " +
        at("k.sec") + " -m " + at("new") + " -x " + at("new.sig") + " && minisign -S -s " +
        at("k.sec") + " -m " + at("other") + " -x " + at("other.sig") + " && minisign -S -s " +
        at("k.sec") + " -m " + at("old-build") + " -x " + at("old-build.sig");
    // With input from /dev/null no step can wait for the keyboard. A missing minisign also gives a
    // status other than 0, which SetUp then reports.
    signed_ = std::system(("(" + script + ") </dev/null >/dev/null 2>&1").c_str()) == 0;
  }
  static void TearDownTestSuite() { delete keys_; }

  // A failed ASSERT here keeps the test body from running. The program path has to be set before
  // configure, which copies it into the installation.
  void SetUp() override {
    ASSERT_TRUE(signed_) << "minisign is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(server_.ok());
    shell_.messages = &messages_;
    shell_.open("main", true);
    program_ = dir_.path() / "bin" / "kivora";
    fs::create_directories(program_.parent_path());
    write_file(program_, "old");
    configure({server_.origin() + "/latest.json"});
    feed("2.0.0", server_.origin() + "/kivora-2.0.0", signature("new.sig"));
    server_.reply("/kivora-2.0.0", 200, NEW_PROGRAM);
  }
  // An accepted update leaves CHECKING set, and a set flag would make the next test's check return
  // without doing its work. The progress outlives a test in the same way.
  void TearDown() override {
    updates::CHECKING = false;
    updates::publish(shell_, std::nullopt);
  }

  // The feed carries the whole minisign signature file as base64 text.
  static std::string signature(const char* file) {
    return to_base64(kvr_test::read_file(keys_->path() / file));
  }
  // May be called again within a test to replace the configuration. With writable false, a hook
  // reports every path as not writable, so the test needs no real permissions and works for root
  // too.
  void configure(std::vector<std::string> endpoints, bool writable = true) {
    updates::Configuration configuration;
    configuration.endpoints = std::move(endpoints);
    configuration.public_key = to_base64(kvr_test::read_file(keys_->path() / "k.pub"));
    configuration.http = server_.settings();
    configuration.current_version = "1.0.0";
    configuration.installation = {program_, {program_.string()}, dir_.path() / "Downloads", {}};
    if (!writable) configuration.installation.writable = [](const fs::path&) { return false; };
    updates::configure(std::move(configuration));
  }
  // Offers one download, under the general platform key. The size member is written only when a
  // size is given, since leaving it out is a case of its own.
  void feed(const std::string& version, const std::string& url, const std::string& sig,
            std::optional<std::size_t> size = std::nullopt) {
    const std::string declared = size ? R"(,"size":)" + std::to_string(*size) : "";
    server_.reply("/latest.json", 200,
                  R"({"version":")" + version + R"(","notes":"Fixes","platforms":{")" +
                      updates::platform_keys()[1] + R"(":{"url":")" + url + R"(","signature":")" +
                      sig + R"(")" + declared + "}}}");
  }
  // Keeps only the progress payloads, in the order they were sent; events with other names are
  // passed over.
  std::vector<std::string> progress_events() {
    std::vector<std::string> payloads;
    for (const auto& event : shell_.events)
      if (event.name == "update-progress") payloads.push_back(event.payload);
    return payloads;
  }
  static std::string offer() { return updates::update_prompt("2.0.0", "1.0.0", "Fixes"); }
  std::string failed(const std::string& why) {
    return "The update to Kivora 2.0.0 could not be installed.\n\n" + why;
  }

  // Shared by the tests of the suite: made in SetUpTestSuite, deleted in TearDownTestSuite.
  static inline kvr_test::TempDir* keys_ = nullptr;
  static inline bool signed_ = false;
  test_http::FakeHttpsServer server_;
  kvr_test::TempDir dir_;
  fs::path program_;
  // Declared before the shell that points to it, so it is destroyed after the shell.
  FakeMessages messages_;
  test_shell::FakeShell shell_{nullptr};
};

TEST_F(UpdateFlow, CheckOutcomesAreReportedOnlyWhenAsked) {
  const std::string cannot = "Kivora could not check for updates.\n\n";
  const std::string latest = "Kivora 1.0.0 is the latest version.";
  // An entry with an address but no signature, for the missing field case.
  const std::string platforms = "{\"" + updates::platform_keys()[1] + "\":{\"url\":\"https://d\"}}";
  struct Case {
    const char* what;
    std::vector<std::string> endpoints;
    int status;
    std::string body;
    // The dialog expected when the user asked for the check. A start-up check must show none for
    // the same answer.
    std::optional<FakeMessages::Shown> interactive;
  };
  const std::string here = server_.origin() + "/latest.json";
  // Nothing to install is an Info dialog, while a check that could not be made is a Warning with
  // the cause behind a fixed first sentence. The last two cases fail on their endpoints, before
  // the feed is asked.
  const Case cases[] = {
      {"the same version",
       {here},
       200,
       R"({"version":"1.0.0","url":"https://d","signature":"s"})",
       FakeMessages::Shown{MessageKind::Info, latest, false}},
      {"a pre-release of it",
       {here},
       200,
       R"({"version":"1.0.0-beta.1","url":"https://d","signature":"s"})",
       FakeMessages::Shown{MessageKind::Info, latest, false}},
      {"204", {here}, 204, "", FakeMessages::Shown{MessageKind::Info, latest, false}},
      {"a failing endpoint",
       {here},
       500,
       "oops",
       FakeMessages::Shown{MessageKind::Warning,
                           cannot + "Could not fetch a valid release JSON from the remote", false}},
      {"a missing field",
       {here},
       200,
       R"({"version":"2.0.0","platforms":)" + platforms + "}",
       FakeMessages::Shown{MessageKind::Warning,
                           cannot + "the `signature` field was not set on the updater response",
                           false}},
      {"no platform entry",
       {here},
       200,
       R"({"version":"2.0.0","platforms":{}})",
       FakeMessages::Shown{MessageKind::Warning,
                           cannot + "None of the fallback platforms `" +
                               updates::platform_keys()[0] + ", " + updates::platform_keys()[1] +
                               "` were found in the response `platforms` object",
                           false}},
      {"no https",
       {"http://127.0.0.1/latest.json"},
       200,
       "",
       FakeMessages::Shown{
           MessageKind::Warning,
           cannot + "The configured updater endpoint must use a secure protocol like `https`.",
           false}},
      {"no endpoint",
       {},
       200,
       "",
       FakeMessages::Shown{MessageKind::Warning,
                           cannot + "Updater does not have any endpoints set.", false}},
  };
  for (const auto& c : cases) {
    configure(c.endpoints);
    server_.reply("/latest.json", c.status, c.body);
    for (bool interactive : {true, false}) {
      // The dialogs add up over all cases, so only the growth belongs to this check.
      const auto before = messages_.shown().size();
      updates::check(shell_, interactive);
      const auto shown = messages_.shown();
      ASSERT_EQ(shown.size() - before, interactive ? 1u : 0u) << c.what;
      if (interactive) {
        EXPECT_EQ(shown.back(), *c.interactive) << c.what;
      }
      // The flag must be cleared after failures too; if it stayed set, the next round of this loop
      // would find a check running and show nothing.
      EXPECT_FALSE(updates::CHECKING) << c.what;
    }
  }
  // Progress events belong to a download, and none of these checks gets that far.
  EXPECT_TRUE(shell_.events.empty());
}

TEST_F(UpdateFlow, TheOfferComesEvenToAStartUpCheckAndLaterEndsIt) {
  messages_.accept = false;
  // The second check asks again, so the answer "Later" is not remembered for this version.
  for (bool interactive : {true, false}) updates::check(shell_, interactive);
  const FakeMessages::Shown asked{MessageKind::Info, offer(), true};
  EXPECT_EQ(messages_.shown(), (std::vector{asked, asked}));
  EXPECT_TRUE(shell_.events.empty());
  EXPECT_EQ(kvr_test::read_file(program_), "old");
  EXPECT_FALSE(updates::CHECKING);
}

TEST_F(UpdateFlow, AnAcceptedUpdateIsInstalledWithProgressAndRestarts) {
  const std::string size = std::to_string(NEW_PROGRAM.size());
  // The first event goes out before any byte has arrived, so that the windows can show the
  // download at once.
  const std::string first =
      R"({"version":"2.0.0","phase":"downloading","received":0,"total":null})";
  // The installing phase starts over with 0 received and no total; the figures of the download are
  // not kept.
  const std::string installing =
      R"({"version":"2.0.0","phase":"installing","received":0,"total":null})";
  // The short script arrives in one step, so a single event has received equal to total.
  const std::string sized = R"({"version":"2.0.0","phase":"downloading","received":)" + size +
                            R"(,"total":)" + size + "}";
  struct Case {
    const char* what;
    std::string path;
    // Nothing here means that the server sends its usual length, an empty text that it sends none.
    // Without a length the script is too short to reach the next progress step, so the sized event
    // is missing.
    std::optional<std::string> length;
    std::vector<std::string> events;
    std::optional<std::size_t> declared{};
  };
  const Case cases[] = {
      {"with its size", "/kivora-2.0.0", std::nullopt, {first, sized, installing}},
      {"without a size", "/kivora-2.0.0", "", {first, installing}},
      {"through a redirect", "/moved", std::nullopt, {first, sized, installing}},
      {"with the size the feed declares",
       "/kivora-2.0.0",
       std::nullopt,
       {first, sized, installing},
       NEW_PROGRAM.size()},
  };
  // The last argument sets the header of the answer, here the address to go on to. The download
  // follows it and the events look the same as without it.
  server_.reply("/moved", 302, "", "Location: " + server_.origin() + "/kivora-2.0.0");
  for (const auto& c : cases) {
    // The case before has replaced the file, so the old program is put back first.
    write_file(program_, "old");
    feed("2.0.0", server_.origin() + c.path, signature("new.sig"), c.declared);
    server_.reply("/kivora-2.0.0", 200, NEW_PROGRAM, c.length);
    shell_.events.clear();
    shell_.exits.clear();
    updates::check(shell_, false);
    EXPECT_EQ(kvr_test::read_file(program_), NEW_PROGRAM) << c.what;
    EXPECT_EQ(progress_events(), c.events) << c.what;
    // The shell is asked to exit exactly once, with status 0.
    EXPECT_EQ(shell_.exits, std::vector{0}) << c.what;
    EXPECT_TRUE(updates::restart_requested());
    EXPECT_TRUE(updates::CHECKING) << "the check ends with the process";
    EXPECT_EQ(updates::update_progress(), updates::UpdateProgress::installing("2.0.0"));
    // The flag stays set after a successful install, so the next case needs it cleared by hand.
    updates::CHECKING = false;
  }
  struct stat info{};
  ASSERT_EQ(::stat(program_.c_str(), &info), 0);
  // The fixture writes its program as an ordinary file without execute permission, so the mode
  // 0755 must come from the install. Without it the restart could not run the new file.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(messages_.shown().size(), std::size(cases)) << "only the offers";
  // The folder may hold nothing but the program, so a file used on the way to the replacement must
  // be gone.
  for (const auto& entry : fs::directory_iterator(program_.parent_path()))
    EXPECT_EQ(entry.path(), program_) << "no sibling is left behind";
}

TEST_F(UpdateFlow, AFailedUpdateClearsTheProgressBeforeItsError) {
  struct Case {
    const char* what;
    std::string url;
    std::string signature;
    std::string error;
    std::optional<std::size_t> size{};
  };
  const std::string declared = std::to_string(NEW_PROGRAM.size());
  // The cases fail at different steps. The signature of another file is genuine and made with the
  // right key, but for other bytes. The older build has a valid signature, and only its version
  // 1.5.0 gives it away. The declared size is checked both ways: at 20 bytes the script is too
  // long, and at one byte more than its length it ends too early.
  const Case cases[] = {
      {"a 404", server_.origin() + "/gone", signature("new.sig"),
       "Download request failed with status: 404 Not Found"},
      {"another file's signature", server_.origin() + "/kivora-2.0.0", signature("other.sig"),
       "The signature verification failed"},
      {"a plain-http download", "http://127.0.0.1/kivora-2.0.0", signature("new.sig"),
       "The update download address must use a secure protocol like `https`."},
      {"an older signed build offered as new", server_.origin() + "/kivora-1.5.0",
       signature("old-build.sig"),
       "The update is version 1.5.0, not the 2.0.0 that the release feed offers."},
      {"a signed file that names no version", server_.origin() + "/other", signature("other.sig"),
       "The update does not name its version."},
      {"a file larger than the feed declares", server_.origin() + "/kivora-2.0.0",
       signature("new.sig"), "The update is larger than the 20 bytes its release feed declares.",
       20},
      {"a file shorter than the feed declares", server_.origin() + "/kivora-2.0.0",
       signature("new.sig"),
       "The update's download ended after " + declared + " of the " +
           std::to_string(NEW_PROGRAM.size() + 1) + " bytes its release feed declares.",
       NEW_PROGRAM.size() + 1},
  };
  server_.reply("/gone", 404, "");
  server_.reply("/kivora-1.5.0", 200, OLD_BUILD);
  server_.reply("/other", 200, "something else");
  for (const auto& c : cases) {
    feed("2.0.0", c.url, c.signature, c.size);
    shell_.events.clear();
    updates::check(shell_, true);
    const auto shown = messages_.shown();
    // The last dialog is the error; the offer came before it, because the fake user accepts.
    EXPECT_EQ(shown.back(), (FakeMessages::Shown{MessageKind::Error, failed(c.error), false}))
        << c.what;
    auto events = progress_events();
    ASSERT_FALSE(events.empty()) << c.what;
    // A null payload tells the windows that there is no progress to show any more.
    EXPECT_EQ(events.back(), "null") << c.what;
    EXPECT_EQ(updates::update_progress(), std::nullopt) << c.what;
    EXPECT_FALSE(updates::CHECKING) << c.what;
  }
  // Checked after all the cases: a failed update leaves the old program in place and does not ask
  // the shell to exit.
  EXPECT_EQ(kvr_test::read_file(program_), "old");
  EXPECT_TRUE(shell_.exits.empty());
}

TEST_F(UpdateFlow, AnUnwritableProgramLeavesTheUpdateInDownloadsNamed) {
  // The download itself works; only replacing the program is made impossible.
  configure({server_.origin() + "/latest.json"}, false);
  fs::create_directories(dir_.path() / "Downloads");
  // The name the update would get is already taken, so it must be saved under the next free one,
  // with "(2)" added, and the existing file left alone.
  write_file(dir_.path() / "Downloads" / "kivora-2.0.0", "someone's file");
  updates::check(shell_, true);
  const fs::path saved = dir_.path() / "Downloads" / "kivora-2.0.0 (2)";
  EXPECT_EQ(kvr_test::read_file(saved), NEW_PROGRAM);
  EXPECT_EQ(kvr_test::read_file(dir_.path() / "Downloads" / "kivora-2.0.0"), "someone's file");
  EXPECT_EQ(kvr_test::read_file(program_), "old");
  const auto shown = messages_.shown();
  // The offer comes first, then the error. The user has to finish by hand, so the message names
  // both the saved file and the program it should replace.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, MessageKind::Error);
  EXPECT_TRUE(shown[1].message.starts_with(failed("failed to install the update: ")))
      << shown[1].message;
  EXPECT_NE(shown[1].message.find(saved.string()), std::string::npos) << shown[1].message;
  EXPECT_NE(shown[1].message.find("in place of " + program_.string()), std::string::npos);
  EXPECT_TRUE(shell_.exits.empty());
}

TEST_F(UpdateFlow, ASecondRequestOnlyRevealsTheRunningCheck) {
  // While a dialog of the first check is open, nothing happens.
  configure({server_.origin() + "/latest.json"});
  // A 204 ends in the "latest version" dialog, which the hold then keeps open.
  server_.reply("/latest.json", 204, "");
  // Set before the thread starts, so the first dialog is sure to be held.
  messages_.hold = true;
  std::thread first([&] { updates::check(shell_, true); });
  messages_.wait_until_open();
  // Both calls must return at once. Only the release below lets the first dialog go, so a call
  // that waited for the running check would hang the test.
  updates::check(shell_, true);
  updates::check(shell_, false);
  EXPECT_EQ(messages_.shown().size(), 1u);
  EXPECT_TRUE(updates::CHECKING) << "the dialog keeps the check running";
  // Must come before the join, since the thread cannot end while its dialog is held.
  messages_.release();
  first.join();
  EXPECT_FALSE(updates::CHECKING);
  // No progress has been published at this point, so even the request made by the user had nothing
  // to reveal.
  EXPECT_TRUE(shell_.events.empty());

  // During a download, the progress comes back in every window, and the menu's window to the
  // front; a start-up check reveals nothing.
  shell_.open("tree-1", true);
  shell_.windows["main"].focused = false;
  shell_.windows["tree-1"].minimized = true;
  // Stands in for a running download: the flag is set by hand and the tracker supplies the
  // progress.
  updates::CHECKING = true;
  updates::ProgressTracker tracker("2.0.0");
  // Without a total an event is due after 256 KiB, which is 262,144 bytes, so 300,000 are enough
  // to publish one.
  tracker.advance(shell_, 300'000, std::nullopt);
  // Drops the tracker's own event, so that what follows comes from the checks alone.
  shell_.events.clear();
  updates::check(shell_, false);
  EXPECT_TRUE(shell_.events.empty());
  updates::check(shell_, true);
  ASSERT_EQ(shell_.events.size(), 1u);
  EXPECT_EQ(shell_.events[0].name, "update-progress-reveal");
  EXPECT_EQ(shell_.events[0].payload,
            R"({"version":"2.0.0","phase":"downloading","received":300000,"total":null})");
  // The window tree-1 is restored from its minimized state, and main does not take the focus.
  EXPECT_FALSE(shell_.windows["tree-1"].minimized);
  EXPECT_FALSE(shell_.windows["main"].focused);
}

TEST_F(UpdateFlow, TheCommandRepliesNullOnceTheCheckHasEnded) {
  AppState state;
  server_.reply("/latest.json", 204, "");
  // A successful reply whose JSON value is null; the outcome itself reaches the user through the
  // dialog.
  const Answer null{true, "null"};
  EXPECT_EQ(test_calls::call(state, "check_for_updates", "{}", &shell_), null);
  EXPECT_EQ(messages_.shown(),
            (std::vector<FakeMessages::Shown>{
                {MessageKind::Info, "Kivora 1.0.0 is the latest version.", false}}));
  // With a check already running the command still succeeds with null, but adds no second dialog.
  updates::CHECKING = true;
  EXPECT_EQ(test_calls::call(state, "check_for_updates", "{}", &shell_), null);
  EXPECT_EQ(messages_.shown().size(), 1u);
}

// The second half of a real update: a child process (this test program again) installs the
// signed program over a scratch copy and starts it in its own place, with its own arguments.
constexpr const char* CHILD = "KIVORA_UPDATE_TEST_CHILD";
// A sharded run hands its shard to the child too, where the one test the child filters for
// falls into shard 0 only; the child runs it whichever shard (or report file) the parent has.
constexpr const char* UNSHARDED =
    "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE -u GTEST_OUTPUT ";

// This body runs in two processes. The parent finds no CHILD variable, builds a command and starts
// this program with a filter for this one test; the child finds the variable, updates the parent's
// scratch program and turns into it.
TEST_F(UpdateFlow, TheInstalledProgramIsStartedInPlace) {
  // The new program creates this file, so its presence shows that the restart took place.
  const fs::path marker = dir_.path() / "ran";
  if (const char* child = std::getenv(CHILD)) {
    // In the child: `child` is the folder of the parent's scratch program.
    const fs::path program = fs::path(child) / "bin" / "kivora";
    // The fixture has also run in the child, with a key and a server of its own. This
    // configuration replaces that one with the parent's feed, key and certificate file, all taken
    // from the environment.
    updates::Configuration configuration;
    configuration.endpoints = {std::getenv("KIVORA_UPDATE_TEST_FEED")};
    configuration.public_key = std::getenv("KIVORA_UPDATE_TEST_KEY");
    configuration.http.ca_file = std::getenv("KIVORA_UPDATE_TEST_CA");
    configuration.current_version = "1.0.0";
    // The second argument is the parent's marker path. The restart passes it on, and the new
    // script gets it as "$1".
    configuration.installation = {
        program, {program.string(), (fs::path(child) / "ran").string()}, std::nullopt, {}};
    updates::configure(std::move(configuration));
    updates::check(shell_, true);
    // A restart that works replaces this process and does not return, so there is a text to print
    // only when it failed.
    if (updates::restart_requested()) std::fprintf(stderr, "%s\n", updates::restart().c_str());
    // Reached only when the new program was not started; the 3 makes the parent's check for status
    // 0 fail.
    std::_Exit(3);
  }
  // The child ends by starting the new program or by _Exit, never by its destructors: its
  // scratch folders (its fixture's, its keys', its server's) go inside this test's folder.
  const fs::path child_temp = dir_.path() / "child-temp";
  fs::create_directories(child_temp);
  // The link to this program is read here, in the parent. Inside the command /proc/self/exe would
  // name whichever program opened it.
  const std::string command = UNSHARDED + std::string("TMPDIR='") + child_temp.string() + "' " +
                              CHILD + "='" + dir_.path().string() + "' KIVORA_UPDATE_TEST_FEED='" +
                              server_.origin() + "/latest.json' KIVORA_UPDATE_TEST_KEY='" +
                              to_base64(kvr_test::read_file(keys_->path() / "k.pub")) +
                              "' KIVORA_UPDATE_TEST_CA='" + server_.settings().ca_file + "' '" +
                              fs::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=UpdateFlow.TheInstalledProgramIsStartedInPlace"
                              " >/dev/null 2>&1";
  // The new script runs in the child's own process, so the status seen here is the script's: 0
  // once its echo has succeeded.
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(kvr_test::read_file(marker), "new\n");
  EXPECT_EQ(kvr_test::read_file(program_), NEW_PROGRAM);
}

TEST(UpdatePrompt, NotesAreTrimmedAndCutByCharacters) {
  const std::string head = "Kivora 2.0.0 is available. You have 1.0.0.";
  const std::string tail = "\n\nKivora will restart to finish the update. Your trees are saved.";
  // Exactly 600 characters, the most that is shown uncut.
  const std::string six_hundred(600, 'x');
  // Also 600 characters, but 601 bytes, because the accented letter takes two in UTF-8. A limit
  // counted in bytes would cut this text too early or in the middle of the letter.
  const std::string accented = std::string(599, 'x') + "\u00e9";
  struct Case {
    std::optional<std::string> notes;
    std::string expected;
  };
  // Notes of white space alone, the wide space U+3000 included, count as no notes and leave no
  // empty paragraph. One character past 600 is dropped and an ellipsis takes its place.
  const Case cases[] = {
      {std::nullopt, head + tail},
      {" \u3000\n\t", head + tail},
      {"  Fixes\n", head + "\n\nFixes" + tail},
      {six_hundred, head + "\n\n" + six_hundred + tail},
      {six_hundred + "y", head + "\n\n" + six_hundred + "\u2026" + tail},
      {accented + "\u00e9", head + "\n\n" + accented + "\u2026" + tail},
  };
  for (const auto& c : cases)
    EXPECT_EQ(updates::update_prompt("2.0.0", "1.0.0", c.notes), c.expected)
        << c.notes.value_or("(none)");
}

TEST(UpdateProgressTracker, PublishesPerPercentOrPer256KiB) {
  struct Case {
    const char* what;
    std::uint64_t chunk;
    std::size_t chunks;
    std::optional<std::uint64_t> length;
    std::vector<std::uint64_t> published;
  };
  // With a size of 1000, one percent is 10 bytes. The first byte is published at once, then 10, 20
  // and so on up to 1000, which makes 101 events out of 1000 steps.
  std::vector<std::uint64_t> percents = {1};
  for (std::uint64_t at = 10; at <= 1000; at += 10) percents.push_back(at);
  // Without a size the distance counts from the last published figure. Chunks of 100,000 publish
  // at 300,000 and 600,000, the first sums at least 262,144 further on; the final 800,000 is only
  // 200,000 past the last and stays unpublished. A size of 0 follows the same rule, as a
  // percentage of it has no meaning.
  const Case cases[] = {
      {"a size of 1000 in single bytes", 1, 1000, 1000, percents},
      {"no size", 100'000, 8, std::nullopt, {300'000, 600'000}},
      {"a size of 0 is no size", 131'072, 4, 0, {262'144, 524'288}},
  };
  for (const auto& c : cases) {
    // A new app for each case, so its list holds only the events of that case.
    HeadlessApp app(nullptr);
    updates::ProgressTracker tracker("2.0.0");
    EXPECT_EQ(tracker.current(), (updates::UpdateProgress{"2.0.0", "downloading", 0, {}}));
    for (std::size_t i = 0; i < c.chunks; ++i) tracker.advance(app, c.chunk, c.length);
    std::vector<std::uint64_t> published;
    for (const auto& event : app.events()) {
      auto j = nlohmann::json::parse(event.payload);
      published.push_back(j["received"].get<std::uint64_t>());
    }
    EXPECT_EQ(published, c.published) << c.what;
  }
  // This test has no fixture to tidy up after it, so it clears the process-wide progress itself.
  HeadlessApp app(nullptr);
  updates::publish(app, std::nullopt);
}

TEST(UpdateDownload, ContentLengthAndReasonPhrases) {
  struct Case {
    std::string_view value;
    std::optional<std::uint64_t> length;
  };
  // A leading plus is accepted, but a minus, a trailing space or a lone sign is not. Zero counts
  // as no length. The largest 64-bit number still fits, and one more overflows and gives no length
  // instead of wrapping round to 0.
  const Case cases[] = {{"1234", 1234},
                        {"+17", 17},
                        {"0", std::nullopt},
                        {"", std::nullopt},
                        {"+", std::nullopt},
                        {"-1", std::nullopt},
                        {"12 ", std::nullopt},
                        {"18446744073709551615", 18446744073709551615u},
                        {"18446744073709551616", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(updates::content_length(c.value), c.length) << c.value;
  EXPECT_EQ(http::reason_phrase(404), "Not Found");
  EXPECT_EQ(http::reason_phrase(503), "Service Unavailable");
  // A status without a known phrase gives an empty text, not an error.
  EXPECT_EQ(http::reason_phrase(299), "");
}

}  // namespace
