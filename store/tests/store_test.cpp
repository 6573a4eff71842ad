/*
 * Runs a tree file through its life: created, closed, reopened, upgraded, refused and checked;
 * then tests the text that errors show and the quoting of column names. Tests on disk work in a
 * fresh TempDir, change the tree with SQL through connection(store), close it by moving the Store
 * into close_kvr, and judge the outcome from a new open or from the bytes left behind. Tests that
 * need no file open ":memory:". ok() throws on an unexpected failure and error_text() on an
 * unexpected success, so a step that goes the wrong way ends its test at once.
 */
#include "kvr_store/db/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "kvr_store/db/error_diagnostic.hpp"
#include "kvr_store/db/verified_open.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

namespace fs = std::filesystem;
using test::count;
using test::error_text;
using test::ok;

TEST(StoreLifecycle, CreateOpenCloseKeepsTheTree) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "family.kvr";
  {
    Store store = ok(Store::create_kvr(path, "Smith Family"));
    EXPECT_EQ(ok(store.tree_name()), "Smith Family");
    auto file = ok(store.database_file());
    ASSERT_TRUE(file.has_value());
    // Compares the files themselves and not the spelling of their paths, so a temporary folder
    // reached through a symbolic link still matches.
    EXPECT_TRUE(fs::equivalent(*file, path));
    ok(connection(store).execute(
        "INSERT INTO person(guid, display_name) VALUES('g1', 'Ann Smith')"));
    ok(Store::close_kvr(std::move(store)));
  }
  // Once its content is in the main file, the log may be either gone or empty, and both count as a
  // complete close.
  EXPECT_TRUE(!fs::exists(path.string() + "-wal") || fs::file_size(path.string() + "-wal") == 0);
  ok(Store::validate_kvr(path));
  // The schema version is a literal here, in the restamping test and in the "newer version" case;
  // a new migration means changing all three.
  EXPECT_EQ(ok(Store::read_schema_version(path)), 19);
  EXPECT_TRUE(ok(Store::is_kvr_file(path)));

  Store store = ok(Store::open_kvr(path));
  EXPECT_EQ(
      count(connection(store), "SELECT COUNT(*) FROM person WHERE display_name = 'Ann Smith'"), 1);
  EXPECT_EQ(count(connection(store), "PRAGMA application_id"), APPLICATION_ID);
  // foreign_keys and synchronous are settings of a connection and are not stored in the file, so
  // reading them after a reopen shows that open_kvr sets them itself. WAL mode, in contrast, is
  // recorded in the file.
  EXPECT_EQ(count(connection(store), "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(ok(connection(store).query_text("PRAGMA journal_mode")), "wal");
  EXPECT_EQ(count(connection(store), "PRAGMA synchronous"), 1);  // NORMAL
  ok(store.verify_integrity());
  ok(store.checkpoint());
}

// A close that cannot copy the log into the file says where the tree's last changes are; the
// changes are there when the two files stay together.
TEST(StoreLifecycle, ACloseThatKeepsTheLogSaysSo) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "family.kvr";
  Store store = ok(Store::create_kvr(path, "Smith Family"));
  ok(connection(store).execute("INSERT INTO person(guid, display_name) VALUES('g1', 'Ann Smith')"));
  // A reader in the middle of a transaction holds the log.
  auto reader = ok(sqlite::Connection::open(path, SQLITE_OPEN_READONLY));
  // BEGIN alone takes no read lock in SQLite. The SELECT starts the snapshot that blocks the
  // checkpoint, so without it there would be nothing in the way of the close.
  ok(reader.execute_batch("BEGIN; SELECT COUNT(*) FROM person;"));
  // The store is moved into the call, so even after this failure the test goes on with a new Store
  // and not with the old one.
  EXPECT_EQ(error_text(Store::close_kvr(std::move(store))),
            "WAL checkpoint is blocked by another connection; close other readers and retry; the "
            "tree's last changes are in its -wal file (family.kvr-wal): keep it beside "
            "family.kvr and move, copy or back up the two together");
  // The reader has to end its transaction before the later steps, or it would go on holding the
  // log.
  ok(reader.execute_batch("COMMIT"));
  ok(reader.close());
  Store reopened = ok(Store::open_kvr(path));
  EXPECT_EQ(
      count(connection(reopened), "SELECT COUNT(*) FROM person WHERE display_name = 'Ann Smith'"),
      1);
}

