/*
 * Checks that settings_under hands the settings whose names start with a prefix to a callback, in
 * name order, and that an error from the callback ends the read and is returned. Both tests fill
 * the setting table directly in a temporary tree.
 */
#include "kvr_store/tools/export_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_store::export_rows {
namespace {

TEST(ExportRows, SettingsUnderAPrefixAreThoseItNamesInNameOrder) {
  kvr_test::TempDir dir;
  auto store = Store::create_kvr(dir.path() / "tree.kvr", "Test");
  ASSERT_TRUE(store) << store.error().message();
  // The neighbours of the prefix's range: its own name without the colon, the character after
  // the colon, and a name that only shares the start.
  ASSERT_TRUE(connection(*store).execute_batch(
      "INSERT INTO setting(name, value) VALUES ('kept:2', 'b'), ('kept:1', 'a'), ('kept', 'x'),"
      " ('kept;', 'x'), ('keptx:1', 'x'), ('kept:3', NULL), ('kept:', '')"));
  std::vector<std::string> seen;
  ASSERT_TRUE(settings_under(*store, "kept:", [&](Setting& setting) -> Result<void> {
    seen.push_back(setting.name + "=" + setting.text.value_or("(not text)"));
    return {};
  }));
  // The rows went in unsorted, so the order comes from the read. A name equal to the prefix
  // matches too; its empty string stays a text, while NULL arrives as an empty optional.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"kept:=", "kept:1=a", "kept:2=b", "kept:3=(not text)"}));
}

TEST(ExportRows, AFailedRowStopsTheRead) {
  kvr_test::TempDir dir;
  auto store = Store::create_kvr(dir.path() / "tree.kvr", "Test");
  ASSERT_TRUE(store) << store.error().message();
  ASSERT_TRUE(connection(*store).execute_batch(
      "INSERT INTO setting(name, value) VALUES ('kept:1', 'a'), ('kept:2', 'b')"));
  int calls = 0;
  auto read = settings_under(*store, "kept:", [&](Setting&) -> Result<void> {
    ++calls;
    return fail_message("stop");
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "stop");
  // Two rows match, so a count of 1 shows the second was not passed on.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kvr_store::export_rows
