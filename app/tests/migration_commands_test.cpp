#include "trees/migration_commands.hpp"

#include <gtest/gtest.h>

#include "../../migrate/tests/source_files.hpp"
#include "long_commands.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::test_calls;
using kvr_migrate::testing::Entry;
using kvr_migrate::testing::write_file;
using kvr_migrate::testing::write_zip;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// 3 individuals, 1 family.
constexpr std::string_view SMALL =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n0 TRLR\n";

using MigrationCommands = LongCommands;

std::string path_payload(const fs::path& path) {
  return "{" + text_arg("path", path.string()) + "}";
}

// Rewrites the method of every entry, in its local header and in the central directory.
void set_methods(const fs::path& path, std::uint16_t method) {
  std::string bytes = kvr_test::read_file(path);
  auto patch = [&](std::string_view signature, std::size_t offset) {
    for (auto at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 1)) {
      bytes[at + offset] = static_cast<char>(method & 0xFF);
      bytes[at + offset + 1] = static_cast<char>(method >> 8);
    }
  };
  patch(std::string_view("PK\x03\x04", 4), 8);
  patch(std::string_view("PK\x01\x02", 4), 10);
  write_file(path, bytes);
}

TEST_F(MigrationCommands, ArchiveInfoListsTheCentralDirectory) {
  const fs::path dir = t.dir.path() / "in";
  fs::create_directories(dir);
  const fs::path bzip2 = write_zip(dir / "bzip2.zip", {{"tree.ged", std::string(SMALL)}});
  set_methods(bzip2, 12);
  const fs::path missing = dir / "missing.zip";
  struct Case {
    fs::path path;
    bool ok;
    std::string text;  // the reply's entry count and notes, or the failure
  };
  const Case cases[] = {
      {write_file(dir / "end.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')), true,
       R"(0 ["archive contains no entries"])"},
      {bzip2, true, R"(1 ["entry tree.ged uses unsupported method 12"])"},
      {write_zip(dir / "plain.zip", {{"a.ged", "x"}, {"b.ftm", "y"}}), true, "2 []"},
      {missing, false, "cannot read " + missing.string() + ": No such file or directory"},
      {write_file(dir / "short.zip", std::string(21, 'x')), false,
       kvr_zip::ZipArchive::open(dir / "short.zip").error().message()},
  };
  for (const auto& c : cases) {
    const Answer answer = t.run("tree-9", "archive_info", path_payload(c.path));
    ASSERT_EQ(answer.ok, c.ok) << c.path << ": " << answer.text;
    if (!c.ok) {
      EXPECT_EQ(answer.text, c.text);
      continue;
    }
    const Json info = Json::parse(answer.text);
    EXPECT_EQ(info["entry_count"].dump() + " " + info["notes"].dump(), c.text) << c.path;
    EXPECT_EQ(info["entries"].size(), info["entry_count"].get<std::size_t>());
  }
  const Json entry =
      Json::parse(t.run("main", "archive_info", path_payload(bzip2)).text)["entries"][0];
  EXPECT_EQ(entry["name"], "tree.ged");
  EXPECT_EQ(entry["method"], 12);
  EXPECT_EQ(entry["uncompressed_size"], SMALL.size());
  EXPECT_TRUE(no_events());
}

TEST_F(MigrationCommands, PreviewReportsFamilyTreeMakerFilesOnly) {
  const fs::path dir = t.dir.path() / "in";
  fs::create_directories(dir);
  struct Case {
    fs::path path;
    std::string kind;
    bool readable;
  };
  const Case cases[] = {
      {write_file(dir / "family.ftm", "SQLite format 3"), "ftm_tree", false},
      {write_zip(dir / "both.zip", {{"tree.ftm", "x"}, {"tree.ged", std::string(SMALL)}}),
       "archive", true},
      {write_zip(dir / "backup.zip", {{"tree.ftm", "x"}}), "archive", false},
      {write_file(dir / "small.ged", SMALL), "gedcom", true},
  };
  for (const auto& c : cases) {
    const Answer answer = t.run("main", "migration_preview", path_payload(c.path));
    ASSERT_TRUE(answer.ok) << answer.text;
    const Json preview = Json::parse(answer.text);
    EXPECT_EQ(preview["source_format"]["kind"], c.kind) << c.path;
    EXPECT_EQ(preview["readable"], c.readable) << c.path;
  }
  EXPECT_TRUE(
      t.run("main", "migration_preview", path_payload(dir / "none.ged")).text.starts_with("io: "));
  auto sent = events(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Json{{"event", "ftm_file_rejected"}, {"properties", {{"kind", "tree"}}}}));
  EXPECT_EQ(sent[1], (Json{{"event", "ftm_file_rejected"}, {"properties", {{"kind", "backup"}}}}));
}

