/*
 * Drives the preview and migration calls with small GEDCOM, zip and other files written to a
 * temporary folder, then checks messages, row counts and the folders left behind. A preview
 * describes a source without importing it. A migration either adds the records to an open tree or
 * builds a new document, which takes the hash the source had when it was previewed. A preview can
 * also fill a KeptPreview, whose records a later migration to a new document may use up instead of
 * reading the file again. Several tests act in the middle of a migration, through the progress
 * callback or the store's fault hook, because the work folder exists only while the call runs.
 */
#include "kvr_migrate/migration.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "kvr_core/json_writer.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/kept_preview.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"
#include "source_files.hpp"
#include "source_import.hpp"

namespace kvr_migrate {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::write_file;
using testing::write_zip;

// 3 individuals, 1 family, 2 sources, no media, 1 note.
constexpr std::string_view SMALL =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 NOTE Came from Cork.\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n"
    "0 @S1@ SOUR\n1 TITL Parish register\n0 @S2@ SOUR\n1 TITL Census\n"
    "0 TRLR\n";
// The picture is named by a relative path, so a test decides whether it can be found by what it
// puts at media/p1.jpg.
constexpr std::string_view WITH_PHOTO =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OBJE\n2 FILE media/p1.jpg\n"
    "2 FORM jpg\n0 TRLR\n";

// Expected as a warning in a successful preview, not as an error: two GEDCOM entries make the
// archive unreadable, but it can still be described.
constexpr std::string_view ONE_GEDCOM =
    "unsupported format: Select/extract one GEDCOM entry; the archive must contain exactly one "
    "for automatic migration.";

// Inputs go to the folder "in" and new documents to "out", so a listing of "out" shows just what a
// migration left there. The open tree lies beside both folders and never appears in that listing.
class MigrationTest : public ::testing::Test {
 protected:
  // Writing the same name again in one test reuses the path, which is how a source is put back to
  // its first content between rounds.
  fs::path file(std::string_view name, std::string_view bytes) {
    return write_file(dir_.path() / "in" / name, bytes);
  }
  fs::path zip(std::string_view name, const std::vector<Entry>& entries) {
    // An archive may be a test's first input, so the folder may not exist yet; an existing one is
    // left as it is.
    fs::create_directories(dir_.path() / "in");
    return write_zip(dir_.path() / "in" / name, entries);
  }
  // The tree is made on the first call and shared by later ones in the same test, so rows from
  // several imports add up.
  kvr_store::Store& open_tree() {
    if (!store_) {
      auto made = kvr_store::Store::create_kvr(dir_.path() / "open.kvr", "Open");
      EXPECT_TRUE(made) << made.error().message();
      store_.emplace(std::move(*made));
    }
    return *store_;
  }
  std::int64_t count(kvr_store::Store& store, const char* sql) {
    // A failed query gives -1, which no row count can equal, so it cannot pass for an empty table.
    return connection(store).query_int64(sql).value_or(-1);
  }
  // Nothing but the expected entries beside the destination: no work folder is left.
  std::vector<std::string> out_folder() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "out")) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a literal list. Subfolders are not entered: a media folder shows up as one name,
    // whatever it holds.
    std::ranges::sort(names);
    return names;
  }

  kvr_test::TempDir dir_;
  // Declared after dir_ so that it is destroyed first and the database is closed before the folder
  // object goes away.
  std::optional<kvr_store::Store> store_;
};

// --- The preview ----------------------------------------------------------------------------

