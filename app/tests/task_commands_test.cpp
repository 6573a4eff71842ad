/*
 * Tests the commands for research tasks and historical events: creating, changing, deleting and
 * listing them, with the refusals for bad input. Rows are set up through the store or the
 * commands, then each test compares the answer with what the tree holds. Two counters are followed
 * along the way, undoable() for undo steps and tree_changes() for announced changes, since a
 * refused command must move neither.
 */
#include "commands/task_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::EditTree;
namespace historical = kvr_store::historical;

// Writes through the store rather than the command. The missing id asks for a new event, and an
// event without an end year gets std::nullopt.
std::int64_t add_event(EditTree& t, std::string name, std::int32_t start,
                       std::optional<std::int32_t> end, bool hidden = false) {
  std::int64_t id = 0;
  t.store([&](kvr_store::Store& s) {
    id = *historical::save(s, std::nullopt, {std::move(name), start, end, "", "", hidden});
  });
  return id;
}

TEST(DeleteTask, SecondDeleteFailsAndRecordsNothing) {
  EditTree t;
  std::int64_t task = 0;
  t.store([&](kvr_store::Store& s) {
    task = *kvr_store::tasks::create(s, "Find the will", std::nullopt, 2, std::nullopt, 0);
  });
  // Creating the task may have added an undo step of its own, so later counts are taken relative
  // to this one.
  const auto before = t.undoable();
  const std::string arg = R"({"id":)" + std::to_string(task) + "}";
  EXPECT_EQ(t.run("main", "delete_task", arg), (Answer{true, "null"}));
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  // The same call again finds no row. It must be refused, and both counters below must stay where
  // the first delete left them.
  EXPECT_EQ(t.run("main", "delete_task", arg),
            (Answer{false, "The research task no longer exists in this tree"}));
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  // The table holds one task with the delete undone and none with it redone.
  t.undo_redo_round("SELECT count(*) FROM task", 1, 0);
}

TEST(DeleteHistoricalEvent, UndoRestoresTheEventWithItsId) {
  EditTree t;
  const auto event = add_event(t, "Great Fire", 1728, 1729);
  const std::string arg = R"({"id":)" + std::to_string(event) + "}";
  EXPECT_TRUE(t.run("main", "delete_historical_event", arg).ok);
  EXPECT_EQ(t.tree_changes(), 1u);
  ASSERT_TRUE(t.run("main", "undo").ok);
  auto events = list_historical_events(t.state);
  ASSERT_TRUE(events);
  // Looking the event up by its old id shows that undo put back the same row, not a copy under a
  // new id.
  auto found = std::ranges::find(*events, event, &historical::HistoricalEvent::id);
  ASSERT_NE(found, events->end());
  EXPECT_EQ(found->name, "Great Fire");
  EXPECT_EQ(found->start_year, 1728);
  EXPECT_EQ(found->end_year, 1729);
  EXPECT_EQ(t.run("main", "delete_historical_event", R"({"id":999999})"),
            (Answer{false, "The historical event no longer exists"}));
}

TEST(HistoricalEventsWithin, OverlapsInclusivelyAndDropsHidden) {
  EditTree t;
  // Empties the table first, because the expected lists and the total of 4 below count only the
  // events this test adds.
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(connection(s).execute("DELETE FROM historical_event"));
  });
  // Ends in 1900, the first year asked for, so it is in only if the bounds are inclusive. "After"
  // starts in 1911, one year past the end of the span, and must stay out.
  const auto touching = add_event(t, "Touching", 1895, 1900);
  add_event(t, "After", 1911, std::nullopt);
  const auto spanning = add_event(t, "Spanning", 1880, 1950);
  add_event(t, "Hidden", 1905, std::nullopt, true);
  auto ids = [&](std::int32_t first, std::int32_t last) {
    std::vector<std::int64_t> out;
    const auto events = historical_events_within(first, last, t.state);
    EXPECT_TRUE(events);
    for (const auto& e : events.value_or(std::vector<historical::HistoricalEvent>{})) {
      out.push_back(e.id);
    }
    return out;
  };
  // spanning was added later but starts in 1880, before touching in 1895, so the expected order
  // follows the start year and not the id.
  EXPECT_EQ(ids(1900, 1910), (std::vector<std::int64_t>{spanning, touching}));
  // A reversed span keeps only events reaching over the whole gap.
  EXPECT_EQ(ids(1920, 1890), (std::vector<std::int64_t>{spanning}));
  // The full list still includes the hidden event; only the list for a span drops it.
  EXPECT_EQ(list_historical_events(t.state)->size(), 4u);
  const auto answer = t.run("main", "historical_events_within", R"({"from":1900,"to":1910})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find(R"("name":"Touching")"), std::string::npos);
  EXPECT_EQ(answer.text.find(R"("name":"Hidden")"), std::string::npos);
}

// Keeps the order of the reply, which the callers compare. A refused call is recorded as a failure
// and gives an empty list, so its plain text is never parsed as JSON.
std::vector<std::int64_t> ids_in(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  std::vector<std::int64_t> ids;
  if (!answer.ok) return ids;
  const auto parsed = kvr_core::json::parse(answer.text);
  for (const auto& task : parsed->items()) {
    ids.push_back(static_cast<std::int64_t>(task.find("id")->unsigned_integer()));
  }
  return ids;
}

