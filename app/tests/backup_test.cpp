/*
 * Checks the manifest format, the backup writer, the verification and the restore against real
 * files in temporary folders, down to exact error texts. One fixture builds a tree with people and
 * media, which the writer turns into an archive; the derived fixture assembles archives by hand so
 * that a chosen rule is broken. Folder listings are compared along with results, because a
 * leftover temporary file or a half-finished restore counts as a failure. Some state belongs to
 * the whole process: fault-injection switches and hooks are reset after each fixture test, and the
 * tests that change TMPDIR put it back themselves.
 */
#include "backup/backup.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kvr_core/sha256.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kivora_app::backup {
namespace {

using kvr_store::Store;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Makes missing parent folders and truncates an existing file, so a second call replaces the
// content. The stream closes on return, so the bytes can be read back at once.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because a directory iterator promises no order. Names that start with a dot are included,
// so a leftover partial archive shows up in the comparisons; subfolders are named but not entered.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

std::string hex_of(std::string_view text) {
  return kvr_core::sha256_hex(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Unwraps a result and reports its error as a test failure. The requires-expression picks, at
// compile time, between errors that offer message() and errors that can be streamed as they are. A
// void result is only checked, and any other value is moved out instead of copied.
template <typename T, typename E>
T ok(std::expected<T, E> result) {
  EXPECT_TRUE(result.has_value());
  if constexpr (requires { result.error().message(); }) {
    if (!result) ADD_FAILURE() << result.error().message();
  } else {
    if (!result) ADD_FAILURE() << result.error();
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// --- The manifest -----------------------------------------------------------------------------

Manifest sample_manifest() {
  // Fixed values, the time included, let a test compare the serialized text character by
  // character.
  return {.format = "kivora-backup",
          .version = 1,
          .created_at = "unix:1700000000",
          .app_version = "0.4.2",
          .tree_file = "family.kvr",
          .includes_media = false,
          .entries = {{"tree.db", hex_of(""), 0}},
          .tree_id = std::nullopt,
          .auto_backup = false};
}

TEST(ManifestTest, WritesCompactKeysInOrderAndOmitsAbsentOnes) {
  Manifest manifest = sample_manifest();
  // An absent tree_id and a false auto_backup leave no key behind. Once set, both follow the
  // entries, tree_id first.
  const std::string bare =
      R"({"format":"kivora-backup","version":1,"created_at":"unix:1700000000",)"
      R"("app_version":"0.4.2","tree_file":"family.kvr","includes_media":false,"entries":[)"
      R"({"name":"tree.db","sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","size":0}]})";
  EXPECT_EQ(manifest.serialize(), bare);
  manifest.tree_id = "abc";
  manifest.auto_backup = true;
  EXPECT_THAT(manifest.serialize(),
              ::testing::EndsWith(R"(],"tree_id":"abc","auto_backup":true})"));
  EXPECT_EQ(ok(Manifest::parse(manifest.serialize())), manifest);
}

TEST(ManifestTest, ReaderAcceptsOptionalFormsAndRefusesBadTypes) {
  // The head ends with a comma and has no closing brace, so each case can add its own entries,
  // extra keys and ending.
  const std::string head =
      R"({"format":"x","version":2,"created_at":"c","app_version":"a","tree_file":"t",)"
      R"("includes_media":true,)";
  // The unknown key "extra" inside the entry shows that the reader skips unknown keys at that
  // level too.
  const std::string entries = R"("entries":[{"name":"tree.db","sha256":"s","size":3,"extra":1}])";
  struct Case {
    std::string text;
    bool reads;
  };
  // The optional keys differ: tree_id may be null, auto_backup may not. An unknown key is skipped,
  // but a known key given twice is refused. Numbers must fit their fields: a size of -1 fails, and
  // so does version 4294967296, which is 2^32 and one more than an unsigned 32-bit integer holds.
  // Text after the closing brace is refused as well. An empty entries list still reads, because
  // the rule about tree.db is checked later, during verification.
  const std::vector<Case> cases = {
      {head + entries + "}", true},
      {head + entries + R"(,"tree_id":null})", true},
      {head + entries + R"(,"unknown":[1,2]})", true},
      {head + R"("entries":[]})", true},
      {head + "\"auto_backup\":false}", false},  // no entries
      {head + entries + R"(,"auto_backup":null})", false},
      {head + entries + R"(,"tree_id":5})", false},
      {head + entries + R"(,"format":"again"})", false},
      {head + R"("entries":[{"name":"tree.db","sha256":"s","size":-1}]})", false},
      {R"({"format":"x","version":4294967296,"created_at":"c","app_version":"a","tree_file":"t","includes_media":true,)" +
           entries + "}",
       false},
      {head + entries + "} x", false},
  };
  for (const Case& c : cases) {
    auto parsed = Manifest::parse(c.text);
    EXPECT_EQ(parsed.has_value(), c.reads) << c.text;
    // The accepted cases either leave both optional keys out or give a null tree_id, so the reader
    // must fall back to no id and to a backup that is not automatic.
    if (parsed && c.reads) {
      EXPECT_FALSE(parsed->tree_id);
      EXPECT_FALSE(parsed->auto_backup);
      EXPECT_EQ(parsed->format, "x");
    }
  }
}

// --- Archives written by hand, to tamper with ---------------------------------------------------

struct Part {
  std::string name;
  std::string content;
};

// Writes the parts in the given order and lets names repeat, which the duplicate test depends on.
// The ASSERT macros need a function returning void, and a failure in here ends this helper but not
// the test that called it.
void write_zip(const fs::path& path, const std::vector<Part>& parts) {
  auto file = kvr_core::file::File::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(file);
  auto zip = kvr_zip::ZipWriter::create(std::move(*file));
  ASSERT_TRUE(zip);
  for (const Part& part : parts) {
    kvr_zip::SpanReader source(
        std::span(reinterpret_cast<const std::uint8_t*>(part.content.data()), part.content.size()));
    ASSERT_TRUE(zip->add_entry(part.name, source, part.content.size()));
  }
  // `finish` consumes the writer, hence the move. The flush is attempted only when finishing gave
  // a file, because && stops at the first failure.
  auto finished = std::move(*zip).finish();
  ASSERT_TRUE(finished && finished->flush());
}

// Digest and size come from the real content, so the entry matches its part until a test alters
// one of them.
ManifestEntry entry_of(const Part& part) {
  return {part.name, hex_of(part.content), part.content.size()};
}

class BackupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs after a failed assertion too, so refused operations and hooks never reach the next
    // test.
    kvr_store::fault_injection::refuse(false, false);
    kvr_store::fault_injection::set_hook({});
  }

  // A tree with two people and media named in every way a tree may name them.
  Store make_tree() {
    // Sets `tree_path_` as a side effect, so a test has to call this before it uses that path. The
    // store is returned open, which is why the -shm and -wal files appear in listings of its
    // folder.
    tree_path_ = dir_.path() / "family.kvr";
    Store store = ok(Store::create_kvr(tree_path_, "Family"));
    for (const char* given : {"Ada", "Bert"}) {
      kvr_core::model::PersonName name;
      name.given = std::string(given);
      name.preferred = true;
      ok(store.create_person({{name}}));
    }
    write_text(dir_.path() / "media/photo.jpg", "jpeg bytes");
    write_text(dir_.path() / "media/sub/b.png", "png bytes");
    write_text(dir_.path() / "elsewhere.jpg", "outside");
    // Six names lead to two archived files. The backslash and slash spellings of sub/b.png mean
    // one file, which is stored once. missing.jpg has no file and is left out without an error.
    // Both names for elsewhere.jpg, the plain one and the one that climbs out of media/, point
    // outside the media folder and are left out too.
    for (const char* name : {"media/photo.jpg", "media\\sub\\b.png", "media/sub/b.png",
                             "media/missing.jpg", "elsewhere.jpg", "media/../elsewhere.jpg"})
      ok(store.add_media_file(name, std::nullopt));
    return store;
  }

  std::vector<std::string> entry_names(const Manifest& manifest) {
    std::vector<std::string> names;
    for (const auto& entry : manifest.entries) names.push_back(entry.name);
    return names;
  }

  kvr_test::TempDir dir_;
  kvr_test::TempDir out_;
  fs::path tree_path_;
};

TEST_F(BackupTest, BacksUpVerifiesAndRestoresATreeWithMedia) {
  Store store = make_tree();
  const fs::path backup = out_.path() / "family.kvrb";
  Manifest manifest = ok(create_backup_as(store, tree_path_, backup, true, false));
  // The tree comes first and media names use forward slashes. Other tests rely on this order when
  // they take entry 0 as the tree.
  EXPECT_EQ(entry_names(manifest),
            (std::vector<std::string>{"tree.db", "media/photo.jpg", "media/sub/b.png"}));
  EXPECT_TRUE(manifest.includes_media);
  EXPECT_EQ(manifest.tree_file, "family.kvr");
  EXPECT_EQ(manifest.tree_id, ok(store.tree_id()));
  EXPECT_THAT(manifest.created_at, StartsWith("unix:"));
  EXPECT_EQ(manifest.app_version, kvr_store::APP_VERSION);
  // The two listings show that neither the temporary archive nor the database snapshot outlives
  // the call. The -shm and -wal files belong to the store, which is still open.
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"family.kvrb"});
  EXPECT_EQ(names_in(dir_.path()),
            (std::vector<std::string>{"elsewhere.jpg", "family.kvr", "family.kvr-shm",
                                      "family.kvr-wal", "media"}));

  EXPECT_EQ(ok(backup_info(backup.string())), manifest);

  kvr_test::TempDir target;
  const fs::path restored = target.path() / "copy.kvr";
  EXPECT_EQ(ok(restore_backup(backup, restored, true)), manifest);
  EXPECT_EQ(read_text(target.path() / "media/photo.jpg"), "jpeg bytes");
  EXPECT_EQ(read_text(target.path() / "media/sub/b.png"), "png bytes");
  // Listed before the restored tree is opened, since an open store keeps its own -shm and -wal
  // files beside the tree.
  EXPECT_EQ(names_in(target.path()), (std::vector<std::string>{"copy.kvr", "media"}));
  Store copy = ok(Store::open_kvr(restored));
  EXPECT_EQ(ok(copy.stats()), ok(store.stats()));
  EXPECT_EQ(ok(copy.tree_id()), ok(store.tree_id()));
}

TEST_F(BackupTest, WithoutMediaTheManifestListsTheTreeAlone) {
  Store store = make_tree();
  Manifest manifest = ok(create_backup_as(store, tree_path_, out_.path() / "a.kvrb", false, true));
  EXPECT_EQ(entry_names(manifest), std::vector<std::string>{"tree.db"});
  EXPECT_FALSE(manifest.includes_media);
  EXPECT_TRUE(manifest.auto_backup);
  EXPECT_THAT(manifest.serialize(), ::testing::EndsWith(R"("auto_backup":true})"));
}

TEST_F(BackupTest, NeverReplacesAnExistingPath) {
  Store store = make_tree();
  const fs::path taken = out_.path() / "taken.kvrb";
  write_text(taken, "mine");
  EXPECT_EQ(create_backup_as(store, tree_path_, taken, false, false).error(),
            "Choose a new backup path: " + taken.string() + " already exists");
  EXPECT_EQ(read_text(taken), "mine");
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"taken.kvrb"});

  std::vector<fs::path> candidates = {out_.path() / "b1.kvrb", out_.path() / "b2.kvrb"};
  write_text(candidates[0], "first");
  // Candidates are tried in order: b1 is taken, so b2 is published. That uses up the list, so the
  // same call then fails with the same text as a call with no candidates at all.
  PublishedBackup published = ok(create_auto_backup(store, tree_path_, candidates, false, true));
  EXPECT_EQ(published.path, candidates[1]);
  EXPECT_EQ(
      create_auto_backup(store, tree_path_, std::vector<fs::path>{candidates}, false, true).error(),
      "no free backup name");
  EXPECT_EQ(create_auto_backup(store, tree_path_, {}, false, true).error(), "no free backup name");
  EXPECT_EQ(names_in(out_.path()), (std::vector<std::string>{"b1.kvrb", "b2.kvrb", "taken.kvrb"}));
}

