/*
 * Tests saving an open tree as a new file and publishing a new document at its first real path.
 * The fixture keeps the tree and the destination in different folders, so relative media names
 * have to be rewritten or their files copied to keep their meaning. The tests then look at what is
 * on disk: a complete, valid tree without history, or no new tree and no copied media after a
 * refusal or failure. Fault injection hooks, shared by the whole process, place a rival file,
 * damage a document or end a forked child at a chosen step.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"
#include "uuid_form.hpp"

namespace kvr_store {
namespace {

namespace fs = std::filesystem;
using fault_injection::Step;
using test::count;
using test::error_text;
using test::ok;
using test::write_file;

// Searches only the folder itself, by prefix, so the side files of a partial copy count as well.
bool leaves_partial_files(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".kivora-export-")) return true;
  return false;
}

// Holds one open tree with two persons and one history row, the numbers the tests count on. A test
// that needs the file closed, or hands the store over, moves it out of store_ and then resets the
// optional.
class SaveAs : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(source_dir_);
    fs::create_directories(target_dir_);
    Store store = ok(Store::create_kvr(tree_, "Smith"));
    ok(connection(store).execute_batch(
        "INSERT INTO person(guid, display_name) VALUES('a', 'Ann'), ('b', 'Bob'); "
        "INSERT INTO op_history(kind, label) VALUES('workspace', 'Edit')"));
    store_.emplace(std::move(store));
  }
  // Hooks set by the tests capture their locals by reference, so none may outlive the test that
  // set it.
  void TearDown() override { fault_injection::set_hook({}); }

  // The guid is set to the original file name. Saving rewrites file_name but not guid, so
  // media_name can still find the row in the copy.
  void add_media(const std::string& file_name) {
    ok(db().execute("INSERT INTO media_item(file_name, guid) VALUES(?1, ?1)", {file_name}));
  }
  // Opens the destination anew on each call and closes it on return, so it reads what was
  // published and not the state of the open store.
  std::string media_name(const std::string& original) {
    Store copy = ok(Store::open_kvr(destination_));
    return ok(
        connection(copy).query_text("SELECT file_name FROM media_item WHERE guid=?1", {original}));
  }
  sqlite::Connection& db() { return connection(*store_); }

  // Declared first because the paths below are built from it. Members are destroyed in reverse
  // order, so the store closes before its folder is deleted.
  kvr_test::TempDir dir_;
  const fs::path source_dir_ = dir_.path() / "trees";
  // The apostrophe would end a quoted SQL string early if the path were pasted into a statement
  // unescaped.
  const fs::path target_dir_ = dir_.path() / "Ann's copies";
  const fs::path tree_ = source_dir_ / "smith.kvr";
  const fs::path destination_ = target_dir_ / "copy.kvr";
  std::optional<Store> store_;
};

TEST_F(SaveAs, WritesACompactedValidCopyWithoutHistory) {
  ok(store_->save_as(tree_, destination_));
  // A side file left here would mean that the copy is not complete in its one file.
  EXPECT_FALSE(fs::exists(destination_.string() + "-wal"));
  EXPECT_FALSE(leaves_partial_files(target_dir_));
  ok(Store::validate_kvr(destination_));
  const std::string created = *ok(store_->get_metadata("created_at"));
  Store copy = ok(Store::open_kvr(destination_));
  EXPECT_EQ(count(connection(copy), "SELECT COUNT(*) FROM person"), 2);
  EXPECT_EQ(count(connection(copy), "SELECT COUNT(*) FROM op_history"), 0);
  // Both numbers live in the SQLite file header and not in a table, so copying rows alone would
  // lose them.
  EXPECT_EQ(count(connection(copy), "PRAGMA application_id"), APPLICATION_ID);
  EXPECT_EQ(count(connection(copy), "PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_EQ(ok(copy.tree_id()), ok(store_->tree_id()));
  EXPECT_EQ(*ok(copy.get_metadata("created_at")), created);
  // Greater or equal, since both times may fall within the same tick of the clock.
  EXPECT_GE(*ok(copy.get_metadata("modified_at")), *ok(store_->get_metadata("modified_at")));
  // The open tree keeps its own history and stays usable.
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM op_history"), 1);
  // A write shows that the save left no lock or read-only state on the open tree.
  ok(db().execute("INSERT INTO person(guid) VALUES('c')"));
}

TEST_F(SaveAs, RefusesTheSourceAnExistingFileAndNamesThatAreNotText) {
  fs::create_symlink(tree_, target_dir_ / "alias.kvr");
  write_file(target_dir_ / "taken.kvr", "taken");
  // The byte 0xff never occurs in UTF-8. The message shows it as the replacement character, whose
  // three bytes are ef bf bd.
  const fs::path not_text = target_dir_ / "bad\xff.kvr";
  // Refused as open and create refuse it, not written under the name cut at the NUL.
  const fs::path with_nul = target_dir_ / std::string("cut\0.kvr", 8);
  const struct {
    fs::path destination;
    std::string message;
  } cases[] = {
      {tree_,
       "cannot write to " + tree_.string() + ": it is the file being exported; choose a new path"},
      {source_dir_ / "../trees/smith.kvr",
       "cannot write to " + (source_dir_ / "../trees/smith.kvr").string() +
           ": it is the file being exported; choose a new path"},
      {target_dir_ / "alias.kvr", "cannot write to " + (target_dir_ / "alias.kvr").string() +
                                      ": it is the file being exported; choose a new path"},
      {target_dir_ / "taken.kvr", "cannot create " + (target_dir_ / "taken.kvr").string() +
                                      ": a file with that name already exists; choose a new path"},
      {not_text, "cannot create " + (target_dir_ / "bad\xef\xbf\xbd.kvr").string() +
                     ": the name is not valid UTF-8 text; choose a new path"},
      {with_nul, "database: path contains a NUL byte"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(store_->save_as(tree_, c.destination)), c.message);
  EXPECT_EQ(test::file_bytes(target_dir_ / "taken.kvr"), "taken");
  EXPECT_FALSE(fs::exists(not_text));
  EXPECT_FALSE(fs::exists(target_dir_ / "cut"));
  EXPECT_FALSE(leaves_partial_files(target_dir_));
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM person"), 2);
}

// Covers what can become of a media name. Files that can be taken along are copied into media/
// beside the new tree under a fresh UUID; web addresses stay as they are; a missing file and the
// archive outside the tree's folder are named by absolute path. The picture from that same outside
// folder is copied.
TEST_F(SaveAs, MakesMediaPortable) {
  fs::create_directories(source_dir_ / "pics");
  fs::create_directories(dir_.path() / "elsewhere");
  write_file(source_dir_ / "pics/scan.JPG", "jpeg bytes");
  write_file(source_dir_ / "noext", "raw");
  write_file(source_dir_ / "dot.", "dot");
  write_file(dir_.path() / "elsewhere/archive.zip", "zip");
  write_file(dir_.path() / "elsewhere/face.png", "png");
  const std::string zip = (dir_.path() / "elsewhere/archive.zip").string();
  const std::string png = (dir_.path() / "elsewhere/face.png").string();
  // The first and eighth names reach one file by two spellings, and the archive is named both
  // absolutely and relatively.
  for (const std::string& name :
       {std::string("pics/scan.JPG"), std::string("gone.jpg"),
        std::string("https://example.com/a.jpg"), zip, png, std::string("noext"),
        std::string("dot."), std::string("./pics/scan.JPG"),
        std::string("../elsewhere/archive.zip")})
    add_media(name);
  ok(store_->save_as(tree_, destination_));

  const auto copied = [&](const std::string& original, const std::string& extension,
                          const std::string& bytes) {
    const std::string name = media_name(original);
    ASSERT_TRUE(name.starts_with("media/") && name.ends_with("." + extension)) << name;
    EXPECT_TRUE(test::is_uuid_v4(name.substr(6, 36))) << name;
    // "media/" has 6 characters, the UUID 36 and the dot 1, so a JPG name has 46. For "dot." the
    // extension is empty and the name ends in its dot, at 43.
    EXPECT_EQ(name.size(), 6 + 36 + 1 + extension.size()) << name;
    EXPECT_EQ(test::file_bytes(target_dir_ / name), bytes);
  };
  copied("pics/scan.JPG", "JPG", "jpeg bytes");
  copied("./pics/scan.JPG", "JPG", "jpeg bytes");
  // Copies are made per row, not per file: two rows for one picture get two names.
  EXPECT_NE(media_name("pics/scan.JPG"), media_name("./pics/scan.JPG"));
  copied(png, "png", "png");
  // A file without a dot gets the extension bin, while one that ends in a dot keeps its empty
  // extension.
  copied("noext", "bin", "raw");
  copied("dot.", "", "dot");
  // There is nothing to copy, so the name is made absolute and goes on pointing into the source
  // folder.
  EXPECT_EQ(media_name("gone.jpg"), (source_dir_ / "gone.jpg").string());
  EXPECT_EQ(media_name("https://example.com/a.jpg"), "https://example.com/a.jpg");
  EXPECT_EQ(media_name(zip), zip);
  // Read against the copy's folder it would name another file; absolute, it names the same.
  EXPECT_EQ(media_name("../elsewhere/archive.zip"),
            (source_dir_ / "../elsewhere/archive.zip").string());
  // Two copies of the scan, the picture, "noext" and "dot." make five; nothing was copied for the
  // other names.
  EXPECT_EQ(std::distance(fs::directory_iterator(target_dir_ / "media"), fs::directory_iterator()),
            5);
  // The open tree's names are unchanged.
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM media_item WHERE file_name='pics/scan.JPG'"), 1);
}

TEST_F(SaveAs, AFailedSaveRemovesEverythingItWrote) {
  write_file(source_dir_ / "a.jpg", "a");
  add_media("a.jpg");
  // Something appears at the destination just before publication.
  fault_injection::set_hook([&](Step step) {
    // By this step the check of the destination has passed, so the refusal has to come from
    // publication.
    if (step == Step::BeforePublish) write_file(destination_, "theirs");
  });
  EXPECT_EQ(error_text(store_->save_as(tree_, destination_)),
            "cannot create " + destination_.string() +
                ": a file with that name already exists; choose a new path");
  EXPECT_EQ(test::file_bytes(destination_), "theirs");
  // The folder made for the media may stay, but the copy of a.jpg in it must be gone.
  EXPECT_TRUE(fs::is_empty(target_dir_ / "media"));
  EXPECT_FALSE(leaves_partial_files(target_dir_));

  // The media folder cannot be made: the I/O error, and no copy left behind.
  fault_injection::set_hook({});
  const fs::path other = dir_.path() / "blocked" / "copy.kvr";
  fs::create_directories(other.parent_path());
  // A plain file holds the name of the folder, so creating media/ fails with ENOTDIR, error 20.
  write_file(other.parent_path() / "media", "a file, not a folder");
  EXPECT_EQ(error_text(store_->save_as(tree_, other)), "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists(other));
  EXPECT_FALSE(leaves_partial_files(other.parent_path()));
}

// The check of the open tree runs while the copy is written, and its failure still wins: the
// copy is thrown away.
TEST_F(SaveAs, ATreeThatFailsItsCheckIsNotCopied) {
  ok(db().execute_batch(
      "PRAGMA foreign_keys = OFF; INSERT INTO person_name(person_id, given) VALUES(41, 'Orphan');"
      "PRAGMA foreign_keys = ON;"));
  EXPECT_EQ(error_text(store_->save_as(tree_, destination_)),
            "SQLite foreign key check failed: 1 violations");
  EXPECT_FALSE(fs::exists(destination_));
  EXPECT_FALSE(leaves_partial_files(target_dir_));
}

// A save killed at any step leaves no destination or a complete tree that opens.
TEST_F(SaveAs, ASaveKilledBetweenStepsLeavesNothingOrAWholeTree) {
  write_file(source_dir_ / "a.jpg", "a");
  add_media("a.jpg");
  // Closed before the first fork, because an SQLite connection must not be carried into a child
  // process. Each child opens the tree for itself.
  ok(Store::close_kvr(std::move(*store_)));
  store_.reset();
  for (Step step : {Step::CopyVacuumed, Step::MediaCopied, Step::CopyClosed, Step::BeforePublish,
                    Step::Linked, Step::Published}) {
    SCOPED_TRACE(static_cast<int>(step));
    // The rounds share one folder. Only the published tree is removed, so a later save also has to
    // cope with the partial files and media of those killed before it.
    fs::remove(destination_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        // Leaving by _exit runs no destructors, so nothing is cleaned up, just as after a kill.
        fault_injection::set_hook([&](Step reached) {
          if (reached == step) ::_exit(3);
        });
        Store store = ok(Store::open_kvr(tree_));
        (void)store.save_as(tree_, destination_);
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // No means is refused here, so publication goes by hard link, and the destination exists from
    // Linked onwards. At the four earlier steps it must be absent.
    const bool published = step == Step::Linked || step == Step::Published;
    ASSERT_EQ(fs::exists(destination_), published);
    if (published) {
      ok(Store::validate_kvr(destination_));
      Store copy = ok(Store::open_kvr(destination_));
      EXPECT_EQ(count(connection(copy), "SELECT COUNT(*) FROM person"), 2);
      EXPECT_EQ(count(connection(copy), "SELECT COUNT(*) FROM op_history"), 0);
      ok(Store::close_kvr(std::move(copy)));
    }
  }
}

// A new document published where it was written: the same tree a copy would give, and no file
// left at its old name.
TEST_F(SaveAs, PublishesANewDocumentInPlace) {
  write_file(source_dir_ / "a.jpg", "a");
  add_media("a.jpg");
  // Read now, because the store is handed over below and its file leaves this path.
  const std::string modified = *ok(store_->get_metadata("modified_at"));
  Store document = std::move(*store_);
  store_.reset();
  ok(Store::publish_in_place(std::move(document), tree_, destination_));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(fs::exists(tree_.string() + suffix)) << suffix;
    // The main file belongs at the destination, so the empty suffix is let through: *suffix is
    // then the terminating zero, and the condition is false. At the old path all three must be
    // gone.
    EXPECT_FALSE(fs::exists(destination_.string() + suffix) && *suffix) << suffix;
  }
  const std::string name = media_name("a.jpg");
  EXPECT_EQ(test::file_bytes(target_dir_ / name), "a");
  Store published = ok(Store::open_kvr(destination_));
  EXPECT_EQ(count(connection(published), "SELECT COUNT(*) FROM person"), 2);
  EXPECT_EQ(count(connection(published), "SELECT COUNT(*) FROM op_history"), 0);
  EXPECT_GE(*ok(published.get_metadata("modified_at")), modified);
}

// Refused or failing, nothing appears at the destination and the media copied for it go.
TEST_F(SaveAs, ADocumentThatFailsItsCheckIsNeverPublished) {
  write_file(source_dir_ / "a.jpg", "a");
  write_file(target_dir_ / "taken.kvr", "taken");
  // Each case fails at a different point: the destination is taken, a row breaks a foreign key, or
  // the file is damaged after its last write.
  const struct {
    const char* name;
    fs::path destination;
    std::string rows;
    bool damage_after_last_write;
    std::string message;  // the start of it
  } cases[] = {
      {"taken", target_dir_ / "taken.kvr", "", false,
       "cannot create " + (target_dir_ / "taken.kvr").string() + ": a file with that name"},
      {"foreign keys", destination_,
       "PRAGMA foreign_keys = OFF; INSERT INTO person_name(person_id, given) VALUES(41, 'X');",
       false, "SQLite foreign key check failed: 1 violations"},
      {"damaged file", destination_, "", true, "database: database disk image is malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = source_dir_ / (std::string(c.name) + ".kvr");
    Store document = ok(Store::create_kvr(path, "New"));
    // Gives each document a picture to copy, so that there is something to clean up when
    // publication fails.
    ok(connection(document).execute(
        "INSERT INTO media_item(file_name, guid) VALUES('a.jpg', 'a')"));
    ok(connection(document).execute_batch(c.rows));
    fault_injection::set_hook([&](Step step) {
      if (step != Step::DocumentFinished || !c.damage_after_last_write) return;
      // Every page past the schema's first few zeroed.
      const std::string bytes = test::file_bytes(path);
      // Keeps the first 8 * 4096 = 32768 bytes and the length of the file. The file must be at
      // least that long, since the unsigned subtraction would wrap otherwise. The pages change
      // behind the connection's back, so the check has to read them from disk to notice.
      test::write_file(path, bytes.substr(0, 8 * 4096) + std::string(bytes.size() - 8 * 4096, 0));
    });
    const std::string message =
        error_text(Store::publish_in_place(std::move(document), path, c.destination));
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    EXPECT_FALSE(fs::exists(destination_));
    // The folder may be missing if the failure came before any copying; is_empty throws on a
    // missing path, so existence is tested first.
    EXPECT_FALSE(fs::exists(target_dir_ / "media") && !fs::is_empty(target_dir_ / "media"));
  }
  EXPECT_EQ(test::file_bytes(target_dir_ / "taken.kvr"), "taken");
}

}  // namespace
}  // namespace kvr_store