TEST(ListTasks, TheFilterRule) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  auto create = [&](std::string_view payload) {
    const auto answer = t.run("main", "create_task", payload);
    EXPECT_TRUE(answer.ok) << answer.text;
    // A failed create gives 0, and the expectation above has already recorded why.
    return answer.ok ? std::stoll(answer.text) : 0;
  };
  const std::string target = fmt::format(R"({{"kind":"person","id":{}}})", ann);
  // Priorities order the list: highest first.
  const auto open_ann =
      create(fmt::format(R"({{"text":"Census","target":{},"priority":3}})", target));
  const auto done_ann =
      create(fmt::format(R"({{"text":"Will","target":{},"priority":2}})", target));
  const auto open_free = create(R"({"text":"Parish","priority":1})");
  const auto done_free = create(R"({"text":"Burial","priority":0})");
  // Completes one task with a target and one without, so that the completed state and the target
  // can be told apart in every case below.
  for (const auto id : {done_ann, done_free}) {
    ASSERT_TRUE(t.run("main", "update_task", fmt::format(R"({{"id":{},"complete":true}})", id)).ok);
  }
  using Ids = std::vector<std::int64_t>;
  struct Case {
    std::string payload;
    Ids expected;
  };
  // Without a filter, completed tasks are left out unless showCompleted is true. Once a filter is
  // present, even an empty one, it alone decides: {} lets completed tasks through, and
  // "complete":true wins over "showCompleted":false. The target narrows the list either way, and a
  // null target or a null untargeted counts as not given. So Ann's target alone gives one task,
  // but with a filter it gives both of hers.
  const Case cases[] = {
      {"{}", {open_ann, open_free}},
      {R"({"showCompleted":true})", {open_ann, done_ann, open_free, done_free}},
      {fmt::format(R"({{"target":{}}})", target), {open_ann}},
      {R"({"filter":{}})", {open_ann, done_ann, open_free, done_free}},
      {R"({"filter":{"complete":true},"showCompleted":false})", {done_ann, done_free}},
      {fmt::format(R"({{"target":{},"filter":{{"untargeted":null}}}})", target),
       {open_ann, done_ann}},
      {R"({"filter":{"untargeted":true}})", {open_free, done_free}},
      {R"({"filter":{"target_kind":"person","priority":2}})", {done_ann}},
      {R"({"target":null})", {open_ann, open_free}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids_in(t.run("main", "list_tasks", c.payload)), c.expected) << c.payload;
  }
  // A category has to be a whole number; 2.5 refuses the call instead of being rounded.
  EXPECT_FALSE(t.run("main", "list_tasks", R"({"filter":{"category":2.5}})").ok);
}

TEST(TaskEdits, CreateUpdateAndTheirRefusals) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  EXPECT_EQ(t.run("main", "create_task", R"({"text":"  "})"),
            (Answer{false, "Task description is required"}));
  EXPECT_FALSE(t.run("main", "create_task", R"({"text":"Census","category":"2"})").ok);
  // Still one step after two refused creates, one for a blank text and one for a category given as
  // a string.
  EXPECT_EQ(t.undoable(), 1);  // the person
  const auto created = t.run(
      "main", "create_task",
      fmt::format(R"({{"text":"Census","target":{{"kind":"person","id":{}}},"dueDate":"2027"}})",
                  ann));
  ASSERT_TRUE(created.ok) << created.text;
  const auto id = std::stoll(created.text);
  EXPECT_EQ(t.run("main", "update_task", fmt::format(R"({{"id":{},"category":-1}})", id)),
            (Answer{false, "Task category must be 0 or greater"}));
  // A blank due date clears the stored one, and clearTarget removes the target. The text is not
  // among the arguments, so it must survive, which the query below checks.
  EXPECT_EQ(t.run("main", "update_task",
                  fmt::format(R"({{"id":{},"dueDate":" ","clearTarget":true}})", id)),
            (Answer{true, "null"}));
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM task WHERE id={} AND due_date IS NULL AND "
                                "target_id IS NULL AND text='Census'",
                                id)),
            1);
  // The three steps are the person, the create and the update; the refused category added none.
  EXPECT_EQ(t.undoable(), 3);
  // Only the create and the update count here, as the person added an undo step but no tree
  // change.
  EXPECT_EQ(t.tree_changes(), 2u);
}

TEST(SaveHistoricalEvent, AddsThenRewrites) {
  EditTree t;
  // A null id asks for a new event, and the reply is the id it was given.
  const auto added = t.run("main", "save_historical_event",
                           R"({"id":null,"input":{"name":"Moon landing","start_year":1969}})");
  ASSERT_TRUE(added.ok) << added.text;
  const auto id = std::stoll(added.text);
  // With an id the same row is rewritten and its id returned, so the count below finds the new
  // name under the old id.
  EXPECT_EQ(t.run("main", "save_historical_event",
                  fmt::format(R"({{"id":{},"input":{{"name":"Apollo 11","start_year":1969,)"
                              R"("end_year":1969,"hidden":true}}}})",
                              id)),
            (Answer{true, std::to_string(id)}));
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM historical_event WHERE id={} AND "
                                "name='Apollo 11' AND hidden=1",
                                id)),
            1);
  EXPECT_EQ(t.run("main", "save_historical_event", R"({"input":{"name":"","start_year":1969}})"),
            (Answer{false, "Give the historical event a name"}));
  // One change for the add and one for the rewrite; the event with an empty name was refused
  // before either counter moved.
  EXPECT_EQ(t.tree_changes(), 2u);
  EXPECT_EQ(t.undoable(), 2);
}

}  // namespace