// A large commit leaves its log to a copy of its own: committed at once, every frame in the
// file once the copy ends, the tree's own checkpoint threshold back, and the tree closes clean.
TEST(StoreLifecycle, ALargeCommitCopiesItsLogOnItsOwn) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "family.kvr";
  Store store = ok(Store::create_kvr(path, "Large"));
  // Read before the commit, because the value must be the same afterwards; saving it keeps the
  // test independent of the actual setting.
  const std::int64_t threshold = count(connection(store), "PRAGMA wal_autocheckpoint");
  ok(connection(store).execute("BEGIN IMMEDIATE"));
  // hex() turns 2000 zero bytes into 4000 characters, so 3000 rows write about 12 million
  // characters. That makes the log longer than the checkpoint threshold, which the frame count
  // below confirms.
  ok(connection(store).execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)\n"
      "INSERT INTO setting(name, value) SELECT 'large:' || i, hex(zeroblob(2000)) FROM n"));
  ok(store.commit_large());
  // Autocommit is back only when the transaction opened by BEGIN IMMEDIATE has ended, so this
  // shows that commit_large did the commit itself.
  EXPECT_TRUE(connection(store).is_autocommit());
  EXPECT_EQ(count(connection(store), "PRAGMA wal_autocheckpoint"), threshold);
  store.wait_for_log_copy();
  std::int64_t frames = 0;
  std::int64_t copied = 0;
  ok(connection(store).query("PRAGMA wal_checkpoint(PASSIVE)", {},
                             [&](const sqlite::Row& row) -> Result<void> {
                               frames = KVR_TRY(row.get_int64(1));
                               copied = KVR_TRY(row.get_int64(2));
                               return {};
                             }));
  EXPECT_GT(frames, threshold);
  EXPECT_EQ(copied, frames);
  ok(Store::close_kvr(std::move(store)));
  Store reopened = ok(Store::open_kvr(path));
  EXPECT_EQ(count(connection(reopened), "SELECT COUNT(*) FROM setting WHERE name LIKE 'large:%'"),
            3000);
}

// URI names are allowed on tree connections, but a user's relative path is always a plain
// file: "file:…?mode=memory" must not turn into a tree that lives only in memory.
TEST(StoreLifecycle, RelativePathsThatLookLikeUrisAreFiles) {
  kvr_test::TempDir dir;
  const fs::path before = fs::current_path();
  // The name under test is relative, so the working directory must be the temporary folder while
  // the tree is created.
  fs::current_path(dir.path());
  const fs::path name = "file:tree.kvr?mode=memory";
  {
    Store store = ok(Store::create_kvr(name, "Uri"));
    ok(Store::close_kvr(std::move(store)));
  }
  // Joined to the folder, the name no longer begins with "file:" and can only mean a file on disk.
  const bool on_disk = fs::exists(dir.path() / name);
  const bool valid = Store::validate_kvr(dir.path() / name).has_value();
  // The working directory belongs to the whole process, so it is put back before the expectations,
  // which use results already saved.
  fs::current_path(before);
  EXPECT_TRUE(on_disk);
  EXPECT_TRUE(valid);
}

TEST(StoreLifecycle, LegacyApplicationIdIsRestamped) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "old.kvr";
  // Version 18 is one behind the current one, so the open below has two things to do: replace the
  // application id and run the last migration.
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    ok(db.execute_batch("PRAGMA application_id = 1330859346"));  // "OSMR"
  }
  // The older id must already pass validation here, before open_kvr has had a chance to rewrite
  // it.
  ok(Store::validate_kvr(path));
  Store store = ok(Store::open_kvr(path));
  EXPECT_EQ(count(connection(store), "PRAGMA application_id"), APPLICATION_ID);
  EXPECT_EQ(count(connection(store), "PRAGMA user_version"), 19);
}

TEST(StoreLifecycle, InMemoryDatabaseHasNoFile) {
  Store store = ok(Store::open(":memory:"));
  EXPECT_FALSE(ok(store.database_file()).has_value());
}

// One file that must not open as a tree: make writes it at the given path, and the loop in the
// test compares the refusal with message.
struct RefusedFile {
  const char* name;
  std::function<void(const fs::path&)> make;
  // The expected message; "{}" stands for the path.
  std::string message;
  // Set where the message goes on with details of the damage, so that its beginning alone is
  // compared. Such a case also skips open_verified_kvr, which leaves out the integrity pass that
  // finds the damage.
  bool prefix_only = false;
};

