/*
 * Runs the media commands as a window calls them, with a command name, JSON arguments and a text
 * answer, on a tree that holds one person. The tests follow a file from its source into the tree's
 * media folder and on to the item and link that refer to it. They compare the answers with the
 * database rows and the files on disk, because adding a file touches all of these and they have to
 * agree.
 */
#include "commands/media_async_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "edit_fixture.hpp"
#include "long_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;
using kivora_app::test_calls::text_arg;
using Json = nlohmann::json;
namespace fs = std::filesystem;

struct MediaCommands : ::testing::Test {
  EditTree t;
  // Initialised through t, so it must stay declared after it.
  std::int64_t ann = t.person("Ann", "Lee");

  // Binary mode keeps the length exact, which the size check below relies on. The stream is a
  // temporary and closes at the end of its statement, so the bytes are written out before the path
  // is used.
  fs::path file(std::string_view name, std::string_view bytes) {
    const fs::path path = t.dir.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string person_target() const {
    return R"({"kind":"person","id":)" + std::to_string(ann) + "}";
  }
  // The rest is placed just before the closing brace and so must begin with a comma:
  // ,"portrait":true gives {"sourcePath":"...","portrait":true}.
  Answer add(const fs::path& source, std::string_view rest = "") {
    return t.run("main", "media_add",
                 "{" + text_arg("sourcePath", source.string()) + std::string(rest) + "}");
  }
  Json media_of_ann() {
    const Answer listed = t.run("main", "media_for", R"({"target":)" + person_target() + "}");
    EXPECT_TRUE(listed.ok) << listed.text;
    return Json::parse(listed.text);
  }
  std::size_t copies() {
    const fs::path media = t.dir.path() / "media";
    // The folder may not exist before the first add, and iterating over a missing folder throws,
    // so that case counts as no copies.
    if (!fs::exists(media)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(media), {}));
  }
};

TEST_F(MediaCommands, AddsUnlinkedThenReusesTheItemForARecord) {
  const fs::path scan = file("scan.pdf", "%PDF same bytes");
  const Answer loose = add(scan);
  ASSERT_TRUE(loose.ok) << loose.text;
  const Json item = Json::parse(loose.text);
  // The guid of an added item is the hash of its contents, so equal bytes give equal guids
  // whatever the file is called.
  EXPECT_EQ(item["guid"], item["sha256"]);
  EXPECT_EQ(item["exists"], true);
  EXPECT_EQ(item["portrait"], false);
  EXPECT_TRUE(media_of_ann().empty());
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link"), 0);

  // The first round links the item that is already there; the second finds the link in place as
  // well. A null portrait counts as not asked for.
  for (int round = 0; round < 2; ++round) {
    const Answer linked = add(scan, ",\"target\":" + person_target() + R"(,"portrait":null)");
    ASSERT_TRUE(linked.ok) << linked.text;
    EXPECT_EQ(Json::parse(linked.text)["id"], item["id"]);
    EXPECT_EQ(Json::parse(linked.text)["file_name"], item["file_name"]);
  }
  EXPECT_EQ(copies(), 1u);
  EXPECT_EQ(t.count("SELECT count(*) FROM media_item"), 1);
  ASSERT_EQ(media_of_ann().size(), 1u) << "adding it twice keeps one link";
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link WHERE portrait <> 0"), 0);

  // The item's own file is gone: the new copy is kept and the item points at it.
  fs::remove(t.dir.path() / item["file_name"].get<std::string>());
  const Json missing = media_of_ann().at(0);
  EXPECT_EQ(missing["exists"], false);
  // The size of a lost file is null, which keeps it apart from an empty file of size 0.
  EXPECT_TRUE(missing["size"].is_null());
  const Answer healed = add(scan, ",\"target\":" + person_target());
  ASSERT_TRUE(healed.ok) << healed.text;
  EXPECT_EQ(Json::parse(healed.text)["id"], item["id"]);
  const Json again = media_of_ann().at(0);
  EXPECT_EQ(again["exists"], true);
  // "%PDF same bytes" is 15 bytes long, so the item now points at a complete copy.
  EXPECT_EQ(again["size"], 15);
  EXPECT_EQ(copies(), 1u);
}