TEST_F(BackupTest, PublishesByRenameOrCopyWithoutHardLinks) {
  Store store = make_tree();
  for (bool renames : {false, true}) {
    SCOPED_TRACE(renames ? "copy" : "rename");
    // Hard links are refused on both passes. When `renames` is true, renames are refused as well,
    // so the first pass has to publish by renaming and the second by copying.
    kvr_store::fault_injection::refuse(true, renames);
    std::vector<kvr_store::fault_injection::Step> steps;
    // The hook refers to a vector that lives for one pass only. The next pass installs its own
    // hook before it writes a backup, and TearDown clears the last one.
    kvr_store::fault_injection::set_hook([&](auto step) { steps.push_back(step); });
    const fs::path backup = out_.path() / (renames ? "copy.kvrb" : "rename.kvrb");
    ok(create_backup_as(store, tree_path_, backup, true, false));
    using kvr_store::fault_injection::Step;
    EXPECT_THAT(steps, ::testing::Contains(renames ? Step::CopyCreated : Step::Renamed));
    EXPECT_THAT(steps, ::testing::Not(::testing::Contains(Step::Linked)));
    ok(backup_info(backup.string()));
  }
  EXPECT_EQ(names_in(out_.path()), (std::vector<std::string>{"copy.kvrb", "rename.kvrb"}));
}