// Closes the tree before returning, so that a case can change the file's bytes or open it with a
// raw connection. The 400 people make the file larger than the eight pages the "damaged" case asks
// for.
void make_tree(const fs::path& path) {
  Store store = ok(Store::create_kvr(path, "Tree"));
  for (int i = 0; i < 400; ++i)
    ok(connection(store).execute(
        "INSERT INTO person(guid, display_name) VALUES(?1, ?2)",
        {"guid-" + std::to_string(i), "Person number " + std::to_string(i)}));
  ok(Store::close_kvr(std::move(store)));
}

// Replaces the first "{}" and no later one; a message without the mark, such as "database: file is
// not a database", comes back unchanged.
std::string with_path(std::string text, const fs::path& path) {
  const auto at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, path.string());
  return text;
}

// Every file that cannot be opened as a tree is refused with its own message and left exactly
// as it was.
TEST(StoreLifecycle, RefusedFilesGetTheirMessageAndStayUnchanged) {
  const std::vector<RefusedFile> cases = {
      {"empty", [](const fs::path& p) { test::write_file(p, ""); },
       "'{}' is not a Kivora family tree file. It may be a different application's database "
       "or an unrelated SQLite file."},
      {"text", [](const fs::path& p) { test::write_file(p, std::string(2048, 'x')); },
       "database: file is not a database"},
      {"other application",
       [](const fs::path& p) {
         // This is a sound SQLite database with a table of its own but no application id, so it
         // gets the same message as the empty file.
         auto db = test::raw_connection(p);
         ok(db.execute_batch("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)"));
       },
       "'{}' is not a Kivora family tree file. It may be a different application's database "
       "or an unrelated SQLite file."},
      {"newer version",
       [](const fs::path& p) {
         make_tree(p);
         auto db = test::raw_connection(p);
         // One above the current version. The stamp is the sole change to an otherwise good tree,
         // so the refusal must come from the number.
         ok(db.execute_batch("PRAGMA user_version = 20"));
       },
       "'{}' was created by a newer version of Kivora (schema version 20 > 19). Please update "
       "Kivora."},
      {"damaged",
       [](const fs::path& p) {
         make_tree(p);
         std::string bytes = test::file_bytes(p);
         const std::size_t page = 4096;
         ASSERT_GT(bytes.size(), 8 * page);
         // Overwrites bytes 16384 to 24575, the fifth and sixth pages. The first page, with the
         // file header and the version stamps, stays whole, so the damage shows when the content
         // is checked and not before.
         for (std::size_t i = 4 * page; i < 6 * page; ++i) bytes[i] = '\xA5';
         test::write_file(p, bytes);
       },
       "SQLite integrity check failed: ", true},
      {"read-only",
       [](const fs::path& p) {
         make_tree(p);
         // The new permissions replace the old ones, so no write bit is left, while the test can
         // still read the bytes it compares.
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "'{}' is read-only. Kivora opens a family tree only when it can save changes to it; make "
       "the file writable, or copy it to a folder you can write to, and open it again."},
  };
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    kvr_test::TempDir dir;
    const fs::path path = dir.path() / "tree.kvr";
    c.make(path);
    // Both readings are taken before the first open, so a write by either way of opening would
    // show. The time also reveals a rewrite that puts back the same bytes.
    const std::string before = test::file_bytes(path);
    const auto mtime = fs::last_write_time(path);

    const std::string message = error_text(Store::open_kvr(path));
    if (c.prefix_only) {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    } else {
      EXPECT_EQ(message, with_path(c.message, path));
      // Only the integrity pass is left out of opening a file already verified.
      EXPECT_EQ(error_text(open_verified_kvr(path)), message);
    }
    EXPECT_EQ(test::file_bytes(path), before);
    EXPECT_EQ(fs::last_write_time(path), mtime);
  }
}

TEST(StoreLifecycle, MissingFileFailsValidationWithThePath) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "absent.kvr";
  EXPECT_EQ(error_text(Store::validate_kvr(path)),
            "database: unable to open database file: " + path.string());
  // An SQLite open that allows creation would leave a new file here; validation must not.
  EXPECT_FALSE(fs::exists(path));
}