TEST_F(MigrationTest, PreviewOfAGedcomFileCountsItsRecords) {
  // Media counts FILE lines, not OBJE records: the one record with two files gives 2. Notes counts
  // every NOTE at any depth: two under the person, one under BIRT and the shared record give 4.
  const std::string text =
      "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NOTE One\n1 NOTE Two\n"
      "1 BIRT\n2 DATE 1900\n2 NOTE Born at home\n0 @M1@ OBJE\n1 FILE a.jpg\n1 FILE b.jpg\n"
      "0 @N1@ NOTE Shared\n0 TRLR\n";
  const fs::path path = file("tree.ged", text);
  auto described = preview(path);
  ASSERT_TRUE(described) << described.error().message();
  const std::string sha = file_sha256(path).value();
  // The whole text is compared, so a change in key order fails too. The path is inserted without
  // escaping, which works as long as the temporary folder's name needs none in JSON.
  EXPECT_EQ(kvr_core::json::to_text(*described),
            "{\"source_path\":\"" + path.string() +
                "\",\"source_format\":{\"kind\":\"gedcom\",\"version\":\"5.5.1\",\"sha256\":\"" +
                sha + "\",\"size\":" + std::to_string(text.size()) +
                "},\"file_size\":" + std::to_string(text.size()) + ",\"sha256\":\"" + sha +
                "\",\"readable\":true,\"warnings\":[],\"recommendations\":[\"Import into a new "
                ".kvr document, validate counts, then review duplicates.\"],\"records\":{"
                "\"individuals\":1,\"families\":0,\"sources\":0,\"media\":2,\"notes\":4,"
                "\"errors\":[]}}");
}

// An unreadable source is still a successful preview, with the reason in its warnings. An error
// comes back only for the last two checks, a path that does not exist and an SQLite database.
TEST_F(MigrationTest, PreviewTellsWhatEachSourceHolds) {
  std::vector<Entry> pictures;
  // Twelve entries, p0.jpg to p11.jpg, give the number that the warning must quote.
  for (int i = 0; i < 12; ++i) pictures.push_back({"p" + std::to_string(i) + ".jpg", "jpg"});
  struct Case {
    fs::path path;
    bool readable;
    std::vector<std::string> warnings;
    std::vector<std::string> recommendations;
  } cases[] = {
      {zip("one.zip", {{"tree.ged", std::string(SMALL)}, {"photos/a.jpg", "a"}}),
       true,
       {},
       {"This archive contains a GEDCOM file that can be imported."}},
      {zip("two.zip", {{"a.ged", std::string(SMALL)}, {"b.GEDCOM", std::string(SMALL)}}),
       false,
       {std::string(ONE_GEDCOM)},
       {"This archive contains a GEDCOM file that can be imported."}},
      {zip("pictures.zip", pictures),
       false,
       {"This archive has 12 entries but none appear to be genealogy files."},
       {}},
      {zip("backup.zip", {{"Family.ftm", "x"}}),
       false,
       {"This Family Tree Maker backup holds the tree in Family Tree Maker's own file format, "
        "which Kivora does not read."},
       {std::string(FTM_ADVICE)}},
      {file("family.ftm", "SQLite format 3"),
       false,
       {"This is a Family Tree Maker tree file. Kivora does not read Family Tree Maker's own "
        "file format; trees move between the two programs as GEDCOM."},
       {std::string(FTM_ADVICE)}},
      {file("jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"),
       false,
       {"gedcom: parse error: line 3: level jump too large"},
       {"Import into a new .kvr document, validate counts, then review duplicates."}},
  };
  // The files were all written while the array was being built, so the loop only reads them.
  // Record counts must be present exactly when the source is readable; the level jump from 1 to 67
  // therefore yields a warning and no counts.
  for (const Case& c : cases) {
    auto described = preview(c.path);
    ASSERT_TRUE(described) << c.path << ": " << described.error().message();
    EXPECT_EQ(described->readable, c.readable) << c.path;
    EXPECT_EQ(described->records.has_value(), c.readable) << c.path;
    EXPECT_EQ(described->warnings, c.warnings) << c.path;
    EXPECT_EQ(described->recommendations, c.recommendations) << c.path;
  }
  // This has to run before open_tree() creates the file at the same path. Only the first 19
  // characters are compared, which leaves out the rest of the system's wording.
  EXPECT_EQ(preview(dir_.path() / "open.kvr").error().message().substr(0, 19),
            "io: No such file or");
  // Now the same path holds a real database, and the answer changes from a missing file to a
  // refusal of its format.
  open_tree();
  EXPECT_EQ(preview(dir_.path() / "open.kvr").error().message(),
            "unsupported format: SQLite database, not a genealogy exchange file. Open Kivora .kvr "
            "documents with File \u2192 Open.");
}

