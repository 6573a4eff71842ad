// A window with a new tree for the tests of the source, citation and tag commands: sources,
// citations and links made straight in the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "edit_fixture.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kivora_app::test_calls {

// Extends the edit-test tree with helpers that write source, citation and link rows through the
// store itself, so a test can start from known rows without going through the commands it is
// testing. Each helper does its work in a lambda handed to store(); an id it has to return leaves
// the lambda through a captured variable. Rows build on one another: a citation takes the id of a
// source made before it, and a link takes the ids of both its ends.
struct SourceTree : EditTree {
  std::int64_t source(std::string_view title) {
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      kvr_store::MasterSourceInput input;
      input.title = std::string(title);
      id = *s.create_master_source(input);
    });
    return id;
  }
  std::int64_t citation(std::int64_t source_id, std::optional<std::string> page = {}) {
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      kvr_store::CitationInput input;
      input.master_source_id = source_id;
      input.page_number = std::move(page);
      id = *s.create_citation(input);
    });
    return id;
  }
  // A link row written as it stands, unchecked.
  void link(std::string_view table, std::int64_t record, std::string_view kind, std::int64_t target,
            std::int64_t certainty = 0) {
    store([&](kvr_store::Store& s) {
      // Any other table name falls through to media_link, where record is a media item id and
      // certainty is dropped.
      if (table == "citation_link") {
        ASSERT_TRUE(
            connection(s).execute("INSERT INTO citation_link(citation_id, target_kind, "
                                  "target_id, certainty) VALUES(?1,?2,?3,?4)",
                                  {record, kind, target, certainty}));
      } else {
        ASSERT_TRUE(connection(s).execute(
            "INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(?1,?2,?3)",
            {record, kind, target}));
      }
    });
  }
  std::int64_t insert(std::string_view sql, kvr_store::sqlite::Params params) {
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      // ASSERT_TRUE returns only from the lambda, so after a failed statement insert() still
      // returns, with id 0.
      ASSERT_TRUE(connection(s).execute(sql, params));
      // Must be read on the same connection before another insert replaces the value.
      id = connection(s).last_insert_rowid();
    });
    return id;
  }
};

}  // namespace kivora_app::test_calls
