// Archives we write must satisfy other tools, and archives other tools write must read back
// exactly. These tests run Info-ZIP's zip and unzip and Python's zipfile when installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "kvr_test/testdata.hpp"
#include "kvr_zip/reader.hpp"
#include "kvr_zip/writer.hpp"
#include "zip_fixture.hpp"

namespace kvr_zip {
namespace {

using kvr_core::file::File;

using namespace fixture;
namespace fs = std::filesystem;

bool installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(tool) \
  if (!installed(tool)) GTEST_SKIP() << tool << " is not installed"

struct Ran {
  int status;
  std::string output;
};

Ran run(const std::string& command) {
  Ran result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

constexpr const char* LIST_WITH_PYTHON = R"(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        d = z.read(i)
        print("%s %d %08x %s" % (i.filename, len(d), zlib.crc32(d), i.date_time))
)";

struct Input {
  std::string name;
  Bytes content;
  std::uint64_t hint;
};

std::vector<Input> inputs() {
  return {
      {"tree.db", lines(40000), 1200000},
      {"media/photo.jpg", noise(200000), 200000},
      {"empty", {}, 0},
      {"media/caf\xC3\xA9.txt", bytes_of("hello"), 5},
      {"huge-hint.bin", lines(10), 0xF0000000},
      {"manifest.json", bytes_of("{\"format\": 1}"), 13},
  };
}

std::vector<Input> ascii_inputs() {
  std::vector<Input> all = inputs();
  std::erase_if(all, [](const Input& in) { return in.name.starts_with("media/caf"); });
  return all;
}

class InteropTest : public ::testing::Test {
 protected:
  fs::path write_ours(const std::vector<Input>& inputs, ZipLimits limits = {}) {
    fs::path path = dir_.path() / "ours.zip";
    auto file = File::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    auto zip = ZipWriter::create(std::move(*file), limits);
    for (const Input& in : inputs) {
      SpanReader source(in.content);
      auto added = zip->add_entry(in.name, source, in.hint);
      EXPECT_TRUE(added) << in.name << ": " << added.error().message();
    }
    auto finished = std::move(*zip).finish();
    EXPECT_TRUE(finished && finished->flush());
    return path;
  }

  void expect_tools_accept(const std::vector<Input>& inputs, const fs::path& path) {
    Ran tested = run("unzip -t " + path.string());
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

    Ran listed = run("PYTHONIOENCODING=utf-8 python3 -c '" + std::string(LIST_WITH_PYTHON) + "' " +
                     path.string());
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::string expected;
    for (const Input& in : inputs) {
      char line[64];
      std::snprintf(line, sizeof line, " %zu %08x (2024, 1, 1, 0, 0, 0)\n", in.content.size(),
                    crc_of(in.content));
      expected += in.name + line;
    }
    EXPECT_EQ(listed.output, expected);
  }

  // A folder of files and folders for the other tools to pack.
  fs::path make_tree() {
    fs::path src = dir_.path() / "src";
    fs::create_directories(src / "photos" / "deep");
    fs::create_directories(src / "empty folder");
    write_file(src / "notes.txt", lines(8000));
    write_file(src / "photos" / "a.bin", noise(100000));
    write_file(src / "photos" / "deep" / "b.ged", lines(3000));
    write_file(src / "empty.txt", {});
    write_file(src / "caf\xC3\xA9.txt", bytes_of("caf\xC3\xA9"));
    return src;
  }

  // Every file and folder of `src` is an entry whose bytes are the file's.
  void expect_matches_tree(const fs::path& archive_path, const fs::path& src) {
    auto archive = ZipArchive::open(archive_path);
    ASSERT_TRUE(archive) << archive.error().message();
    std::set<std::string> names;
    for (std::size_t i = 0; i < archive->entries().size(); ++i) {
      const ZipEntry& entry = archive->entries()[i];
      names.insert(entry.name);
      fs::path on_disk = src / entry.name;
      auto bytes = archive->read(i);
      ASSERT_TRUE(bytes) << entry.name << ": " << bytes.error().message();
      if (entry.name.ends_with('/')) {
        EXPECT_TRUE(fs::is_directory(on_disk)) << entry.name;
        EXPECT_TRUE(bytes->empty());
      } else {
        EXPECT_EQ(*bytes, read_file(on_disk)) << entry.name;
      }
    }
    std::set<std::string> expected;
    for (const auto& item : fs::recursive_directory_iterator(src)) {
      std::string name = fs::relative(item.path(), src).string();
      expected.insert(item.is_directory() ? name + "/" : name);
    }
    EXPECT_EQ(names, expected);
  }

