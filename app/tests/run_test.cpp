/*
 * Runs small stand-alone functions and a few real commands through run::invoke_handler and
 * compares the exact answer text. A command table ties each name to a function and to the keys its
 * arguments are read from; invoke() builds the call, collects the answers and rejects names the
 * table lacks, and only_answer() insists on exactly one answer. Around this the tests check the
 * window label, which is recorded and set for the length of a call, and the store slot that an
 * exception leaves poisoned. Argument messages are compared word for word, so a change of wording
 * shows up here.
 */
#include "run/run.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/reply.hpp"
#include "commands/wrappers.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "trees/windows.hpp"

namespace {

using namespace kivora_app;
using commands::Arg;
using commands::Opt;
using commands::State;

std::string echo(const std::string& text) { return text; }
std::int64_t add(std::int64_t a, std::optional<std::int32_t> b) { return a + b.value_or(0); }
kivora_app::Reply<void> fails() { return std::unexpected("no tree is open"); }
std::string label_of(AppState& state) { return state.registry.current_label(); }
// The lock is still held when the exception leaves, so unwinding releases it in the middle of a
// failure. That is what poisons the slot of the calling window.
void throws_holding_the_store(AppState& state) {
  auto held = windows::lock_document(state.store);
  throw std::runtime_error("boom");
}
// Throws an int, which is no std::exception and has no what(), so the handler needs a catch for
// everything else to answer it.
void answers_then_throws(AppState&, bool) { throw 7; }

constexpr auto TEST_TABLE = commands::ordered(std::array{
    commands::command<"echo", &echo, Arg<"text", std::string>>(),
    commands::command<"add", &add, Arg<"a", std::int64_t>, Opt<"b", std::int32_t>>(),
    commands::command<"fails", &fails>(),
    commands::command<"label_of", &label_of, State>(),
    commands::command<"throws", &throws_holding_the_store, State>(),
    commands::command<"odd_throw", &answers_then_throws, State, Arg<"x", bool>>(),
});

// One call as the shell makes it, with every answer it receives.
struct Call {
  // A list and not a single value, so that a second answer to the same call is noticed and not
  // overwritten.
  std::vector<Answer> answers;
  bool known = false;
};

// A null state stands for an application that has not registered one. The payload must be valid
// JSON, because the parse result is dereferenced unchecked.
Call invoke(AppState* state, std::string_view command, std::string_view payload,
            std::string_view label = "main", commands::Table table = TEST_TABLE) {
  Call call;
  Invoke in;
  in.command = std::string(command);
  in.payload = *kvr_core::json::parse(payload);
  in.label = std::string(label);
  // The callback refers to the local call, so the answer has to arrive before this function
  // returns.
  in.responder = Responder([&call](Answer a) { call.answers.push_back(std::move(a)); });
  call.known = run::invoke_handler(state, in, table);
  // An unknown name makes the handler return false without answering, and the caller sends the
  // rejection. If the handler answered as well, only_answer() would count two.
  if (!call.known) in.responder.reject("Command " + in.command + " not found");
  return call;
}

// A wrong count is reported without stopping the test, and an empty list gives a default Answer
// because front() on it would be undefined.
Answer only_answer(const Call& call) {
  EXPECT_EQ(call.answers.size(), 1u);
  return call.answers.empty() ? Answer{} : call.answers.front();
}

TEST(Dispatch, MatchesNamesExactly) {
  AppState state;
  EXPECT_EQ(only_answer(invoke(&state, "echo", R"({"text":"hi"})")), (Answer{true, R"("hi")"}));
  // Wrong case, stray spaces, a prefix, an empty name and a doubled name must all miss: names are
  // neither trimmed nor folded.
  for (std::string_view name : {"Echo", "ECHO", "echo ", " echo", "ech", "", "echoecho"}) {
    auto call = invoke(&state, name, "{}");
    EXPECT_FALSE(call.known) << name;
    EXPECT_EQ(only_answer(call), (Answer{false, "Command " + std::string(name) + " not found"}));
  }
}

TEST(Dispatch, TheProgramsTableKnowsDateCheckAndNotUndoInCapitals) {
  AppState state;
  EXPECT_TRUE(commands::find(commands::table(), "date_check"));
  auto call = invoke(&state, "Undo", "{}", "main", commands::table());
  EXPECT_EQ(only_answer(call), (Answer{false, "Command Undo not found"}));
  call = invoke(&state, "date_check", R"({"text":""})", "main", commands::table());
  EXPECT_EQ(only_answer(call), (Answer{true, R"({"normalized":null,"error":null,"notes":[]})"}));
}

TEST(Dispatch, BackupInfoAnswersWithTheReadersText) {
  AppState state;
  auto call =
      invoke(&state, "backup_info", R"({"path":"/no/such.kvrb"})", "main", commands::table());
  // A failure returned by the command itself arrives with its text unchanged, without the "invalid
  // args" wording that argument errors carry.
  EXPECT_EQ(only_answer(call),
            (Answer{false, "cannot read /no/such.kvrb: No such file or directory"}));
}

TEST(Dispatch, EveryCallRecordsItsWindowUnknownNamesToo) {
  AppState state;
  invoke(&state, "nothing", "{}", "tree-7");
  EXPECT_EQ(state.registry.labels(), std::vector<std::string>{"tree-7"});
  EXPECT_EQ(state.registry.current_label(), "tree-7");
  // The command reads the current label and already finds "tree-3", so the window is recorded
  // before the command runs and not after it.
  EXPECT_EQ(only_answer(invoke(&state, "label_of", "{}", "tree-3")), (Answer{true, R"("tree-3")"}));
}

TEST(Dispatch, TheInvokingLabelIsRestoredOnEveryWayOut) {
  AppState state;
  // The invoking label is kept outside AppState, as none of these calls takes a state. The old
  // value is therefore put back at the end, or later tests in the same process would start with
  // "outer".
  auto before = windows::set_invoking_label("outer");
  invoke(&state, "echo", R"({"text":"x"})", "tree-1");
  EXPECT_EQ(windows::invoking_label(), "outer");
  // The four ways out are an answer, an argument that cannot be read, an exception and an unknown
  // name. Here the required key "text" is missing.
  invoke(&state, "echo", "{}", "tree-1");
  EXPECT_EQ(windows::invoking_label(), "outer");
  invoke(&state, "throws", "{}", "tree-1");
  EXPECT_EQ(windows::invoking_label(), "outer");
  invoke(&state, "missing", "{}", "tree-1");
  EXPECT_EQ(windows::invoking_label(), "outer");
  windows::restore_invoking_label(before);
  EXPECT_EQ(windows::invoking_label(), std::nullopt);
}

TEST(Dispatch, AnExceptionIsAnsweredOnceAndPoisonsTheSlotItHeld) {
  AppState state;
  auto call = invoke(&state, "throws", "{}", "tree-1");
  EXPECT_TRUE(call.known);
  EXPECT_EQ(only_answer(call), (Answer{false, "internal error: boom"}));
  auto again = invoke(&state, "odd_throw", R"({"x":true})", "tree-2");
  EXPECT_EQ(only_answer(again), (Answer{false, "internal error: unknown exception"}));

  // lock_open() picks its slot by the invoking label. "tree-1" is the window whose command threw
  // while holding the lock, so its slot reports the poison before anything else.
  windows::InvokingLabel calling("tree-1");
  auto held = windows::lock_open(state.store);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error(), "state poisoned");
  // "tree-2" also saw an exception, but its command held no lock, so its slot gives the ordinary
  // answer for a window without a tree.
  windows::InvokingLabel other("tree-2");
  EXPECT_EQ(windows::lock_open(state.store).error(), "no tree is open");
}

