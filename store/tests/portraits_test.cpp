/*
 * Checks how a person's portrait is chosen, stored and listed. The portrait is a flag on a
 * media_link row: set_portrait moves or clears it as a journalled edit, assign_default picks a
 * picture where none is flagged, and portraits_with reads the flags back for a list of people. The
 * tests look at the flag itself and at the number of journal entries.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "media/portraits_db.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using portraits::PersonPortrait;
using test::error_text;
using test::ok;

constexpr const char* NOT_A_PICTURE =
    "A portrait must be a picture (jpg, jpeg, png, gif, bmp, webp).";

class Portraits : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");

  std::int64_t linked(const std::string& file_name, std::int64_t order = 0) {
    const std::int64_t item = media(file_name);
    attach("media_link", "person", ann, ", media_item_id, link_order",
           ", " + std::to_string(item) + ", " + std::to_string(order));
    return item;
  }
  std::int64_t flagged() {
    // MAX over no rows is NULL, so 0 stands for no portrait.
    return count_of("SELECT COALESCE(MAX(media_item_id), 0) FROM media_link WHERE portrait=1");
  }
};

TEST_F(Portraits, PicturesAreKnownByTheEndingOfTheirName) {
  for (const char* name : {"a.jpg", "B.JPEG", "photos/c.Png", "d.gif", "e.bmp", "f.webp"})
    EXPECT_TRUE(portraits::is_image(name)) << name;
  // The ending must come last and have its dot: .txt after .jpg, a bare jpg and a trailing space
  // all fail.
  for (const char* name : {"photo.jpg.txt", "scan.tiff", "jpg", ".jpg ", "", "notes"})
    EXPECT_FALSE(portraits::is_image(name)) << name;
}

TEST_F(Portraits, SettingAnUnlinkedItemLinksItAndUndoRemovesTheLink) {
  const std::int64_t item = media("portrait.PNG");
  const std::string before = records();
  // The item has no link yet, so one is added with order 0, not private and flagged, which reads
  // as 0|0|1. Undo must delete that row, not just clear its flag.
  ok(portraits::set_portrait(store, ann, item));
  EXPECT_EQ(text_of("SELECT link_order || '|' || private || '|' || portrait FROM media_link"),
            "0|0|1");
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Set portrait");
  const std::string after = records();
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);
  ok(editing::redo(store));
  EXPECT_EQ(records(), after);
}

TEST_F(Portraits, ANewPortraitReplacesTheFlagAndRepeatsRecordNothing) {
  const std::int64_t first = linked("a.jpg");
  const std::int64_t second = linked("b.jpg");
  ok(portraits::set_portrait(store, ann, first));
  ok(portraits::set_portrait(store, ann, second));
  EXPECT_EQ(flagged(), second);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_link"), 2);
  EXPECT_EQ(entries(), 2);
  // The second picture already has the flag, so the count stays at 2. The removal below makes it
  // 3, and a repeated removal leaves it there.
  ok(portraits::set_portrait(store, ann, second));
  EXPECT_EQ(entries(), 2);
  ok(portraits::set_portrait(store, ann, std::nullopt));
  EXPECT_EQ(flagged(), 0);
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1"), "Remove portrait");
  ok(portraits::set_portrait(store, ann, std::nullopt));
  EXPECT_EQ(entries(), 3);
}

TEST_F(Portraits, RefusalsComeBeforeAnyWrite) {
  const std::int64_t document = linked("letter.pdf");
  const std::int64_t picture = media("a.jpg");
  const std::string before = records_and_journal();
  // Ann is the one person and a.jpg the last item added, so the ids one higher belong to no row.
  EXPECT_EQ(error_text(portraits::set_portrait(store, ann + 1, picture)),
            "The selected record no longer exists in this tree");
  EXPECT_EQ(error_text(portraits::set_portrait(store, ann, picture + 1)),
            "media item " + std::to_string(picture + 1) + " not found");
  // The pdf is already linked to Ann, but a link does not excuse it from the picture check.
  EXPECT_EQ(error_text(portraits::set_portrait(store, ann, document)), NOT_A_PICTURE);
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Portraits, TheDefaultIsTheFirstPictureInLinkOrder) {
  linked("letter.pdf", 0);
  const std::int64_t later = linked("b.jpg", 2);
  // Added last but with order 1, this picture comes before b.jpg at 2, and letter.pdf at 0 is
  // passed over as no picture.
  const std::int64_t picture = linked("a.jpg", 1);
  EXPECT_EQ(ok(portraits::assign_default(store, ann)), picture);
  EXPECT_EQ(flagged(), picture);
  // With a portrait in place nothing is assigned, and the empty result says so instead of
  // repeating the id.
  EXPECT_EQ(ok(portraits::assign_default(store, ann)), std::nullopt);
  EXPECT_EQ(flagged(), picture);
  EXPECT_NE(later, picture);
  const std::int64_t bo = add_person("Bo", "Lee");
  EXPECT_EQ(ok(portraits::assign_default(store, bo)), std::nullopt);
}

TEST_F(Portraits, PortraitsOfPeopleListEachOnceAndHidePrivateOnes) {
  const std::int64_t item = linked("a.jpg");
  ok(portraits::mark(connection(store), ann, item));
  const std::int64_t bo = add_person("Bo", "Lee");
  const std::int64_t hidden = media("b.jpg");
  ok(portraits::mark(connection(store), bo, hidden));
  // The private mark sits on the media item, not on the link, and must still hide the portrait.
  ok(connection(store).execute("UPDATE media_item SET private=1 WHERE id=?1", {hidden}));

  // Ann is given twice and 99 belongs to nobody, so four ids give two portraits, or one when Bo's
  // private picture is left out.
  const std::vector<std::int64_t> ids = {ann, ann, bo, 99};
  const auto open = ok(portraits::portraits_with(store, ids, false));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].person_id, ann);
  EXPECT_EQ(open[0].media_id, item);
  EXPECT_EQ(open[0].file_name, "a.jpg");
  EXPECT_FALSE(open[0].is_private);
  const auto all = ok(portraits::portraits_with(store, ids, true));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].person_id, bo);
  EXPECT_TRUE(all[1].is_private);
}

}  // namespace
}  // namespace kvr_store
