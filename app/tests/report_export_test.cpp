/*
 * Checks the export of reports and charts to files: what is refused, and what is on disk after
 * success, failure or a killed writer. The PDF, CSV, SVG and PNG exports are called directly
 * first, then write_export_file beneath its own faults, and last the same commands as JSON through
 * the dispatcher. Fault injection steers the writer: a hook runs at each named step of publishing,
 * and refuse() turns off links or renames so that the fallbacks run. Those settings outlive a
 * single call, so the fixture clears them after each test.
 */
#include "reports/report_export.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "command_call.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_test/testdata.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::reports;
using kvr_store::fault_injection::Step;
namespace fs = std::filesystem;
namespace faults = kvr_store::fault_injection;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
const std::string PDF = "%PDF-1.7\n1 0 obj\n%%EOF\n";
// The eight signature bytes are followed by a chunk name and nothing else, which is enough for the
// export to accept it as a PNG.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR";
const std::string SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

// A PDF of exactly `size` bytes.
Bytes pdf_of(std::size_t size) {
  // The size must be at least 11, since the opening marker takes 5 bytes and the closing one 6.
  // Below that they overlap or run outside the buffer.
  Bytes out(size, ' ');
  std::ranges::copy(std::string_view("%PDF-"), out.begin());
  std::ranges::copy(std::string_view("%%EOF\n"), out.end() - 6);
  return out;
}

struct ReportExport : ::testing::Test {
  kvr_test::TempDir dir;
  // The hooks set by the tests hold references to their local variables, so a hook left in place
  // would be called with dangling references by the next test that writes a file.
  void TearDown() override {
    faults::set_hook({});
    faults::refuse(false, false);
  }
  std::string at(std::string_view name) const { return (dir.path() / name).string(); }
  // Whether the folder holds nothing but `names`.
  void expect_only(std::initializer_list<std::string_view> names) const {
    // The folder is listed in no fixed order, so both sides are sorted. Because the whole listing
    // is compared, a temporary file left behind by a writer fails the test too.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      found.push_back(entry.path().filename().string());
    std::ranges::sort(found);
    std::vector<std::string> wanted(names.begin(), names.end());
    std::ranges::sort(wanted);
    EXPECT_EQ(found, wanted);
  }
};

// Cases that break two rules at once show which check comes first. A PDF with bad content and a
// .txt name is refused for its name, while an SVG with both faults is refused for its content.
TEST_F(ReportExport, RefusalsComeInTheOrderOfEachFormatsChecks) {
  using Export = std::function<kivora_app::Reply<void>(std::string)>;
  const auto pdf = [](std::string content) -> Export {
    // The content is captured by value because the returned function runs long after this
    // factory's parameter is gone.
    return [=](std::string path) { return report_export_pdf(path, bytes(content), false); };
  };
  const auto png = [](std::string content) -> Export {
    return
        [=](std::string path) { return workspaces::chart_export_png(path, bytes(content), false); };
  };
  const auto svg = [](std::string content) -> Export {
    return [=](std::string path) { return workspaces::chart_export(path, content, false); };
  };
  const auto csv = [](std::string content) -> Export {
    return [=](std::string path) { return report_export_csv(path, content, false); };
  };
  // The cases share one folder and never overwrite, so the accepted ones need different names. A
  // PDF must end in exactly %%EOF and a line feed: a CRLF ending and a missing line end are both
  // refused. Extensions match in either case, but a name that is only ".csv" does not count.
  const struct {
    Export run;
    std::string name;
    std::string refusal;  // empty: written
  } cases[] = {
      {pdf("junk"), "a.txt", "Use a .pdf filename"},
      {pdf(PDF), "a.pdf ", "Use a .pdf filename"},
      {pdf("%PDF-"), "a.pdf", "The report is not a complete PDF"},
      {pdf("%PDF-1.7\n%%EOF\r\n"), "a.pdf", "The report is not a complete PDF"},
      {pdf("%PDF-1.7\n%%EOF"), "a.pdf", "The report is not a complete PDF"},
      {pdf(""), "a.pdf", "The report is not a complete PDF"},
      {pdf(PDF), "Report.PDF", ""},
      {svg("<?xml version=\"1.0\"?><svg/>"), "a.txt", "Invalid or oversized SVG chart"},
      {svg(" " + SVG), "a.svg", "Invalid or oversized SVG chart"},
      {svg(SVG), "a.svgz", "Use an .svg filename"},
      {svg(SVG), "chart.Svg", ""},
      {png(PNG), "a.jpg", "Use a .png filename"},
      {png("\x89PNG\r\n"), "a.png", "The chart is not a PNG image"},
      {png(PNG), "chart.png", ""},
      {csv("a,b\n"), "a.csvx", "Use a .csv filename"},
      {csv("a,b\n"), ".csv", "Use a .csv filename"},
      {csv("a,b\n"), "Report.CSV", ""},
  };
  for (const auto& c : cases) {
    auto written = c.run(at(c.name));
    EXPECT_EQ(written ? "" : written.error(), c.refusal) << c.name;
    // A refusal must leave no file, and an accepted export must leave one under the exact name
    // given.
    EXPECT_EQ(fs::exists(at(c.name)), c.refusal.empty()) << c.name;
  }
}

