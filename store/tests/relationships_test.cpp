/*
 * Checks how free text about couples and children is reduced to fixed codes, how opening a tree
 * file records parent natures that may sit on the wrong partner, and how a person's spouses are
 * listed and reordered. The upgrade tests prepare a file through a raw connection, open it with
 * Store::open_kvr and read the result back from one setting as JSON. The spouse order tests share
 * a fixture with one woman and three couples, and compare record snapshots to prove that a refused
 * change writes nothing and that undo and redo are exact.
 */
#include "kvr_store/families/relationships.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "edit_fixture.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "store_fixture.hpp"

namespace kvr_store::relationships {
namespace {

using test::count;
using test::ok;

TEST(CoupleType, NatureCodeElseStatusDecides) {
  // A nature that is a known code wins over the status, so friend stays friend. Otherwise the
  // status decides: partnered gives partner and anything else spouse. Thus married with partnered
  // is partner, but unknown with partnered stays unknown, being a code itself. Case is ignored and
  // blanks are trimmed, the no-break and em spaces of the last row included.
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
  ok(connection(store).execute_batch(R"sql(
    INSERT INTO person(id, guid) VALUES (1, 'a'), (2, 'b');
    INSERT INTO relationship(person1_id, person2_id, nature, status) VALUES
      (1, 2, 'spouse', ''), (1, 2, 'partner', ''), (1, 2, '', 'partnered'), (1, 2, '', ''),
      (1, NULL, 'spouse', ''), (NULL, 2, '', '');
  )sql"));
  // The first and fourth rows count: spouse by its nature, and the blank one by default. The
  // second and third are of type partner, and the last two lack a partner, whatever their type.
  EXPECT_EQ(ok(marriage_count(store)), 2);
}

// A history entry that changed one nature of a child link: `side` names the changed column.
std::string nature_edit(std::int64_t link, const char* kind, const char* label, const char* side,
                        int applied) {
  // The other side keeps birth, so the entry differs from its before state in one column.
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
    // The block ends this connection before Store::open_kvr opens the same file.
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
    // Each entry but the first and third fails one condition. Link 11 has the reversed couple but
    // comes from Set spouse order, link 13 has its father edit on a male first partner, and link
    // 14 was edited in an entry that is not applied. Link 10 qualifies because the father column
    // of couple 1 belongs to a woman, link 12 because the mother column of couple 3 belongs to one
    // too, its second partner, beside a female first partner.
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
  // Counts the whole history, with the entries that gave no candidate and the one not applied.
  EXPECT_EQ(json["history_seq"], 5);
  // Checked on the raw text because the parsed object sorts its keys and would not show the stored
  // order.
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
    // Only the length is checked, as the time differs from run to run.
    EXPECT_EQ(json["opened_at"].get<std::string>().size(), 19u);
    // Blanks the value but keeps the row. If opening went by the value instead of the row, the
    // second open would fill it again and the count of NULL values would drop to 0.
    ok(connection(store).execute("UPDATE setting SET value = NULL WHERE name = ?1",
                                 {PARENT_NATURE_UPGRADE_SETTING}));
    ok(Store::close_kvr(std::move(store)));
  }
  Store store = ok(Store::open_kvr(path));
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM setting WHERE value IS NULL"), 1);
  // The upgrade leaves no history entry, so there is nothing of it for the user to undo.
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM op_history"), 0);
}

TEST(ParentNatureUpgrade, ADamagedHistoryEntryIsPassedOver) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    // The entry has the right kind and is applied, so its before_json does get looked at, and text
    // that is not JSON must not stop the open. The child link is changed from the usual nature,
    // but without a readable edit behind it that makes no candidate.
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
    // Not a TEMP trigger: it has to be stored in the file to act on the connection that open_kvr
    // makes.
    ok(
        db.execute_batch("CREATE TRIGGER refuse_setting BEFORE INSERT ON setting "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  }
  // The trigger's own message reaches the caller behind the database prefix, so a failed upgrade
  // is not swallowed.
  EXPECT_EQ(test::error_text(Store::open_kvr(path)), "database: refused");
  auto db = test::raw_connection(path);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM setting"), 0);
}

}  // namespace
}  // namespace kvr_store::relationships