  kvr_test::TempDir dir_;
};

TEST_F(InteropTest, UnzipAndPythonAcceptOurArchives) {
  REQUIRE_TOOL("unzip");
  REQUIRE_TOOL("python3");
  expect_tools_accept(inputs(), write_ours(inputs()));
  // Lowered limits write every ZIP64 form: extra fields for sizes and offsets, ZIP64 end records.
  // (unzip decodes a UTF-8 name of a record with an extra field differently from its local
  // header's and warns, so this archive keeps to ASCII names.)
  expect_tools_accept(ascii_inputs(), write_ours(ascii_inputs(), {1000, 3}));
}

// unzip takes the UTF-8 flag only from archives made on Unix, and applies the mode stored in
// the external attributes: names must come out as written, files as 0644 (less the umask).
TEST_F(InteropTest, UnzipExtractsOurNamesAndModes) {
  REQUIRE_TOOL("unzip");
  const std::vector<Input> files = {{"media/caf\xC3\xA9.txt", bytes_of("hello"), 5},
                                    {"tree.db", lines(100), 0}};
  fs::path archive = write_ours(files);
  fs::path out = dir_.path() / "unzipped";
  Ran extracted = run("unzip -q '" + archive.string() + "' -d '" + out.string() + "'");
  ASSERT_EQ(extracted.status, 0) << extracted.output;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const Input& in : files) {
    SCOPED_TRACE(in.name);
    const fs::path path = out / in.name;
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(read_file(path), in.content);
    const auto perms = static_cast<mode_t>(fs::status(path).permissions());
    EXPECT_EQ(perms, 0644 & ~mask);
  }
}

TEST_F(InteropTest, ReadsArchivesMadeByZip) {
  REQUIRE_TOOL("zip");
  fs::path src = make_tree();
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"stored", "zip -q -r -0 ../stored.zip ."},
      {"deflated", "zip -q -r -9 ../deflated.zip ."},
      // Written to a pipe: data descriptors and ZIP64 local fields.
      {"streamed", "zip -q -r - . | cat > ../streamed.zip"},
  };
  for (const auto& [kind, command] : commands) {
    SCOPED_TRACE(kind);
    Ran made = run("cd '" + src.string() + "' && " + command);
    ASSERT_EQ(made.status, 0) << made.output;
    expect_matches_tree(dir_.path() / (kind + ".zip"), src);
  }

  // Read from standard input, zip writes a ZIP64 entry of unknown size named "-".
  Ran piped = run("cat '" + (src / "notes.txt").string() + "' | zip -q '" +
                  (dir_.path() / "stdin.zip").string() + "' -");
  ASSERT_EQ(piped.status, 0) << piped.output;
  auto archive = ZipArchive::open(dir_.path() / "stdin.zip");
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->entries().size(), 1u);
  EXPECT_EQ(archive->read(0), read_file(src / "notes.txt"));
}

TEST_F(InteropTest, ExtractsWhatZipPacked) {
  REQUIRE_TOOL("zip");
  fs::path src = make_tree();
  Ran made = run("cd '" + src.string() + "' && zip -q -r ../tree.zip .");
  ASSERT_EQ(made.status, 0) << made.output;
  auto archive = ZipArchive::open(dir_.path() / "tree.zip");
  ASSERT_TRUE(archive) << archive.error().message();
  fs::path out = dir_.path() / "out";
  for (std::size_t i = 0; i < archive->entries().size(); ++i) {
    auto path = extract_entry(*archive, i, out);
    ASSERT_TRUE(path) << archive->entries()[i].name << ": " << path.error().message();
  }
  expect_matches_tree(dir_.path() / "tree.zip", out);
}

}  // namespace
}  // namespace kvr_zip