// A writer killed after building leaves only its temporary archive (which a later backup
// sweeps); killed once the final name exists, it leaves a complete backup.
TEST_F(BackupTest, AKilledWriterLeavesNoFinalFileOrACompleteOne) {
  using kvr_store::fault_injection::Step;
  Store store = make_tree();
  for (Step kill_at : {Step::BackupBuilt, Step::Linked}) {
    const fs::path backup = out_.path() / (kill_at == Step::Linked ? "linked.kvrb" : "built.kvrb");
    // The writer runs in a child process, so it can be stopped halfway while the test lives on to
    // inspect the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kvr_store::fault_injection::set_hook([&](Step step) {
        // `_exit` runs no destructors and no exit handlers, so the writer's own cleanup is
        // skipped, as it would be in a real kill.
        if (step == kill_at) ::_exit(7);
      });
      (void)create_backup_as(store, tree_path_, backup, true, false);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 7 proves that the hook saw the chosen step; 0 would mean the backup ran to its end
    // without reaching it.
    EXPECT_EQ(WEXITSTATUS(status), 7);
    if (kill_at == Step::Linked) {
      ok(backup_info(backup.string()));
    } else {
      EXPECT_FALSE(fs::exists(backup));
    }
  }
  for (const std::string& name : names_in(out_.path()))
    if (name != "linked.kvrb") {
      EXPECT_THAT(name, StartsWith(".kivora-backup-"));
    }
  // The three names are linked.kvrb and two temporary archives. A hard link adds a second name to
  // the file, so the child killed right after linking leaves its temporary name as well. The
  // second run does not sweep the first one's partial, which is far too fresh.
  EXPECT_EQ(names_in(out_.path()).size(), 3u);
}