TEST(Dispatch, RepliesAndFailures) {
  AppState state;
  EXPECT_EQ(only_answer(invoke(&state, "fails", "{}")), (Answer{false, "no tree is open"}));
  EXPECT_EQ(only_answer(invoke(&state, "add", R"({"a":2,"b":3})")), (Answer{true, "5"}));
  // A command that takes State is refused like one with a bad argument when there is no state, and
  // the function is not called.
  auto unmanaged = invoke(nullptr, "label_of", "{}");
  EXPECT_EQ(only_answer(unmanaged),
            (Answer{false,
                    "invalid args `state` for command `label_of`: state not managed for field "
                    "`state` on command `label_of`. You must call `.manage()` before using this "
                    "command"}));
}

struct ArgumentCase {
  std::string_view payload;
  Answer answer;
};

// Payloads for "add", which needs a 64-bit "a" and takes an optional 32-bit "b". A missing or null
// "b" counts as 0, and a key the command does not know, such as "window", is ignored. An array has
// no keys, so "[1]" fails like "{}". Numbers written with a point or an exponent are refused even
// when whole, as 20.0 is. The integer limits are exact: 2147483648 is one more than an i32 holds.
const ArgumentCase ARGUMENT_CASES[] = {
    {R"({"a":1})", {true, "1"}},
    {R"({"a":1,"b":null})", {true, "1"}},
    {R"({"a":1,"window":"tree-9","b":2})", {true, "3"}},
    {R"({"a":1,"a":5})", {true, "5"}},  // a repeated key counts with its last value
    {R"({"a":-9223372036854775808})", {true, "-9223372036854775808"}},
    {"{}", {false, "invalid args `a` for command `add`: command add missing required key a"}},
    {"[1]", {false, "invalid args `a` for command `add`: command add missing required key a"}},
    {R"({"a":null})",
     {false, "invalid args `a` for command `add`: invalid type: unit value, expected i64"}},
    {R"({"a":"1"})",
     {false, "invalid args `a` for command `add`: invalid type: string \"1\", expected i64"}},
    {R"({"a":20.0})",
     {false,
      "invalid args `a` for command `add`: invalid type: floating point `20.0`, expected i64"}},
    {R"({"a":1e3})",
     {false,
      "invalid args `a` for command `add`: invalid type: floating point `1000.0`, expected i64"}},
    {R"({"a":9223372036854775808})",
     {false,
      "invalid args `a` for command `add`: invalid value: integer `9223372036854775808`, expected "
      "i64"}},
    {R"({"a":1,"b":2147483648})",
     {false,
      "invalid args `b` for command `add`: invalid value: integer `2147483648`, expected i32"}},
    // Only the first argument that cannot be read is reported.
    {R"({"b":"x"})",
     {false, "invalid args `a` for command `add`: command add missing required key a"}},
};

