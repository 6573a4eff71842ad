// A fresh tree for the tests of undoable edits: the whole content of chosen tables with each
// value's storage class, to check that undo and redo restore rows exactly, and shorthands for
// the couples, links and attachments those edits touch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "history/history_db.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "records_fixture.hpp"

namespace kvr_store::test {

// The tables that person-level edits can touch, and the journal with the change list.
inline constexpr std::initializer_list<const char*> RECORD_TABLES = {
    "person",   "person_name",   "fact",       "relationship",    "child_link", "note",
    "citation", "citation_link", "media_item", "media_link",      "tag_link",   "task",
    "web_link", "setting",       "place",      "historical_event"};
inline constexpr std::initializer_list<const char*> JOURNAL_TABLES = {"op_history", "change_log"};

inline std::string table_state(sqlite::Connection& db, std::initializer_list<const char*> tables) {
  std::string state;
  for (const char* table : tables) {
    state += std::string(table) + ":";
    ok(db.query(std::string("SELECT * FROM ") + table + " ORDER BY 1", {},
                [&](const sqlite::Row& row) -> Result<void> {
                  for (int i = 0; i < row.column_count(); ++i) {
                    const auto value = row.value(i);
                    state += row.column_name(i) + "=" + std::to_string(value.index()) + ":" +
                             history::image_value(value).dump() + ",";
                  }
                  state += ";\n";
                  return {};
                }));
  }
  return state;
}

class EditTest : public TreeTest {
 protected:
  std::string records() { return table_state(connection(store), RECORD_TABLES); }
  std::string records_and_journal() {
    return records() + table_state(connection(store), JOURNAL_TABLES);
  }
  std::int64_t entries() { return count_of("SELECT COUNT(*) FROM op_history"); }
  // "kind|label|affected" of the newest journal entry.
  std::string last_label() {
    return text_of(
        "SELECT kind || '|' || label || '|' || affected FROM op_history ORDER BY seq "
        "DESC LIMIT 1");
  }
  // Runs the edit, then checks that undo gives back every table as it was and redo the edit.
  void undoable(const std::function<void()>& edit) {
    const std::string before = records();
    edit();
    const std::string after = records();
    ASSERT_NE(before, after);
    ASSERT_TRUE(ok(editing::undo(store)));
    EXPECT_EQ(records(), before);
    ASSERT_TRUE(ok(editing::redo(store)));
    EXPECT_EQ(records(), after);
  }
  // A column of the newest journal entry, parsed.
  nlohmann::json last_entry(const std::string& column) {
    return nlohmann::json::parse(
        text_of("SELECT " + column + " FROM op_history ORDER BY seq DESC LIMIT 1"));
  }
  std::int64_t exec_id(const std::string& sql) {
    ok(connection(store).execute_batch(sql));
    return connection(store).last_insert_rowid();
  }
  std::int64_t couple(std::int64_t p1, std::int64_t p2) {
    return exec_id("INSERT INTO relationship(person1_id, person2_id) VALUES(" + std::to_string(p1) +
                   "," + std::to_string(p2) + ")");
  }
  std::int64_t child(std::int64_t child_id, std::int64_t relationship_id) {
    return exec_id("INSERT INTO child_link(child_id, relationship_id) VALUES(" +
                   std::to_string(child_id) + "," + std::to_string(relationship_id) + ")");
  }
  std::int64_t media(const std::string& file_name) {
    return ok(store.add_media_file(file_name, std::nullopt));
  }
  std::int64_t attach(const std::string& table, const std::string& kind, std::int64_t id,
                      const std::string& columns = "", const std::string& values = "") {
    return exec_id("INSERT INTO " + table + "(target_kind, target_id" + columns + ") VALUES('" +
                   kind + "'," + std::to_string(id) + values + ")");
  }
  void set_extra(const std::string& kind, std::int64_t id, const std::string& value) {
    ok(store.set_setting("gedcom-extra:" + kind + ":" + std::to_string(id), value));
  }
};

}  // namespace kvr_store::test