// --- Import into the open tree --------------------------------------------------------------

TEST_F(MigrationTest, GedcomFileIsOneUndoableImport) {
  kvr_store::Store& store = open_tree();
  auto imported = migrate(store, file("small.ged", SMALL));
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(imported->message,
            "GEDCOM import: 3 individuals, 1 families, 2 sources, 0 media, 1 notes, 0 errors");
  EXPECT_EQ(imported->source_format.kind(), "gedcom");
  EXPECT_EQ(imported->source_sha256, file_sha256(dir_.path() / "in" / "small.ged").value());
  EXPECT_EQ(
      connection(store).query_text("SELECT kind || '|' || label FROM op_history").value_or(""),
      "import|Import small.ged");
  // One undo must remove all three people, which holds only if the whole import was recorded as a
  // single operation.
  ASSERT_TRUE(kvr_store::history::undo(connection(store)));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM person"), 0);
}

TEST_F(MigrationTest, ArchivesAndFamilyTreeMakerFiles) {
  const std::string backup_message =
      "Family Tree Maker backup: nothing was imported. The backup holds the tree in Family Tree "
      "Maker's own file format, which Kivora does not read. " +
      std::string(FTM_ADVICE);
  // The people column is a running total in the shared tree: photo.zip brings 1, both.zip adds the
  // 3 of SMALL to make 4, and the remaining sources import nothing, so it stays at 4. Reordering
  // the cases changes the expected numbers.
  struct Case {
    fs::path path;
    std::string message;
    std::int64_t people;
  } cases[] = {
      {zip("photo.zip", {{"tree.ged", std::string(WITH_PHOTO)}, {"media/p1.jpg", "jpg"}}),
       "Imported the archive's single GEDCOM entry. Review missing media warnings.", 1},
      {zip("both.zip", {{"tree.ftm", "x"}, {"export/tree.GED", std::string(SMALL)}}),
       "Imported the archive's single GEDCOM entry. Review missing media warnings.", 4},
      {zip("pictures.zip", {{"a.jpg", "a"}}),
       "The archive contains no genealogy records Kivora can read.", 4},
      {zip("backup.zip", {{"tree.ftm", "x"}}), backup_message, 4},
      {file("tree.ftm", "SQLite format 3"),
       "Family Tree Maker tree file: nothing was imported. Kivora does not read Family Tree "
       "Maker's own file format. " +
           std::string(FTM_ADVICE),
       4},
  };
  kvr_store::Store& store = open_tree();
  for (const Case& c : cases) {
    auto imported = migrate(store, c.path);
    ASSERT_TRUE(imported) << c.path << ": " << imported.error().message();
    EXPECT_EQ(imported->message, c.message) << c.path;
    // A source without importable records is not an error here: the call succeeds, the message
    // explains, and the import result stays empty.
    EXPECT_EQ(imported->import.has_value(), c.message.starts_with("Imported")) << c.path;
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM person"), c.people) << c.path;
  }
  // The picture is looked up beside the archive, where it is not.
  auto first = migrate(store, dir_.path() / "in" / "photo.zip");
  ASSERT_TRUE(first);
  // The list must be known to have an entry before front() is called, since front() on an empty
  // vector is undefined.
  ASSERT_FALSE(first->import->errors.empty());
  EXPECT_NE(first->import->errors.front().find("p1.jpg"), std::string::npos);
}

