// The JSON forms of sources, citations, their extras and the clipboard as the user interface
// receives and sends them: exact texts, key order, sorted maps and objects where the reply is
// generic, and each refusal with the key it names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/records_db.hpp"
#include "json_readers.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

namespace json = kvr_core::json;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using source_templates::CitationClipboard;
using test::accepted;
using test::refusal;
using workflows::CitationExtra;
using workflows::CitationGuidance;

// Checks what the two input readers take from a JSON object and how null, absent and explicit
// values differ.
TEST(SourceRecordsJson, InputsReadOnlyTheirOwnKeys) {
  MasterSourceInput titled;
  titled.title = "Census";
  // Keys that are not part of the input, such as id and template_data, are skipped, and a null
  // author equals an absent one. Both texts therefore give the same input.
  EXPECT_EQ(accepted(R"({"title":"Census"})", read_master_source_input), titled);
  // The editor sends a whole master source back.
  EXPECT_EQ(accepted(R"({"id":4,"title":"Census","source_type":0,"template_data":"x",)"
                     R"("author":null})",
                     read_master_source_input),
            titled);

  CitationInput cited;
  cited.master_source_id = 3;
  // For include_comment, null reads as not given, while the false set below is a value of its own.
  // The two must stay apart.
  EXPECT_EQ(accepted(R"({"master_source_id":3,"include_comment":null})", read_citation_input),
            cited);
  cited.include_comment = false;
  cited.target = LinkTarget{LinkTargetKind::Fact, 9};
  cited.certainty = 2;
  EXPECT_EQ(accepted(R"({"master_source_id":3,"include_comment":false,)"
                     R"("target":{"kind":"fact","id":9},"certainty":2})",
                     read_citation_input),
            cited);

  // Each reader runs while the table is being built, so the loop below only compares finished
  // messages. A nested failure, such as the target without an id, names the inner key without its
  // path.
  const struct {
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal(R"({"author":"A"})", read_master_source_input), "missing field `title`"},
      {refusal(R"({"title":"T","repository_id":"3"})", read_master_source_input),
       R"(invalid type: string "3", expected i64)"},
      {refusal(R"({"page_number":"p"})", read_citation_input), "missing field `master_source_id`"},
      {refusal(R"({"master_source_id":3,"include_comment":1})", read_citation_input),
       "invalid type: integer `1`, expected a boolean"},
      {refusal(R"({"master_source_id":3,"target":{"kind":"person"}})", read_citation_input),
       "missing field `id`"},
      {refusal(R"({"master_source_id":3,"certainty":1.5})", read_citation_input),
       "invalid type: floating point `1.5`, expected i64"},
  };
  // On a mismatch the two texts printed are the only hint to which case failed.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

