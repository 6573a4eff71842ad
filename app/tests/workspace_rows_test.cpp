// The JSON forms of the citation, usage and media list rows and of the media preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app::workspaces {
namespace {

namespace json = kvr_core::json;

TEST(WorkspaceRows, CitationRowsAreFlatWithSortedValues) {
  CitationRow row;
  // The values are positional: the three empty ones are comment, footnote and abbreviated, and the
  // final true is include_comment. Reordering the fields of CitationRow would shift them.
  row.citation = {6, 8, "Census", "p. 4", {}, {}, {}, true};
  row.link_count = 2;
  // No extras, no template: the defaults the lists show.
  EXPECT_EQ(json::to_text(row),
            R"({"guidance":null,"id":6,"master_source_id":8,"master_source_title":"Census",)"
            R"("page_number":"p. 4","comment":null,"footnote":null,"abbreviated":null,)"
            R"("include_comment":true,"template_id":null,"field_values":{},"web_address":null,)"
            R"("include_web":false,"reference_note":null,"link_count":2,"certainty":null,)"
            R"("media_count":0})");

  // Empty strings inside a guidance stay "" in the output; only a missing guidance as a whole
  // becomes null.
  row.guidance = kvr_core::source_templates::CitationGuidance{"index", "W", "", ""};
  row.template_id = "census";
  // Set before page on purpose of the check: the output lists page first, so the order is that of
  // the keys and not of insertion.
  row.field_values["url"] = "https://a";
  row.field_values["page"] = "4";
  // Zero must be written as 0, distinct from the null of a row with no certainty, as in the first
  // half of this test.
  row.certainty = 0;  // an unrated link in a target's list
  EXPECT_EQ(json::to_text(row),
            R"({"guidance":{"consulted":"index","website":"W","accessed":"","original":""},)"
            R"("id":6,"master_source_id":8,"master_source_title":"Census","page_number":"p. 4",)"
            R"("comment":null,"footnote":null,"abbreviated":null,"include_comment":true,)"
            R"("template_id":"census","field_values":{"page":"4","url":"https://a"},)"
            R"("web_address":null,"include_web":false,"reference_note":null,"link_count":2,)"
            R"("certainty":0,"media_count":0})");
}

TEST(WorkspaceRows, UsageAndMediaRows) {
  const UsageRow usage{"citation", 3, {}, {}, "Citation: Census, p. 4", 2, {}, {}, {}};
  EXPECT_EQ(json::to_text(usage),
            R"({"kind":"citation","id":3,"person_id":null,"person_name":null,)"
            R"("fact_name":"Citation: Census, p. 4","certainty":2,"fact_date":null,)"
            R"("fact_place":null,"person_sort_name":null})");

  // The stored edits travel as the text they are.
  const MediaRow folder{4,
                        "media/album",
                        {},
                        {},
                        {},
                        true,
                        "g",
                        false,
                        4096,
                        0,
                        R"({"rotation":0,"left":0,"top":0,"right":0,"bottom":0})"};
  // The edits value is a JSON string with its quotes escaped, not a nested object, so a reader has
  // to parse it a second time.
  EXPECT_EQ(json::to_text(folder),
            R"({"id":4,"file_name":"media/album","caption":null,"description":null,)"
            R"("date_text":null,"private":true,"guid":"g","exists":false,"size":4096,"uses":0,)"
            R"("edits":"{\"rotation\":0,\"left\":0,\"top\":0,\"right\":0,\"bottom\":0}"})");
  // An unknown size keeps its key and becomes null, which sets it apart from a size of 0.
  MediaRow unseen = folder;
  unseen.size.reset();
  EXPECT_NE(json::to_text(unseen).find(R"("size":null,)"), std::string::npos);
}

TEST(WorkspaceRows, PreviewBytesAreIntegers) {
  // 137 and 255 lie above 127, so bytes treated as signed would come out as -119 and -1.
  const MediaPreview preview{{}, "image/png", {137, 80, 0, 255}};
  EXPECT_EQ(json::to_text(preview),
            R"({"edits":{"rotation":0,"left":0.0,"top":0.0,"right":0.0,"bottom":0.0},)"
            R"("mime":"image/png","bytes":[137,80,0,255]})");
  // The default edits object, from the opening brace through the comma after it, takes 70
  // characters, so the rest starts at "mime". A change to the edits fields or their number format
  // moves that offset.
  EXPECT_EQ(json::to_text(MediaPreview{{}, "text/plain", {}}).substr(70),
            R"("mime":"text/plain","bytes":[]})");
}

}  // namespace
}  // namespace kivora_app::workspaces
