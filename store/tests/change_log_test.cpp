/*
 * Checks how settings are stored and read, and how the change log is written and listed. The log
 * holds two sorts of rows: record rows, written when a record changes, and edit rows, which follow
 * from inserts and updates on op_history. The listing shows edit rows only, so these tests drive
 * op_history directly through record_edit and look at record rows with plain SQL.
 */
#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::PersonName;
using test::error_text;
using test::ok;

using Settings = test::TreeTest;
using ChangeLog = test::TreeTest;

TEST_F(Settings, MissingNullAndReplacedValues) {
  EXPECT_EQ(ok(store.get_setting("ui:missing")), std::nullopt);

  // The second write replaces the first value under the same name instead of adding a row.
  ok(store.set_setting("references", "{\"a\":1}"));
  ok(store.set_setting("references", "{\"a\":2}"));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM setting WHERE name = 'references'"), 1);
  EXPECT_EQ(ok(store.get_setting("references")), "{\"a\":2}");

  // The NULL is written with raw SQL. Reading it must be a database error, distinct from the empty
  // result for a name that does not exist.
  ok(connection(store).execute("INSERT INTO setting(name, value) VALUES('ui:null', NULL)"));
  const auto null_value = store.get_setting("ui:null");
  ASSERT_FALSE(null_value);
  EXPECT_TRUE(null_value.error().is_sqlite());
  EXPECT_TRUE(null_value.error().message().starts_with("database: ")) << error_text(null_value);
}

// An edit row as the journal's trigger writes it for an entry whose first affected person is
// `person`; returns the entry's sequence number.
std::int64_t record_edit(Store& store, const std::string& kind, const std::string& label,
                         std::int64_t person) {
  // The affected people are a JSON array as text, such as "[7]" for person 7.
  ok(connection(store).execute("INSERT INTO op_history(kind, label, affected) VALUES(?1, ?2, ?3)",
                               {kind, label, "[" + std::to_string(person) + "]"}));
  // SQLite restores this value when a trigger ends, so it is the op_history row's id and not that
  // of a row the trigger inserted.
  return connection(store).last_insert_rowid();
}

TEST_F(ChangeLog, ListsOnlyEditRowsNewestFirst) {
  const auto ann = add_person("Ann", "Lee");
  const auto bob = add_person("Bob", "Lee");
  add_fact(test::person_target(ann), "BIRT", "1900");  // record rows only
  record_edit(store, "add_person", "Add person", ann);
  const auto seq = record_edit(store, "add_fact", "Add fact", bob);
  // Clearing applied logs an undo and setting it again logs a redo. With the two inserts that
  // makes the four entries expected below.
  ok(connection(store).execute("UPDATE op_history SET applied = 0 WHERE seq = ?1", {seq}));
  ok(connection(store).execute("UPDATE op_history SET applied = 1 WHERE seq = ?1", {seq}));

  const auto all = ok(store.change_log(100, 0));
  ASSERT_EQ(all.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {{"redo", "Add fact"},
                                                                     {"undo", "Add fact"},
                                                                     {"add_fact", "Add fact"},
                                                                     {"add_person", "Add person"}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(std::pair(all[i].action, all[i].label), expected[i]) << i;
    EXPECT_FALSE(all[i].timestamp.empty());
    // Ids must fall strictly from entry to entry. The first has no predecessor to compare with.
    if (i > 0) {
      EXPECT_LT(all[i].id, all[i - 1].id);
    }
  }
  EXPECT_EQ(all[0].person_id, bob);
  EXPECT_EQ(all[0].person_name, "Bob Lee");
  EXPECT_EQ(all[3].person_name, "Ann Lee");

  const auto page = ok(store.change_log(2, 0));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].id, all[0].id);
  EXPECT_EQ(page[1].id, all[1].id);
  // The arguments are limit and offset: skipping 3 of 4 entries leaves one, fewer than the limit
  // of 2.
  EXPECT_EQ(ok(store.change_log(2, 3)).size(), 1u);
}

TEST_F(ChangeLog, DeletedPersonAndNullLabelListEmpty) {
  const auto gone = add_person("Gone", "Away");
  // The edit is logged while the person still exists. After the deletion its label remains, but
  // the person's id and name are listed as empty.
  record_edit(store, "edit_person", "Edit person", gone);
  ok(connection(store).execute("DELETE FROM person WHERE id = ?1", {gone}));
  // Inserted last, this row is the newest and so comes first in the listing, with its NULL label
  // read as an empty string.
  ok(connection(store).execute(
      "INSERT INTO change_log(entity, entity_id, action, detail) VALUES('edit', NULL, 'x', NULL)"));

  const auto entries = ok(store.change_log(10, 0));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "");
  EXPECT_EQ(entries[0].person_id, std::nullopt);
  EXPECT_EQ(entries[1].label, "Edit person");
  EXPECT_EQ(entries[1].person_id, std::nullopt);
  EXPECT_EQ(entries[1].person_name, "");
}

TEST_F(ChangeLog, RecordRowsAreWrittenAndTheirFailureIsIgnored) {
  const auto ann = add_person("Ann", "Lee");
  const auto guid = text_of("SELECT guid FROM person WHERE id = " + std::to_string(ann));
  EXPECT_EQ(text_of("SELECT entity || '|' || action || '|' || detail FROM change_log "
                    "WHERE entity_id = " +
                    std::to_string(ann)),
            "person|create|" + guid);

  // From here on writes to change_log fail, yet creating and renaming Bob must still succeed.
  refuse_writes("change_log");
  store.log_change("person", ann, "delete", "");  // returns nothing and does not fail
  const auto bob = add_person("Bob", "Lee");
  ok(store.update_person(bob, {{PersonName::simple("Robert", "Lee")}, test::Sex::Male, false}));
  EXPECT_EQ(ok(store.person_summary(bob)).display_name, "Robert Lee");
  // The one row is Ann's creation from before the refusal, so neither her logged deletion nor
  // Bob's changes left a trace.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log"), 1);
}

}  // namespace
}  // namespace kvr_store