TEST_F(MigrationTest, WriterFailureReadsByTheSourcesKind) {
  const std::string twice = "0 HEAD\n0 @I1@ INDI\n0 @I1@ FAM\n0 TRLR\n";
  kvr_store::Store& store = open_tree();
  const std::string clash =
      "Missing or duplicate GEDCOM cross-reference @I1@: records on lines 2 and 3 share it";
  EXPECT_EQ(migrate(store, file("twice.ged", twice)).error().message(),
            "unsupported format: " + clash);
  EXPECT_EQ(migrate(store, zip("twice.zip", {{"t.ged", twice}})).error().message(),
            "store: " + clash);
  // The bytes are printed in hexadecimal and only the first four are shown: 68 65 6C 6C is "hell",
  // without the final "o".
  EXPECT_EQ(migrate(store, file("x.txt", "hello")).error().message(),
            "unsupported format: unrecognized file format (first bytes: [68, 65, 6C, 6C])");
  // None of the three failures may leave an entry in the undo history.
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM op_history"), 0);
}

// --- A new tree document --------------------------------------------------------------------

TEST_F(MigrationTest, NewDocumentFromAnArchiveWithMedia) {
  const fs::path source =
      zip("export.zip", {{"tree.ged", std::string(WITH_PHOTO)},
                         {"media/p1.jpg", "jpg"},
                         {"tree.ftm", "x"},
                         // Entries that would pose as the working document or its journal.
                         {"tree.kvr", "not a tree"},
                         {"tree.kvr-wal", "not a journal"}});
  fs::create_directories(dir_.path() / "out");
  const fs::path destination = dir_.path() / "out" / "Smith.kvr";
  std::vector<std::string> extracted;
  // Lists the work folder while it still exists. Only the first call that finds something is
  // recorded; later calls return at once, so the list is one moment's view and not a mixture.
  const Progress progress = [&](std::string_view, std::uint64_t, std::uint64_t) {
    if (!extracted.empty()) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "out")) {
      extracted.push_back(fs::relative(entry.path(), dir_.path() / "out").string());
    }
  };
  auto made = migrate_to_new(source, destination, file_sha256(source).value(), &progress);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(made->message, "Imported GEDCOM from archive.");
  EXPECT_EQ(made->source_format.kind(), "archive");
  ASSERT_FALSE(extracted.empty());
  // Takes the first component of a path relative to "out". If the first entry is the work folder
  // itself there is no slash, find() gives npos and substr() returns the whole name. This must
  // happen before the sort, which may move another entry to the front.
  const std::string work = extracted.front().substr(0, extracted.front().find('/'));
  EXPECT_TRUE(work.starts_with(".kivora-import-")) << work;
  std::ranges::sort(extracted);
  EXPECT_EQ(
      std::ranges::count_if(extracted, [](const std::string& p) { return p.ends_with("ftm"); }), 0);
  // The picture keeps its own folder under "archive", so the relative path in the GEDCOM file
  // still matches it.
  EXPECT_NE(std::ranges::find(extracted, work + "/archive/media/p1.jpg"), extracted.end());

  EXPECT_EQ(out_folder(), (std::vector<std::string>{"Smith.kvr", "media"}));
  ASSERT_TRUE(kvr_store::Store::validate_kvr(destination));
  auto opened = kvr_store::Store::open_kvr(destination);
  ASSERT_TRUE(opened) << opened.error().message();
  // The tree is named after the destination without its extension: Smith.kvr gives "Smith".
  EXPECT_EQ(opened->tree_name().value_or(""), "Smith");
  EXPECT_EQ(count(*opened, "SELECT COUNT(*) FROM person"), 1);
  EXPECT_EQ(count(*opened, "SELECT COUNT(*) FROM media_item"), 1);
}

