/*
 * Checks commands whose bodies run on worker threads: how their JSON arguments are read, which
 * window label they see and how the pool grows and finishes. The command tests use a small table
 * of their own, whose bodies return what they received as text, so one comparison covers arguments
 * and label together. The pool tests build separate pools and order the threads with latches or a
 * promise, without sleeping.
 */
#include "commands/async_frame.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>

#include "command_call.hpp"
#include "commands/async_command.hpp"

namespace {

using namespace kivora_app;
using commands::Arg;
using commands::Label;
using commands::Opt;
using test_calls::call;

// Called from inside a body, so it reads the label of the worker thread and not that of the test's
// thread.
std::string seen() { return windows::invoking_label().value_or("(none)"); }

// An absent optional is spelled "none", which keeps a missing flag apart from one that is false.
// The state parameter is filled by the frame and has no key in the payload.
std::string read_all(const std::string& path, bool flag, std::optional<std::string> note,
                     std::optional<bool> maybe, std::reference_wrapper<AppState>) {
  return path + "|" + (flag ? "true" : "false") + "|" + note.value_or("none") + "|" +
         (maybe ? (*maybe ? "true" : "false") : "none") + "|" + seen();
}
std::string unlabelled() { return seen(); }
std::string throws() { throw std::runtime_error("the body broke"); }

// Has to point at a live latch before "waits" is called, because the body uses it without a null
// check.
std::latch* gate = nullptr;
std::string waits() {
  gate->wait();
  return "released";
}

constexpr auto TABLE = commands::ordered(std::array{
    commands::async_command<"read_all", &read_all, Label::Set, Arg<"path", std::string>,
                            Arg<"flag", bool>, Opt<"note", std::string>, Opt<"maybe", bool>,
                            commands::State>(),
    commands::async_command<"unlabelled", &unlabelled, Label::Kept>(),
    commands::async_command<"throws", &throws, Label::Set>(),
    commands::async_command<"waits", &waits, Label::Kept>(),
});

// A string result is sent back as JSON, so the expected text is quoted and escaped in the same
// way.
std::string reply(const std::string& text) {
  std::string out;
  kvr_core::json::append_string(out, text);
  return out;
}

TEST(AsyncFrame, ArgumentsAreReadInOrderAndTheFirstFailureRejects) {
  AppState state;
  struct Case {
    const char* payload;
    Answer answer;
  };
  // The unknown keys "extra" and "window" are ignored, and the label stays tree-3 although one
  // payload says main. The payload with only a flag has two faults, no path and a flag of the
  // wrong type; the path is reported because it comes first in the table.
  const Case cases[] = {
      {R"({"path":"a.ged","flag":true,"extra":1})", {true, reply("a.ged|true|none|none|tree-3")}},
      {R"({"path":"a.ged","flag":false,"note":null,"maybe":false})",
       {true, reply("a.ged|false|none|false|tree-3")}},
      {R"({"path":"a.ged","flag":true,"note":"n","maybe":true,"window":"main"})",
       {true, reply("a.ged|true|n|true|tree-3")}},
      {R"({"flag":"true"})",
       {false,
        "invalid args `path` for command `read_all`: command read_all missing required key path"}},
      {R"({"path":null,"flag":true})",
       {false,
        "invalid args `path` for command `read_all`: invalid type: unit value, expected a string"}},
      {R"({"path":"a.ged","flag":"true"})",
       {false,
        "invalid args `flag` for command `read_all`: invalid type: string \"true\", expected a "
        "boolean"}},
      {R"({"path":"a.ged","flag":true,"maybe":1})",
       {false,
        "invalid args `maybe` for command `read_all`: invalid type: integer `1`, expected a "
        "boolean"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(state, "read_all", c.payload, nullptr, "tree-3", TABLE), c.answer) << c.payload;
  }
}

// Both calls pass tree-2, so a label left behind by the exception, or set for a command that did
// not ask for it, would show as tree-2 in the second answer.
TEST(AsyncFrame, TheLabelIsSetOnlyWhereAskedAndRestoredOnEveryPath) {
  AppState state;
  EXPECT_EQ(call(state, "throws", "{}", nullptr, "tree-2", TABLE),
            (Answer{false, "internal error: the body broke"}));
  // The worker that ran the failed body, and every other, holds no label between commands.
  EXPECT_EQ(call(state, "unlabelled", "{}", nullptr, "tree-2", TABLE),
            (Answer{true, reply("(none)")}));
}

TEST(AsyncFrame, TheDispatcherReturnsBeforeTheBodyRuns) {
  AppState state;
  std::latch released(1);
  gate = &released;
  // If the body ran on this thread it would block on the latch, and the count_down below would not
  // be reached: the test would hang.
  auto answer = test_calls::start(state, "waits", "{}", nullptr, "main", TABLE);
  // The handler has returned while the body still waits.
  released.count_down();
  // Waiting for the answer comes before the pointer is cleared, since the body may still be about
  // to read it.
  EXPECT_EQ(answer.get(), (Answer{true, reply("released")}));
  gate = nullptr;
}

TEST(AsyncPool, WorkersRunNicerThanTheThreadThatSpawnedThem) {
  // On Linux the nice value belongs to a thread, and the thread id selects the calling one.
  const auto nice_value = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int spawner = nice_value();
  async_frame::AsyncPool pool(1);
  std::promise<int> worker;
  pool.spawn([&] { worker.set_value(nice_value()); });
  // Linux stops at a nice value of 19, so a test started at 19 expects 19 again.
  EXPECT_EQ(worker.get_future().get(), std::min(spawner + async_frame::WORKER_NICENESS, 19));
  EXPECT_EQ(nice_value(), spawner);
}

TEST(AsyncPool, GrowsWhileEveryWorkerIsBusyUpToItsLimit) {
  {
    async_frame::AsyncPool pool(8);
    std::latch together(3);  // only met when three tasks run at once
    // Each task blocks until the third has arrived, so a pool that stopped at two workers would
    // never get past this latch.
    for (int i = 0; i < 3; ++i) pool.spawn([&] { together.arrive_and_wait(); });
    together.wait();
    EXPECT_EQ(pool.workers(), 3u);
  }
  // Declared outside the block so that it can be read once the pool is gone. The two blocked tasks
  // and the queued one make three.
  std::atomic<int> ran = 0;
  {
    async_frame::AsyncPool pool(2);
    std::latch busy(2);
    std::latch release(1);
    for (int i = 0; i < 2; ++i) {
      pool.spawn([&] {
        busy.count_down();
        release.wait();
        ++ran;
      });
    }
    // Past this point both workers are inside their tasks, so the next task finds none idle and
    // the limit of two is really put to the test.
    busy.wait();
    pool.spawn([&] { ++ran; });  // waits for a worker
    EXPECT_EQ(pool.workers(), 2u);
    release.count_down();
  }  // the destructor runs what was queued
  EXPECT_EQ(ran, 3);
}

}  // namespace