TEST(StoreLifecycle, CreateRefusesAnExistingOrUnreachablePath) {
  kvr_test::TempDir dir;
  const fs::path existing = dir.path() / "taken.kvr";
  test::write_file(existing, "keep me");
  // The file's content is not a database, yet the message is about the path being taken: an
  // existing file is refused whatever it holds, and its bytes stay.
  EXPECT_EQ(
      error_text(Store::create_kvr(existing, "Tree")),
      "cannot create '" + existing.string() + "'; choose a new path: File exists (os error 17)");
  EXPECT_EQ(test::file_bytes(existing), "keep me");

  // The parent folder does not exist, and create_kvr reports that instead of making it.
  const fs::path nowhere = dir.path() / "missing" / "tree.kvr";
  EXPECT_EQ(error_text(Store::create_kvr(nowhere, "Tree")),
            "cannot create '" + nowhere.string() +
                "'; choose a new path: No such file or directory (os error 2)");
}

TEST(StoreLifecycle, FailedCreateLeavesNoFile) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "tree.kvr";
  // A folder where the write-ahead log must go makes the first open fail after the file exists.
  fs::create_directory(path.string() + "-wal");
  EXPECT_EQ(error_text(Store::create_kvr(path, "Tree")), "database: disk I/O error");
  // The failed create removes the file it made itself but leaves the folder at the log's path,
  // which was there before.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_directory(path.string() + "-wal"));
}

TEST(StoreLifecycle, VerifyIntegrityReportsForeignKeyViolations) {
  Store store = ok(Store::open(":memory:"));
  ok(connection(store).execute_batch(
      "PRAGMA foreign_keys = OFF;"
      "INSERT INTO person_name(person_id, given) VALUES(41, 'Orphan');"
      "INSERT INTO person_name(person_id, given) VALUES(42, 'Orphan');"));
  EXPECT_EQ(error_text(store.verify_integrity()), "SQLite foreign key check failed: 2 violations");
}

TEST(StoreError, DisplayText) {
  const std::string refusal(PRIVATIZED_REFUSAL);
  EXPECT_EQ(refusal.size(), 74u);
  // SQLite errors get the prefix "database: ", except when their text contains the refusal, which
  // is then shown without the words around it. A plain message is shown as it is, even if it
  // quotes the refusal.
  const struct {
    StoreError error;
    std::string shown;
  } cases[] = {
      {SqliteError{19, "UNIQUE constraint failed: place.name"},
       "database: UNIQUE constraint failed: place.name"},
      {StoreError::Sqlite{19, refusal}, refusal},
      {SqliteError{19, "trigger said: " + refusal + " (write refused)"}, refusal},
      {StoreError::message_text("person not found"), "person not found"},
      {StoreError::message_text("quoted: " + refusal), "quoted: " + refusal},
      {StoreError::from_io(std::error_code(ENOENT, std::system_category())),
       "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.shown);
}

TEST(StoreError, DiagnosticNamesTheVariant) {
  // Unlike message(), the diagnostic keeps the kind and the code and escapes the text, so quotes
  // and line breaks stay visible on one line.
  EXPECT_EQ(diagnostic(SqliteError{19, "UNIQUE constraint failed: place.name"}),
            "Sql(19, \"UNIQUE constraint failed: place.name\")");
  EXPECT_EQ(diagnostic(StoreError::message_text("say \"no\"\n")), "Message(\"say \\\"no\\\"\\n\")");
}

TEST(StoreError, PrivatizedTriggerRefusalReachesTheUserAlone) {
  Store store = ok(Store::open(":memory:"));
  // RAISE(ABORT) makes the insert fail with this text. The constant is pasted into a single-quoted
  // SQL string, so a single quote in its wording would have to be doubled here.
  ok(connection(store).execute_batch(
      "CREATE TEMP TRIGGER guard BEFORE INSERT ON person BEGIN SELECT RAISE(ABORT, '" +
      std::string(PRIVATIZED_REFUSAL) + "'); END;"));
  EXPECT_EQ(error_text(connection(store).execute("INSERT INTO person(guid) VALUES('x')")),
            std::string(PRIVATIZED_REFUSAL));
}

TEST(QuoteIdentifier, QuotesAndQualifiesEachName) {
  EXPECT_EQ(quote_identifier({}), std::vector<std::string>{});
  // Each name is put in double quotes after "t.", and a quote inside it is doubled. The last name,
  // two quotes, becomes four inside the outer pair, six in a row. Spaces at the ends are kept.
  EXPECT_EQ(quote_identifier({"person_id", "a\"b", " Given Name ", "\"\""}),
            (std::vector<std::string>{"t.\"person_id\"", "t.\"a\"\"b\"", "t.\" Given Name \"",
                                      "t.\"\"\"\"\"\""}));
}

}  // namespace
}  // namespace kvr_store