// An archive made by the zip program on a system whose folders are written with backslashes:
// the entry "media\p1.jpg" lands in a folder media, where the GEDCOM file looks for it.
TEST_F(MigrationTest, NewDocumentFromAZipMadeArchiveWithABackslashName) {
  const fs::path staging = dir_.path() / "staging";
  write_file(staging / "tree.ged", WITH_PHOTO);
  // On a system with forward slashes a backslash is an ordinary character, so this makes one file
  // in the staging folder and no folder named media.
  write_file(staging / "media\\p1.jpg", "jpg");
  fs::create_directories(dir_.path() / "out");
  const fs::path source = dir_.path() / "made.zip";
  // Changing into the staging folder first keeps its path out of the entry names. The single
  // quotes stop the shell from treating the backslash as an escape.
  const std::string command =
      "cd '" + staging.string() + "' && zip -q '" + source.string() + "' tree.ged 'media\\p1.jpg'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  auto made = migrate_to_new(source, dir_.path() / "out" / "Made.kvr", file_sha256(source).value());
  ASSERT_TRUE(made) << made.error().message();
  ASSERT_TRUE(made->import);
  // An empty error list shows that the picture was found; a missing one is reported here by name,
  // as with photo.zip in the open tree.
  EXPECT_EQ(made->import->errors, std::vector<std::string>{});
  EXPECT_EQ(made->import->media, 1u);
  EXPECT_EQ(out_folder(), (std::vector<std::string>{"Made.kvr", "media"}));
}

TEST_F(MigrationTest, NewDocumentRefusals) {
  const fs::path good = file("small.ged", SMALL);
  const std::string sha = file_sha256(good).value();
  // A folder already has the destination's name, so the check must refuse anything that exists
  // there, not just files.
  fs::create_directories(dir_.path() / "out" / "Folder.kvr");
  const std::string unreadable =
      "unsupported format: No readable genealogy records. Export GEDCOM from Family Tree Maker "
      "first.";
  // The order of checks matters in the last four cases: they pass the hash of small.ged, which is
  // not theirs, yet expect the message about unreadable records or the missing file. Those must
  // therefore be found before the hashes are compared.
  struct Case {
    fs::path source;
    const char* destination;
    std::string sha;
    std::string message;
  } cases[] = {
      {good, "Folder.kvr", sha,
       "unsupported format: Destination already exists. Choose a new .kvr path."},
      {good, "Family.kvr.bak", sha, "unsupported format: Destination must end in .kvr"},
      {good, "Family", sha, "unsupported format: Destination must end in .kvr"},
      {good, "Family.kvr", std::string(64, '0'),
       "unsupported format: Source changed since preview. Preview it again."},
      {file("tree.ftm", "x"), "Family.kvr", sha, unreadable},
      {zip("two.zip", {{"a.ged", std::string(SMALL)}, {"b.ged", std::string(SMALL)}}), "Family.kvr",
       sha, unreadable},
      {file("jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"), "Family.kvr", sha, unreadable},
      {dir_.path() / "none.ged", "Family.kvr", sha, "io: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    auto made = migrate_to_new(c.source, dir_.path() / "out" / c.destination, c.sha);
    ASSERT_FALSE(made) << c.destination;
    EXPECT_EQ(made.error().message(), c.message) << c.source;
    EXPECT_EQ(out_folder(), std::vector<std::string>{"Folder.kvr"});
  }
  // The extension is matched without regard to case, so .KVR is accepted where .kvr.bak and no
  // extension were not.
  auto made = migrate_to_new(good, dir_.path() / "out" / "Family.KVR", sha);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(made->message,
            "GEDCOM import: 3 individuals, 1 families, 2 sources, 0 media, 1 notes, 0 errors");
}

TEST_F(MigrationTest, SourceChangedDuringTheMigrationLeavesNothing) {
  const fs::path source = file("small.ged", SMALL);
  fs::create_directories(dir_.path() / "out");
  // The hash argument is computed before the migration starts, so the first comparison passes. The
  // extra newline written here changes the file afterwards, and only a second look at the source
  // near the end can notice it.
  const Progress progress = [&](std::string_view, std::uint64_t, std::uint64_t) {
    write_file(source, std::string(SMALL) + "\n");
  };
  auto made = migrate_to_new(source, dir_.path() / "out" / "Family.kvr",
                             file_sha256(source).value(), &progress);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "unsupported format: Source changed during migration");
  EXPECT_TRUE(out_folder().empty());
}

