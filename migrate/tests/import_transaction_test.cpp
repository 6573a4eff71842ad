/*
 * Runs whole imports and checks that each one either takes full effect or leaves the tree
 * untouched. The tests share a tree that already holds a person, an undo entry and a setting, and
 * compare text dumps of its tables before and after. Failures are provoked through temporary
 * triggers, a temporary view and a throwing progress callback. Cross-reference checks, the texts
 * of reading failures and the labels made from paths are covered as well.
 */
#include "kvr_migrate/gedcom/import_transaction.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <new>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom_source.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_store/db/import_snapshots.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"
#include "source_files.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;
using kvr_store::Store;

// A small file that reaches many tables: people, a family, facts, a note, a source and a record
// with a custom tag. The failure tests depend on this spread, since their triggers fire only if
// the import writes to the table they watch.
constexpr std::string_view FAMILY =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE 1900\n2 PLAC Boston\n"
    "1 NOTE Came from Cork.\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n1 MARR\n2 DATE 1920\n"
    "0 @S1@ SOUR\n1 TITL Parish register\n"
    "0 @X1@ _CUSTOM\n1 _DATA kept\n"
    "0 TRLR\n";

class ImportTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::create_kvr(dir_.path() / "tree.kvr", "Test");
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
    // Something already in the tree, with its own undo entry.
    kvr_store::editing::NewPerson first{
        {{kvr_core::model::PersonName::simple("Dora", "Ray")}}, "1890", "Boston", {}, {}, {}};
    ASSERT_TRUE(kvr_store::editing::create_person_standalone(store(), first));
    ASSERT_TRUE(store().set_setting("view.last", "people"));
  }

  Store& store() { return *store_; }
  // The name matters beyond the path: a merge uses it in the label of its undo entry.
  fs::path file(std::string_view name, std::string_view text) {
    return testing::write_file(dir_.path() / "in" / name, text);
  }

  // Every row of the record tables and of the history, as text.
  std::string tables(bool with_history = true) {
    // Undo and redo alter the history themselves, so tests around them leave it out and compare
    // the records alone.
    std::string all;
    for (std::string_view table : kvr_store::IMPORT_TABLES) all += dump(table);
    if (with_history) all += dump("op_history") + dump("change_log");
    return all;
  }
  std::string dump(std::string_view table) {
    // The third argument is used as the text after WHERE, so an always true condition can carry
    // the ORDER BY. The fixed order makes two dumps of the same rows equal as text.
    auto rows = kvr_store::history::dump_where(connection(store()), table, "1 ORDER BY rowid", {});
    EXPECT_TRUE(rows) << table;
    return std::string(table) + ":" +
           kvr_core::json::dump(nlohmann::json(rows.value_or(std::vector<kvr_store::RowImage>{}))) +
           "\n";
  }
  // A failed query gives -1, which no COUNT can return, so it cannot pass for a real result.
  std::int64_t count(const char* sql) { return connection(store()).query_int64(sql).value_or(-1); }

  kvr_test::TempDir dir_;
  std::optional<Store> store_;
};

TEST_F(ImportTransactionTest, MergeIsOneUndoEntryThatRestoresEveryTable) {
  const std::string before = tables(false);
  const auto entries = count("SELECT COUNT(*) FROM op_history");
  auto summary = merge_gedcom(store(), file("family.ged", FAMILY));
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(summary->individuals, 3u);
  EXPECT_EQ(summary->families, 1u);
  // However many tables the merge touched, the history grows by a single entry, so one undo takes
  // all of it back.
  EXPECT_EQ(count("SELECT COUNT(*) FROM op_history"), entries + 1);
  EXPECT_EQ(connection(store())
                .query_text("SELECT kind || '|' || label FROM op_history ORDER BY seq "
                            "DESC LIMIT 1")
                .value_or(""),
            "import|Merge family.ged");
  const std::string merged = tables(false);
  // Without this, the undo check would also pass for a merge that wrote nothing.
  ASSERT_NE(merged, before);

  auto undone = kvr_store::editing::undo(store());
  // Undo can succeed and still report that there was nothing to undo, so both the result and its
  // value are checked.
  ASSERT_TRUE(undone && *undone) << (undone ? "nothing undone" : undone.error().message());
  EXPECT_EQ(tables(false), before);
  ASSERT_TRUE(kvr_store::editing::redo(store()));
  // Redo must bring back the same rows with the same ids, since the dumps are compared as text.
  EXPECT_EQ(tables(false), merged);
}

