/*
 * Checks saving, listing, deleting and undoing historical events, and picking those that touch a
 * span of years. Tests write through the save call, read back through the list, and use the
 * journal's entry count to tell a real edit from a refused or empty one. The fixture starts each
 * test with no events, so counts and positions in the list depend only on what the test itself
 * adds.
 */
#include "kvr_store/facts/historical.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using historical::HistoricalEvent;
using historical::HistoricalEventInput;
using test::error_text;
using test::ok;

class Historical : public test::EditTest {
 protected:
  // A new store comes with seeded events, which would upset the list positions and orders expected
  // below.
  void SetUp() override { ok(connection(store).execute_batch("DELETE FROM historical_event")); }
  std::int64_t event(const std::string& name, std::int32_t start,
                     std::optional<std::int32_t> end = std::nullopt, bool hidden = false) {
    // Saving without an id creates an event and returns its new id; saving with one edits that
    // event.
    return ok(historical::save(store, std::nullopt, {name, start, end, "", "", hidden}));
  }
  std::vector<std::string> names(const std::vector<HistoricalEvent>& events) {
    std::vector<std::string> found;
    for (const auto& e : events) found.push_back(e.name);
    return found;
  }
};

TEST_F(Historical, TheSchemaSeedsTwentyFiveEvents) {
  // A separate store is needed because the fixture has already emptied its own.
  kvr_test::TempDir other;
  Store fresh = ok(Store::create_kvr(other.path() / "t.kvr", "T"));
  EXPECT_EQ(ok(historical::list(fresh)).size(), 25u);
}

TEST_F(Historical, SavesAreCheckedFirst) {
  struct Case {
    HistoricalEventInput input;
    // An end year of 10000 gets the message about the end year, not the one about the valid range
    // for the start.
    const char* message;
  } cases[] = {
      {{"  ", 1900, std::nullopt, "", "", false}, "Give the historical event a name"},
      {{"War", 0, std::nullopt, "", "", false}, "Enter the year the event began (1\u20139999)"},
      {{"War", -5, std::nullopt, "", "", false}, "Enter the year the event began (1\u20139999)"},
      {{"War", 10000, std::nullopt, "", "", false}, "Enter the year the event began (1\u20139999)"},
      {{"War", 1990, 10000, "", "", false},
       "The end year must be the same as or after the start year"},
      {{"War", 1990, 1989, "", "", false},
       "The end year must be the same as or after the start year"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(historical::save(store, std::nullopt, c.input)), c.message);
  // A refused save leaves no journal entry.
  EXPECT_EQ(entries(), 0);
  // Both limits are allowed, and an event may end in the year it began. These are the only two
  // entries that the final count finds, as the unknown id 999 adds none.
  for (const std::int32_t year : {1, 9999}) event("Edge", year, year);
  EXPECT_EQ(error_text(historical::save(store, 999, {"War", 1900, std::nullopt, "", "", false})),
            "The historical event no longer exists");
  EXPECT_EQ(error_text(historical::delete_event(store, 999)),
            "The historical event no longer exists");
  EXPECT_EQ(entries(), 2);
}

TEST_F(Historical, EditsTrimUndoAndRedo) {
  const std::int64_t id = ok(historical::save(
      store, std::nullopt, {"  Great War ", 1914, 1918, " Europe ", " The war ", false}));
  const auto saved = ok(historical::list(store)).at(0);
  EXPECT_EQ(saved, (HistoricalEvent{id, "Great War", 1914, 1918, "Europe", "The war", false}));
  const std::string before = records();
  EXPECT_EQ(ok(historical::save(store, id, {"War", 1914, std::nullopt, "", "", true})), id);
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1"),
            "Edit historical event");
  ok(historical::save(store, id, {"War", 1914, std::nullopt, "", "", true}));  // no change
  // One entry for creating and one for the first edit; saving the same values again adds nothing,
  // so the undo below reverts the real edit.
  EXPECT_EQ(entries(), 2);
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);
  ok(historical::delete_event(store, id));
  EXPECT_TRUE(ok(historical::list(store)).empty());
  // Undoing the delete restores the event exactly as it was before, so the earlier snapshot serves
  // a second time.
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);
}

TEST_F(Historical, TheListOrdersByYearsThenNameAndSpansIncludeBothEnds) {
  event("Boer War", 1899, 1902);
  event("Great War", 1914, 1918);
  event("armistice", 1918);
  event("Zeppelin", 1918);
  event("Hidden", 1916, std::nullopt, true);
  const auto all = ok(historical::list(store));
  // The start year decides first. For the two events of 1918 the name does, ignoring case: by byte
  // value "Zeppelin" would come before "armistice". Hidden events are listed too.
  EXPECT_EQ(names(all),
            (std::vector<std::string>{"Boer War", "Great War", "Hidden", "armistice", "Zeppelin"}));
  // An event counts when its years overlap the span, so "Great War" (1914 to 1918) is caught by
  // its last year here and by its first year in the next check.
  EXPECT_EQ(names(historical::within(all, 1918, 1950)),
            (std::vector<std::string>{"Great War", "armistice", "Zeppelin"}));
  EXPECT_EQ(names(historical::within(all, 1900, 1914)),
            (std::vector<std::string>{"Boer War", "Great War"}));
  // An event without an end year lasts only for its start year, so "armistice" does not run on
  // into 1919.
  EXPECT_EQ(names(historical::within(all, 1919, 1950)), std::vector<std::string>{});
  EXPECT_EQ(names(historical::within(all, 1918, 1918)),
            (std::vector<std::string>{"Great War", "armistice", "Zeppelin"}));
}

}  // namespace
}  // namespace kvr_store
