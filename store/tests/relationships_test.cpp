#include "kvr_store/relationships.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kvr_store/store.hpp"
#include "store_fixture.hpp"

namespace kvr_store::relationships {
namespace {

using test::count;
using test::ok;

TEST(CoupleType, NatureCodeElseStatusDecides) {
  const struct {
    const char* nature;
    const char* status;
    const char* type;
  } cases[] = {
      {"Partner", "divorced", "partner"},
      {" FRIEND ", "", "friend"},
      {"", "Partnered ", "partner"},
      {"married", "partnered", "partner"},
      {"", "", "spouse"},
      {"married", "divorced", "spouse"},
      {"unknown", "partnered", "unknown"},
      {"spouse x", "", "spouse"},
      {"\u00A0other\u2003", "", "other"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(couple_type(c.nature, c.status), c.type) << c.nature << "/" << c.status;
}

TEST(MarriageCount, OnlyCouplesWithBothPartnersOfTypeSpouse) {
  Store store = ok(Store::open(":memory:"));
  ok(store.db().execute_batch(R"sql(
    INSERT INTO person(id, guid) VALUES (1, 'a'), (2, 'b');
    INSERT INTO relationship(person1_id, person2_id, nature, status) VALUES
      (1, 2, 'spouse', ''), (1, 2, 'partner', ''), (1, 2, '', 'partnered'), (1, 2, '', ''),
      (1, NULL, 'spouse', ''), (NULL, 2, '', '');
  )sql"));
  EXPECT_EQ(ok(marriage_count(store)), 2);
}

// A history entry that changed one nature of a child link: `side` names the changed column.
std::string nature_edit(std::int64_t link, const char* kind, const char* label, const char* side,
                        int applied) {
  const std::string father_after = std::string(side) == "father" ? "adopted" : "birth";
  const std::string mother_after = std::string(side) == "mother" ? "adopted" : "birth";
  return "INSERT INTO op_history(kind, label, before_json, after_json, applied) VALUES('" +
         std::string(kind) + "', '" + label +
         "', '{\"child_link\":[{\"id\":" + std::to_string(link) +
         ",\"father_nature\":\"birth\",\"mother_nature\":\"birth\"}]}', "
         "'{\"child_link\":[{\"id\":" +
         std::to_string(link) + ",\"father_nature\":\"" + father_after + "\",\"mother_nature\":\"" +
         mother_after + "\"}]}', " + std::to_string(applied) + ");";
}

TEST(ParentNatureUpgrade, FindsOneSidedEditsAgainstTheParentsSex) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    // Couples 1 and 2 have a male second partner, couple 3 a female first partner, and
    // couple 4 the usual male first and female second partner.
    ok(db.execute_batch(R"sql(
      INSERT INTO person(id, guid, sex) VALUES (1, 'f', 'F'), (2, 'm', 'M'), (3, 'c', 'U'),
        (4, 'm2', 'M'), (5, 'f2', 'F');
      INSERT INTO relationship(id, person1_id, person2_id) VALUES (1, 1, 2), (2, 5, 4),
        (3, 1, 5), (4, 4, 5);
      INSERT INTO child_link(id, child_id, relationship_id, father_nature, mother_nature) VALUES
        (10, 3, 1, 'adopted', 'birth'), (11, 3, 2, 'adopted', 'birth'),
        (12, 3, 3, 'birth', 'adopted'), (13, 3, 4, 'adopted', 'birth'),
        (14, 4, 1, 'adopted', 'birth');
    )sql"));
    ok(db.execute_batch(nature_edit(10, "update_child_link", "", "father", 1) +
                        nature_edit(11, "workspace", "Set spouse order", "father", 1) +
                        nature_edit(12, "workspace", "Change relationships", "mother", 1) +
                        nature_edit(13, "update_child_link", "", "father", 1) +
                        nature_edit(14, "update_child_link", "", "father", 0)));
  }
  Store store = ok(Store::open_kvr(path));
  const auto value = ok(store.get_setting(PARENT_NATURE_UPGRADE_SETTING));
  ASSERT_TRUE(value.has_value());
  const auto json = nlohmann::json::parse(*value);
  EXPECT_EQ(json["candidates"].dump(),
            "[{\"child_id\":3,\"id\":10,\"relationship_id\":1},"
            "{\"child_id\":3,\"id\":12,\"relationship_id\":3}]");
  EXPECT_EQ(json["history_seq"], 5);
  EXPECT_EQ(value->rfind("{\"candidates\":", 0), 0u);
}

TEST(ParentNatureUpgrade, RunsOnceAndAnEmptyTreeGetsAnEmptyList) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  {
    Store store = ok(Store::create_kvr(path, "T"));
    const auto json = nlohmann::json::parse(*ok(store.get_setting(PARENT_NATURE_UPGRADE_SETTING)));
    EXPECT_EQ(json["candidates"], nlohmann::json::array());
    EXPECT_EQ(json["history_seq"], 0);
    EXPECT_EQ(json["opened_at"].get<std::string>().size(), 19u);
    ok(store.db().execute("UPDATE setting SET value = NULL WHERE name = ?1",
                          {PARENT_NATURE_UPGRADE_SETTING}));
    ok(Store::close_kvr(std::move(store)));
  }
  Store store = ok(Store::open_kvr(path));
  EXPECT_EQ(count(store.db(), "SELECT COUNT(*) FROM setting WHERE value IS NULL"), 1);
  EXPECT_EQ(count(store.db(), "SELECT COUNT(*) FROM op_history"), 0);
}

TEST(ParentNatureUpgrade, ADamagedHistoryEntryIsPassedOver) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    ok(db.execute_batch(
        "INSERT INTO op_history(kind, before_json, after_json, applied) "
        "VALUES('update_child_link', 'not json', '{}', 1);"
        "INSERT INTO person(id, guid) VALUES (1, 'a');"
        "INSERT INTO relationship(id, person1_id) VALUES (1, 1);"
        "INSERT INTO child_link(child_id, relationship_id, father_nature) VALUES (1, 1, 'step');"));
  }
  Store store = ok(Store::open_kvr(path));
  const auto json = nlohmann::json::parse(*ok(store.get_setting(PARENT_NATURE_UPGRADE_SETTING)));
  EXPECT_EQ(json["candidates"], nlohmann::json::array());
}

TEST(ParentNatureUpgrade, FailureMakesTheOpenFailAndWritesNothing) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    ok(
        db.execute_batch("CREATE TRIGGER refuse_setting BEFORE INSERT ON setting "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  }
  EXPECT_EQ(test::error_text(Store::open_kvr(path)), "database: refused");
  auto db = test::raw_connection(path);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM setting"), 0);
}

}  // namespace
}  // namespace kvr_store::relationships