TEST_F(BackupTest, StalePartialsGoOnlyWhenOldRegularAndNamedExactly) {
  const std::string uuid = "0123abcd-4567-89ef-0123-456789abcdef";
  const std::string upper = "0123ABCD-4567-89EF-0123-456789ABCDEF";
  const fs::path folder = out_.path();
  const auto make = [&](const std::string& name, int hours_old) {
    // The content has to be written before the time is set back, because writing would move the
    // modification time to the present again.
    write_text(folder / name, "partial");
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(hours_old);
    const auto secs = std::chrono::system_clock::to_time_t(when);
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
  };
  // Only the first two qualify at the 24-hour limit used below. The third has upper-case hex
  // digits, the fourth has an extra letter before the suffix, and the fifth is an hour too young.
  make(".kivora-backup-" + uuid + ".partial", 25);
  make(".osmerine-backup-" + uuid + ".partial", 25);
  make(".kivora-backup-" + upper + ".partial", 25);
  make(".kivora-backup-" + uuid + "x.partial", 25);
  make(".kivora-backup-1123abcd-4567-89ef-0123-456789abcdef.partial", 23);
  fs::create_directory(folder / (".kivora-backup-2123abcd-4567-89ef-0123-456789abcdef.partial"));
  // The link is made before its target, which a symbolic link permits. Code that followed it would
  // find a regular file 25 hours old and take the link for a stale partial.
  fs::create_symlink(folder / "target",
                     folder / ".kivora-backup-3123abcd-4567-89ef-0123-456789abcdef.partial");
  make("target", 25);
  const auto removed = remove_stale_partials(folder, std::chrono::hours(24));
  std::vector<std::string> removed_names;
  for (const auto& path : removed) removed_names.push_back(path.filename().string());
  std::ranges::sort(removed_names);
  EXPECT_EQ(removed_names, (std::vector<std::string>{".kivora-backup-" + uuid + ".partial",
                                                     ".osmerine-backup-" + uuid + ".partial"}));
  // Eight names were made: five partial files, a folder, a link and its target. Two of them are
  // removed, which leaves six.
  EXPECT_EQ(names_in(folder).size(), 6u);
  // A folder that does not exist gives an empty result and not an error, even with an age limit of
  // zero.
  EXPECT_TRUE(remove_stale_partials(folder / "missing", std::chrono::hours(0)).empty());
}

TEST_F(BackupTest, ATreeFailingItsCheckLeavesNothing) {
  Store store = make_tree();
  const std::string old_partial = ".kivora-backup-0123abcd-4567-89ef-0123-456789abcdef.partial";
  write_text(out_.path() / old_partial, "old");
  // A time one second after the epoch makes this partial old enough to be swept. It must still be
  // there at the end, because a backup that fails does not clear away older partials.
  struct timespec times[2] = {{1, 0}, {1, 0}};
  ::utimensat(AT_FDCWD, (out_.path() / old_partial).c_str(), times, 0);
  // A child row whose parent is missing fails the foreign-key check.
  ok(
      connection(store).execute_batch("PRAGMA foreign_keys=OFF; INSERT INTO person_name(person_id) "
                                      "VALUES(999999); PRAGMA foreign_keys=ON;"));
  // Switching foreign_keys back on does not recheck rows already stored, so the orphan goes
  // unnoticed until the backup checks the tree.
  auto failed = create_backup_as(store, tree_path_, out_.path() / "bad.kvrb", false, false);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error(), HasSubstr("SQLite foreign key check failed"));
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{old_partial});
}

TEST_F(BackupTest, RefusesASnapshotPathThatIsNotUtf8) {
  // In UTF-8 the byte E9 starts a three-byte sequence and needs continuation bytes after it. A
  // space follows here, so the folder name is not valid text.
  const fs::path folder = dir_.path() / "caf\xE9 o'brien";
  fs::create_directory(folder);
  Store store = ok(Store::create_kvr(folder / "t.kvr", "T"));
  auto failed = create_backup_as(store, folder / "t.kvr", out_.path() / "t.kvrb", false, false);
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error(), StartsWith("VACUUM INTO failed: the tree's folder"));
  EXPECT_TRUE(names_in(out_.path()).empty());
  // The refusal leaves no snapshot in the tree's folder either; the two extra files belong to the
  // open store.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"t.kvr", "t.kvr-shm", "t.kvr-wal"}));

  // A single quote in a valid name is only a character of the bound path.
  const fs::path quoted = dir_.path() / "o'brien's";
  fs::create_directory(quoted);
  Store other = ok(Store::create_kvr(quoted / "t.kvr", "T"));
  ok(create_backup_as(other, quoted / "t.kvr", out_.path() / "q.kvrb", false, false));
}

