/*
 * Checks how the extra data of a citation is parsed from JSON and kept as a setting of the store.
 * The plain test feeds texts to the parser alone; the fixture test writes extras for one citation
 * id and looks at the raw setting as well as at what is read back. Together they show that reading
 * never reports bad text and that writing trims texts and drops an extra with no content.
 */
#include "kvr_store/sources/citation_extras.hpp"

#include <gtest/gtest.h>

#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using test::ok;
using workflows::CitationExtra;
using workflows::CitationGuidance;

CitationExtra make(std::optional<CitationGuidance> guidance, std::optional<std::string> web,
                   bool include_web, std::optional<std::string> note) {
  CitationExtra extra;
  extra.guidance = std::move(guidance);
  extra.web_address = std::move(web);
  extra.include_web = include_web;
  extra.reference_note = std::move(note);
  return extra;
}

// Only one text is set; the other guidance texts stay empty, as in the JSON form where their keys
// are missing.
CitationGuidance website(std::string text) {
  CitationGuidance guidance;
  guidance.website = std::move(text);
  return guidance;
}

TEST(CitationExtraText, ReadsLenientlyAndAnyFaultGivesTheEmptyExtra) {
  struct Case {
    const char* text;
    CitationExtra expected;
  };
  // Missing keys take their defaults and unknown keys are skipped. An array is read by position:
  // guidance, address, flag, note. A repeated key, a null flag or guidance text, trailing
  // characters or a fifth element discards everything, even a note already read.
  const std::vector<Case> cases = {
      {R"({"include_web":true})", make({}, {}, true, {})},
      {R"({"guidance":{"website":"w"}})", make(website("w"), {}, false, {})},
      {R"({"reference_note":"r","other":[1]})", make({}, {}, false, "r")},
      {R"([null,"u",true])", make({}, "u", true, {})},
      {R"({"web_address":"a","web_address":"b"})", CitationExtra{}},
      {R"({"include_web":null})", CitationExtra{}},
      {R"({"guidance":{"consulted":null}})", CitationExtra{}},
      {R"({"reference_note":"r"} x)", CitationExtra{}},
      {R"([null,null,false,null,1])", CitationExtra{}},
      {"not json", CitationExtra{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workflows::parse_citation_extra(c.text), c.expected) << c.text;
}

class CitationExtras : public test::TreeTest {
 protected:
  // The id in the setting name must match the 5 the test writes to.
  std::optional<std::string> stored() { return ok(store.get_setting("citation-extra:5")); }
};

TEST_F(CitationExtras, WritingNormalisesAndRemovesWhatIsEmpty) {
  ok(workflows::write_citation_extra(store, 5, make({}, {}, true, {})));
  EXPECT_EQ(stored(),
            R"({"guidance":null,"web_address":null,"include_web":true,"reference_note":null})");
  // Guidance that is present but blank still counts as content, so it is stored with four empty
  // texts rather than removed.
  ok(workflows::write_citation_extra(store, 5, make(CitationGuidance{}, {}, false, {})));
  EXPECT_EQ(stored(), R"({"guidance":{"consulted":"","website":"","accessed":"","original":""},)"
                      R"("web_address":null,"include_web":false,"reference_note":null})");
  // Outer spaces, tabs and line breaks go, while the quotes belong to the note and must survive
  // the JSON escaping.
  const CitationExtra typed = make({}, "  https://a  \n", false, "\"q\"\t");
  ok(workflows::write_citation_extra(store, 5, typed));
  const CitationExtra normal = make({}, "https://a", false, "\"q\"");
  EXPECT_EQ(ok(workflows::citation_extra(store, 5)), normal);
  // Both texts trim to nothing and neither flag nor guidance is set, so the setting is deleted.
  // Reading it afterwards gives the empty extra, not an error.
  ok(workflows::write_citation_extra(store, 5, make({}, " ", false, "\n")));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(ok(workflows::citation_extra(store, 5)), CitationExtra{});
}

}  // namespace
}  // namespace kvr_store
