/*
 * Checks how image edits are read from and written to JSON, then how media presentations are saved
 * and listed and how media paths are repaired in a tree store. The store tests insert their own
 * media rows, call the media functions, and compare the raw columns as well as the typed results.
 * Calls that must be refused are tested by comparing the records and journal from before and
 * after, so that a partial write would show. Accepted changes are also taken back through the
 * editing journal.
 */
#include <gtest/gtest.h>

#include <limits>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "media/media_db.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using media::ImageEdits;
using media::Presentation;
using media::Repair;
using test::error_text;
using test::ok;

// One message covers a bad rotation and a bad crop alike, so the cases for both compare against
// this text.
constexpr const char* BAD_CROP =
    "Crop must leave a nonempty image; rotation must be 0, 90, 180 or 270 degrees.";
constexpr const char* PATH_CHANGED = "A media path changed. Preview repairs again.";

class MediaRecords : public test::EditTest {
 protected:
  // Reads the column directly, so a test sees the exact JSON text that was written and not what
  // the listing makes of it. The column name is pasted into the SQL, so pass only literal names.
  std::string stored(std::int64_t id, const std::string& column) {
    return text_of("SELECT " + column + " FROM media_item WHERE id=" + std::to_string(id));
  }
  // Searches the full listing for the id. A missing row throws, because returning an empty
  // presentation could pass for one with default values.
  Presentation presented(std::int64_t id) {
    for (auto& p : ok(media::presentations(store)))
      if (p.id == id) return p;
    throw std::runtime_error("no media item");
  }
};

TEST(ImageEditsForm, ReadsObjectsAndArraysAndWritesFixedOrder) {
  const auto read = [](std::string_view text) {
    return kvr_core::json::read_text(text, media::read_image_edits);
  };
  EXPECT_EQ(*read(R"({"rotation":0,"left":0,"top":0,"right":0,"bottom":0})"), ImageEdits{});
  // Fields may come in any order and the unknown key `x` is skipped. The braces list rotation,
  // left, top, right and bottom, in that order.
  EXPECT_EQ(*read(R"({"bottom":0.5,"x":[1],"rotation":90,"left":0,"top":1,"right":0.25})"),
            (ImageEdits{90, 0, 1, 0.25, 0.5}));
  // The array form goes by position. A bottom of 2 reads without error, since crop limits are
  // tested on saving and not on reading.
  EXPECT_EQ(*read("[270, 0.1, 0, 0, 2]"), (ImageEdits{270, 0.1, 0, 0, 2}));
  struct Case {
    const char* text;
    const char* error;
  };
  // 70000 is above 65535, the largest u16. Four elements are too few for the struct, while a sixth
  // is reported as trailing characters. Messages are matched in part, so other text may surround
  // them.
  for (const Case& c :
       std::vector<Case>{{R"({"rotation":0,"left":0,"top":0,"right":0})", "missing field `bottom`"},
                         {R"({"rotation":0,"rotation":0,"left":0,"top":0,"right":0,"bottom":0})",
                          "duplicate field `rotation`"},
                         {R"({"rotation":70000,"left":0,"top":0,"right":0,"bottom":0})",
                          "invalid value: integer `70000`, expected u16"},
                         {"[0,0,0,0]", "struct ImageEdits with 5 elements"},
                         {"[0,0,0,0,0,0]", "trailing characters"},
                         {"\"x\"", "expected struct ImageEdits"}}) {
    const auto result = read(c.text);
    // Stops the test here if the text was accepted, because error() may only be read from a failed
    // result.
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_TRUE(result.error().message().contains(c.error)) << result.error().message();
  }
  EXPECT_EQ(media::image_edits_json({90, 0, 0.25, 0, 0}),
            R"({"rotation":90,"left":0.0,"top":0.25,"right":0.0,"bottom":0.0})");
}