// Covers the split between keys that may be left out and keys that must be present, and shows that
// null is not accepted everywhere a key may be absent.
TEST(SourceRecordsJson, ExtrasAndClipboardReadWithTheirDefaults) {
  const auto extra = workflows::read_citation_extra;
  EXPECT_EQ(accepted("{}", extra), CitationExtra{});
  // An empty guidance object gives a guidance with default members, while null gives no guidance
  // at all.
  EXPECT_EQ(accepted(R"({"guidance":{}})", extra).guidance, CitationGuidance{});
  EXPECT_EQ(accepted(R"({"guidance":null})", extra).guidance, std::nullopt);

  // Holds the four required keys and leaves the outer object open, so a case can append another
  // key before closing it.
  const std::string clip_base =
      R"({"master_source_id":4,"include_comment":true,"template_values":"{}","extra":{})";
  CitationClipboard bare;
  bare.master_source_id = 4;
  bare.include_comment = true;
  bare.template_values = "{}";
  EXPECT_EQ(accepted(clip_base + "}", source_templates::read_citation_clipboard), bare);

  const auto clip = source_templates::read_citation_clipboard;
  // Being optional does not mean that null is allowed: include_web, consulted and certainty may be
  // left out, yet each refuses null. The values of a template travel as text that contains JSON,
  // so a nested object for template_values is refused as a map. The four missing-field cases each
  // drop one required key.
  const struct {
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal(R"({"guidance":{"consulted":null}})", extra),
       "invalid type: unit value, expected a string"},
      {refusal(R"({"include_web":null})", extra), "invalid type: unit value, expected a boolean"},
      {refusal(R"({"web_address":"a","web_address":"b"})", extra), "duplicate field `web_address`"},
      {refusal(R"({"include_comment":true,"template_values":"{}","extra":{}})", clip),
       "missing field `master_source_id`"},
      {refusal(R"({"master_source_id":4,"template_values":"{}","extra":{}})", clip),
       "missing field `include_comment`"},
      {refusal(R"({"master_source_id":4,"include_comment":true,"extra":{}})", clip),
       "missing field `template_values`"},
      {refusal(R"({"master_source_id":4,"include_comment":true,"template_values":"{}"})", clip),
       "missing field `extra`"},
      {refusal(R"({"master_source_id":4,"include_comment":null,"template_values":"{}",)"
               R"("extra":{}})",
               clip),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"master_source_id":4,"include_comment":true,"template_values":{},)"
               R"("extra":{}})",
               clip),
       "invalid type: map, expected a string"},
      {refusal(clip_base + R"(,"certainty":null})", clip),
       "invalid type: unit value, expected i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

// Fills the nested guidance and gives two members texts that are JSON themselves, so their quotes
// have to survive escaping and reading back.
CitationClipboard full_clipboard() {
  CitationClipboard clip;
  clip.master_source_id = 4;
  clip.page_number = "p. 7";
  clip.include_comment = true;
  clip.abbreviated = "Short";
  clip.template_values = R"({"page":"7"})";
  // The members are given by position: consulted, website, accessed, original.
  clip.extra.guidance = CitationGuidance{"image", "Archive", "2024-01-31", "Book"};
  clip.extra.web_address = "https://example.org";
  clip.certainty = 3;
  clip.template_generated = R"({"template_id":"t","footnote":"F","abbreviated":"S"})";
  return clip;
}

TEST(SourceRecordsJson, ClipboardRoundTripsAndItsCopyIsSorted) {
  // The filled clipboard covers nested and escaped values, the default one covers absent values
  // written as null and read back.
  for (const CitationClipboard& clip : {full_clipboard(), CitationClipboard{}}) {
    EXPECT_EQ(accepted(json::to_text(clip), source_templates::read_citation_clipboard), clip);
  }
  // A citation without saved extras is copied with the default extra, keys sorted throughout.
  source_templates::CopiedCitation copied{CitationClipboard{}, "unknown"};
  copied.data.master_source_id = 4;
  copied.data.template_values = "{}";
  // Sorting applies at each level: "data" comes before "tree_id", and inside the data "extra"
  // comes before "footnote".
  EXPECT_EQ(json::to_sorted_text(copied),
            R"({"data":{"abbreviated":null,"certainty":0,"comment":null,"extra":{"guidance":)"
            R"(null,"include_web":false,"reference_note":null,"web_address":null},)"
            R"("footnote":null,"include_comment":false,"master_source_id":4,"page_number":null,)"
            R"("template_generated":null,"template_values":"{}"},"tree_id":"unknown"})");
  copied.data = full_clipboard();
  // Only the part with the guidance is searched for, because the previous check covers the order
  // of the surrounding keys. The members now appear by name, not in the order used to build them.
  EXPECT_NE(json::to_sorted_text(copied).find(
                R"("extra":{"guidance":{"accessed":"2024-01-31","consulted":"image",)"
                R"("original":"Book","website":"Archive"},"include_web":false,)"
                R"("reference_note":null,"web_address":"https://example.org"})"),
            std::string::npos);
}

// These replies keep the order of their members; only the map of field values is sorted.
TEST(SourceRecordsJson, TemplateStateAndBibliographyWriteInOrder) {
  source_templates::SourceTemplateState state;
  // An empty state still writes each of its keys, with null, an empty object or an empty list as
  // the value.
  EXPECT_EQ(json::to_text(state),
            R"({"template_id":null,"field_values":{},"conflicts":[],"legacy":[]})");
  state.template_id = "census";
  // "url" goes in before "page" but is written after it, because the field values come out by key.
  // Conflicts and legacy lines are lists and keep the order given.
  state.field_values["url"] = "https://a";
  state.field_values["page"] = "7";
  state.conflicts = {"Differs"};
  state.legacy = {"ftm: x", "Native template data (unmapped): y"};
  EXPECT_EQ(json::to_text(state),
            R"({"template_id":"census","field_values":{"page":"7","url":"https://a"},)"
            R"("conflicts":["Differs"],"legacy":["ftm: x","Native template data (unmapped): y"]})");

  // The empty braces leave template and category unset, and both are written as null instead of
  // being left out.
  EXPECT_EQ(json::to_text(source_templates::SourceBibliography{5, {}, {}, "Title."}),
            R"({"source_id":5,"template_id":null,"category":null,"text":"Title."})");
  EXPECT_EQ(json::to_text(source_templates::SourceBibliography{5, "census", "Census", "T."}),
            R"({"source_id":5,"template_id":"census","category":"Census","text":"T."})");
}

}  // namespace
}  // namespace kvr_store