namespace kvr_store::relationships {
namespace {

TEST(ChildType, CodesBlankAndUnknown) {
  // Blank text means birth, while text that is no code gives unknown rather than birth. The whole
  // text has to match: step son is not cut down to its first word.
  const std::pair<const char*, const char*> cases[] = {
      {" Adopted ", "adopted"}, {"GUARDIAN", "guardian"}, {"", "birth"},        {" \t", "birth"},
      {"natural", "unknown"},   {"step son", "unknown"},  {"Sealed", "sealed"},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(child_type(text), code) << text;
}

TEST(CoupleStatus, CodesElseOngoing) {
  // Unlike child_type, this has no unknown result: married is no status code and ends as ongoing,
  // the same as blank. None is a code of its own and must not be taken for blank.
  const std::pair<const char*, const char*> cases[] = {
      {"", "ongoing"}, {" DIVORCED", "divorced"}, {"married", "ongoing"}, {"None", "none"}};
  for (const auto& [text, code] : cases) EXPECT_EQ(couple_status(text), code) << text;
}

// Members are initialised in the order they are declared, so the people must stand before the
// couples that use their ids, and the order of the link_spouse calls gives Mia's couples the
// numbers 1, 2 and 3.
class SpouseOrderTest : public test::EditTest {
 protected:
  std::int64_t me = add_person("Mia", "Moss", test::Sex::Female);
  std::int64_t first = add_person("Finn", "Fir", test::Sex::Male);
  std::int64_t second = add_person("Sid", "Sage", test::Sex::Male);
  std::int64_t with_first = ok(store.link_spouse(me, first, ""));
  std::int64_t with_second = ok(store.link_spouse(me, second, ""));
  std::int64_t alone = ok(store.link_spouse(me, std::nullopt, ""));

  // Gives what the user would see, so the couple without a partner is missing here.
  std::vector<std::int64_t> shown() {
    std::vector<std::int64_t> ids;
    for (const auto& row : ok(spouse_order(store, me))) ids.push_back(row.relationship_id);
    return ids;
  }
  // Reads the stored numbers of all three couples, always in the order first, second, alone, so a
  // text such as "2 1 3 " tells which couple holds which number.
  std::string numbers() {
    std::string text;
    for (auto id : {with_first, with_second, alone}) {
      auto couple = ok(store.get_relationship(id));
      // Each couple holds one number per partner; Mia's is order1 or order2 depending on the side
      // she is on.
      text += std::to_string(couple.person1_id == me ? couple.order1 : couple.order2) + " ";
    }
    return text;
  }
};

TEST_F(SpouseOrderTest, SpouseLabelFallsBack) {
  // A person who exists but whose display name is blank gets the same label as no person or an
  // unknown id.
  const auto blank = exec_id("INSERT INTO person(guid, display_name) VALUES('g', ' ')");
  EXPECT_EQ(spouse_label(store, first), "Finn Fir");
  EXPECT_EQ(spouse_label(store, std::nullopt), "[No Spouse Entered]");
  EXPECT_EQ(spouse_label(store, 999), "[No Spouse Entered]");
  EXPECT_EQ(spouse_label(store, blank), "[No Spouse Entered]");
}

TEST_F(SpouseOrderTest, RowsSkipEmptyPlacesAndTakeThePreferredOrEarliestMarriage) {
  const test::LinkTarget couple{test::LinkTargetKind::Relationship, with_first};
  // Entered with the later date first, so taking the first fact would give 1910. The undated Hull
  // marriage must not sort ahead of 1905 either.
  add_fact(couple, "MARR", "1910", "Leeds", false);
  add_fact(couple, "MARR", "1905", "York", false);
  add_fact(couple, "MARR", std::nullopt, "Hull", false);
  // A date of blanks is reported as no date, while its place is still shown.
  add_fact({test::LinkTargetKind::Relationship, with_second}, "MARR", "   ", "Bath", false);
  auto rows = ok(spouse_order(store, me));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].relationship_id, with_first);
  EXPECT_EQ(rows[0].spouse_id, first);
  EXPECT_EQ(rows[0].name, "Finn Fir");
  EXPECT_EQ(rows[0].marriage_date, "1905");
  EXPECT_EQ(rows[0].marriage_place, "York");
  EXPECT_TRUE(rows[0].marriage_sort);
  EXPECT_EQ(rows[1].marriage_date, std::nullopt);
  EXPECT_EQ(rows[1].marriage_place, "Bath");
  // Being preferred beats being earliest: 1920 now wins over 1905.
  const auto preferred = add_fact(couple, "MARR", "1920", "Ely", false);
  ok(store.set_preferred_fact(preferred));
  EXPECT_EQ(ok(spouse_order(store, me))[0].marriage_date, "1920");