// --- Verification ---------------------------------------------------------------------------

class TamperTest : public BackupTest {
 protected:
  // An archive of the given entries whose manifest lists `listed` (default: every entry).
  fs::path archive_of(const std::vector<Part>& parts, std::optional<Manifest> manifest = {}) {
    // Without a manifest argument, the entries are derived from the parts and the archive is
    // consistent. A manifest that is passed in is written as given, so it may list entries the
    // archive lacks or describe them wrongly.
    Manifest m = manifest.value_or(sample_manifest());
    if (!manifest) {
      m.entries.clear();
      for (const Part& part : parts) m.entries.push_back(entry_of(part));
    }
    std::vector<Part> all = parts;
    // Added after the entries were collected, so the manifest does not list itself, and added
    // last, so the parts keep their positions in the archive.
    all.push_back({"manifest.json", m.serialize()});
    const fs::path path = out_.path() / fmt_name();
    write_zip(path, all);
    return path;
  }
  // The counter gives each archive its own name, so one test can hold several at the same time.
  std::string fmt_name() { return "t" + std::to_string(count_++) + ".kvrb"; }

  // Gets the bytes of a genuine tree.db by making a real backup and reading its first entry. The
  // backup is then deleted, so the output folder holds just the archives the test writes itself.
  std::string tree_bytes() {
    Store store = make_tree();
    const fs::path backup = out_.path() / "real.kvrb";
    ok(create_backup_as(store, tree_path_, backup, false, false));
    auto archive = ok(kvr_zip::ZipArchive::open(backup));
    auto bytes = ok(archive.read(0));
    fs::remove(backup);
    return std::string(bytes.begin(), bytes.end());
  }

  int count_ = 0;
};

