// The JSON forms of place authority, offline search hits, repair proposals and the place and
// media command replies.
#include "commands/place_media.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "commands/place_media_commands.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::place_media {
namespace {

namespace json = kvr_core::json;

// Gives the reader's error text, or an empty string when the text is accepted, so an input that is
// wrongly accepted shows up as "" against the expected message.
template <typename Reader>
std::string refusal(std::string_view text, const Reader& reader) {
  auto read = json::read_text(text, reader);
  return read ? "" : read.error().text();
}

TEST(PlaceMediaJson, RepairProposalsDefaultAndRoundTrip) {
  RepairProposal bare;
  bare.id = 4;
  bare.expected_path = "media/a.jpg";
  EXPECT_EQ(json::to_text(bare),
            R"({"id":4,"expected_path":"media/a.jpg","source_path":null,"candidates":[],)"
            R"("status":"missing","chosen":false})");
  // Only the three given keys are needed: the reader fills in "missing" for the status, an empty
  // candidate list and a false "chosen", which is what makes the result equal to the bare
  // proposal.
  EXPECT_EQ(json::read_text(R"({"id":4,"expected_path":"media/a.jpg","source_path":null})",
                            read_repair_proposal),
            bare);

  RepairProposal picked = bare;
  picked.source_path = "/x/A.JPG";
  picked.candidates = {"/x/A.JPG", "/x/a.jpg"};
  picked.status = RepairStatus::Ambiguous;
  picked.chosen = true;
  for (const RepairProposal& p : {bare, picked}) {
    EXPECT_EQ(json::read_text(json::to_text(p), read_repair_proposal), p);
  }
  // Ambiguous is left out because the picked proposal above already makes the round trip with it.
  // Together they cover the five names listed in the unknown-variant message below.
  for (const RepairStatus status : {RepairStatus::Verified, RepairStatus::Unverified,
                                    RepairStatus::Mismatch, RepairStatus::Missing}) {
    EXPECT_EQ(json::read_text(json::to_text(status), read_repair_status), status);
  }

  // Left without its closing brace so that a case can append one more field and close the object
  // itself.
  const std::string head = R"({"id":4,"expected_path":"e")";
  // A key that is left out takes its default, but the same key given as null is refused: "status",
  // "candidates" and "chosen" are not optional values. Variant names are matched in lower case, so
  // "Verified" is unknown.
  const struct {
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal(R"({"expected_path":"e"})", read_repair_proposal), "missing field `id`"},
      {refusal(R"({"id":4})", read_repair_proposal), "missing field `expected_path`"},
      {refusal(head + R"(,"status":"Verified"})", read_repair_proposal),
       "unknown variant `Verified`, expected one of `verified`, `unverified`, `mismatch`, "
       "`ambiguous`, `missing`"},
      {refusal(head + R"(,"status":null})", read_repair_proposal),
       "invalid type: unit value, expected variant identifier"},
      {refusal(head + R"(,"candidates":null})", read_repair_proposal),
       "invalid type: unit value, expected a sequence"},
      {refusal(head + R"(,"chosen":null})", read_repair_proposal),
       "invalid type: unit value, expected a boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

TEST(PlaceMediaJson, WrittenOnlyRecords) {
  // Empty optionals are written as null with their key kept, so a reply has the same keys whatever
  // it holds. JSON has no NaN, so the latitude of "Near" becomes null, and its longitude, a whole
  // number, is written as 3 without a decimal point. Key order is part of the comparison, since
  // the texts are compared whole.
  const struct {
    std::string written;
    std::string_view text;
  } cases[] = {
      {json::to_text(PlaceAuthority{}), R"({"standardized_name":null,"locality_verified":false})"},
      {json::to_text(LocalPlaceMatch{"Oslo, Norway", 59.9139, 10.75, "NO", true, false}),
       R"({"label":"Oslo, Norway","latitude":59.9139,"longitude":10.75,"country_code":"NO",)"
       R"("exact":true,"approximate":false})"},
      {json::to_text(LocalPlaceMatch{"Near", std::nan(""), 3, "NO", false, true}),
       R"({"label":"Near","latitude":null,"longitude":3,"country_code":"NO","exact":false,)"
       R"("approximate":true})"},
      {json::to_text(commands::PlaceCheck{{}, {}, "Enter a place"}),
       R"({"normalized":null,"country_code":null,"error":"Enter a place"})"},
      {json::to_text(commands::PlaceCheck{"Oslo, Norway", "NO", {}}),
       R"({"normalized":"Oslo, Norway","country_code":"NO","error":null})"},
      {json::to_text(commands::PlaceSuggestion{"Norway", "gazetteer", {}, "NO"}),
       R"({"name":"Norway","source":"gazetteer","id":null,"country_code":"NO"})"},
      {json::to_text(commands::MediaRecord{3, "media/a.jpg", {}, "g", true, 10, {}, {}, false}),
       R"({"id":3,"file_name":"media/a.jpg","caption":null,"guid":"g","exists":true,"size":10,)"
       R"("sha256":null,"duplicate_of":null,"portrait":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text);
}

}  // namespace
}  // namespace kivora_app::place_media
