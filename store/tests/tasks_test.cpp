/*
 * Tests research tasks from creation through update and deletion, along with the filters and order
 * of the list. Tasks are made through a helper of the fixture and mostly read back through
 * tasks::list, so the checks see what a caller would see. Refused and failed calls are framed by
 * snapshots of records and journal, which must be equal, and undo is tried after a create and
 * after a delete.
 */
#include "kvr_store/facts/tasks.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using tasks::TaskFilter;
using tasks::TaskUpdate;
using test::error_text;
using test::ok;

class Tasks : public test::EditTest {
 protected:
  // Runs while the fixture is being constructed, after the base class but before SetUp, so the
  // base constructor must already have made the tree usable.
  std::int64_t ann = add_person("Ann", "Lee");

  std::int64_t task(const std::string& text, std::optional<LinkTarget> target = std::nullopt,
                    std::optional<std::int64_t> priority = std::nullopt,
                    std::optional<std::string> due = std::nullopt) {
    return ok(tasks::create(store, text, target, priority, due, std::nullopt));
  }
  // Keeps the order in which the list returns the tasks, because the filter test compares order as
  // well as content.
  std::vector<std::int64_t> listed(const TaskFilter& filter) {
    std::vector<std::int64_t> ids;
    for (const auto& t : ok(tasks::list(store, filter))) ids.push_back(t.id);
    return ids;
  }
  // Looks the task up in the unfiltered list, which also contains completed tasks, and throws if
  // the id is not there.
  tasks::Task only(std::int64_t id) {
    for (auto& t : ok(tasks::list(store, {})))
      if (t.id == id) return t;
    throw std::runtime_error("no such task");
  }
};

TEST_F(Tasks, CreateTrimsClampsAndDefaults) {
  const std::int64_t plain = task("  Find the will  ");
  // Priority is held between 0 and 3: 7 becomes 3, -2 becomes 0, and a missing one becomes 1. A
  // due date of spaces is stored as no date.
  const std::int64_t high = task("b", std::nullopt, 7, "  ");
  const std::int64_t low = task("c", LinkTarget{LinkTargetKind::Person, ann}, -2, " 2020 ");
  EXPECT_EQ(only(plain).text, "Find the will");
  EXPECT_EQ(only(plain).priority, 1);
  EXPECT_EQ(only(high).priority, 3);
  EXPECT_EQ(only(high).due_date, std::nullopt);
  EXPECT_EQ(only(low).priority, 0);
  EXPECT_EQ(only(low).due_date, "2020");
  EXPECT_EQ(only(low).target, (LinkTarget{LinkTargetKind::Person, ann}));
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq LIMIT 1"), "Add research task");
  // Each create is an entry of its own, so one undo removes the last task and leaves two of the
  // three.
  ok(editing::undo(store));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM task"), 2);
}