TEST_F(MigrationCommands, CreateMakesValidatesAndOpensANewTree) {
  const fs::path source = write_file(t.dir.path() / "in" / "Lee.ged", SMALL);
  const Json preview = Json::parse(t.run("main", "migration_preview", path_payload(source)).text);
  EXPECT_TRUE(t.state.kept_preview.holds());
  const fs::path dest = t.dir.path() / "library" / "Lee" / "Lee.kvr";  // no folder yet
  auto create = [&](const fs::path& to, std::string_view sha) {
    return t.run("main", "migration_create",
                 "{" + text_arg("path", source.string()) + "," + text_arg("destPath", to.string()) +
                     "," + text_arg("expectedSha256", sha) + "}");
  };
  t.app.clear();
  const Answer made = create(dest, preview["sha256"].get<std::string>());
  ASSERT_TRUE(made.ok) << made.text;
  EXPECT_FALSE(t.state.kept_preview.holds()) << "the records go with the import";
  const Json result = Json::parse(made.text);
  EXPECT_EQ(result["validation"],
            "SQLite integrity, foreign keys, imported person/family counts, and unchanged source "
            "SHA-256 verified.");
  EXPECT_EQ(result["tree"]["path"], dest.string());
  EXPECT_EQ(result["tree"]["stats"]["persons"], 3);
  EXPECT_EQ(result["report"]["import"]["individuals"], 3);
  EXPECT_EQ(t.path_in("main"), dest.string());
  EXPECT_EQ(Json::parse(t.run("main", "recent_trees").text)[0]["path"], dest.string());
  EXPECT_EQ(t.app.titles().back(),
            (std::pair<std::string, std::string>{"main", "Lee \u2014 Kivora"}));

  // Refusals leave the window on the new tree and the files as they were.
  const std::string tree_bytes = kvr_test::read_file(dest);
  EXPECT_EQ(create(dest, preview["sha256"].get<std::string>()),
            (Answer{false,
                    "unsupported format: Destination already exists. Choose a new .kvr "
                    "path."}));
  EXPECT_EQ(kvr_test::read_file(dest), tree_bytes);
  write_file(source, std::string(SMALL) + "\n");
  const fs::path other = t.dir.path() / "library" / "Other.kvr";
  EXPECT_EQ(create(other, preview["sha256"].get<std::string>()),
            (Answer{false, "unsupported format: Source changed since preview. Preview it again."}));
  EXPECT_FALSE(fs::exists(other));
  write_file(t.dir.path() / "a file", "x");
  EXPECT_TRUE(create(t.dir.path() / "a file" / "x.kvr", "").text.starts_with("Cannot create "));
  EXPECT_EQ(t.path_in("main"), dest.string());

  auto sent = events(3);
  ASSERT_EQ(sent.size(), 3u) << "no event when the folder cannot be made";
  EXPECT_EQ(sent[0], (Json{{"event", "gedcom_imported"},
                           {"properties",
                            {{"how", "new_tree"},
                             {"gedcom_version", "5.5.1"},
                             {"people", 3},
                             {"citations", 0},
                             {"errors", 0}}}}));
  for (int i : {1, 2}) {
    EXPECT_EQ(sent[i], (Json{{"event", "gedcom_import_failed"},
                             {"properties", {{"how", "new_tree"}, {"gedcom_version", "5.5.1"}}}}));
  }
}

TEST_F(MigrationCommands, ExecuteImportsIntoTheCallersTreeWithoutAnEvent) {
  const fs::path source = write_file(t.dir.path() / "in" / "Lee.ged", SMALL);
  EXPECT_EQ(t.run("tree-2", "migration_execute", path_payload(source)),
            (Answer{false, "no tree is open"}));
  t.app.clear();
  const Answer answer = t.run("main", "migration_execute", path_payload(source));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text)["import"]["individuals"], 3);
  EXPECT_EQ(t.app.events(),
            (std::vector<HeadlessApp::Event>{{"tree-changed", R"({"windows":["main"]})"}}));
  EXPECT_TRUE(no_events());
}

}  // namespace