TEST_F(TamperTest, EveryManifestCheckGivesItsText) {
  const Part tree{"tree.db", "not really a database"};
  const Part photo{"media/a.jpg", "photo"};
  // Starts from a manifest that correctly lists both the tree and the photo, then applies one
  // change. A change that does nothing is still useful: with an archive holding the tree alone,
  // the photo becomes the missing entry.
  const auto with = [&](auto change) {
    Manifest m = sample_manifest();
    m.entries = {entry_of(tree), entry_of(photo)};
    change(m);
    return m;
  };
  struct Case {
    std::string label;
    fs::path archive;
    std::string expected;
  };
  // An archive may break several rules, so the expected text also fixes the order of the checks.
  // The format case holds tree.db alone although its manifest lists the photo too, yet the format
  // is what gets reported. In the size case the photo has 5 bytes and the manifest says 9. In the
  // digest case "phot0" is as long as "photo", so the size check passes and only the digest can
  // tell them apart.
  std::vector<Case> cases = {
      {"no manifest", {}, "backup has no manifest.json"},
      {"format", archive_of({tree}, with([](Manifest& m) { m.format = "zip"; })),
       "not a Kivora backup (format: zip)"},
      {"version", archive_of({tree}, with([](Manifest& m) { m.version = 2; })),
       "Unsupported backup version"},
      {"two trees",
       archive_of({tree}, with([&](Manifest& m) { m.entries.push_back(entry_of(tree)); })),
       "Backup must declare exactly one tree.db"},
      {"no tree",
       archive_of({photo}, with([](Manifest& m) { m.entries.erase(m.entries.begin()); })),
       "Backup must declare exactly one tree.db"},
      // The unsafe name is found before the missing photo entry is looked for.
      {"unsafe",
       archive_of({tree}, with([](Manifest& m) { m.entries.push_back({"../x", hex_of(""), 0}); })),
       "Backup contains an unsafe entry path"},
      {"missing", archive_of({tree}, with([](Manifest&) {})),
       "backup is missing entry media/a.jpg"},
      {"size", archive_of({tree, photo}, with([](Manifest& m) { m.entries[1].size = 9; })),
       "entry media/a.jpg size mismatch"},
      {"digest", archive_of({tree, {"media/a.jpg", "phot0"}}, with([](Manifest&) {})),
       "entry media/a.jpg failed integrity check"},
      {"upper case", archive_of({tree, photo}, with([](Manifest& m) {
                                  // Digests are compared as text, so the right digest in capital
                                  // letters still counts as a mismatch.
                                  for (char& c : m.entries[1].sha256) c = std::toupper(c);
                                })),
       "entry media/a.jpg failed integrity check"},
  };
  // `archive_of` always adds a well-formed manifest, so the archive without one and the archive
  // with a malformed one are written directly. The first case had an empty path until now.
  write_zip(out_.path() / "plain.zip", {tree});
  cases[0].archive = out_.path() / "plain.zip";
  write_zip(out_.path() / "bad.kvrb", {tree, {"manifest.json", "{\"format\":1}"}});
  // The column can be counted in {"format":1}: the brace is column 1, the quoted key fills 2 to 9,
  // the colon is 10, and the offending 1 is 11.
  cases.push_back({"json", out_.path() / "bad.kvrb",
                   "bad manifest: invalid type: integer `1`, "
                   "expected a string at line 1 column 11"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reading the info and restoring must refuse an archive with the same text, and the refused
    // restore must not create its destination.
    EXPECT_EQ(backup_info(c.archive.string()).error(), c.expected);
    EXPECT_EQ(restore_backup(c.archive, out_.path() / "r.kvr", false).error(), c.expected);
    EXPECT_FALSE(fs::exists(out_.path() / "r.kvr"));
  }
}

TEST_F(TamperTest, OpeningFailuresAndAChangedByte) {
  // Only the start is compared, because the rest is the system's own description of the failure.
  EXPECT_THAT(backup_info((out_.path() / "none.kvrb").string()).error(),
              StartsWith("cannot read " + (out_.path() / "none.kvrb").string() + ": "));
  write_text(out_.path() / "junk.kvrb", "not a zip at all");
  EXPECT_EQ(backup_info((out_.path() / "junk.kvrb").string()).error(),
            "invalid backup: not a ZIP archive (missing end-of-central-directory)");

  Store store = make_tree();
  const fs::path backup = out_.path() / "real.kvrb";
  ok(create_backup_as(store, tree_path_, backup, true, false));
  std::string bytes = read_text(backup);
  bytes[bytes.size() / 2] ^= 0x01;  // inside tree.db's compressed data
  write_text(backup, bytes);
  auto failed = backup_info(backup.string());
  ASSERT_FALSE(failed);
  // Which check trips first depends on what the flipped bit does to the decompression: the stream
  // may become unreadable, or it may still unpack to the wrong length or the wrong bytes. Any of
  // these texts is accepted, but success is not.
  EXPECT_THAT(failed.error(), ::testing::AnyOf(StartsWith("CRC mismatch for entry tree.db"),
                                               StartsWith("corrupt archive"),
                                               StartsWith("size mismatch for entry tree.db"),
                                               StartsWith("entry tree.db failed")));
}

TEST_F(TamperTest, DuplicateExtraAndLegacyEntries) {
  const Part tree{"tree.db", tree_bytes()};
  // Of two entries named alike, the first is the one checked and restored.
  Manifest m = sample_manifest();
  // The other accepted format name; the info call must hand it back unchanged.
  m.format = "osmerine-backup";
  m.entries = {entry_of(tree)};
  // The manifest describes the first tree.db, so a reader that picked the second one would meet
  // "other" and fail. extra.txt is not listed in the manifest, and that alone does not make the
  // backup bad.
  const fs::path legacy = archive_of({tree, {"tree.db", "other"}, {"extra.txt", "x"}}, m);
  EXPECT_EQ(ok(backup_info(legacy.string())).format, "osmerine-backup");
  ok(restore_backup(legacy, out_.path() / "legacy.kvr", true));
  EXPECT_EQ(read_text(out_.path() / "legacy.kvr"), tree.content);

  // A tree.db that is not a tree document passes the manifest and fails staging.
  const fs::path fake = archive_of({{"tree.db", "plain text"}});
  // Size and digest match the entry, so this call succeeds: it compares the archive with its
  // manifest and does not open the tree as a database.
  ok(backup_info(fake.string()));
  auto staged = check_restorable_file(ok(kvr_core::file::File::open(fake, O_RDONLY)));
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().kind, VerifyError::Kind::Invalid);
  EXPECT_THAT(staged.error().text, HasSubstr("not a database"));
}