// The limits are inclusive: 64 MiB for a PDF, 32 MiB for CSV and 8 MiB for SVG. For PNG only the
// size one byte past 256 MiB is tried.
TEST_F(ReportExport, ASizeAtTheLimitPassesAndOneMoreDoesNot) {
  EXPECT_TRUE(report_export_pdf(at("max.pdf"), pdf_of(64 << 20), false));
  EXPECT_EQ(fs::file_size(at("max.pdf")), 64u << 20);
  EXPECT_EQ(report_export_pdf(at("over.pdf"), pdf_of((64 << 20) + 1), false).error(),
            "Report is too large to export");
  EXPECT_TRUE(report_export_csv(at("max.csv"), std::string(32 << 20, 'x'), false));
  EXPECT_EQ(report_export_csv(at("over.csv"), std::string((32 << 20) + 1, 'x'), false).error(),
            "Report is too large to export");
  // The padding goes after the markup, so the text still begins with <svg and only its length,
  // 8388608 bytes, is put to the test.
  std::string svg = SVG + std::string((8 << 20) - SVG.size(), ' ');
  EXPECT_TRUE(workspaces::chart_export(at("max.svg"), svg, false));
  EXPECT_EQ(workspaces::chart_export(at("over.svg"), svg + " ", false).error(),
            "Invalid or oversized SVG chart");
  Bytes png = bytes(PNG);
  // Growing the buffer keeps the signature in front, so the refusal can only come from the size,
  // 268435457 bytes.
  png.resize((256u << 20) + 1);
  EXPECT_EQ(workspaces::chart_export_png(at("over.png"), png, false).error(),
            "Chart image is too large to export");
  expect_only({"max.pdf", "max.csv", "max.svg"});
}

TEST_F(ReportExport, ExistingTargetsNeedOverwriteAndABareNameLandsInTheCurrentFolder) {
  std::ofstream(at("old.csv")) << "old";
  // The link points to nothing, so a check that follows links would find no file here. The name is
  // taken all the same and needs confirmation.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "link.csv");
  for (const auto* name : {"old.csv", "link.csv"}) {
    // An overwrite choice that was not given counts as no.
    EXPECT_EQ(report_export_csv(at(name), "new", std::nullopt).error(), CONFIRM_OVERWRITE);
  }
  EXPECT_EQ(kvr_test::read_file(at("old.csv")), "old");
  EXPECT_TRUE(fs::is_symlink(at("link.csv")));

  ASSERT_TRUE(report_export_csv(at("old.csv"), "new", true));
  EXPECT_EQ(kvr_test::read_file(at("old.csv")), "new");

  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  auto bare = report_export_csv("bare.csv", "here", false);
  // The current folder belongs to the whole process, so it is put back before the assertion, which
  // leaves the test at once when it fails.
  fs::current_path(before);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(kvr_test::read_file(at("bare.csv")), "here");

  EXPECT_EQ(report_export_csv(at("missing/a.csv"), "x", false).error(),
            "No such file or directory (os error 2)");
  // An empty path and one ending in ".." name no file, and allowing overwrite does not change
  // that.
  EXPECT_EQ(write_export_file("", bytes("x"), false).error(), "Choose a file name");
  EXPECT_EQ(write_export_file(at("sub/.."), bytes("x"), true).error(), "Choose a file name");
  expect_only({"old.csv", "link.csv", "bare.csv"});
}

