/*
 * Calls the functions behind the media commands with typed arguments, and uses the command runner
 * for undo and unlinking. A test adds files, then compares the returned record with the rows in
 * the store and the copies on disk. The undo depth and the newest history label show whether a
 * call wrote an entry, since one that changes no row must leave the history as it was.
 */
#include "commands/media_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/media.hpp"
#include "commands/reply.hpp"
#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::EditTree;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
namespace fs = std::filesystem;

struct MediaTree : EditTree {
  fs::path file(std::string_view name, std::string_view bytes) {
    const fs::path path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The portrait argument is a person's id, not a flag: the portrait test passes the id that is
  // also in its target. The caption is the same for all files added here.
  kivora_app::Reply<MediaRecord> add(std::optional<LinkTarget> target, const fs::path& source,
                                     std::optional<std::int64_t> portrait = std::nullopt) {
    return media_add_in_tree(state, "main", target, source, portrait, "Caption");
  }
  std::size_t copies() {
    const fs::path media = dir.path() / "media";
    if (!fs::exists(media)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(media), {}));
  }
  // The highest seq is the newest entry. The label is carried out in a local variable because the
  // store is reached through a callback.
  std::string last_label() {
    std::string label;
    store([&](kvr_store::Store& s) {
      label = *connection(s).query_text("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1");
    });
    return label;
  }
};

TEST(MediaAdd, NewReusedAndReusedWithItsFileGone) {
  MediaTree t;
  const LinkTarget ann{LinkTargetKind::Person, t.person("Ann", "Lee")};
  const LinkTarget bob{LinkTargetKind::Person, t.person("Bob", "Lee")};
  const auto photo = t.file("photo.jpg", "same bytes");

  const auto first = t.add(ann, photo);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->exists);
  EXPECT_EQ(first->guid, first->sha256);
  // Empty for a new item. When the contents are already known it holds the id of the item that was
  // reused, as the second add shows.
  EXPECT_EQ(first->duplicate_of, std::nullopt);
  EXPECT_EQ(first->caption, "Caption");
  EXPECT_EQ(t.last_label(), "Add media");

  // Same contents, file there: linked, new copy removed, no entry when already linked.
  const auto depth = t.undoable();
  // The item and its link both exist, so nothing in the tree changes and the undo depth must stay
  // the same.
  const auto again = t.add(ann, photo);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(again->duplicate_of, first->id);
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.copies(), 1u);

  // Same contents, file gone: the item is given the new copy in the same entry, and undo
  // takes both back.
  fs::remove(t.dir.path() / first->file_name);
  // Bob is not linked yet, so this one call has two changes to record: a new link and a new file
  // name on the shared item.
  const auto healed = t.add(bob, photo);
  ASSERT_TRUE(healed);
  EXPECT_EQ(healed->id, first->id);
  EXPECT_TRUE(healed->exists);
  EXPECT_NE(healed->file_name, first->file_name);
  EXPECT_EQ(t.copies(), 1u);
  EXPECT_EQ(t.count("SELECT count(*) FROM media_item"), 1);
  ASSERT_TRUE(t.run("main", "undo").ok);
  // The link that remains is Ann's; one undo has removed Bob's.
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link"), 1);
  t.store([&](kvr_store::Store& s) {
    // The old name comes back although the test deleted that file: what is checked is the row, not
    // whether the file exists.
    EXPECT_EQ(*connection(s).query_text("SELECT file_name FROM media_item"), first->file_name);
  });
}

TEST(MediaAdd, PortraitNoTargetAndRefusals) {
  MediaTree t;
  const auto ann = t.person("Ann", "Lee");
  const auto portrait = t.add(LinkTarget{LinkTargetKind::Person, ann}, t.file("a.png", "a"), ann);
  ASSERT_TRUE(portrait);
  EXPECT_TRUE(portrait->portrait);
  EXPECT_EQ(t.last_label(), "Add portrait");
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link WHERE portrait=1"), 1);

  const auto loose = t.add(std::nullopt, t.file("b.pdf", "b"));
  ASSERT_TRUE(loose);
  EXPECT_EQ(
      t.count(fmt::format("SELECT count(*) FROM media_link WHERE media_item_id={}", loose->id)), 0);

  std::int64_t place = 0;
  t.store([&](kvr_store::Store& s) {
    ASSERT_TRUE(connection(s).execute("INSERT INTO place(name, display_name) VALUES('X','X')"));
    // The id belongs to the connection's latest insert, so it is read at once and on the same
    // connection.
    place = connection(s).last_insert_rowid();
  });
  // The sources of the first two cases are acceptable files, so the target alone causes the
  // refusal; in the third the target is good and the file type is not.
  struct Case {
    LinkTarget target;
    fs::path source;
    std::string message;
  } cases[] = {
      {{LinkTargetKind::Place, place},
       t.file("c.jpg", "c"),
       "Media cannot be attached to place records"},
      {{LinkTargetKind::Person, ann + 50},
       t.file("d.jpg", "d"),
       "The selected record no longer exists in this tree"},
      {{LinkTargetKind::Person, ann},
       t.file("e.exe", "e"),
       "media: unsupported file type '.exe' (allowed: jpg, jpeg, png, gif, bmp, webp, tif, tiff, "
       "heic, jp2, pdf, txt, doc, docx, rtf, md, mp3, mp4, wav, ogg)"},
  };
  const auto items = t.count("SELECT count(*) FROM media_item");
  for (const auto& c : cases) {
    const auto refused = t.add(c.target, c.source);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.message);
  }
  EXPECT_EQ(t.count("SELECT count(*) FROM media_item"), items);
  // The two copies are those of a.png and b.pdf, so no refused file was left in the folder.
  EXPECT_EQ(t.copies(), 2u);
}

TEST(MediaFor, TellsMissingFilesAndUnlinkingWritesOneEntryOnlyWhenLinked) {
  MediaTree t;
  const LinkTarget ann{LinkTargetKind::Person, t.person("Ann", "Lee")};
  const auto a = t.add(ann, t.file("a.jpg", "aa"));
  const auto b = t.add(ann, t.file("b.jpg", "bbb"));
  ASSERT_TRUE(a && b);
  // Just the file goes, not the row, so the item must still be listed, marked as missing and
  // without a size.
  fs::remove(t.dir.path() / b->file_name);
  const auto listed = media_for_in_tree(t.state, "main", ann);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].size, 2u);
  EXPECT_FALSE((*listed)[1].exists);
  EXPECT_EQ((*listed)[1].size, std::nullopt);

  // Doubled braces are how fmt writes a literal brace: with both ids 1 the result is
  // {"mediaId":1,"target":{"kind":"person","id":1}}.
  const std::string unlink =
      fmt::format(R"({{"mediaId":{},"target":{{"kind":"person","id":{}}}}})", a->id, ann.id);
  const auto depth = t.undoable();
  // Forgets the notices sent so far, so that the count below covers the two unlink calls alone.
  t.app.clear();
  ASSERT_TRUE(t.run("main", "media_remove_link", unlink).ok);
  ASSERT_TRUE(t.run("main", "media_remove_link", unlink).ok);
  EXPECT_EQ(t.undoable(), depth + 1);
  // The second call finds no link and writes no entry, yet a change is announced for both calls.
  EXPECT_EQ(t.tree_changes(), 2u);
  EXPECT_EQ(t.last_label(), "Unlink media");
  // Adding a file works without a target, but unlinking needs one.
  EXPECT_FALSE(t.run("main", "media_remove_link", R"({"mediaId":1,"target":null})").ok);
}

}  // namespace
