/*
 * Tests how an export reaches its destination without replacing a file already there. A write goes
 * to a hidden sibling of the destination, is flushed and closed, and is then published under the
 * final name by hard link, exclusive rename or exclusive copy. The tests force each means through
 * fault injection, which is state of the whole process and so has to be put back after use.
 * Crashes are played in a forked child that exits with status 3 at a chosen step; the parent then
 * inspects the folder.
 */
#include "kvr_store/db/safe_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "store_fixture.hpp"
#include "uuid_form.hpp"

namespace kvr_store::safe_write {
namespace {

namespace fs = std::filesystem;
using fault_injection::Step;
using test::file_bytes;
using test::write_file;

// How publication may go: by hard link, by exclusive rename, or by exclusive copy.
enum class Mode { Link, Rename, Copy };

// Link refuses nothing, Rename refuses the first means and Copy refuses both, so publication falls
// through to the one under test. The destructor also clears the hook, so an ASSERT that returns
// early leaves no setting behind.
struct Refusals {
  explicit Refusals(Mode mode) { fault_injection::refuse(mode != Mode::Link, mode == Mode::Copy); }
  ~Refusals() {
    fault_injection::refuse(false, false);
    fault_injection::set_hook({});
  }
};

// The pattern repeats every 251 bytes, because 7 and 251 share no factor (i = 36 gives 252 % 251 =
// 1). Neighbouring 4096-byte blocks therefore differ, and a lost or swapped one shows in a
// comparison.
std::string content() {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
  return bytes;
}

// Matches by prefix only, so a leftover side file ending in .partial-wal counts too.
bool leaves_partial_files(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".kivora-export-")) return true;
  return false;
}

// What a writer does: the temporary sibling, written and flushed, then published.
Outcome<> write_and_publish(const fs::path& destination, const std::string& bytes) {
  const fs::path temp = test::ok(temp_sibling(destination));
  // O_EXCL fails on a name that is taken, so temp_sibling must choose the name without creating
  // the file.
  auto file = kvr_core::file::File::open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!file || !write_all(file->fd(), bytes))
    return std::unexpected(SafeWriteError::io("write failed"));
  // Flushed before publication, so that the final name never stands for bytes still unwritten.
  if (!kvr_core::file::flush_and_close(std::move(*file)))
    return std::unexpected(SafeWriteError::io("flush failed"));
  // The temporary file is publish_file's to remove: the tests below expect it gone after success
  // and after failure.
  return publish_file(temp, destination);
}

TEST(SafeWrite, CheckDestinationRefusesSourcesAndAnythingPresent) {
  kvr_test::TempDir dir;
  const fs::path source = dir.path() / "tree.kvr";
  write_file(source, "tree");
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink(source, dir.path() / "link.kvr");
  // A dangling link has no target but still occupies its name; a check that followed links would
  // find the name free.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.kvr");
  // A hard link keeps a path of its own even when resolved, so only the identity of the file shows
  // that it is the source.
  fs::create_hard_link(source, dir.path() / "hard.kvr");
  write_file(dir.path() / "other.kvr", "other");
  // The missing source comes first: failing to find it must not end the search before the real one
  // is compared.
  const std::vector<fs::path> sources = {dir.path() / "missing.kvr", source};
  const struct {
    fs::path destination;
    std::string message;  // empty when the destination is accepted
  } cases[] = {
      {dir.path() / "new.kvr", ""},
      {dir.path() / "link.kvr",
       "cannot write to {}: it is the file being exported; choose a new path"},
      {dir.path() / "sub/../tree.kvr",
       "cannot write to {}: it is the file being exported; choose a new path"},
      {dir.path() / "./tree.kvr",
       "cannot write to {}: it is the file being exported; choose a new path"},
      {dir.path() / "hard.kvr",
       "cannot write to {}: it is the file being exported; choose a new path"},
      {dir.path() / "other.kvr",
       "cannot create {}: a file with that name already exists; choose a new path"},
      {dir.path() / "dangling.kvr",
       "cannot create {}: a file with that name already exists; choose a new path"},
      {dir.path() / "sub",
       "cannot create {}: a file with that name already exists; choose a new path"},
  };
  for (const auto& c : cases) {
    const auto checked = check_destination(c.destination, sources);
    std::string expected = c.message;
    if (auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, c.destination.string());
    EXPECT_EQ(checked ? "" : checked.error().message(), expected) << c.destination;
    if (!checked) {
      EXPECT_EQ(StoreError::from(checked.error()).message(), expected);
    }
  }
}

TEST(SafeWrite, TempSiblingsAreHiddenUniqueAndBesideTheDestination) {
  const fs::path first = test::ok(temp_sibling("/some/folder/out.ged"));
  EXPECT_EQ(first.parent_path(), "/some/folder");
  const std::string name = first.filename().string();
  // The prefix has 15 characters and a UUID 36, hence substr(15, 36). Asserted, because substr
  // throws on a name shorter than 15.
  ASSERT_TRUE(name.starts_with(".kivora-export-") && name.ends_with(".partial")) << name;
  EXPECT_TRUE(test::is_uuid_v4(name.substr(15, 36))) << name;
  const fs::path bare = test::ok(temp_sibling("out.ged"));
  EXPECT_EQ(bare.parent_path(), ".");
  EXPECT_NE(bare.filename(), first.filename());
  EXPECT_EQ(folder_of("out.ged"), ".");
  // The last name of a path may be missing, as in the next check, but its folder has to resolve.
  EXPECT_EQ(resolved_path("/no/such/folder/x"), std::nullopt);
  EXPECT_EQ(resolved_path(fs::temp_directory_path() / "kvr-missing-name"),
            fs::canonical(fs::temp_directory_path()) / "kvr-missing-name");
}

