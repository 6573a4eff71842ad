/*
 * Checks how the lines below one record are sorted. Tags that `exchange_extras` understands fill
 * fields of their own, other level-1 lines go whole to `unknown`, and lines below a tag the caller
 * lists as known go to `nested_unknown`. The tests feed it short texts through `extras_of` and
 * compare the fields; `field_values` and `nested_unknown` are also called by themselves. A value
 * that is understood by its tag but malformed leaves its field empty and is not kept as unknown
 * either.
 */
#include "kvr_gedcom/extras.hpp"

#include <gtest/gtest.h>

#include <array>

#include "reader_test_util.hpp"

namespace kvr_gedcom {
namespace {

using testing::line;
using testing::record;

// The level-0 line is supplied here, so `lines` must start at level 1 and end each line with a
// line break.
ExchangeExtras extras_of(const std::string& lines, std::span<const std::string_view> known = {}) {
  return exchange_extras(record("0 @X@ _REC\n" + lines), known);
}

TEST(Extras, WebLinksAndFlags) {
  ExchangeExtras extras = extras_of(
      "1 _WWW http://a\n2 _KVR_TITLE A\n1 WWW\n1 WWW http://b\n1 _KVR_INCLUDE_WEB y\n"
      "1 _KVR_INCLUDE_TEXT N\n1 _KVR_CITATION_WWW http://c\n1 _KVR_REFERENCE_NOTE r\n"
      "1 _KVR_FULL_REFERENCE f\n1 _KVR_SHORT_REFERENCE s\n1 _KVR_NATIVE_TEMPLATE n\n");
  // `_KVR_TITLE` titles the link it stands below, and the `WWW` without a value gives no entry:
  // three link lines make two links.
  EXPECT_EQ(extras.web_links, (std::vector<GWebLink>{{"A", "http://a"}, {"", "http://b"}}));
  // Case matters: the lower-case `y` above leaves the flag false, while `Y` sets it below.
  EXPECT_FALSE(extras.include_web);
  EXPECT_EQ(extras.include_comment, false);
  EXPECT_EQ(extras.web_address, "http://c");
  EXPECT_EQ(extras.reference_note, "r");
  EXPECT_EQ(extras.full_reference, "f");
  EXPECT_EQ(extras.short_reference, "s");
  EXPECT_EQ(extras.native_template_data, "n");
  EXPECT_TRUE(extras.unknown.empty());
  EXPECT_FALSE(extras.description_private);

  EXPECT_TRUE(extras_of("1 _KVR_INCLUDE_WEB Y\n").include_web);
  EXPECT_EQ(extras_of("1 _KVR_INCLUDE_TEXT Y\n").include_comment, true);
  EXPECT_FALSE(extras_of("1 _KVR_INCLUDE_TEXT\n").include_comment);
}

TEST(Extras, RecordNoteAndPrivacy) {
  ExchangeExtras extras = extras_of("1 _KVR_RECORD_NOTE one\n1 _KVR_RECORD_NOTE two\n");
  // The first note wins; the second is dropped, not kept as unknown.
  EXPECT_EQ(extras.record_note, "one");
  EXPECT_TRUE(extras.unknown.empty());
  EXPECT_FALSE(extras.note_private);

  // The first `_KVR_PRIVATE` decides, so N before Y is not private, and one below `TEXT` has no
  // effect.
  const std::pair<const char*, bool> cases[] = {
      {"1 NOTE x\n2 _KVR_PRIVATE Y\n", true},
      {"1 NOTE x\n2 _KVR_PRIVATE N\n2 _KVR_PRIVATE Y\n", false},
      {"1 _KVR_RECORD_NOTE x\n2 _KVR_PRIVATE Y\n", true},
      {"1 TEXT x\n2 _KVR_PRIVATE Y\n", false},
  };
  for (const auto& [lines, is_private] : cases) {
    EXPECT_EQ(extras_of(lines).note_private, is_private) << lines;
  }
}

TEST(Extras, TemplatesAndGuidanceReadOrAreAbsent) {
  ExchangeExtras extras = extras_of(
      "1 _KVR_CITATION_GUIDANCE {\"consulted\":\"book\",\"website\":\"w\"}\n"
      "1 _KVR_TEMPLATE {\"id\":\"t\",\"name\":\"T\",\"category\":\"c\",\"fields\":[],"
      "\"bibliography_format\":\"{title}\"}\n1 _KVR_FIELDS {\"b\":\"x\",\"a\":5,\"c\":null}\n");
  ASSERT_TRUE(extras.citation_guidance);
  EXPECT_EQ(extras.citation_guidance->consulted, "book");
  ASSERT_TRUE(extras.template_);
  EXPECT_EQ(extras.template_->bibliography_format, "{title}");
  EXPECT_EQ(extras.template_values, (std::map<std::string, std::string>{{"a", "5"}, {"b", "x"}}));

  // Each value is valid JSON of the wrong shape: an array for an object, or a number as the
  // template's id.
  ExchangeExtras broken = extras_of(
      "1 _KVR_CITATION_GUIDANCE [1]\n1 _KVR_TEMPLATE {\"id\":1}\n1 _KVR_FIELDS [\"a\"]\n");
  EXPECT_FALSE(broken.citation_guidance);
  EXPECT_FALSE(broken.template_);
  EXPECT_TRUE(broken.template_values.empty());
  EXPECT_TRUE(broken.unknown.empty());
}

TEST(FieldValues, OnlyObjectsGiveEntries) {
  using Map = std::map<std::string, std::string>;
  // Strings lose their quotes and other values become their JSON text. A null directly in the
  // object gives no entry, but one nested inside `o` stays in that text.
  const std::pair<const char*, Map> cases[] = {
      {R"({"s":"t","n":1.5,"b":true,"a":[1,2],"o":{"k":null},"z":null})",
       Map{{"a", "[1,2]"}, {"b", "true"}, {"n", "1.5"}, {"o", R"({"k":null})"}, {"s", "t"}}},
      {"[]", Map{}},
      {"not json", Map{}},
      {R"("text")", Map{}},
  };
  for (const auto& [text, values] : cases) EXPECT_EQ(field_values(text), values) << text;
}

TEST(Extras, UnknownLinesKeepTheirWholeSubtree) {
  constexpr std::array<std::string_view, 1> known = {"NAME"};
  ExchangeExtras extras = extras_of(
      "1 NAME n\n2 TYPE birth\n2 _KVR_PRIVATE Y\n1 _CUSTOM a\n2 CONC b\n2 CONT c\n3 _DEEP d\n"
      "1 CONT x\n1 _KVR_TITLE t\n1 _KVR_SPOUSE_ORDER 1\n",
      known);
  // `_KVR_TITLE` has a meaning below a link only, so at level 1 it is kept. The level-1 `CONT`
  // gives no entry, while those below `_CUSTOM` stay lines of their own.
  EXPECT_EQ(extras.unknown,
            (std::vector<Node>{
                line(1, "_CUSTOM", "a",
                     {line(2, "CONC", "b"), line(2, "CONT", "c", {line(3, "_DEEP", "d")})}),
                line(1, "_KVR_TITLE", "t"), line(1, "_KVR_SPOUSE_ORDER", "1")}));
  ASSERT_EQ(extras.nested_unknown.size(), 1u);
  NestedUnknown name;
  name.tag = "NAME";
  name.value = "n";
  name.children = {line(2, "TYPE", "birth")};
  EXPECT_EQ(extras.nested_unknown[0], name);
}

TEST(NestedUnknown, OccurrencesCountEveryLineOfTheTag) {
  constexpr std::array<std::string_view, 3> known = {"NAME", "SOUR", "OBJE"};
  auto entries = nested_unknown(
      record("0 _REC\n1 NAME a\n1 NAME b\n2 NPFX Dr\n1 SOUR @S1@\n2 _X y\n1 OBJE\n2 _X y\n"),
      known);
  // The first NAME has nothing below it but still counts, so the second is occurrence 1. The lines
  // below SOUR and OBJE give no entry, though both tags are known.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].occurrence, 1u);
  EXPECT_EQ(entries[0].children, std::vector<Node>{line(2, "NPFX", "Dr")});
}

}  // namespace
}  // namespace kvr_gedcom