TEST(Arguments, AreReadByKeyInOrderAndTheFirstFailureRejects) {
  AppState state;
  for (const auto& c : ARGUMENT_CASES) {
    EXPECT_EQ(only_answer(invoke(&state, "add", c.payload)), c.answer) << c.payload;
  }
}

TEST(Dispatch, FindComparesOnlyNamesOfTheSameLength) {
  EXPECT_EQ(commands::find(TEST_TABLE, "add")->name, "add");
  EXPECT_EQ(commands::find(TEST_TABLE, "fails")->name, "fails");
  EXPECT_EQ(commands::find(TEST_TABLE, "label_of")->name, "label_of");
  EXPECT_EQ(commands::find(TEST_TABLE, "addd"), nullptr);
  // The view is four characters long and includes the NUL. A comparison that stopped at the NUL,
  // as C strings do, would take it for "add".
  EXPECT_EQ(commands::find(TEST_TABLE, std::string_view("add\0", 4)), nullptr);
}

// Puts the fields that were read into one string: tag BIRT with owner 3 gives "BIRT@3", and a
// preferred fact ends in "!".
std::string fact_owner(const kvr_store::FactInput& input) {
  return input.tag + "@" + std::to_string(input.owner.id) + (input.preferred ? "!" : "");
}

TEST(Arguments, FactInputIsReadUnderInput) {
  constexpr auto table = commands::ordered(std::array{
      commands::command<"add_fact", &fact_owner, commands::fact_input_arg>(),
  });
  AppState state;
  // A flag may be left out, and "preferred" then reads as false, but an explicit null is an error
  // and not a default. The message for it names the argument "input", not the field inside it.
  const ArgumentCase cases[] = {
      {R"({"input":{"owner":{"kind":"person","id":3},"tag":"BIRT","id":9}})",
       {true, R"("BIRT@3")"}},
      {R"({"input":{"owner":{"kind":"fact","id":3},"tag":"NOTE","preferred":true}})",
       {true, R"("NOTE@3!")"}},
      {R"({"input":{"tag":"BIRT"}})",
       {false, "invalid args `input` for command `add_fact`: missing field `owner`"}},
      {R"({"input":{"owner":{"kind":"person","id":3},"tag":"BIRT","private":null}})",
       {false,
        "invalid args `input` for command `add_fact`: invalid type: unit value, expected a "
        "boolean"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(only_answer(invoke(&state, "add_fact", c.payload, "main", table)), c.answer)
        << c.payload;
  }
}

std::string cited(const kvr_store::CitationInput& input) {
  return std::to_string(input.master_source_id) + "/" + input.page_number.value_or("-");
}
std::string titled(const kvr_store::MasterSourceInput& input) { return input.title; }
std::string web(const kvr_store::workflows::CitationExtra& extra) {
  return extra.web_address.value_or("-");
}

TEST(Arguments, SourceCitationAndExtraInputs) {
  constexpr auto table = commands::ordered(std::array{
      commands::command<"save_citation", &cited, commands::citation_input_arg>(),
      commands::command<"save_source", &titled, commands::master_source_input_arg>(),
      commands::command<"save_citation_extra", &web,
                        Arg<"extra", kvr_store::workflows::CitationExtra>>(),
  });
  AppState state;
  // Each case names its command, since one table serves three input types. A null inside "extra"
  // fails on the field's type, while a null in place of "extra" fails on the whole struct.
  const struct {
    std::string_view command;
    std::string_view payload;
    Answer answer;
  } cases[] = {
      {"save_citation",
       R"({"input":{"master_source_id":3,"page_number":"p. 2"}})",
       {true, R"("3/p. 2")"}},
      {"save_citation",
       R"({"input":{"page_number":"p"}})",
       {false,
        "invalid args `input` for command `save_citation`: missing field `master_source_id`"}},
      {"save_source",
       R"({"input":{"id":0,"title":"Census","source_type":0}})",
       {true, R"("Census")"}},
      {"save_source",
       R"({"input":{}})",
       {false, "invalid args `input` for command `save_source`: missing field `title`"}},
      {"save_citation_extra", R"({"extra":{"web_address":"a"}})", {true, R"("a")"}},
      {"save_citation_extra",
       R"({"extra":{"include_web":null}})",
       {false,
        "invalid args `extra` for command `save_citation_extra`: invalid type: unit value, "
        "expected a boolean"}},
      {"save_citation_extra",
       R"({"extra":null})",
       {false,
        "invalid args `extra` for command `save_citation_extra`: invalid type: unit value, "
        "expected struct CitationExtra"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(only_answer(invoke(&state, c.command, c.payload, "main", table)), c.answer)
        << c.payload;
  }
}

}  // namespace
