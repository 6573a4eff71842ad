/*
 * Checks how a range of UTF-16 units in a UTF-8 text becomes a finding, and how the spelling
 * records are read from and written as JSON. No checker, dictionary or tree takes part: the ranges
 * are given by hand and the JSON is compared as literal text, which pins key order and spelling.
 */
#include "commands/spelling.hpp"

#include <gtest/gtest.h>

#include "commands/reply_json.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"

namespace {

using kivora_app::commands::reply_json;
using kivora_app::spelling::Misspelling;
using kivora_app::spelling::misspelling_at;
using kivora_app::spelling::SpellLanguages;
using kvr_store::spelling::SpellArea;
using kvr_store::spelling::SpellField;
using kvr_store::spelling::SpellText;

// The checker's range counts UTF-16 units: a character outside the Basic Multilingual Plane
// takes two, an accented letter one; the word is read from those units.
TEST(Misspelling, OffsetsCountUtf16Units) {
  struct Case {
    std::string text;
    std::string word;
    std::uint64_t start;
  };
  // Each start differs from the byte offset where it matters. The emoji and space are 5 bytes but
  // 3 units; "café" and its space are 6 bytes but 5 units.
  const std::vector<Case> cases = {
      {"teh cat", "teh", 0},
      {"\xF0\x9F\x98\x80 teh", "teh", 3},  // an emoji, then a space: 2 characters, 3 units
      {"caf\xC3\xA9 teh", "teh", 5},
  };
  for (const auto& c : cases) {
    const SpellText text{SpellField::note, 7, c.text, "in a note of Ann Lee", 3};
    const auto units = kvr_core::unicode::to_utf16(c.text);
    // Every expected word is three units long, so the end is always start + 3. The units must come
    // from the same text that the finding carries.
    const Misspelling found = misspelling_at(text, units, c.start, c.start + 3);
    EXPECT_EQ(found.word, c.word) << c.text;
    EXPECT_EQ(found.start, c.start) << c.text;
    EXPECT_EQ(found.end, c.start + 3) << c.text;
    EXPECT_EQ(found.text, c.text);
  }
  const SpellText text{SpellField::citation_text, 2, "\xF0\x9F\x98\x80 teh", "in a citation",
                       std::nullopt};
  // The emoji stays as plain UTF-8 instead of an escape, and a missing person is written as null
  // rather than left out.
  EXPECT_EQ(reply_json(misspelling_at(text, kvr_core::unicode::to_utf16(text.text), 3, 6)),
            R"({"field":"citation_text","id":2,"start":3,"end":6,"word":"teh",)"
            "\"text\":\"\xF0\x9F\x98\x80 teh\",\"found_in\":\"in a citation\",\"person_id\":null}");
}

TEST(SpellRecords, AreasAndFieldsReadByTheirExactSpellings) {
  namespace json = kvr_core::json;
  const auto areas = json::read_text(R"(["facts","notes","media","tasks","sources"])",
                                     json::DefaultReader<std::vector<SpellArea>>{});
  ASSERT_TRUE(areas);
  EXPECT_EQ(*areas, (std::vector<SpellArea>{SpellArea::facts, SpellArea::notes, SpellArea::media,
                                            SpellArea::tasks, SpellArea::sources}));
  // Names are matched by case, and the refusal lists every accepted spelling in order.
  const auto capital = json::read_text(R"("Facts")", json::DefaultReader<SpellArea>{});
  ASSERT_FALSE(capital);
  EXPECT_EQ(capital.error().text(),
            "unknown variant `Facts`, expected one of `facts`, `notes`, `media`, `tasks`, "
            "`sources`");
  const auto field = json::read_text(R"("record_note")", json::DefaultReader<SpellField>{});
  ASSERT_TRUE(field);
  EXPECT_EQ(*field, SpellField::record_note);
  // A field needs its full name: "citation_text" is one, "citation" alone is not.
  EXPECT_FALSE(json::read_text(R"("citation")", json::DefaultReader<SpellField>{}));

  EXPECT_EQ(reply_json(SpellLanguages{true, {"en_US", "de_DE"}, "en_US"}),
            R"({"available":true,"languages":["en_US","de_DE"],"current":"en_US"})");
}

}  // namespace
