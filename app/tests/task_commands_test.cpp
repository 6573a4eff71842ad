#include "kivora_app/task_commands.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/tasks.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::EditTree;
namespace historical = kvr_store::historical;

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
  const auto before = t.undoable();
  const std::string arg = R"({"id":)" + std::to_string(task) + "}";
  EXPECT_EQ(t.run("main", "delete_task", arg), (Answer{true, "null"}));
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  EXPECT_EQ(t.run("main", "delete_task", arg),
            (Answer{false, "The research task no longer exists in this tree"}));
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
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
  t.store([](kvr_store::Store& s) { ASSERT_TRUE(s.db().execute("DELETE FROM historical_event")); });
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
  EXPECT_EQ(ids(1900, 1910), (std::vector<std::int64_t>{spanning, touching}));
  // A reversed span keeps only events reaching over the whole gap.
  EXPECT_EQ(ids(1920, 1890), (std::vector<std::int64_t>{spanning}));
  EXPECT_EQ(list_historical_events(t.state)->size(), 4u);
  const auto answer = t.run("main", "historical_events_within", R"({"first":1900,"last":1910})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find(R"("name":"Touching")"), std::string::npos);
  EXPECT_EQ(answer.text.find(R"("name":"Hidden")"), std::string::npos);
}

}  // namespace