TEST(VerifyErrorTest, ClassifiesValidationFailures) {
  using kvr_store::SqliteError;
  using kvr_store::StoreError;
  struct Case {
    StoreError error;
    VerifyError::Kind kind;
  };
  // Invalid is a verdict on the backup's content, while Unverified means that the surroundings
  // prevented a check, as with a busy database, a read error or a full disk. An SQLite extended
  // code carries its primary code in the low byte, so SQLITE_CORRUPT_INDEX counts as corruption.
  // SQLITE_ERROR_MISSING_COLLSEQ is why the low byte is not enough: its primary code is
  // SQLITE_ERROR, which alone is Invalid, yet it must come out as Unverified.
  const std::vector<Case> cases = {
      {StoreError::message_text("refused"), VerifyError::Kind::Invalid},
      {SqliteError{0, "no rows"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_ERROR, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_CORRUPT_INDEX, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_NOTADB, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_CONSTRAINT_UNIQUE, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_TOOBIG, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_MISMATCH, "x"}, VerifyError::Kind::Invalid},
      {SqliteError{SQLITE_ERROR_MISSING_COLLSEQ, "x"}, VerifyError::Kind::Unverified},
      {SqliteError{SQLITE_BUSY, "x"}, VerifyError::Kind::Unverified},
      {SqliteError{SQLITE_IOERR_READ, "x"}, VerifyError::Kind::Unverified},
      {SqliteError{SQLITE_FULL, "x"}, VerifyError::Kind::Unverified},
      {SqliteError{SQLITE_CANTOPEN, "x"}, VerifyError::Kind::Unverified},
  };
  for (const Case& c : cases) {
    const VerifyError sorted = classify_validation_error(c.error);
    EXPECT_EQ(sorted.kind, c.kind) << c.error.message();
    EXPECT_EQ(sorted.text, c.error.message());
  }
  // The "could not verify" prefix is added by message(); the loop above shows that `text` keeps
  // the original wording. An unexpected end of file counts as trouble with reading, while a file
  // that is not a ZIP archive is a verdict on the backup.
  EXPECT_EQ(VerifyError::unverified("cannot read the backup: x").message(),
            "could not verify the backup: cannot read the backup: x");
  EXPECT_EQ(zip_verify_error(kvr_zip::ZipError::unexpected_eof()).message(),
            "could not verify the backup: cannot read the backup: unexpected end of file");
  EXPECT_EQ(zip_verify_error(kvr_zip::ZipError{kvr_zip::ZipError::NotZip{}}).kind,
            VerifyError::Kind::Invalid);
}

// --- Staging and restoring --------------------------------------------------------------------

TEST_F(BackupTest, TheTrialRestoreLeavesNothingAndStagesPrivately) {
  Store store = make_tree();
  const fs::path backup = out_.path() / "family.kvrb";
  Manifest manifest = ok(create_backup_as(store, tree_path_, backup, true, false));

  kvr_test::TempDir temp;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer. Afterwards `old` is only tested for null,
  // which tells an unset variable from one that had a value.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  // The result is kept and not unwrapped until TMPDIR is back in place.
  auto checked = check_restorable_file(ok(kvr_core::file::File::open(backup, O_RDONLY)));
  old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
  EXPECT_EQ(ok(std::move(checked)), manifest);
  EXPECT_TRUE(names_in(temp.path()).empty());

  auto archive = ok(kvr_zip::ZipArchive::open(backup));
  {
    // The inner scope ends the life of `staged`, and with it the file: the folder listed right
    // after the scope must be empty.
    StagedTree staged = ok(stage_copy(archive, manifest.entries, temp.path()));
    EXPECT_THAT(staged.path().filename().string(), StartsWith(".restore-"));
    struct stat info{};
    ASSERT_EQ(::stat(staged.path().c_str(), &info), 0);
    // The mask keeps the nine permission bits. 0600 lets the owner alone read and write the staged
    // copy of the tree.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Validation reads the copy without changing it: the WAL tree's copy keeps its digest.
    EXPECT_EQ(hex_of(read_text(staged.path())), manifest.entries[0].sha256);
  }
  EXPECT_TRUE(names_in(temp.path()).empty());
}

// A trial restore that cannot be written is not a verdict on the backup: it is Unverified and
// keeps the manifest it verified.
TEST_F(BackupTest, AStagingFolderThatCannotBeWrittenLeavesTheBackupUnverified) {
  Store store = make_tree();
  const fs::path backup = out_.path() / "family.kvrb";
  Manifest manifest = ok(create_backup_as(store, tree_path_, backup, false, false));
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const fs::path missing = out_.path() / "no-such-folder";
  ::setenv("TMPDIR", missing.c_str(), 1);
  auto checked = check_restorable_file(ok(kvr_core::file::File::open(backup, O_RDONLY)));
  old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().kind, VerifyError::Kind::Unverified);
  EXPECT_THAT(checked.error().message(),
              StartsWith("could not verify the backup: cannot create a staged copy in " +
                         missing.string() + ": "));
  // The error carries the whole manifest, so a caller can still describe a backup whose trial
  // restore could not run.
  EXPECT_EQ(checked.error().manifest, manifest);
}

TEST_F(BackupTest, ATreeFileNameThatIsNotUtf8IsNamedWithReplacements) {
  // Only the file name is invalid here and its folder is plain text, so the backup goes through,
  // unlike the one from a folder with such a name.
  Store store = ok(Store::create_kvr(dir_.path() / "caf\xE9.kvr", "T"));
  Manifest manifest = ok(
      create_backup_as(store, dir_.path() / "caf\xE9.kvr", out_.path() / "t.kvrb", false, false));
  // The stray byte turns into U+FFFD, the Unicode replacement character, because the manifest is
  // JSON text and cannot carry a raw invalid byte.
  EXPECT_EQ(manifest.tree_file, "caf\uFFFD.kvr");
}