  auto tooltip = ok(person_tooltip(store, me));
  EXPECT_EQ(tooltip.name, "Mia Moss");
  // The tooltip takes the first couple in spouse order and the same preferred marriage as its row.
  EXPECT_EQ(tooltip.spouse, "Finn Fir");
  EXPECT_EQ(tooltip.marriage_place, "Ely");
  EXPECT_EQ(tooltip.birth_date, std::nullopt);
  EXPECT_EQ(ok(person_tooltip(store, second)), (PersonTooltip{.name = "Sid Sage",
                                                              .birth_date = std::nullopt,
                                                              .birth_place = std::nullopt,
                                                              .marriage_date = std::nullopt,
                                                              .marriage_place = "Bath",
                                                              .spouse = "Mia Moss",
                                                              .death_date = std::nullopt,
                                                              .death_place = std::nullopt}));
}

TEST_F(SpouseOrderTest, SetSpouseOrderRefusesAnyOtherList) {
  const auto before = records_and_journal();
  // In turn: a repeated couple, a missing one, the partnerless couple that the dialog never lists,
  // and a repeat beside a complete list, which a check for missing couples alone would let
  // through.
  const std::vector<std::int64_t> lists[] = {
      {with_second, with_second},
      {with_second},
      {with_second, with_first, alone},
      {with_second, with_first, with_first},
  };
  for (const auto& list : lists)
    EXPECT_EQ(test::error_text(set_spouse_order(store, me, list)),
              "The spouse list has changed. Close Set Spouse Order and open it again.");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(SpouseOrderTest, ANoOpWritesNoEntryButGapsAreClosed) {
  EXPECT_EQ(numbers(), "1 2 3 ");
  // The result is the number of couples whose number changed; with none, no history entry is made.
  EXPECT_EQ(ok(set_spouse_order(store, me, {with_first, with_second})), 0);
  EXPECT_EQ(entries(), 0);
  // The numbers become 2, 5 and 9: the same sequence with gaps. Setting the order already shown
  // then changes all three rows, back to 1, 2 and 3, in one entry.
  ok(store.update_relationship_row(with_first, std::nullopt, std::nullopt, 2, std::nullopt));
  ok(store.update_relationship_row(with_second, std::nullopt, std::nullopt, 5, std::nullopt));
  ok(store.update_relationship_row(alone, std::nullopt, std::nullopt, 9, std::nullopt));
  EXPECT_EQ(ok(set_spouse_order(store, me, {with_first, with_second})), 3);
  EXPECT_EQ(numbers(), "1 2 3 ");
  EXPECT_EQ(entries(), 1);
}

// The write also renumbers the couple without a partner; undo must restore it too.
TEST_F(SpouseOrderTest, UndoRestoresEveryCoupleItRenumbered) {
  ok(store.update_relationship_row(alone, std::nullopt, std::nullopt, 7, std::nullopt));
  const auto before = records();
  // Sid goes from 2 to 1, Finn from 1 to 2, and the partnerless couple from 7 to 3, behind the
  // listed ones.
  EXPECT_EQ(ok(set_spouse_order(store, me, {with_second, with_first})), 3);
  EXPECT_EQ(numbers(), "2 1 3 ");
  EXPECT_EQ(shown(), (std::vector<std::int64_t>{with_second, with_first}));
  const auto after = records();
  ASSERT_TRUE(ok(editing::undo(store)));
  EXPECT_EQ(records(), before);
  ASSERT_TRUE(ok(editing::redo(store)));
  EXPECT_EQ(records(), after);
}

}  // namespace
}  // namespace kvr_store::relationships