TEST_F(ReportExport, AFailureAtEachStepLeavesTheTargetAsItWas) {
  std::ofstream(at("kept.pdf")) << "old";
  // The temporary file cannot take all the bytes: the child runs under a file size limit.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // fails with error 27 instead and the writer can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The report has 23 bytes, so the write starts but cannot finish within 4.
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_export_file(at("kept.pdf"), bytes(PDF), true);
    ::_exit(!written && written.error() == "File too large (os error 27)" ? 3 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 3 means that the write failed with the expected message, and 1 means any other outcome.
  EXPECT_EQ(WEXITSTATUS(status), 3);

  // Replacing a folder full of files fails at the rename.
  fs::create_directories(dir.path() / "full.pdf" / "inside");
  auto over = write_export_file(at("full.pdf"), bytes(PDF), true);
  ASSERT_FALSE(over);
  // Linux may answer either that the folder is not empty (39) or that the target is a folder (21).
  EXPECT_TRUE(over.error().ends_with("(os error 39)") || over.error().ends_with("(os error 21)"))
      << over.error();

  // Another writer takes the name between the look and the link: its file stays.
  for (bool links : {true, false}) {
    // The first round refuses nothing and the second refuses links and exclusive renames alike, so
    // the last fallback must notice the other writer's file too.
    faults::refuse(!links, !links);
    faults::set_hook([&](Step step) {
      if (step == Step::BeforePublish) std::ofstream(at("raced.pdf")) << "theirs";
    });
    EXPECT_EQ(write_export_file(at("raced.pdf"), bytes(PDF), false).error(), CONFIRM_OVERWRITE);
    EXPECT_EQ(kvr_test::read_file(at("raced.pdf")), "theirs");
    // The name has to be free again, or the next round would be refused before it reached the
    // race.
    fs::remove(at("raced.pdf"));
  }
  EXPECT_EQ(kvr_test::read_file(at("kept.pdf")), "old");
  expect_only({"kept.pdf", "full.pdf"});
}

TEST_F(ReportExport, WithoutLinksTheRenameFallbacksStillPublish) {
  // With links refused, the first round still has the exclusive rename, and the second has only
  // the plain one. Both report the same three steps.
  for (bool renames : {false, true}) {
    faults::refuse(true, renames);
    std::vector<Step> steps;
    faults::set_hook([&](Step step) { steps.push_back(step); });
    const std::string name = renames ? "plain.png" : "exclusive.png";
    ASSERT_TRUE(workspaces::chart_export_png(at(name), bytes(PNG), false));
    EXPECT_EQ(kvr_test::read_file(at(name)), PNG);
    EXPECT_EQ(steps, (std::vector{Step::BeforePublish, Step::Renamed, Step::Published}));
  }
  expect_only({"plain.png", "exclusive.png"});
}

// The hook ends the child process at one chosen step, and the parent then looks at what is on
// disk. Without overwrite the file is published by a link, with overwrite by a rename, so each has
// its own middle step.
TEST_F(ReportExport, AWriterKilledAtAnyStepLeavesTheOldOrTheWholeNewFile) {
  const Bytes fresh = pdf_of(300000);
  const std::string fresh_text(fresh.begin(), fresh.end());
  const std::pair<bool, Step> cases[] = {
      {false, Step::BeforePublish}, {false, Step::Linked}, {false, Step::Published},
      {true, Step::BeforePublish},  {true, Step::Renamed}, {true, Step::Published},
  };
  for (const auto& [overwrite, step] : cases) {
    SCOPED_TRACE(::testing::Message() << overwrite << " " << static_cast<int>(step));
    // Each case gets a fresh folder, so whatever a killed writer leaves cannot affect the next
    // case.
    kvr_test::TempDir folder;
    const fs::path target = folder.path() / "r.pdf";
    if (overwrite) std::ofstream(target) << "old";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      faults::set_hook([&](Step reached) {
        if (reached == step) ::_exit(3);
      });
      (void)write_export_file(target, fresh, overwrite);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 3 proves that the step was reached. A child that finished without meeting it would
    // end with 0.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const bool published = step != Step::BeforePublish;
    if (published) {
      EXPECT_EQ(kvr_test::read_file(target), fresh_text);
    } else if (overwrite) {
      EXPECT_EQ(kvr_test::read_file(target), "old");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

TEST_F(ReportExport, ThePageAsksThroughTheDispatcher) {
  AppState state;
  std::ofstream(at("there.png")) << "x";
  // The cases run in order on one folder. The file there.png exists from the start, which makes
  // the later PNG export ask for confirmation. A missing overwrite and a null one are both
  // accepted.
  const struct {
    std::string command;
    std::string payload;
    Answer answer;
  } cases[] = {
      {"export_path_exists", R"({"path":")" + at("there.png") + R"("})", {true, "true"}},
      {"export_path_exists", R"({"path":")" + at("no/where.png") + R"("})", {true, "false"}},
      {"export_path_exists",
       R"({"path":")" + at("tree.ged") + R"("})",
       {false, "Not an export file"}},
      {"export_path_exists",
       R"({"path":")" + at("notes.txt") + R"("})",
       {false, "Not an export file"}},
      {"report_export_pdf",
       R"({"path":")" + at("r.pdf") + R"(","bytes":[37,80,68,256]})",
       {false,
        "invalid args `bytes` for command `report_export_pdf`: invalid value: integer "
        "`256`, expected u8"}},
      {"report_export_pdf",
       R"({"path":")" + at("r.pdf") + R"(","bytes":[]})",
       {false, "The report is not a complete PDF"}},
      {"report_export_pdf",
       R"({"path":")" + at("r.pdf") + R"(","bytes":[37,80,68,70,45,10,37,37,69,79,70,10]})",
       {true, "null"}},
      {"chart_export",
       R"({"path":")" + at("there.png") + R"(","svg":"<svg/>","overwrite":null})",
       {false, "Use an .svg filename"}},
      {"chart_export_png",
       R"({"path":")" + at("there.png") + R"(","bytes":[137,80,78,71,13,10,26,10]})",
       {false, std::string(CONFIRM_OVERWRITE)}},
      {"report_export_csv",
       R"({"path":")" + at("t.csv") + R"(","csv":"a;b","overwrite":true})",
       {true, "null"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test_calls::call(state, c.command, c.payload), c.answer) << c.payload;
  // The numbers 37,80,68,70,45,10 spell %PDF- and a line feed, and 37,37,69,79,70,10 spell %%EOF
  // and a line feed.
  EXPECT_EQ(kvr_test::read_file(at("r.pdf")), "%PDF-\n%%EOF\n");
  EXPECT_EQ(kvr_test::read_file(at("t.csv")), "a;b");
}

}  // namespace