// The new tree is checked after its last write, and one that fails is never left as the
// user's tree: no destination, no media beside it, no work folder.
TEST_F(MigrationTest, ANewDocumentThatFailsItsCheckIsNotPublished) {
  const fs::path source =
      zip("export.zip", {{"tree.ged", std::string(WITH_PHOTO)}, {"media/p1.jpg", "jpg"}});
  fs::create_directories(dir_.path() / "out");
  // The hook damages the working document once it is finished, through a second connection.
  // Foreign keys are switched off so that a name for person 99, who does not exist, can be
  // inserted; that is the one violation the error reports.
  kvr_store::fault_injection::set_hook([&](kvr_store::fault_injection::Step step) {
    if (step != kvr_store::fault_injection::Step::DocumentFinished) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "out")) {
      if (entry.path().filename() != "tree.kvr") continue;
      auto db = kvr_store::sqlite::Connection::open(entry.path(), SQLITE_OPEN_READWRITE);
      ASSERT_TRUE(db && db->execute_batch("PRAGMA foreign_keys = OFF; INSERT INTO "
                                          "person_name(person_id, given) VALUES(99, 'X')"));
    }
  });
  auto made =
      migrate_to_new(source, dir_.path() / "out" / "Family.kvr", file_sha256(source).value());
  // The hook outlives the call and refers to this test's folder, so it must be cleared before any
  // assertion can end the test early.
  kvr_store::fault_injection::set_hook({});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "store: SQLite foreign key check failed: 1 violations");
  // The media folder itself may stay, but the picture that was to go into it may not.
  EXPECT_EQ(out_folder(), std::vector<std::string>{"media"});
  EXPECT_TRUE(fs::is_empty(dir_.path() / "out" / "media"));
}

// Real files whose new documents must validate: two family records of one couple, records
// without a cross-reference, a UTF-16 file.
TEST_F(MigrationTest, NewDocumentsFromSharedSamples) {
  KVR_REQUIRE_TESTDATA(data);
  fs::create_directories(dir_.path() / "out");
  for (const char* name :
       {"gedcom555/REMARR.GED", "gedcom7/xref.ged", "gedcom555/555SAMPLE16LE.GED",
        "gedcom7/maximal70.ged", "misc/shakespeare.ged"}) {
    const fs::path source = data / "gedcom" / name;
    // Each document takes its sample's file name, such as REMARR.kvr, and the names differ, so no
    // sample meets a destination made by an earlier one.
    const fs::path destination = dir_.path() / "out" / (fs::path(name).stem().string() + ".kvr");
    auto made = migrate_to_new(source, destination, file_sha256(source).value());
    ASSERT_TRUE(made) << name << ": " << made.error().message();
    EXPECT_TRUE(kvr_store::Store::validate_kvr(destination)) << name;
  }
}

// --- Records kept by the workspace's preview ------------------------------------------------