TEST_F(Tasks, RefusalsComeBeforeAnyWrite) {
  const std::int64_t id = task("a");
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(tasks::create(store, " \t", std::nullopt, 1, std::nullopt, std::nullopt)),
            "Task description is required");
  EXPECT_EQ(error_text(tasks::create(store, "a", std::nullopt, 1, std::nullopt, -1)),
            "Task category must be 0 or greater");
  // The new tree has no place 5; a target must exist when the task is created.
  EXPECT_EQ(error_text(tasks::create(store, "a", LinkTarget{LinkTargetKind::Place, 5}, 1,
                                     std::nullopt, std::nullopt)),
            "The selected record no longer exists in this tree");
  TaskUpdate blank;
  blank.text = " ";
  EXPECT_EQ(error_text(tasks::update(store, id, blank)), "Task description is required");
  // The tree holds a single task, so the next id belongs to none. The update is empty, yet the
  // missing task is still reported.
  EXPECT_EQ(error_text(tasks::update(store, id + 1, {})),
            "The research task no longer exists in this tree");
  EXPECT_EQ(error_text(tasks::delete_task(store, id + 1)),
            "The research task no longer exists in this tree");
  // One snapshot covers all six refusals, so a write by any of them would show here.
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Tasks, AFailedEntryLeavesTreeAndJournalAsBefore) {
  const std::int64_t id = task("a");
  // Comes after the first task, whose own history entry must still succeed. From here on the
  // journal entry fails, and the task change that belongs to it must be rolled back.
  refuse_writes("op_history");
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(tasks::create(store, "b", std::nullopt, 1, std::nullopt, std::nullopt)),
            "database: refused");
  TaskUpdate done;
  done.complete = true;
  EXPECT_EQ(error_text(tasks::update(store, id, done)), "database: refused");
  EXPECT_EQ(error_text(tasks::delete_task(store, id)), "database: refused");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Tasks, UpdateKeepsAbsentFieldsAndMovesTheTarget) {
  const std::int64_t id = task("a", LinkTarget{LinkTargetKind::Person, ann}, 2, "2020");
  TaskUpdate changes;
  // Updates limit the priority as creation does, so 9 is stored as 3. Fields left unset, here the
  // text and the due date, keep their values.
  changes.priority = 9;
  changes.complete = true;
  ok(tasks::update(store, id, changes));
  auto t = only(id);
  EXPECT_EQ(t.priority, 3);
  EXPECT_TRUE(t.complete);
  EXPECT_EQ(t.due_date, "2020");
  EXPECT_EQ(t.text, "a");

  TaskUpdate detach;
  detach.clear_target = true;
  // A blank date removes the stored one, whereas an unset date would leave it alone.
  detach.due_date = "  ";
  ok(tasks::update(store, id, detach));
  EXPECT_EQ(only(id).target, std::nullopt);
  EXPECT_EQ(only(id).due_date, std::nullopt);

  const std::int64_t bo = add_person("Bo", "Lee");
  TaskUpdate both;
  // When a change both clears the target and gives a new one, the new one wins.
  both.clear_target = true;
  both.target = LinkTarget{LinkTargetKind::Person, bo};
  ok(tasks::update(store, id, both));
  EXPECT_EQ(only(id).target, (LinkTarget{LinkTargetKind::Person, bo}));
  // One create and three updates make four; adding Bo through the fixture leaves no entry.
  EXPECT_EQ(entries(), 4);
  ok(tasks::delete_task(store, id));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM task"), 0);
  ok(editing::undo(store));
  // Undoing the delete brings the task back under its old id and with its last target, not the
  // first.
  EXPECT_EQ(only(id).target, (LinkTarget{LinkTargetKind::Person, bo}));
}

TEST_F(Tasks, FiltersCombineAndTheListOrdersByPriorityThenDate) {
  const LinkTarget person{LinkTargetKind::Person, ann};
  const std::int64_t free_low = task("a", std::nullopt, 0);
  const std::int64_t undated = task("b", person, 2);
  const std::int64_t dated = task("c", person, 2, "2019");
  const std::int64_t top = task("d", std::nullopt, 3);
  // Highest priority comes first. Between the two tasks of priority 2, the one without a date
  // precedes the one due in 2019.
  EXPECT_EQ(listed({}), (std::vector<std::int64_t>{top, undated, dated, free_low}));

  TaskFilter untargeted;
  untargeted.untargeted = true;
  EXPECT_EQ(listed(untargeted), (std::vector<std::int64_t>{top, free_low}));
  // This filter has three states: unset lets everything through, true keeps tasks without a
  // target, and false keeps those with one.
  untargeted.untargeted = false;
  EXPECT_EQ(listed(untargeted), (std::vector<std::int64_t>{undated, dated}));

  TaskFilter of_person;
  of_person.target = person;
  of_person.target_kind = LinkTargetKind::Person;
  EXPECT_EQ(listed(of_person), (std::vector<std::int64_t>{undated, dated}));
  // Conditions must all hold, so a person as target together with the kind Fact matches nothing.
  of_person.target_kind = LinkTargetKind::Fact;
  EXPECT_EQ(listed(of_person), std::vector<std::int64_t>{});

  TaskFilter priority;
  // Zero and false are real filter values here, different from unset. Category 0 matches a task
  // that was created without a category.
  priority.priority = 0;
  priority.complete = false;
  priority.category = 0;
  EXPECT_EQ(listed(priority), std::vector<std::int64_t>{free_low});
}

}  // namespace
}  // namespace kvr_store
