/*
 * Runs a check chosen on the command line and turns its outcome into an exit code. `run` reads the
 * mode from the first argument; for "self-test" the embedded GEDCOM text is written to a temporary
 * folder, imported into a store in memory and reported as one line of JSON. The other named modes,
 * and a tree path with a GEDCOM path, end in a failure line. Failures pass through `fail_with`,
 * which writes to standard error and returns the code for the caller to hand on. `WorkFolder` ties
 * the temporary folder to a scope, so leaving the self-test by any return removes it.
 */
#include "kivora_app/smoke.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_store/store.hpp"
#include "kvr_store/uuid.hpp"

namespace kivora_app::smoke {

namespace {

constexpr std::string_view USAGE_LINE =
    "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke "
    "gedcom-exchange | kivora --smoke <tree.db> <file.ged>";

// First arguments that are read as a mode. A name missing here would be taken for a tree path and
// asked for a GEDCOM path.
constexpr std::array<std::string_view, 3> MODES = {"self-test", "first-person", "gedcom-exchange"};

namespace fs = std::filesystem;

// A small synthetic family of four generations, byte for byte as the self-test imports it.
constexpr std::string_view FIXTURE =
    "0 HEAD\n"
    "1 SOUR Varnolt-Fixtures\n"
    "1 SUBM @S1@\n"
    "1 GEDC\n"
    "2 VERS 5.5.1\n"
    "2 FORM LINEAGE-LINKED\n"
    "1 CHAR UTF-8\n"
    "0 @S1@ SUBM\n"
    "1 NAME Varnolt synthetic test author\n"
    "0 @I1@ INDI\n"
    "1 NAME Mira /Vale/\n"
    "1 NAME Míra /Brook/\n"
    "1 SEX F\n"
    "1 BIRT\n"
    "2 DATE ABT 1870\n"
    "2 PLAC Exampleville\n"
    "1 DEAT\n"
    "2 DATE BET 1930 AND 1932\n"
    "1 NOTE Invented person, never a real family record.\n"
    "2 CONT Second line with accents: café.\n"
    "1 FAMS @F1@\n"
    "0 @I2@ INDI\n"
    "1 NAME Theo /Brook/\n"
    "1 SEX M\n"
    "1 BIRT\n"
    "2 DATE 1868\n"
    "1 DEAT\n"
    "2 DATE 3 MAR 1936\n"
    "1 FAMS @F1@\n"
    "0 @I3@ INDI\n"
    "1 NAME Rowan /Vale/\n"
    "1 BIRT\n"
    "2 DATE 1 JAN 1890\n"
    "1 DEAT\n"
    "2 DATE 1960\n"
    "1 FAMC @F1@\n"
    "1 FAMS @F2@\n"
    "0 @I4@ INDI\n"
    "1 NAME Alex /Stone/\n"
    "1 BIRT\n"
    "2 DATE 1892\n"
    "1 DEAT\n"
    "2 DATE ABT 1962\n"
    "1 FAMS @F2@\n"
    "0 @I5@ INDI\n"
    "1 NAME Quinn /Vale/\n"
    "1 BIRT\n"
    "2 DATE BET 1910 AND 1912\n"
    "1 DEAT\n"
    "2 DATE 1980\n"
    "1 FAMC @F2@\n"
    "1 FAMS @F3@\n"
    "0 @I6@ INDI\n"
    "1 NAME Sage /Vale/\n"
    "1 BIRT\n"
    "2 DATE 1935\n"
    "1 FAMC @F3@\n"
    "0 @I7@ INDI\n"
    "1 NAME Robin /Vale/\n"
    "1 BIRT\n"
    "2 DATE 1938\n"
    "1 FAMC @F3@\n"
    "0 @I8@ INDI\n"
    "1 NAME Jules /Moss/\n"
    "1 BIRT\n"
    "2 DATE 1850\n"
    "1 DEAT\n"
    "2 DATE 1910\n"
    "0 @I9@ INDI\n"
    "1 NAME Eden /Moss/\n"
    "1 BIRT\n"
    "2 DATE 1852\n"
    "1 DEAT\n"
    "2 DATE 1914\n"
    "0 @I10@ INDI\n"
    "1 NAME Avery /Moss/\n"
    "1 BIRT\n"
    "2 DATE 1875\n"
    "1 DEAT\n"
    "2 DATE 1940\n"
    "0 @F1@ FAM\n"
    "1 HUSB @I2@\n"
    "1 WIFE @I1@\n"
    "1 CHIL @I3@\n"
    "0 @F2@ FAM\n"
    "1 HUSB @I3@\n"
    "1 WIFE @I4@\n"
    "1 CHIL @I5@\n"
    "0 @F3@ FAM\n"
    "1 HUSB @I5@\n"
    "1 CHIL @I6@\n"
    "1 CHIL @I7@\n"
    "0 TRLR\n";

// The length is passed as the precision because a string_view need not end in a null byte. Handing
// the code back lets callers report and return in one statement.
int fail_with(std::string_view line, int code) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  return code;
}

void print_line(std::string_view line) {
  std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
  // Standard output is usually buffered when it goes to a pipe; flushing makes the line available
  // to the reader at once.
  std::fflush(stdout);
}

// A fresh folder in the system's temporary folder, removed with everything in it when the value
// dies; a failure to create or remove it shows up in the steps that use it, or not at all.
class WorkFolder {
 public:
  explicit WorkFolder(std::string_view prefix) {
    const auto uuid = kvr_store::new_uuid_v4();
    // The process id tells running processes apart, and the UUID does so for several folders of
    // one process.
    path_ = fs::temp_directory_path() /
            (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + uuid.value_or(""));
    std::error_code ignored;
    fs::create_directories(path_, ignored);
  }
  // The error_code overload reports file system errors without throwing; an exception leaving a
  // destructor would end the program.
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Two copies would own the same folder, and the first to die would delete it under the other.
  // Deleting the copy also leaves the class without a move.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Imports the embedded fixture into a tree held in memory and reports the counts.
int self_test() {
  // Declared first so that it is destroyed last, after the store and everything else that worked
  // with the fixture.
  const WorkFolder folder("kivora-smoke");
  const fs::path fixture = folder.path() / "m1-family.ged";
  {
    // Binary mode keeps the bytes and line ends as they are in the constant. The enclosing block
    // closes the stream before the importer opens the file.
    std::ofstream out(fixture, std::ios::binary);
    out.write(FIXTURE.data(), static_cast<std::streamsize>(FIXTURE.size()));
    // Stream errors stick, so this one test covers a failed open, a failed write and a failed
    // flush.
    if (!out.flush()) {
      return fail_with("smoke: cannot write fixture: " +
                           std::error_code(errno, std::system_category()).message(),
                       FAILED);
    }
  }
  auto store = kvr_store::Store::open(":memory:");
  if (!store) return fail_with("smoke: open failed: " + store.error().message(), FAILED);
  auto summary = kvr_migrate::gedcom::import_gedcom(*store, fixture);
  if (!summary) return fail_with("smoke: import failed: " + summary.error().message(), FAILED);
  // A failure to count does not end the run; the report then gets an empty optional for "stats".
  const auto stats = store->stats();
  std::string report;
  // The writer is a temporary that is gone at the semicolon, before the report text is read below.
  kvr_core::json::ObjectWriter(report)
      .field("import", *summary)
      .field("stats", stats ? std::optional(*stats) : std::nullopt);
  print_line(kvr_core::json::sorted_keys(report));
  return PASSED;
}

}  // namespace

// Examples: no arguments give the usage line and USAGE; {"a.db"} gives "missing gedcom path" and
// USAGE; {"first-person"} gives "smoke: first-person is not available in this build" and FAILED.
int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail_with(USAGE_LINE, USAGE);
  const std::string& first = arguments.front();
  // Mode names win over paths: a tree file called "self-test" has to be given as "./self-test".
  bool named_mode = std::ranges::find(MODES, first) != MODES.end();
  if (!named_mode && arguments.size() < 2) return fail_with("smoke: missing gedcom path", USAGE);
  if (!named_mode) {
    // Both entries exist, because fewer than two arguments were turned away above. Arguments after
    // the second are not looked at.
    for (std::size_t i = 0; i < 2; ++i) {
      if (!kvr_core::unicode::is_valid_utf8(arguments[i])) {
        return fail_with(
            "smoke: a path is not valid UTF-8: " + kvr_core::unicode::decode_lossy(arguments[i]),
            FAILED);
      }
    }
  }
  if (first == "self-test") return self_test();
  // The other modes come with their own checks; until then they report that they cannot run.
  return fail_with("smoke: " + (named_mode ? first : std::string("tree import")) +
                       " is not available in this build",
                   FAILED);
}

}  // namespace kivora_app::smoke
