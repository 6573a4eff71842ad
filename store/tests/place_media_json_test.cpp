// The JSON forms of place proposals, place usage rows and media presentations: exact texts,
// readers' defaults and refusals, round trips, and the stored image edits byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "json_readers.hpp"
#include "kvr_core/json_writer.hpp"
#include "media/media_db.hpp"
#include "places/places_db.hpp"

namespace kvr_store {
namespace {

namespace json = kvr_core::json;
using media::ImageEdits;
using media::Presentation;
using places::CurrentGeography;
using places::Resolution;
using test::accepted;
using test::refusal;

// What a CurrentGeography with nothing set writes: empty fields appear as null and are not left
// out.
constexpr std::string_view CURRENT_JSON =
    R"({"standardized_name":null,"latitude":null,"longitude":null,"country_code":null,)"
    R"("locality_verified":false})";

// Fills the optional fields but leaves online and replace_location at their defaults. The current
// geography has a latitude without a longitude, and the standardized name has a letter outside
// ASCII, so the round trip covers both.
Resolution proposal() {
  Resolution r;
  r.id = 7;
  r.original = "Kobenhavn";
  r.standardized = "København, Denmark";
  r.latitude = 55.6761;
  r.longitude = 12.5683;
  r.country_code = "DK";
  r.verified = true;
  r.note = "Exact modern locality";
  r.current = CurrentGeography{"Copenhagen", 55, std::nullopt, "DK", true};
  r.version = "0123456789abcdef";
  return r;
}

TEST(PlaceJson, ResolutionsWriteTwelveKeysAndReadBack) {
  Resolution bare;
  bare.id = 3;
  bare.original = "Nowhere";
  bare.note = "No match";
  bare.version = "v";
  // Compared as text, so the order of the keys and the nulls for unset fields are part of what is
  // fixed here.
  const std::string written = json::to_text(bare);
  EXPECT_EQ(written, R"({"id":3,"original":"Nowhere","standardized":null,"latitude":null,)"
                     R"("longitude":null,"country_code":null,"verified":false,"note":"No match",)"
                     R"("online":false,"current":)" +
                         std::string(CURRENT_JSON) + R"(,"version":"v","replace_location":false})");
  // Sets the two flags that proposal leaves false, so the round trip would notice a reader that
  // ignored them.
  Resolution accepted_row = proposal();
  accepted_row.online = true;
  accepted_row.replace_location = true;
  for (const Resolution& r : {bare, proposal(), accepted_row})
    EXPECT_EQ(accepted(json::to_text(r), places::read_resolution), r);

  // The view sends rows back without the two flags.
  const std::string sent = R"({"id":3,"original":"Nowhere","verified":false,"note":"No match",)"
                           R"("current":{"locality_verified":false},"version":"v"})";
  // Besides the flags, the sent text lacks the optional fields of the row and of its current
  // object. Missing ones read as unset or false, which makes the result equal to bare.
  EXPECT_EQ(accepted(sent, places::read_resolution), bare);

  // JSON has no NaN, so the writer puts null. This stays last because NaN is not equal to itself
  // and would spoil the comparisons with bare above.
  bare.latitude = std::nan("");
  EXPECT_NE(json::to_text(bare).find(R"("latitude":null,)"), std::string::npos);
}

// With several keys missing, the error names the first in the order id, original, verified, note,
// current, version: an empty object gives id. A missing flag is accepted, but an explicit null for
// online or replace_location is refused. In the last row id is 1.0 and verified is missing too,
// and the wrong type is what gets reported.
TEST(PlaceJson, ResolutionRefusalsNameTheFirstMissingKey) {
  const auto read = places::read_resolution;
  const std::string current = R"("current":{"locality_verified":true})";
  // The refusals run while the table is being built; the loop below only compares texts.
  const struct {
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal("{}", read), "missing field `id`"},
      {refusal(R"({"id":1})", read), "missing field `original`"},
      {refusal(R"({"id":1,"original":"o"})", read), "missing field `verified`"},
      {refusal(R"({"id":1,"original":"o","verified":true,"version":"v",)" + current + "}", read),
       "missing field `note`"},
      {refusal(R"({"id":1,"original":"o","verified":true,"note":"n","version":"v"})", read),
       "missing field `current`"},
      {refusal(R"({"id":1,"original":"o","verified":true,"note":"n",)" + current + "}", read),
       "missing field `version`"},
      {refusal(R"({"id":1,"original":"o","verified":true,"note":"n","version":"v",)"
               R"("current":{"standardized_name":"s","latitude":1,"longitude":2,)"
               R"("country_code":"DK"}})",
               read),
       "missing field `locality_verified`"},
      {refusal(R"({"id":1,"original":"o","verified":true,"note":"n","version":"v",)" + current +
                   R"(,"online":null})",
               read),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"id":1,"original":"o","verified":true,"note":"n","version":"v",)" + current +
                   R"(,"replace_location":null})",
               read),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"id":1.0,"original":"o"})", read),
       "invalid type: floating point `1.0`, expected i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