// A symbolic link already in the destination, for a media folder or a media file, is refused
// rather than followed: the restored bytes go nowhere but beside the tree.
TEST_F(BackupTest, RestoreRefusesLinksInTheDestination) {
  Store store = make_tree();
  const fs::path backup = out_.path() / "family.kvrb";
  ok(create_backup_as(store, tree_path_, backup, true, false));
  kvr_test::TempDir outside;
  // This file has the same bytes as the photo in the backup. A restore that followed the link
  // would find matching content and accept it, so the refusal has to come from the link itself.
  write_text(outside.path() / "photo.jpg", "jpeg bytes");
  const struct {
    fs::path link;
    fs::path to;
    std::string message;
  } cases[] = {
      {"media", outside.path(), "Media path conflict: media/photo.jpg"},
      {"media/photo.jpg", outside.path() / "photo.jpg",
       "Media path is a symbolic link: media/photo.jpg"},
  };
  for (const auto& c : cases) {
    kvr_test::TempDir target;
    // For the link "media" this is the target folder itself, which already exists; for the photo
    // it makes a real media folder to hold the link.
    fs::create_directories((target.path() / c.link).parent_path());
    fs::create_symlink(c.to, target.path() / c.link);
    EXPECT_EQ(restore_backup(backup, target.path() / "new.kvr", true).error(),
              "Restore failed; original documents preserved: " + c.message);
    // new.kvr is missing from the listing, so the tree is taken back as well when a media entry is
    // refused.
    EXPECT_EQ(names_in(target.path()), std::vector<std::string>{"media"});
    EXPECT_EQ(names_in(outside.path()), std::vector<std::string>{"photo.jpg"});
  }
}

TEST_F(BackupTest, RestoreNeverReplacesAndUndoesWhatItMade) {
  Store store = make_tree();
  const fs::path backup = out_.path() / "family.kvrb";
  ok(create_backup_as(store, tree_path_, backup, true, false));

  kvr_test::TempDir target;
  write_text(target.path() / "taken.kvr", "mine");
  EXPECT_EQ(restore_backup(backup, target.path() / "taken.kvr", true).error(),
            "Restore destination exists. Choose a new .kvr path.");
  EXPECT_EQ(names_in(target.path()), std::vector<std::string>{"taken.kvr"});

  // The same photo already there is kept as it is; a different b.png is a conflict, and what
  // the restore made before it (none here but the tree) is removed.
  write_text(target.path() / "media/photo.jpg", "jpeg bytes");
  write_text(target.path() / "media/sub/b.png", "different");
  struct stat before{};
  ::stat((target.path() / "media/photo.jpg").c_str(), &before);
  EXPECT_EQ(restore_backup(backup, target.path() / "new.kvr", true).error(),
            "Restore failed; original documents preserved: Media path conflict: media/sub/b.png");
  EXPECT_EQ(names_in(target.path()), (std::vector<std::string>{"media", "taken.kvr"}));
  EXPECT_EQ(read_text(target.path() / "media/sub/b.png"), "different");

  // With the photo gone, the restore has to create it before it reaches the conflicting b.png,
  // because the manifest lists the photo first. This is what puts the removal of a newly made
  // media file to the test.
  fs::remove(target.path() / "media/photo.jpg");
  EXPECT_FALSE(restore_backup(backup, target.path() / "new.kvr", true));
  EXPECT_FALSE(fs::exists(target.path() / "media/photo.jpg"));  // made, then removed

  // The file is written anew, so its inode has to be read again before it can be compared.
  write_text(target.path() / "media/photo.jpg", "jpeg bytes");
  ::stat((target.path() / "media/photo.jpg").c_str(), &before);
  fs::remove(target.path() / "media/sub/b.png");
  ok(restore_backup(backup, target.path() / "new.kvr", true));
  struct stat after{};
  ::stat((target.path() / "media/photo.jpg").c_str(), &after);
  // An equal inode number shows that the photo already there was kept, and not replaced by an
  // identical copy.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_text(target.path() / "media/sub/b.png"), "png bytes");

  // Without media, or from a backup without media, only the tree is written.
  kvr_test::TempDir bare;
  ok(restore_backup(backup, bare.path() / "t.kvr", false));
  const fs::path no_media = out_.path() / "nomedia.kvrb";
  ok(create_backup_as(store, tree_path_, no_media, false, false));
  // Media is asked for, but this backup holds none, so the request succeeds and writes nothing
  // besides the tree.
  ok(restore_backup(no_media, bare.path() / "u.kvr", true));
  EXPECT_EQ(names_in(bare.path()), (std::vector<std::string>{"t.kvr", "u.kvr"}));
}

}  // namespace
}  // namespace kivora_app::backup