TEST_F(MediaRecords, SaveCleansCategoriesAndJournalsOnlyChanges) {
  const std::int64_t id = media("a.jpg");
  const std::string before = records();
  EXPECT_EQ(presented(id), (Presentation{id, {}, {}}));  // the column default
  // Trimming turns " Family " into "Family", blanks are dropped and exact duplicates merge, so six
  // names leave three. "family" stays apart because case counts, and capitals sort first. The crop
  // takes 0.49 + 0.5 = 0.99 of the width, which still leaves an image.
  const Presentation p{
      id, {" Family ", "", "family", "Family", "  ", "Army"}, {90, 0.49, 0, 0.5, 0}};
  ok(media::save_presentation(store, p));
  EXPECT_EQ(stored(id, "categories_json"), R"(["Army","Family","family"])");
  EXPECT_EQ(stored(id, "edits_json"),
            R"({"rotation":90,"left":0.49,"top":0.0,"right":0.5,"bottom":0.0})");
  // The second save passes the same uncleaned names. It must be compared after cleaning, or it
  // would add a second journal entry and a single undo would no longer restore the first state.
  ok(media::save_presentation(store, p));
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(ok(editing::undo(store))->label, "Edit media categories and image");
  EXPECT_EQ(records(), before);
}

TEST_F(MediaRecords, SaveRefusesCropsThatLeaveNothing) {
  const std::int64_t id = media("a.jpg");
  const std::string before = records_and_journal();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 45 is no quarter turn; left 1, or 0.5 + 0.5, leaves no width; 0.7 + 0.3 leaves no height; and
  // a negative edge is refused. NaN needs its own case because ordered comparisons with it are
  // false, so a test for sums of 1 or more would miss it.
  for (const ImageEdits& edits : std::vector<ImageEdits>{{45, 0, 0, 0, 0},
                                                         {0, 1, 0, 0, 0},
                                                         {0, 0.5, 0, 0.5, 0},
                                                         {0, 0, 0.7, 0, 0.3},
                                                         {0, -0.1, 0, 0, 0},
                                                         {0, nan, 0, 0, 0}})
    EXPECT_EQ(error_text(media::save_presentation(store, {id, {}, edits})), BAD_CROP);
  EXPECT_EQ(error_text(media::save_presentation(store, {9999, {}, {}})), "Media no longer exists");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(MediaRecords, UnreadableStoredJsonReadsAsDefaults) {
  const std::int64_t id = media("a.jpg");
  // One wrong element or one missing field discards the whole value: neither the category "a" nor
  // the rotation of 90 survives.
  ok(connection(store).execute_batch(
      "UPDATE media_item SET categories_json='[\"a\",1]', "
      "edits_json='{\"rotation\":90,\"left\":0,\"top\":0,\"right\":0}'"));
  EXPECT_EQ(presented(id), (Presentation{id, {}, {}}));
  ok(connection(store).execute_batch(
      "UPDATE media_item SET categories_json='nope', edits_json='nope'"));
  EXPECT_EQ(presented(id), (Presentation{id, {}, {}}));
}

TEST_F(MediaRecords, RepairsApplyAllOrNone) {
  const std::int64_t a = media("old/a.jpg");
  const std::int64_t b = media("old/b.jpg");
  EXPECT_EQ(ok(media::repair_batch(store, {})), 0);
  EXPECT_EQ(entries(), 0);
  const std::string before = records_and_journal();
  const Repair first{a, "old/a.jpg", "new/a.jpg", "g-a"};
  // Each batch starts with a repair that is valid alone, so its loss proves that nothing was
  // applied. The second entry then gives an outdated path, names the same item twice, or names an
  // unknown id.
  for (const auto& batch :
       std::vector<std::vector<Repair>>{{first, {b, "elsewhere/b.jpg", "new/b.jpg", "g-b"}},
                                        {first, {a, "old/a.jpg", "new/a2.jpg", "g-a2"}},
                                        {first, {9999, "x", "y", "z"}}})
    EXPECT_EQ(error_text(media::repair_batch(store, batch)), PATH_CHANGED);
  EXPECT_EQ(records_and_journal(), before);
  const std::vector<Repair> good{first, {b, "old/b.jpg", "new/b.jpg", "g-b"}};
  EXPECT_EQ(ok(media::repair_batch(store, good)), 2);
  EXPECT_EQ(stored(b, "file_name"), "new/b.jpg");
  EXPECT_EQ(stored(a, "guid"), "g-a");
  EXPECT_EQ(ok(editing::undo(store))->label, "Repair media paths");
  EXPECT_EQ(stored(a, "file_name"), "old/a.jpg");
}

}  // namespace
}  // namespace kvr_store