// The row leaves kind unset, and it is written as fact. certainty and person_sort_name are unset
// as well and must still appear as null, the first straight after fact_place and the second at the
// end.
TEST(PlaceJson, PlaceUsageRowsPutCertaintyAfterThePlace) {
  places::UsageRow row;
  row.id = 12;
  row.person_id = 4;
  row.person_name = "Ann Lee";
  row.fact_name = "Birth";
  row.fact_date = "1850";
  row.fact_place = "Oslo";
  EXPECT_EQ(json::to_text(row),
            R"({"kind":"fact","id":12,"person_id":4,"person_name":"Ann Lee",)"
            R"("fact_name":"Birth","fact_date":"1850","fact_place":"Oslo","certainty":null,)"
            R"("person_sort_name":null})");
}

TEST(MediaJson, ImageEditsHaveOneFormStoredAndSent) {
  // The column's default reads as the default edits; a saved text shows its fractions.
  EXPECT_EQ(
      accepted(R"({"rotation":0,"left":0,"top":0,"right":0,"bottom":0})", media::read_image_edits),
      ImageEdits{});
  // The fractions are written with a decimal point even when whole, so 0 becomes 0.0, while
  // rotation stays an integer. The reader accepts both forms.
  EXPECT_EQ(json::to_text(ImageEdits{}),
            R"({"rotation":0,"left":0.0,"top":0.0,"right":0.0,"bottom":0.0})");
  // image_edits_json must give the same form as to_text, with fractions such as 0.1 in their short
  // form and not as a long binary expansion.
  EXPECT_EQ(media::image_edits_json(ImageEdits{270, 0.1, 0.2, 0.3, 0.45}),
            R"({"rotation":270,"left":0.1,"top":0.2,"right":0.3,"bottom":0.45})");
  // A NaN edge is written as null, as with coordinates. It is kept out of the round trips below,
  // where NaN could not compare equal.
  EXPECT_EQ(json::to_text(ImageEdits{0, std::nan(""), 0, 0, 0}),
            R"({"rotation":0,"left":null,"top":0.0,"right":0.0,"bottom":0.0})");
  // Covers the defaults and a set with three different fractions, so edges swapped between writing
  // and reading would show up.
  for (const ImageEdits& edits : {ImageEdits{}, ImageEdits{90, 0.25, 0.5, 0.125, 0}})
    EXPECT_EQ(accepted(json::to_text(edits), media::read_image_edits), edits);
}

TEST(MediaJson, PresentationsNeedEveryKey) {
  // The inner braces are the edits: rotation 90 and four edges of 0.
  const Presentation item{5, {"Family", "Army"}, {90, 0, 0, 0, 0}};
  const std::string written = json::to_text(item);
  EXPECT_EQ(written, R"({"id":5,"categories":["Family","Army"],"edits":{"rotation":90,)"
                     R"("left":0.0,"top":0.0,"right":0.0,"bottom":0.0}})");
  EXPECT_EQ(accepted(written, media::read_presentation), item);
  // An empty category list is valid as long as the key is there, and whole-number edges read the
  // same as 0.0.
  EXPECT_EQ(accepted(R"({"id":5,"categories":[],"edits":{"rotation":90,"left":0,"top":0,)"
                     R"("right":0,"bottom":0}})",
                     media::read_presentation),
            (Presentation{5, {}, {90, 0, 0, 0, 0}}));

  const auto read = media::read_presentation;
  const std::string edits = R"("edits":{"rotation":0,"left":0,"top":0,"right":0,"bottom":0})";
  // Rotation is checked in steps. -90 fails as an unsigned integer, 90.0 fails because it is not
  // an integer, and 65536 passes as u64 but is one more than a u16 can hold. An edge missing
  // inside edits is reported by its own name, without the outer key. categories may be an empty
  // list but not null.
  const struct {
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal(R"({"categories":[],)" + edits + "}", read), "missing field `id`"},
      {refusal(R"({"id":1,)" + edits + "}", read), "missing field `categories`"},
      {refusal(R"({"id":1,"categories":[]})", read), "missing field `edits`"},
      {refusal(R"({"id":1,"categories":[],"edits":{"rotation":90,"left":0,"top":0,"right":0}})",
               read),
       "missing field `bottom`"},
      {refusal(R"({"id":1,"categories":[],"edits":{"rotation":-90,"left":0,"top":0,"right":0,)"
               R"("bottom":0}})",
               read),
       "invalid value: integer `-90`, expected u64"},
      {refusal(R"({"id":1,"categories":[],"edits":{"rotation":90.0,"left":0,"top":0,"right":0,)"
               R"("bottom":0}})",
               read),
       "invalid type: floating point `90.0`, expected u64"},
      {refusal(R"({"id":1,"categories":[],"edits":{"rotation":65536,"left":0,"top":0,"right":0,)"
               R"("bottom":0}})",
               read),
       "invalid value: integer `65536`, expected u16"},
      {refusal(R"({"id":1,"categories":null,)" + edits + "}", read),
       "invalid type: unit value, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

}  // namespace
}  // namespace kvr_store
