// A fresh tree and a GEDCOM text read into records, ready for the import's steps, which run
// here inside one transaction as the import runs them.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = kvr_store::Store::create_kvr(dir_.path() / "tree.kvr", "Test");
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
    ASSERT_TRUE(db().execute("BEGIN IMMEDIATE"));
  }

  kvr_store::Store& store() { return *store_; }
  kvr_store::sqlite::Connection& db() { return connection(*store_); }

  // Reads "0 HEAD" + `body` + "0 TRLR" and starts an import of it.
  ImportState& start(std::string_view body, std::filesystem::path base = {}) {
    auto read = kvr_gedcom::read_records("0 HEAD\n" + std::string(body) + "0 TRLR\n", false);
    EXPECT_TRUE(read) << read.error().message();
    files_.push_back(read ? std::move(*read) : kvr_gedcom::GedcomData{});
    auto state = start_import(files_.back(), std::move(base));
    EXPECT_TRUE(state) << state.error().message();
    states_.push_back(std::move(*state));
    return states_.back();
  }

  std::string setting(const std::string& name) {
    auto value = store().get_setting(name);
    EXPECT_TRUE(value) << value.error().message();
    return value && *value ? **value : "<none>";
  }

  std::int64_t count(const char* sql) {
    auto n = db().query_int64(sql);
    EXPECT_TRUE(n) << n.error().message();
    return n.value_or(-1);
  }

  std::string text(const char* sql, kvr_store::sqlite::Params params = {}) {
    auto value = db().query_text(sql, params);
    EXPECT_TRUE(value) << value.error().message();
    return value.value_or("<error>");
  }

  template <typename R>
  void ok(const R& result) {
    ASSERT_TRUE(result) << result.error().message();
  }

  kvr_test::TempDir dir_;
  std::optional<kvr_store::Store> store_;
  // Stable addresses: a state refers to its file.
  std::list<kvr_gedcom::GedcomData> files_;
  std::list<ImportState> states_;
};

}  // namespace kvr_migrate::gedcom
