// The people list's family order after the imports: a new tree made from a GEDCOM file and
// the same file imported and merged into an open tree.
#include <gtest/gtest.h>

#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_migrate/recognition.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/family_order.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate {
namespace {

namespace fs = std::filesystem;
using kvr_store::Store;

const std::vector<std::string> SEARCHES = {"", "Victoria", "of_", "é"};

// A few people spread over the tree, for the id list.
kvr_test::PersonIds spread(Store& store) {
  kvr_test::PersonIds some;
  auto read =
      connection(store).query("SELECT id FROM person WHERE id % 97 = 5", {},
                              [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
                                some.push_back(KVR_TRY(row.get_int64(0)));
                                return {};
                              });
  EXPECT_TRUE(read) << read.error().message();
  return some;
}

void expect_reference_order(Store& store, const std::string& when) {
  kvr_test::expect_reference_family_order(store, when, spread(store), SEARCHES);
}

// A tree open with one person in it, so that an import of the file adds more than it holds.
Store open_tree(const fs::path& path) {
  auto created = Store::create_kvr(path, "Open");
  EXPECT_TRUE(created) << created.error().message();
  Store open = std::move(created.value());
  kvr_store::editing::NewPerson first{
      {{kvr_core::model::PersonName::simple("Anne", "Windsor")}}, {}, {}, {}, {}, {}};
  EXPECT_TRUE(kvr_store::editing::create_person_standalone(open, first));
  return open;
}

TEST(FamilyOrderImport, NewTreeAndOpenTreeImports) {
  KVR_REQUIRE_TESTDATA(data);
  const fs::path source = data / "gedcom" / "misc" / "royal92.ged";
  kvr_test::TempDir dir;
  fs::create_directories(dir.path() / "out");
  const fs::path made_path = dir.path() / "out" / "Royal.kvr";
  auto made = migrate_to_new(source, made_path, file_sha256(source).value());
  ASSERT_TRUE(made) << made.error().message();
  auto royal = Store::open_kvr(made_path);
  ASSERT_TRUE(royal) << royal.error().message();
  expect_reference_order(*royal, "a new tree from the file");

  Store open = open_tree(dir.path() / "open.kvr");
  auto imported = gedcom::import_gedcom(open, source);
  ASSERT_TRUE(imported) << imported.error().message();
  expect_reference_order(open, "the file imported into an open tree");
  auto merged = gedcom::merge_gedcom(open, source);
  ASSERT_TRUE(merged) << merged.error().message();
  expect_reference_order(open, "the file merged into an open tree");
  auto undone = kvr_store::editing::undo(open);
  ASSERT_TRUE(undone) << undone.error().message();
  expect_reference_order(open, "the merge undone");
}

// An import that adds more people than the tree holds, failing part-way, leaves the order as
// it was.
TEST(FamilyOrderImport, FailedImportKeepsTheOrder) {
  KVR_REQUIRE_TESTDATA(data);
  kvr_test::TempDir dir;
  Store open = open_tree(dir.path() / "open.kvr");
  expect_reference_order(open, "before the import");
  ASSERT_TRUE(connection(open).execute_batch(
      "CREATE TEMP TRIGGER fail BEFORE INSERT ON main.person WHEN NEW.id > 2000 "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
  auto imported = gedcom::import_gedcom(open, data / "gedcom" / "misc" / "royal92.ged");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message(), "database: injected");
  expect_reference_order(open, "a failed import");
  kvr_store::editing::NewPerson second{
      {{kvr_core::model::PersonName::simple("Zara", "Aaberg")}}, {}, {}, {}, {}, {}};
  ASSERT_TRUE(kvr_store::editing::create_person_standalone(open, second));
  expect_reference_order(open, "a new person after a failed import");
}

}  // namespace
}  // namespace kvr_migrate