TEST_F(MigrationTest, KeptRecordsMakeTheNewDocument) {
  const fs::path source = file("small.ged", SMALL);
  KeptPreview kept;
  auto described = preview(source, kept);
  ASSERT_TRUE(described) << described.error().message();
  EXPECT_TRUE(kept.holds());
  fs::create_directories(dir_.path() / "out" / "Taken.kvr");
  // A refused destination leaves them for the next try.
  auto refused = migrate_to_new(source, dir_.path() / "out" / "Taken.kvr", described->sha256, kept);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(kept.holds());

  const fs::path destination = dir_.path() / "out" / "Lee.kvr";
  auto made = migrate_to_new(source, destination, described->sha256, kept);
  ASSERT_TRUE(made) << made.error().message();
  // A successful migration uses the records up, while the refused destination above left them in
  // place.
  EXPECT_FALSE(kept.holds());
  EXPECT_EQ(made->message,
            "GEDCOM import: 3 individuals, 1 families, 2 sources, 0 media, 1 notes, 0 errors");
  EXPECT_EQ(made->source_sha256, described->sha256);
  EXPECT_EQ(out_folder(), (std::vector<std::string>{"Lee.kvr", "Taken.kvr"}));
  ASSERT_TRUE(kvr_store::Store::validate_kvr(destination));
  auto opened = kvr_store::Store::open_kvr(destination);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(count(*opened, "SELECT COUNT(*) FROM person"), 3);
}

// Nothing is held for a file that gives no records, one too large to hold, or past the
// keeping time; the migration then previews the file again and still succeeds.
TEST_F(MigrationTest, RecordsThatAreNotKept) {
  const fs::path source = file("small.ged", SMALL);
  const std::string sha = file_sha256(source).value();
  // The limit is one byte below the file's size, the closest case that must not be held.
  KeptPreview too_small(SMALL.size() - 1);
  // With a keeping time of zero the records are already too old when the migration asks for them.
  KeptPreview expired(KeptPreview::MAX_FILE_BYTES, std::chrono::seconds(0));
  KeptPreview unreadable;
  ASSERT_TRUE(preview(file("jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"), unreadable));
  ASSERT_TRUE(preview(source, too_small));
  ASSERT_TRUE(preview(source, expired));
  EXPECT_FALSE(unreadable.holds());
  EXPECT_FALSE(too_small.holds());
  fs::create_directories(dir_.path() / "out");
  auto made = migrate_to_new(source, dir_.path() / "out" / "Late.kvr", sha, expired);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_FALSE(expired.holds());

  // The next preview lets go of the last one's records, even of a file that gives none.
  KeptPreview replaced;
  ASSERT_TRUE(preview(source, replaced));
  ASSERT_TRUE(preview(file("jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"), replaced));
  EXPECT_FALSE(replaced.holds());
  ASSERT_TRUE(preview(source, replaced));
  // Asking with another path returns nothing and also drops what was held, so a caller cannot ask
  // again with the right one.
  EXPECT_FALSE(replaced.take(dir_.path() / "in" / "other.ged"));
  EXPECT_FALSE(replaced.holds());
}

// Records kept for a file that has changed since are never imported, whether the change shows
// in the file's size and times or only in its hash.
TEST_F(MigrationTest, KeptRecordsOfAnEditedSource) {
  fs::create_directories(dir_.path() / "out");
  // "Cork" and "Kent" both have four letters, so the size stays the same and the change is in the
  // content; the second variant adds a newline and so changes the size.
  const std::string same_size = std::string(SMALL).replace(SMALL.find("Cork"), 4, "Kent");
  for (const std::string& edited : {same_size, std::string(SMALL) + "\n"}) {
    // Each round starts from the original text again, because the previous one left its edited
    // version at this path.
    const fs::path source = file("small.ged", SMALL);
    KeptPreview kept;
    auto described = preview(source, kept);
    ASSERT_TRUE(described && kept.holds());
    write_file(source, edited);
    auto made = migrate_to_new(source, dir_.path() / "out" / "Family.kvr", described->sha256, kept);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(),
              "unsupported format: Source changed since preview. Preview it again.");
    // Unlike a refused destination, a changed source makes the held records useless, so they must
    // be gone after the failure.
    EXPECT_FALSE(kept.holds());
    EXPECT_TRUE(out_folder().empty());
  }
}

}  // namespace
}  // namespace kvr_migrate
