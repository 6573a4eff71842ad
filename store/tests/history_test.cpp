/*
 * Checks how edits are kept as JSON images of rows and played back by undo and redo. The first
 * tests convert column values to images and back, then read, merge and look up images of table
 * rows. The later ones make edits through workspace_edit, which images rows through a scope, or
 * genealogy_edit, whose callback fills the images itself. Either way an edit leaves an op_history
 * entry that history::undo and history::redo write back, moving it between the applied and undone
 * side of the journal. Tests compare tree_state strings taken before and after these steps, on the
 * one connection that the store also uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using nlohmann::json;
using test::count;
using test::error_text;
using test::ok;

// Every row of the tables that edits below touch, with each value's storage class, so that a
// replay is checked for exact values and types.
std::string tree_state(sqlite::Connection& db) {
  // The journal and the change log are left out of the dump: they grow or change with an undo, so
  // including them would make a restored tree differ from the original. Sorting by the first
  // column keeps the text independent of the order in which rows were written back.
  std::string state;
  for (const char* table : {"person", "person_name", "fact", "media_item", "media_link", "setting",
                            "auto_reference", "place"}) {
    state += std::string(table) + ":";
    ok(db.query(std::string("SELECT * FROM ") + table + " ORDER BY 1", {},
                [&](const sqlite::Row& row) -> Result<void> {
                  for (int i = 0; i < row.column_count(); ++i) {
                    const auto value = row.value(i);
                    // The index of the held type goes in front because images alone can coincide:
                    // an infinite real and a NULL both dump as null.
                    state += std::to_string(value.index()) + "=";
                    state += history::image_value(value).dump() + ",";
                  }
                  state += ";";
                  return {};
                }));
  }
  return state;
}

class History : public ::testing::Test {
 protected:
  void SetUp() override { store_.emplace(ok(Store::create_kvr(dir_.path() / "t.kvr", "T"))); }
  Store& store() { return *store_; }
  // This is the connection the edits run on, so a BEGIN issued here encloses them and a query here
  // sees their uncommitted rows.
  sqlite::Connection& db() { return connection(*store_); }
  std::int64_t entries() { return count(db(), "SELECT COUNT(*) FROM op_history"); }
  std::int64_t log_rows() { return count(db(), "SELECT COUNT(*) FROM change_log"); }

  // A person-level insert of one person with a primary name, as the people editor makes it.
  std::int64_t add_person(const std::string& name) {
    return ok(genealogy_edit(
        store(), "add_person", "Add person",
        [&](sqlite::Connection& c, GenealogyImages& images) -> Result<std::int64_t> {
          // The empty lists say that neither table held these rows before the edit, which is what
          // makes undo a removal.
          images.before = {{"person", {}}, {"person_name", {}}};
          KVR_TRY(c.execute("INSERT INTO person(guid, display_name) VALUES(?1, ?1)", {name}));
          // The id has to be read before the next insert, which would replace it with the rowid of
          // the person_name row.
          const std::int64_t id = c.last_insert_rowid();
          KVR_TRY(
              c.execute("INSERT INTO person_name(person_id, given) VALUES(?1, ?2)", {id, name}));
          // These ids are stored with the entry, as "[1]" for person 1, and undo hands them back
          // to its caller.
          images.affected = {id};
          // The images after the edit can be taken only once both inserts are done. The names are
          // merged in under their own table, so the person list stays as it is.
          images.after = ok(workflows::snapshot(c, "person", "id=?1", {id}));
          history::merge_images(images.after,
                                ok(workflows::snapshot(c, "person_name", "person_id=?1", {id})));
          return id;
        }));
  }

  // A generic edit of one setting's value.
  void set_value(const std::string& name, const std::string& value) {
    // The scope runs on both sides of the write. On a first set it finds no row before and one
    // after; on a later set it finds the old value before and the new one after.
    const Scope scope = [name](sqlite::Connection& c) {
      return workflows::snapshot(c, "setting", "name=?1", {name});
    };
    // The first call for a name inserts the row and later calls update it, so undoing the first
    // one removes the setting instead of restoring an older value.
    ok(workspace_edit(store(), "Set " + name, scope, [&](sqlite::Connection& c) {
      return c.execute(
          "INSERT INTO setting(name, value) VALUES(?1, ?2) "
          "ON CONFLICT(name) DO UPDATE SET value=excluded.value",
          {name, value});
    }));
  }

  // An absent setting comes back as nullopt, which lets the tests tell a removed row from one with
  // some value.
  std::optional<std::string> setting(const std::string& name) {
    return ok(store().get_setting(name));
  }

  // Declared before the store so that it is destroyed after it: the database is closed before its
  // directory goes.
  kvr_test::TempDir dir_;
  std::optional<Store> store_;
};

// --- Row images --------------------------------------------------------------------------

TEST(RowImages, ColumnValuesBecomeJsonByStorageClass) {
  const double inf = std::numeric_limits<double>::infinity();
  // Blobs become "__blob_hex__" plus lower-case hex, so bytes 0 and 255 give 00ff. Text that
  // itself starts with a marker gets "__text__" in front, or it would read back as a blob or lose
  // its own prefix. JSON has no infinity, so that turns into null, and the byte ff, which is not
  // UTF-8, turns into the replacement character ef bf bd.
  const struct {
    sqlite::Value value;
    std::string image;
  } cases[] = {
      {nullptr, "null"},
      {std::int64_t{-7}, "-7"},
      {2.5, "2.5"},
      {inf, "null"},
      {std::string("Ann"), "\"Ann\""},
      {std::string("a\xff"), "\"a\xef\xbf\xbd\""},
      {sqlite::Blob{{0, 255}}, "\"__blob_hex__00ff\""},
      {sqlite::Blob{}, "\"__blob_hex__\""},
      {std::string("__blob_hex__00ff"), "\"__text____blob_hex__00ff\""},
      {std::string("__text__x"), "\"__text____text__x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(history::image_value(c.value).dump(), c.image) << c.image;
}

TEST(RowImages, ReplayValuesConvertBack) {
  // Conversion back is lenient about form. Booleans become 1 and 0, an integer too large for 64
  // signed bits becomes a real, and hex digits may be of either case. A blob marker followed by an
  // odd number of digits (abc) or by other letters (zz) stays ordinary text. One leading
  // "__text__" is removed, and an array or object becomes its compact JSON text.
  const struct {
    std::string image;
    sqlite::Value value;
  } cases[] = {
      {"null", nullptr},
      {"true", std::int64_t{1}},
      {"false", std::int64_t{0}},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551615", 18446744073709551615.0},
      {"1.5", 1.5},
      {"\"__blob_hex__00FFa0\"", sqlite::Blob{{0, 255, 160}}},
      {"\"__blob_hex__\"", sqlite::Blob{}},
      {"\"__blob_hex__abc\"", std::string("__blob_hex__abc")},
      {"\"__blob_hex__zz\"", std::string("__blob_hex__zz")},
      {"\"__text____blob_hex__00ff\"", std::string("__blob_hex__00ff")},
      {"\"plain\"", std::string("plain")},
      {"[1,{\"a\":2}]", std::string("[1,{\"a\":2}]")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(history::replay_value(json::parse(c.image)), c.value) << c.image;
}

TEST(RowImages, JsonFormIsCompactAndSortedAndOnlyArraysOfTablesRead) {
  // Tables and columns come out in name order whatever order they were given in: fact precedes
  // person, and display_name precedes id. Equal images therefore give equal text.
  const RowImages images = {{"person", {json{{"id", 1}, {"display_name", "A"}}}}, {"fact", {}}};
  const std::string text = history::to_json_text(images);
  EXPECT_EQ(text, R"({"fact":[],"person":[{"display_name":"A","id":1}]})");
  EXPECT_EQ(history::parse_row_images(text), images);
  // Images made by hand may hold text that is not UTF-8; it is stored as the database would image
  // it.
  EXPECT_EQ(history::to_json_text({{"note", {json{{"text", "a\xff"}}}}}),
            "{\"note\":[{\"text\":\"a\xef\xbf\xbd\"}]}");
  for (const char* bad : {"", "[]", "{\"person\":{}}", "{\"person\":1}", "not json"})
    EXPECT_FALSE(history::parse_row_images(bad).has_value()) << bad;
}

TEST(RowImages, MergingKeepsTheLaterListOfATable) {
  RowImages images = {{"fact", {json{{"id", 1}}}}, {"person", {json{{"id", 1}}}}};
  // The incoming list replaces the old one even when it is empty, so fact loses its row 1. An edit
  // that images one table in two parts must not merge the parts this way, because the first would
  // be lost.
  history::merge_images(images, {{"fact", {}}, {"note", {json{{"id", 2}}}}});
  EXPECT_EQ(images,
            (RowImages{{"fact", {}}, {"note", {json{{"id", 2}}}}, {"person", {json{{"id", 1}}}}}));
}

TEST(RowImages, DedupDropsOnlyNeighboursWithTheSameIntegerId) {
  // Eight rows go in and seven stay. The second row goes because its neighbour has the same id 1,
  // although it also carries x. The later id 1 stays since id 2 stands between, and rows with no
  // id or with the text "2" are not compared at all.
  std::vector<RowImage> rows = {
      json{{"id", 1}}, json{{"id", 1}, {"x", 2}}, json{{"id", 2}},  json{{"id", 1}}, json{{"x", 1}},
      json{{"x", 1}},  json{{"id", "2"}},         json{{"id", "2"}}};
  history::dedup_rows_by_id(rows);
  const std::vector<RowImage> kept = {json{{"id", 1}},  json{{"id", 2}}, json{{"id", 1}},
                                      json{{"x", 1}},   json{{"x", 1}},  json{{"id", "2"}},
                                      json{{"id", "2"}}};
  EXPECT_EQ(rows, kept);
}

// A clause is SQL fixed at build time: no caller's text can become one.
static_assert(!std::is_convertible_v<std::string, sqlite::Clause>);
// The check above covers implicit conversion only; these two also rule out writing
// sqlite::Clause(text) explicitly.
static_assert(!std::is_constructible_v<sqlite::Clause, std::string>);
static_assert(!std::is_constructible_v<sqlite::Clause, std::string_view>);

TEST_F(History, DumpWhereImagesWholeRowsInNameOrderAndReportsBrokenQueries) {
  ok(
      db().execute_batch("INSERT INTO person(id, guid) VALUES(3, 'g'); "
                         "INSERT INTO media_item(id, file_name, guid) VALUES(4, 'a.jpg', 'm'); "
                         "INSERT INTO media_link(id, media_item_id, target_kind, target_id) "
                         "VALUES(5, 4, 'person', 3)"));
  const auto rows = ok(history::dump_where(db(), "media_link", "media_item_id=?1", {4}));
  ASSERT_EQ(rows.size(), 1u);
  // The insert gave no link_order, portrait or private, yet the image holds their defaults of 0.
  // Undo can rebuild a row only from an image that has all of its columns.
  EXPECT_EQ(rows[0].dump(), R"({"id":5,"link_order":0,"media_item_id":4,"portrait":0,"private":0,)"
                            R"("target_id":3,"target_kind":"person"})");
  // A query that matches nothing succeeds with an empty list, while one that cannot run is an
  // error. Mixing the two up would make an unreadable table look like one without rows.
  EXPECT_TRUE(ok(history::dump_where(db(), "media_link", "id=?1", {99})).empty());
  EXPECT_FALSE(history::dump_where(db(), "media_link", "no_such_column=?1", {1}));
  EXPECT_FALSE(history::dump_where(db(), "no_such_table", "1", {}));
  EXPECT_FALSE(workflows::snapshot(db(), "media_link", "id=?1 AND", {1}));
  // The table stays in the images with an empty list, which records that there were no such rows;
  // leaving the table out would record nothing about it.
  EXPECT_EQ(ok(workflows::snapshot(db(), "media_link", "id=?1", {99})),
            (RowImages{{"media_link", {}}}));
}

TEST_F(History, CurrentRowsFollowsTheKeysOfTheImages) {
  ok(
      db().execute_batch("INSERT INTO person(id, guid) VALUES(1, 'a'), (2, 'b'); "
                         "INSERT INTO setting(name, value) VALUES('x', '1')"));
  // Ids 2, 1, 2 and 7 are asked for: the repeated 2 yields one row, the absent 7 none, and the
  // result is in id order. Settings are looked up by name, so "gone" is likewise passed over.
  const RowImages images = {
      {"person", {json{{"id", 2}}, json{{"id", 1}}, json{{"id", 2}}, json{{"id", 7}}}},
      {"setting", {json{{"name", "x"}}, json{{"name", "gone"}}}}};
  const RowImages now = ok(history::current_rows(db(), images));
  ASSERT_EQ(now.at("person").size(), 2u);
  EXPECT_EQ(now.at("person")[0]["id"], 1);
  EXPECT_EQ(now.at("person")[1]["id"], 2);
  ASSERT_EQ(now.at("setting").size(), 1u);
  EXPECT_EQ(now.at("setting")[0]["value"], "1");
}

TEST_F(History, SettingsNamedLikeImageMarkersAreFoundAndReplayedByTheirOwnNames) {
  for (const std::string name : {"__text__x", "__blob_hex__00ff"}) {
    SCOPED_TRACE(name);
    set_value(name, "A");
    set_value(name, "B");
    const auto images = ok(workflows::snapshot(db(), "setting", "name=?1", {name}));
    // The name "__text__x" is held in the image as "__text____text__x". The lookup has to convert
    // it back before searching, or it would find no row and the two images would differ.
    EXPECT_EQ(ok(history::current_rows(db(), images)), images);
    ok(history::undo(db()));
    EXPECT_EQ(setting(name), "A");
    ok(history::undo(db()));
    EXPECT_EQ(setting(name), std::nullopt);
    ok(history::redo(db()));
    EXPECT_EQ(setting(name), "A");
  }
}

// --- The generic frame ---------------------------------------------------------------------

TEST_F(History, UnlinkMediaRecordsOneEntryAndUndoRedoReplayIt) {
  // The link has an id and a link_order of its own, 9 and 2, so an undo that merely inserted a new
  // link with defaults would not reproduce the state.
  ok(db().execute_batch(
      "INSERT INTO person(id, guid) VALUES(3, 'g'); "
      "INSERT INTO media_item(id, file_name, guid) VALUES(4, 'a.jpg', 'm'); "
      "INSERT INTO media_link(id, media_item_id, target_kind, target_id, link_order) "
      "VALUES(9, 4, 'person', 3, 2)"));
  // A scope must cover the rows its edit changes. A row outside it is in neither image, so undo
  // could not bring it back.
  const Scope scope = [](sqlite::Connection& c) {
    return workflows::snapshot(
        c, "media_link", "media_item_id=?1 AND target_kind=?2 AND target_id=?3", {4, "person", 3});
  };
  const auto unlink = [&] {
    return workspace_edit(store(), "Unlink media", scope, [](sqlite::Connection& c) {
      return c.execute("DELETE FROM media_link WHERE media_item_id=4 AND target_id=3");
    });
  };
  const std::string linked = tree_state(db());
  const auto logs = log_rows();
  // The count of deleted rows that the callback returns comes through the frame as its result.
  EXPECT_EQ(ok(unlink()), 1);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(ok(db().query_text("SELECT kind || '|' || label || '|' || affected FROM op_history")),
            "workspace|Unlink media|[]");
  // In SQL, joining text with NULL gives NULL, so the missing entity_id is replaced first. Sorting
  // by id downwards makes the newest log row the one read.
  EXPECT_EQ(ok(db().query_text("SELECT entity || '|' || IFNULL(entity_id, 'null') || '|' || "
                               "action || '|' || detail FROM change_log ORDER BY id DESC")),
            "edit|null|workspace|Unlink media");
  const std::string unlinked = tree_state(db());

  // Nothing left to remove: no entry, no change-log row.
  EXPECT_EQ(ok(unlink()), 0);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(log_rows(), logs + 1);

  const auto undone = ok(history::undo(db()));
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(*undone, (history::HistoryEntry{"workspace", "Unlink media", {}}));
  EXPECT_EQ(tree_state(db()), linked);
  EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{0, 1}));
  ASSERT_TRUE(ok(history::redo(db())).has_value());
  EXPECT_EQ(tree_state(db()), unlinked);
  // The change log only grows here: undo and redo add rows of their own and the row of the edit
  // stays. The inner query sorts by id so that the actions are joined in the order they happened.
  EXPECT_EQ(ok(db().query_text("SELECT group_concat(action, ',') FROM "
                               "(SELECT action FROM change_log WHERE entity='edit' ORDER BY id)")),
            "workspace,undo,redo");
}

TEST_F(History, FailuresInsideTheFrameRollEverythingBack) {
  set_value("kept", "1");
  const std::string state = tree_state(db());
  const auto history_before = entries();
  const Scope good = [](sqlite::Connection& c) {
    return workflows::snapshot(c, "setting", "name=?1", {"kept"});
  };
  const Scope broken = [](sqlite::Connection& c) {
    return workflows::snapshot(c, "setting", "no_such_column=?1", {"kept"});
  };
  const auto write = [](sqlite::Connection& c) -> Result<void> {
    KVR_TRY(c.execute("UPDATE setting SET value='2' WHERE name='kept'"));
    return {};
  };
  const auto write_then_refuse = [](sqlite::Connection& c) -> Result<void> {
    KVR_TRY(c.execute("UPDATE setting SET value='3' WHERE name='kept'"));
    return fail_message("The selected record no longer exists in this tree");
  };
  // A refusal from the callback reaches the caller word for word, while errors from SQLite carry
  // the prefix "database: ". The update made just before the refusal must be gone as well.
  EXPECT_EQ(error_text(workspace_edit(store(), "Edit", good, write_then_refuse)),
            "The selected record no longer exists in this tree");
  // A scope that cannot be read would record images that cannot undo the change.
  EXPECT_TRUE(error_text(workspace_edit(store(), "Edit", broken, write))
                  .starts_with("database: no such column"));
  // A release that fails (here the commit of a deferred foreign key) is rolled back too.
  ok(db().execute_batch("PRAGMA defer_foreign_keys = ON"));
  // Person 999 does not exist. The setting update before the insert is valid by itself, so it
  // shows whether the rollback takes in the whole edit or just the offending row.
  const auto orphan = [](sqlite::Connection& c) -> Result<void> {
    KVR_TRY(c.execute("UPDATE setting SET value='4' WHERE name='kept'"));
    KVR_TRY(c.execute("INSERT INTO person_name(person_id) VALUES(999)"));
    return {};
  };
  EXPECT_EQ(error_text(workspace_edit(store(), "Edit", good, orphan)),
            "database: FOREIGN KEY constraint failed");
  EXPECT_EQ(error_text(
                genealogy_edit(store(), "add_name", "Add name",
                               [&](sqlite::Connection& c, GenealogyImages&) { return orphan(c); })),
            "database: FOREIGN KEY constraint failed");
  // True only when no transaction is open, so a failed frame that left its own one open would be
  // noticed here.
  EXPECT_TRUE(db().is_autocommit());
  EXPECT_EQ(tree_state(db()), state);
  EXPECT_EQ(entries(), history_before);
}

TEST_F(History, AFrameInsideARolledBackTransactionLeavesNothing) {
  const auto logs = log_rows();
  // Frames may run inside a transaction that is already open. Their entries are visible on this
  // connection at once, but they last only if the outer transaction commits.
  ok(db().execute_batch("BEGIN"));
  set_value("a", "1");
  add_person("Ann");
  EXPECT_EQ(entries(), 2);
  ok(db().execute_batch("ROLLBACK"));
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(log_rows(), logs);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM person"), 0);
}

// --- The journal ---------------------------------------------------------------------------

TEST_F(History, NothingToUndoOrRedoOnANewTree) {
  const auto logs = log_rows();
  // An empty journal is not an error: the call succeeds with no entry and writes nothing to the
  // change log.
  EXPECT_FALSE(ok(history::undo(db())).has_value());
  EXPECT_FALSE(ok(history::redo(db())).has_value());
  EXPECT_EQ(log_rows(), logs);
  EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{0, 0}));
}

TEST_F(History, UndoAndRedoWalkTheJournalAndANewEditDropsTheRedoTail) {
  set_value("s", "A");
  set_value("s", "B");
  set_value("s", "C");
  EXPECT_EQ(ok(history::undo(db()))->label, "Set s");
  EXPECT_EQ(setting("s"), "B");
  ok(history::undo(db()));
  EXPECT_EQ(setting("s"), "A");
  // The first number counts the edits that can be undone, the second those that can be redone: of
  // A, B and C, A is in effect while B and C wait.
  EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{1, 2}));
  ok(history::redo(db()));
  EXPECT_EQ(setting("s"), "B");
  ok(history::redo(db()));
  EXPECT_EQ(setting("s"), "C");
  EXPECT_FALSE(ok(history::redo(db())).has_value());

  ok(history::undo(db()));
  // Exactly one entry, the one for C, is undone at this point, so the query has a single row.
  const auto undone_seq = count(db(), "SELECT seq FROM op_history WHERE applied = 0");
  set_value("s", "D");
  EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{3, 0}));
  EXPECT_FALSE(ok(history::redo(db())).has_value());
  // The entry for C is deleted by the new edit, but its sequence number is not given out again.
  EXPECT_GT(count(db(), "SELECT MAX(seq) FROM op_history"), undone_seq);
  ok(history::undo(db()));
  EXPECT_EQ(setting("s"), "B");
  // Undoing D already gave B, since the journal now reads A, B, D. These two steps take back B and
  // then A, whose undo deletes the row that the first call inserted.
  ok(history::undo(db()));
  ok(history::undo(db()));
  EXPECT_EQ(setting("s"), std::nullopt);
}

TEST_F(History, TheJournalKeepsAtMostFiveHundredEntries) {
  // Recording directly bypasses the frames, so entries are stored even though they change no rows.
  const RowImages empty;
  for (int i = 1; i <= 501; ++i)
    ok(history::record(db(), "k", "e" + std::to_string(i), {}, empty, empty));
  EXPECT_EQ(entries(), 500);
  EXPECT_EQ(ok(db().query_text("SELECT label FROM op_history ORDER BY seq LIMIT 1")), "e2");
  // Undone entries dropped by a new edit leave gaps, so fewer than 500 remain.
  for (int i = 0; i < 10; ++i) ok(history::undo(db()));
  ok(history::record(db(), "k", "new", {}, empty, empty));
  // The ten undone entries e492 to e501 are dropped, which leaves e2 to e491. The new entry is the
  // 502nd to be numbered, and the limit goes by sequence number, not by how many entries exist, so
  // e2 goes too. That leaves the 489 entries e3 to e491 plus the new one.
  EXPECT_EQ(entries(), 490);
  EXPECT_EQ(ok(db().query_text("SELECT label FROM op_history ORDER BY seq LIMIT 1")), "e3");
}

TEST_F(History, InsertUpdateAndDeleteOfSeveralTablesReplayExactly) {
  const std::int64_t ann = add_person("Ann");
  // The SQL further down refers to the person as a literal 1, so the test cannot go on with
  // another id.
  ASSERT_EQ(ann, 1);
  EXPECT_EQ(ok(db().query_text("SELECT affected FROM op_history")),
            "[" + std::to_string(ann) + "]");
  // This is text that merely looks like a blob image. It must come back as text, not as the bytes
  // 0a 0b.
  ok(db().execute("UPDATE person SET extension=?1 WHERE id=?2", {"__blob_hex__0a0b", ann}));
  ok(db().execute_batch(
      "INSERT INTO place(id, name, latitude) VALUES(5, 'Leeds', 53.8); "
      "INSERT INTO fact(id, target_kind, target_id, tag, place_id) VALUES(7, 'person', 1, 'BIRT', "
      "5); "
      "INSERT INTO media_item(id, file_name, guid) VALUES(4, 'a.jpg', 'm'); "
      "INSERT INTO media_link(id, media_item_id, target_kind, target_id) VALUES(8, 4, 'person', "
      "1); "
      "INSERT INTO setting(name, value) VALUES('gedcom-extra:person:1', '[\"_X\"]'); "
      "INSERT INTO auto_reference(target_kind, target_id, number) VALUES('person', 1, 1)"));
  // The length is given explicitly because the value begins with a zero byte, where a plain C
  // string would end.
  ok(db().execute("UPDATE fact SET extension=?1 WHERE id=7", {std::string_view("\x00\xff", 2)}));
  ok(db().execute_batch("UPDATE fact SET extension=CAST(extension AS BLOB) WHERE id=7"));
  const std::string full = tree_state(db());
  // Kept to show later that undoing the deletion restores the old creation time and does not take
  // a fresh one.
  const std::string created_at = ok(db().query_text("SELECT created_at FROM person"));

  // Update in place: the person keeps its id and creation time.
  ok(genealogy_edit(
      store(), "update_person", "Edit person",
      [&](sqlite::Connection& c, GenealogyImages& images) -> Result<void> {
        images.affected = {ann};
        images.before = ok(workflows::snapshot(c, "person", "id=?1", {ann}));
        history::merge_images(images.before,
                              ok(workflows::snapshot(c, "person_name", "person_id=?1", {ann})));
        KVR_TRY(c.execute("UPDATE person SET display_name='Anne' WHERE id=?1", {ann}));
        KVR_TRY(c.execute("UPDATE person_name SET given='Anne' WHERE person_id=?1", {ann}));
        // The keys of the earlier images are enough to find the rows again, which suits updates
        // and deletions. An insert has no earlier rows to take keys from, hence the snapshot in
        // add_person.
        images.after = ok(history::current_rows(c, images.before));
        return {};
      }));
  const std::string renamed = tree_state(db());
  // Delete the person with everything attached to it.
  ok(genealogy_edit(
      store(), "delete_person", "Delete person",
      [&](sqlite::Connection& c, GenealogyImages& images) -> Result<void> {
        images.affected = {ann};
        // Every table appears once in this list, as merging would otherwise keep just the last of
        // its lists.
        for (const auto& [table, where] :
             {std::pair{"person", sqlite::Clause("id=?1")},
              std::pair{"person_name", sqlite::Clause("person_id=?1")},
              std::pair{"fact", sqlite::Clause("target_kind='person' AND target_id=?1")},
              std::pair{"media_link", sqlite::Clause("target_kind='person' AND target_id=?1")},
              std::pair{"auto_reference", sqlite::Clause("target_kind='person' AND target_id=?1")}})
          history::merge_images(images.before, ok(workflows::snapshot(c, table, where, {ann})));
        // No statement below deletes this setting, yet it is gone once the person is. Rows that
        // disappear as a side effect must be imaged beforehand too, or undo could not restore
        // them.
        history::merge_images(images.before, ok(workflows::snapshot(c, "setting", "name=?1",
                                                                    {"gedcom-extra:person:1"})));
        KVR_TRY(c.execute("DELETE FROM fact WHERE target_id=?1", {ann}));
        KVR_TRY(c.execute("DELETE FROM media_link WHERE target_id=?1", {ann}));
        KVR_TRY(c.execute("DELETE FROM person WHERE id=?1", {ann}));
        images.after = ok(history::current_rows(c, images.before));
        return {};
      }));
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM setting WHERE name LIKE 'gedcom-extra:%'"), 0);
  const std::string deleted = tree_state(db());

  ASSERT_TRUE(ok(history::undo(db())).has_value());
  EXPECT_EQ(tree_state(db()), renamed);
  EXPECT_EQ(ok(db().query_text("SELECT created_at FROM person")), created_at);
  EXPECT_EQ(ok(db().query_text("SELECT typeof(extension) FROM fact")), "blob");
  EXPECT_EQ(ok(db().query_text("SELECT typeof(extension) || extension FROM person")),
            "text__blob_hex__0a0b");
  // Undoing the rename gives the full state with Ann. The two redos then repeat the rename and the
  // deletion in their original order, and the two undos after them return to the full state.
  ok(history::undo(db()));
  EXPECT_EQ(tree_state(db()), full);
  ok(history::redo(db()));
  ok(history::redo(db()));
  EXPECT_EQ(tree_state(db()), deleted);
  ok(history::undo(db()));
  ok(history::undo(db()));
  // Undoing the insert deletes the person; its names go with it through the foreign key.
  const auto undone = ok(history::undo(db()));
  EXPECT_EQ(undone->kind, "add_person");
  EXPECT_EQ(undone->affected, std::vector<std::int64_t>{ann});
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM person_name"), 0);
  // This entry holds the person and the name as add_person left them, so redo brings back Ann
  // without the facts and links that were added by direct SQL.
  ok(history::redo(db()));
  EXPECT_EQ(ok(db().query_text("SELECT given FROM person_name WHERE person_id=1")), "Ann");
}

TEST_F(History, ReplayWritesOnlyRealColumnsAndKeepsKeyOnlySettings) {
  ok(db().execute_batch(
      "INSERT INTO person(id, guid, display_name) VALUES(1, 'g', 'Ann'); "
      "INSERT INTO setting(name, value) VALUES('only-name', 'kept'); "
      "INSERT INTO auto_reference(target_kind, target_id, number) VALUES('person', 1, 5)"));
  // An entry as a tree file from elsewhere might hold it: member names that would change the
  // statement if they were written into it, a setting imaged by its name alone, and a table
  // that replay leaves alone.
  const json hostile = {{"id", 1},
                        {"guid", "g"},
                        {"display_name", "Anne"},
                        {"guid] = 'x', [display_name", "y"},
                        {"sex\"=1; DROP TABLE person; --", "z"},
                        {"no_such_column", 1}};
  const RowImages before = {
      {"person", {hostile}},
      {"setting", {json{{"name", "only-name"}}}},
      {"auto_reference", {json{{"target_kind", "person"}, {"target_id", 1}, {"number", 9}}}}};
  const RowImages after = {{"person", {json{{"id", 1}}}}, {"setting", {}}, {"auto_reference", {}}};
  ok(history::record(db(), "workspace", "Crafted", {}, before, after));
  ASSERT_TRUE(ok(history::undo(db())).has_value());
  // Undo writes the new display name and passes over the members that are not columns. Sex keeps
  // the U it had, so the text is g, Anne and U joined.
  EXPECT_EQ(ok(db().query_text("SELECT guid || display_name || sex FROM person WHERE id=1")),
            "gAnneU");
  // An image with nothing but the key must not blank the value of the row it names.
  EXPECT_EQ(setting("only-name"), "kept");
  // The image says 9, but the row keeps its 5, because replay does not write this table.
  EXPECT_EQ(count(db(), "SELECT number FROM auto_reference"), 5);
}

TEST_F(History, UnreadableEntriesAndFailedReplaysLeaveTheEntryInEffect) {
  // Replaces the whole journal with one handwritten entry. The same text serves as the images
  // before and after, so undo and redo read the same input, and applied = 0 makes the entry one
  // that can be redone.
  const auto fresh = [&](const std::string& affected, const std::string& images, int applied = 1) {
    ok(db().execute_batch("DELETE FROM op_history"));
    ok(db().execute(
        "INSERT INTO op_history(kind, label, affected, before_json, after_json, applied) "
        "VALUES('workspace', 'Edit', ?1, ?2, ?2, ?3)",
        {affected, images, applied}));
  };
  // Affected people that are not an array of integers: undone, with nobody to refresh.
  fresh("{\"a\":1}", R"({"setting":[{"name":"n","value":"v"}]})");
  EXPECT_EQ(ok(history::undo(db()))->affected, std::vector<std::int64_t>{});
  EXPECT_EQ(setting("n"), "v");

  for (const char* damaged : {"not json", "[]", R"({"setting":{"name":"n"}})"}) {
    fresh("[]", damaged);
    EXPECT_EQ(error_text(history::undo(db())),
              "Cannot undo \"Edit\": the saved history of this edit is damaged, so nothing was "
              "changed.")
        << damaged;
    // The failed undo leaves the entry on the applied side, so it is still the next one to undo;
    // the same holds for redo below.
    EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{1, 0}));
    fresh("[]", damaged, 0);
    EXPECT_EQ(error_text(history::redo(db())),
              "Cannot redo \"Edit\": the saved history of this edit is damaged, so nothing was "
              "changed.");
    EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{0, 1}));
  }
  // A write-back that breaks a constraint: SQLite's error, and nothing changes.
  ok(db().execute_batch(
      "INSERT INTO fact_type(id, tag, name, class) VALUES(900, 'ZZZ', 'Z', 'x')"));
  const std::string with_type = tree_state(db());
  // Row 901 carries the tag that row 900 already has, so writing it breaks the unique constraint.
  // Place 77 belongs to the same replay and must not remain either, which the comparison of tree
  // states would reveal.
  fresh("[]", R"({"place":[{"id":77,"name":"Leeds"}],)"
              R"("fact_type":[{"id":901,"tag":"ZZZ","name":"Other","class":"x"}]})");
  EXPECT_EQ(error_text(history::undo(db())), "database: UNIQUE constraint failed: fact_type.tag");
  EXPECT_EQ(tree_state(db()), with_type);
  EXPECT_EQ(ok(history::depth(db())), (history::HistoryDepth{1, 0}));
  EXPECT_TRUE(db().is_autocommit());

  // Called inside a transaction of someone else, undo refuses and leaves that work pending.
  ok(db().execute_batch("BEGIN; INSERT INTO setting(name, value) VALUES('pending', '1')"));
  EXPECT_TRUE(error_text(history::undo(db())).starts_with("database: cannot start a transaction"));
  // Undo starts a transaction of its own and so cannot nest as the edit frames do. Its failure
  // must not end the outer transaction, or the pending setting would be lost before the COMMIT.
  EXPECT_FALSE(db().is_autocommit());
  ok(db().execute_batch("COMMIT"));
  EXPECT_EQ(setting("pending"), "1");
}

}  // namespace
}  // namespace kvr_store
