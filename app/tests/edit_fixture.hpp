// A window with a new tree open for the tests of the edit commands: people made straight in the
// store, counts read with SQL, and the "tree-changed" events and undo entries an edit left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kvr_store/families/relationships.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tree_commands.hpp"

namespace kivora_app::test_calls {

struct EditTree : TreeApp {
  EditTree() {
    EXPECT_TRUE(run("main", "new_tree", path_arg("a.kvr")).ok);
    app.clear();
  }

  template <typename F>
  void store(F&& body) {
    with_store("main", std::forward<F>(body));
  }
  std::int64_t person(std::string_view given, std::string_view surname) {
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      kvr_store::PersonInput input;
      input.names.push_back(kvr_core::model::PersonName::simple(given, surname));
      id = *kvr_store::editing::create_person(s, input);
    });
    return id;
  }
  std::int64_t count(std::string_view sql) {
    std::int64_t n = -1;
    store([&](kvr_store::Store& s) { n = *connection(s).query_int64(sql); });
    return n;
  }
  std::int64_t undoable() {
    std::int64_t n = -1;
    store([&](kvr_store::Store& s) { n = kvr_store::history::depth(connection(s))->undoable; });
    return n;
  }
  // Every child link given a mother nature of "adopted" and listed as the one-time parent
  // nature search lists links for review.
  void links_to_review() {
    store([](kvr_store::Store& s) {
      ASSERT_TRUE(connection(s).execute("UPDATE child_link SET mother_nature='adopted'"));
      ASSERT_TRUE(connection(s).execute(
          "REPLACE INTO setting(name, value) SELECT ?1, json_object('candidates', "
          "json_group_array(json_object('id', id, 'child_id', child_id, 'relationship_id', "
          "relationship_id))) FROM child_link",
          {std::string(kvr_store::relationships::PARENT_NATURE_UPGRADE_SETTING)}));
    });
  }
  std::size_t tree_changes() {
    std::size_t n = 0;
    for (const auto& event : app.events()) n += event.name == "tree-changed";
    return n;
  }
  // Undo, then redo, of the newest entry; each must find one.
  void undo_redo_round(std::string_view table_count_sql, std::int64_t before, std::int64_t after) {
    ASSERT_TRUE(run("main", "undo").ok);
    EXPECT_EQ(count(table_count_sql), before);
    ASSERT_TRUE(run("main", "redo").ok);
    EXPECT_EQ(count(table_count_sql), after);
  }
};

}  // namespace kivora_app::test_calls