// The dumps include the history here, so an empty undo entry would show up as a difference.
TEST_F(ImportTransactionTest, MergeThatChangesNothingRecordsNoEntry) {
  const std::string before = tables();
  auto summary = merge_gedcom(store(), file("empty.ged", "0 HEAD\n0 TRLR\n"));
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(tables(), before);
}

TEST_F(ImportTransactionTest, ImportLeavesNoEntryOfItsOwn) {
  const auto entries = count("SELECT COUNT(*) FROM op_history");
  auto summary = import_gedcom(store(), file("family.ged", FAMILY));
  ASSERT_TRUE(summary) << summary.error().message();
  // The person from SetUp and the three of the file. The history keeps its length, unlike after a
  // merge.
  EXPECT_EQ(count("SELECT COUNT(*) FROM person"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM op_history"), entries);
}

// Failures at every stage of the transaction leave the records and the history as they were.
TEST_F(ImportTransactionTest, FailuresLeaveEverythingAsItWas) {
  // Each case breaks the merge at another point: while records are written, when the undo entry is
  // written, and when the history is read. RAISE(ABORT) fails the statement but leaves the
  // transaction open, so the rollback has to come from the import. For the last case, SQLite looks
  // up an unqualified name among temporary objects first, so the view hides the real op_history,
  // and abs of the smallest 64-bit integer overflows.
  struct Case {
    const char* name;
    const char* inject;
    const char* message;
  } cases[] = {
      {"late table",
       "CREATE TEMP TRIGGER fail BEFORE INSERT ON main.setting WHEN NEW.name LIKE "
       "'gedcom-records:%' "
       "BEGIN SELECT RAISE(ABORT, 'injected'); END",
       "database: injected"},
      {"undo entry",
       "CREATE TEMP TRIGGER fail BEFORE INSERT ON main.op_history WHEN NEW.kind = 'import' "
       "BEGIN SELECT RAISE(ABORT, 'injected'); END",
       "database: injected"},
      // A history that cannot be read must not count as empty.
      {"history start", "CREATE TEMP VIEW op_history AS SELECT abs(-9223372036854775808) AS seq",
       "database: integer overflow"},
  };
  const std::string before = tables();
  for (const Case& c : cases) {
    ASSERT_TRUE(connection(store()).execute_batch(c.inject)) << c.name;
    auto summary = merge_gedcom(store(), file("family.ged", FAMILY));
    ASSERT_FALSE(summary) << c.name;
    EXPECT_EQ(summary.error().message(), c.message) << c.name;
    // Autocommit is on only when no transaction is open, so this shows that the import ended the
    // one it began.
    EXPECT_TRUE(connection(store()).is_autocommit()) << c.name;
    // Removed before the dump and the next case, so that neither runs against the injected trigger
    // or view.
    ASSERT_TRUE(connection(store()).execute_batch(
        "DROP TRIGGER IF EXISTS temp.fail; DROP VIEW IF EXISTS temp.op_history;"));
    EXPECT_EQ(tables(), before) << c.name;
  }
}

// A store failure reaches the caller whole, so that it can still tell what the store found:
// the import on the open tree reads as the store's own sentence, a migration puts its kind
// before the same failure.
TEST_F(ImportTransactionTest, StoreFailuresReachTheCallerWhole) {
  // The sample file has a birth and a marriage, so its import is bound to insert a fact and hit
  // the trigger.
  ASSERT_TRUE(
      connection(store()).execute_batch("CREATE TEMP TRIGGER fail BEFORE INSERT ON main.fact "
                                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
  const fs::path path = file("family.ged", FAMILY);
  // Both calls use the same tree and file. The second can start because the first, having failed,
  // leaves no transaction open.
  auto merged = merge_gedcom(store(), path);
  auto migrated = kvr_migrate::migrate(store(), path);
  ASSERT_FALSE(merged);
  ASSERT_FALSE(migrated);
  EXPECT_EQ(merged.error().message(), "database: injected");
  EXPECT_EQ(migrated.error().message(), "unsupported format: database: injected");
  // Both errors must still lead to the SQLite failure beneath them, although their messages
  // differ.
  for (const MigrateError& error : {merged.error(), migrated.error()}) {
    const kvr_store::StoreError* cause = error.store_error();
    ASSERT_NE(cause, nullptr);
    ASSERT_TRUE(cause->is_sqlite());
    // The cause keeps SQLite's bare text; the word database in front of it belongs to the message
    // built above.
    EXPECT_EQ(cause->sqlite()->text, "injected");
    EXPECT_TRUE(cause->is_data_fault());
  }
}

TEST_F(ImportTransactionTest, CrossReferencesAreCheckedBeforeAnything) {
  struct Case {
    const char* records;
    const char* message;
  } cases[] = {
      {"0 @X1@ INDI\n0 @X1@ FAM\n",
       "Missing or duplicate GEDCOM cross-reference @X1@: records on lines 2 and 3 share it"},
      {"0 @S1@ SOUR\n0 @S1@ REPO\n",
       "Missing or duplicate GEDCOM cross-reference @S1@: records on lines 2 and 3 share it"},
      {"0 @I1@ INDI\n0 @I1@ _THING\n",
       "Missing or duplicate GEDCOM cross-reference @I1@: records on lines 2 and 3 share it"},
      // The lines of the file, the blank one counted; the first two of three records.
      {"0 @I1@ INDI\n1 NAME A /B/\n\n0 @N1@ NOTE x\n0 @I1@ INDI\n0 @I1@ INDI\n",
       "Missing or duplicate GEDCOM cross-reference @I1@: records on lines 2 and 6 share it"},
      {"0 @@@ _THING\n", "Missing or duplicate GEDCOM cross-reference @@"},
  };
  const std::string before = tables();
  for (const Case& c : cases) {
    auto data = kvr_gedcom::read_records(std::string("0 HEAD\n") + c.records + "0 TRLR\n", false);
    // Reading succeeds even with duplicates; refusing them is the task of run_import.
    ASSERT_TRUE(data) << c.records;
    // An open transaction would make BEGIN fail: the check runs first.
    ASSERT_TRUE(connection(store()).execute("BEGIN"));
    auto summary = run_import(store(), *data, dir_.path(), "Merge x");
    // Succeeds only if the outer transaction is still open, which also shows that the refused
    // import did not end it.
    ASSERT_TRUE(connection(store()).execute("ROLLBACK"));
    ASSERT_FALSE(summary) << c.records;
    EXPECT_EQ(summary.error().message(), c.message);
  }
  EXPECT_EQ(tables(), before);
}

TEST_F(ImportTransactionTest, RecordsWithoutCrossReferenceImport) {
  KVR_REQUIRE_TESTDATA(data);
  auto summary = merge_gedcom(store(), data / "gedcom" / "gedcom7" / "xref.ged");
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(summary->individuals, 7u);
  // The seven of the file and the person from SetUp: records that have no cross-reference must not
  // be lost or taken for duplicates of each other.
  EXPECT_EQ(count("SELECT COUNT(*) FROM person"), 8);
}

TEST_F(ImportTransactionTest, WriterMessagesComeBeforeTheDataWarnings) {
  // The family names a parent that the file does not have. That is a message and not a failure, so
  // the import still succeeds.
  auto data = kvr_gedcom::read_records("0 HEAD\n0 @F1@ FAM\n1 HUSB @I9@\n0 TRLR\n", false);
  ASSERT_TRUE(data);
  data->warnings.push_back("a warning of the file");
  auto summary = run_import(store(), *data, dir_.path(), std::nullopt);
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(summary->errors, (std::vector<std::string>{"family F1 references unknown parent @I9@",
                                                       "a warning of the file"}));
}

TEST_F(ImportTransactionTest, ReadingFailuresNameTheirCause) {
  EXPECT_EQ(import_gedcom(store(), dir_.path() / "none.ged").error().message(),
            "cannot read " + (dir_.path() / "none.ged").string() +
                ": No such file or directory (os error 2)");
  // The text compared is exactly 18 characters long and ends before the line number, so this pins
  // the kind of error and not its details.
  EXPECT_EQ(import_gedcom(store(), file("jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"))
                .error()
                .message()
                .substr(0, 18),
            "parse error: line ");
  // FF FE marks little-endian UTF-16, and 00 D8 is then the high surrogate D800 with nothing after
  // it. The explicit length is needed because a NUL byte sits inside the text.
  EXPECT_EQ(import_gedcom(store(), file("bad16.ged", std::string("\xFF\xFE\x00\xD8", 4)))
                .error()
                .message(),
            "io/charset error: invalid UTF-16LE");
}

// Nothing but a regular file is read, so a device that never ends and a pipe without a writer
// fail at once, with a sentence naming them, and leave the tree as it was.
TEST_F(ImportTransactionTest, OnlyRegularFilesAreImported) {
  const fs::path fifo = dir_.path() / "pipe.ged";
  // Nobody opens the other end, so a plain blocking open for reading would wait forever and hang
  // the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string before = tables();
  const struct {
    fs::path path;
    const char* why;
  } cases[] = {
      {"/dev/zero", "a character device, not a regular file"},
      {fifo, "a named pipe (FIFO), not a regular file"},
      {dir_.path(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    // import_gedcom puts the path into its message; read_gedcom_source, checked next, gives the
    // same reason without it.
    EXPECT_EQ(import_gedcom(store(), c.path).error().message(),
              "cannot read " + c.path.string() + ": " + c.why);
    EXPECT_EQ(read_gedcom_source(c.path).error().message(), std::string("io: ") + c.why);
  }
  EXPECT_EQ(tables(), before);
}

// Running out of memory part-way is the import's failure, rolled back like any other.
TEST_F(ImportTransactionTest, AllocationFailureIsTheImportsError) {
  const std::string before = tables();
  // Throws at the first progress report, from inside the import, to stand for an allocation that
  // fails there.
  const Progress exhausted = [](std::string_view, std::uint64_t, std::uint64_t) {
    throw std::bad_alloc();
  };
  auto summary = merge_gedcom(store(), file("family.ged", FAMILY), &exhausted);
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().message(), "not enough memory to import this file");
  EXPECT_TRUE(connection(store()).is_autocommit());
  EXPECT_EQ(tables(), before);
  // The same file imports on the same store afterwards, so the failed attempt left nothing that
  // blocks the next one.
  EXPECT_TRUE(import_gedcom(store(), file("family.ged", FAMILY)));
}

TEST(ImportLabels, FileNameAndMediaFolder) {
  EXPECT_EQ(file_label("/a/b/family.ged"), "family.ged");
  // A file name on disk may hold bytes that are not UTF-8. The stray FF becomes the replacement
  // character, so the label is valid text.
  EXPECT_EQ(file_label("caf\xFF.ged"), "caf\uFFFD.ged");
  // The last component is no usable file name here, so the label falls back to the whole path.
  EXPECT_EQ(file_label("/a/.."), "/a/..");
  EXPECT_EQ(media_folder("/a/b/family.ged"), fs::path("/a/b"));
  // A bare file name has an empty folder, while an empty path gives the current directory written
  // as a dot.
  EXPECT_EQ(media_folder("family.ged"), fs::path());
  EXPECT_EQ(media_folder(""), fs::path("."));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