// Of two items with the same contents, the first lost and the second present, the present one
// is reused as it stands: the new copy is discarded, so nothing may point at it.
TEST_F(MediaCommands, ReusingAPresentItemLeavesItsFileAlone) {
  const fs::path scan = file("scan.pdf", "%PDF same bytes");
  const Answer first = add(scan);
  ASSERT_TRUE(first.ok) << first.text;
  const std::string kept = Json::parse(first.text)["file_name"];
  t.store([&](kvr_store::Store& s) {
    // The update has no condition and must run while there is one row. The insert then adds a
    // second row with the same guid and the real file name; in the other order both rows would
    // point at the lost file.
    ASSERT_TRUE(s.db().execute("UPDATE media_item SET file_name='media/gone.pdf'"));
    ASSERT_TRUE(s.db().execute(
        "INSERT INTO media_item(file_name,guid) SELECT ?1, guid FROM media_item", {kept}));
  });

  const Answer reused = add(scan, ",\"target\":" + person_target());
  ASSERT_TRUE(reused.ok) << reused.text;
  EXPECT_EQ(Json::parse(reused.text)["file_name"], kept);
  EXPECT_EQ(Json::parse(reused.text)["exists"], true);
  const Json linked = media_of_ann().at(0);
  EXPECT_EQ(linked["file_name"], kept);
  EXPECT_EQ(linked["exists"], true);
  EXPECT_EQ(copies(), 1u);
}

TEST_F(MediaCommands, APortraitNeedsAPersonAndAPictureBeforeAnythingIsCopied) {
  const std::string person = ",\"target\":" + person_target();
  const std::string pictures = "A portrait must be a picture (jpg, jpeg, png, gif, bmp, webp).";
  struct Case {
    const char* name;
    std::string rest;
    const char* failure;
  };
  // "a.tif" is a type that media may have but a portrait may not, and "jpg" is a bare name without
  // an extension.
  const Case cases[] = {
      {"a.jpg", R"(,"target":{"kind":"fact","id":1},"portrait":true)",
       "Only a person can have a portrait"},
      {"a.jpg", R"(,"portrait":true)", "Only a person can have a portrait"},
      {"a.tif", person + R"(,"portrait":true)", pictures.c_str()},
      {"jpg", person + R"(,"portrait":true)", pictures.c_str()},
  };
  const auto depth = t.undoable();
  for (const auto& c : cases) {
    // The "absent" folder is never made, so a read error would show up here if the source were
    // touched before the portrait rules were checked.
    EXPECT_EQ(add(t.dir.path() / "absent" / c.name, c.rest), (Answer{false, c.failure})) << c.name;
  }
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(t.undoable(), depth);

  // The type is judged by the file's name, in capitals or not: the contents here are no real
  // picture.
  const Answer portrait = add(file("FACE.JPG", "jpeg bytes"), person + R"(,"portrait":true)");
  ASSERT_TRUE(portrait.ok) << portrait.text;
  EXPECT_EQ(Json::parse(portrait.text)["portrait"], true);
  EXPECT_EQ(media_of_ann().at(0)["portrait"], true);
}

TEST_F(MediaCommands, FailuresReachTheCallerUnchanged) {
  EXPECT_EQ(t.run("main", "media_for"),
            (Answer{false,
                    "invalid args `target` for command `media_for`: command media_for missing "
                    "required key target"}));
  // The window "tree-2" has no tree, so well-formed arguments still end in a refusal.
  EXPECT_EQ(t.run("tree-2", "media_for", R"({"target":)" + person_target() + "}"),
            (Answer{false, "no tree is open"}));
  const Answer absent = add(t.dir.path() / "absent.jpg");
  EXPECT_FALSE(absent.ok);
  // Just the beginning is compared, since the path and the system's reason follow it.
  EXPECT_TRUE(absent.text.starts_with("media: cannot read ")) << absent.text;
  EXPECT_EQ(t.count("SELECT count(*) FROM media_item"), 0);
}

}  // namespace