// A partial file is stale once it is older than every write under way: what a killed export
// left goes when the next one to that folder begins, what a running one writes stays.
TEST(SafeWrite, BeginningAWriteRemovesWhatKilledOnesLeft) {
  kvr_test::TempDir dir;
  const fs::path destination = dir.path() / "out.ged";
  auto aged = [&](const std::string& name, std::chrono::seconds age) {
    const fs::path path = dir.path() / name;
    write_file(path, "partial");
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  };
  const auto hour = std::chrono::hours(1);
  const std::string uuid = "0123abcd-4567-89ef-0123-456789abcdef";
  const fs::path left = aged(".kivora-export-" + uuid + ".partial", hour);
  const fs::path left_log = aged(".kivora-export-" + uuid + ".partial-wal", hour);
  const fs::path other = aged(".kivora-export-not-a-uuid.partial", hour);
  const fs::path plain = aged("notes.partial", hour);
  // The name fits the pattern and the target is an hour old, so a sweep that followed the link
  // would take it for stale.
  fs::create_symlink(plain, dir.path() / (".kivora-export-1" + uuid.substr(1) + ".partial"));

  std::optional<PartialFile> running = test::ok(PartialFile::begin(destination));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(left_log));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(plain));
  EXPECT_TRUE(fs::is_symlink(dir.path() / (".kivora-export-1" + uuid.substr(1) + ".partial")));
  EXPECT_EQ(running->path().parent_path(), dir.path());
  EXPECT_TRUE(is_uuid_text(running->path().filename().string().substr(15, 36)));

  // The running write's own file, and one that is older than it, stay while it runs.
  write_file(running->path(), "being written");
  const fs::path before_it = aged(".kivora-export-" + uuid + ".partial", std::chrono::seconds(0));
  fs::last_write_time(before_it, fs::last_write_time(running->path()) - hour);
  {
    // The second write sweeps while the first is still under way: the first one's file stays, and
    // the file dated an hour before it goes.
    PartialFile second = test::ok(PartialFile::begin(destination));
  }
  EXPECT_TRUE(fs::exists(running->path()));
  EXPECT_FALSE(fs::exists(before_it));

  const fs::path mine = running->path();
  // Ending the write does not delete its file. With no write under way even a file this new is
  // stale, and the list of one path also shows that the second write left nothing.
  running.reset();
  EXPECT_EQ(remove_stale_partials(dir.path()), std::vector<fs::path>{mine});
}

TEST(SafeWrite, PublishesByEachMeansAndNeverReplaces) {
  for (Mode mode : {Mode::Link, Mode::Rename, Mode::Copy}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Refusals refusals(mode);
    kvr_test::TempDir dir;
    const fs::path destination = dir.path() / "out.ged";
    ASSERT_TRUE(write_and_publish(destination, content()));
    EXPECT_EQ(file_bytes(destination), content());
    EXPECT_FALSE(leaves_partial_files(dir.path()));

    // A file that appears between the check and publication stays as it was.
    const fs::path raced = dir.path() / "raced.ged";
    // The check passes because the name is still free, so only publication itself can protect the
    // file written next.
    ASSERT_TRUE(check_destination(raced, {}));
    write_file(raced, "theirs");
    const auto written_at = fs::last_write_time(raced);
    const auto published = write_and_publish(raced, content());
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().kind(), SafeWriteError::Kind::Exists);
    EXPECT_EQ(file_bytes(raced), "theirs");
    EXPECT_EQ(fs::last_write_time(raced), written_at);
    EXPECT_FALSE(leaves_partial_files(dir.path()));
  }
}

TEST(SafeWrite, AFailureOfEveryMeansNamesTheDestinationAndTheCause) {
  kvr_test::TempDir dir;
  write_file(dir.path() / "temp", "x");
  const fs::path destination = dir.path() / "missing-folder" / "out.ged";
  const auto published = publish_file(dir.path() / "temp", destination);
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().message(),
            "cannot create " + destination.string() + ": No such file or directory (os error 2)");
  // The temporary file goes even though nothing was published.
  EXPECT_FALSE(fs::exists(dir.path() / "temp"));
}

// A writer killed at any of these points leaves no destination or the complete file.
TEST(SafeWrite, AWriterKilledBetweenStepsLeavesNothingOrTheWholeFile) {
  // Linked and Renamed are paired with the one means that reaches them; Published is tried with
  // all three.
  const struct {
    Mode mode;
    std::optional<Step> step;  // none: killed just before publication
  } cases[] = {
      {Mode::Link, std::nullopt},    {Mode::Link, Step::Linked},      {Mode::Link, Step::Published},
      {Mode::Rename, Step::Renamed}, {Mode::Rename, Step::Published}, {Mode::Copy, Step::Published},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    kvr_test::TempDir dir;
    const fs::path destination = dir.path() / "out.ged";
    // The child may leave only through _exit. Returning or unwinding would run the parent's
    // remaining tests a second time and let TempDir delete the folder the parent is about to
    // inspect.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        Refusals refusals(c.mode);
        if (!c.step) {
          write_file(test::ok(temp_sibling(destination)), content());
          ::_exit(3);
        }
        fault_injection::set_hook([&](Step reached) {
          if (reached == *c.step) ::_exit(3);
        });
        (void)write_and_publish(destination, content());
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 3 proves that the step was reached; 0 means that the write ran to its end or threw.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Each step in the table comes after the final name has appeared, so the file must be there,
    // and whole, exactly when a step was given.
    if (fs::exists(destination)) {
      EXPECT_TRUE(c.step.has_value());
      EXPECT_EQ(file_bytes(destination), content());
    } else {
      EXPECT_FALSE(c.step.has_value());
    }
  }
}

}  // namespace
}  // namespace kvr_store::safe_write
