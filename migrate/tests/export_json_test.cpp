/*
 * Checks the JSON forms of the export options and the export summary. Options are read from text
 * and compared as whole structs, and bad input must give an exact error message; summaries are
 * written and compared as text. Changing a key, a default or a message wording therefore shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace json = kvr_core::json;

TEST(ExportJson, EveryKeyHasItsDefault) {
  ExportOptions person_four;
  person_four.scope.people = {4};
  ExportOptions no_media = person_four;
  no_media.include_media = false;
  ExportOptions everything_set;
  // The values all differ from the defaults: the include switches start as true and the other
  // flags as false, so a key that was not read would show.
  everything_set.scope = {{1, -2}, true, true, true};
  everything_set.privatize_living = true;
  everything_set.exclude_private = true;
  everything_set.include_notes = false;
  everything_set.include_sources = false;
  everything_set.include_media = false;
  everything_set.current_year = -44;
  // A null `currentYear` and an empty `scope` equal missing keys. Unknown keys are ignored, among
  // them the snake_case `include_media`, whose true does not override `includeMedia`.
  const std::vector<std::pair<std::string, ExportOptions>> cases = {
      {"{}", ExportOptions{}},
      {R"({"currentYear":null,"scope":{}})", ExportOptions{}},
      {R"({"scope":{"people":[4]}})", person_four},
      {R"({"scope":{"people":[4]},"includeMedia":false,"include_media":true,"x":[]})", no_media},
      {R"({"scope":{"people":[1,-2],"ancestors":true,"descendants":true,"spouses":true},)"
       R"("privatizeLiving":true,"excludePrivate":true,"includeNotes":false,)"
       R"("includeSources":false,"includeMedia":false,"currentYear":-44})",
       everything_set},
  };
  for (const auto& [text, expected] : cases) {
    auto read = json::read_text(text, json::DefaultReader<ExportOptions>{});
    ASSERT_TRUE(read) << text << ": " << read.error().message();
    EXPECT_EQ(*read, expected) << text;
  }
  EXPECT_TRUE(ExportOptions{}.scope.people.empty());
  EXPECT_TRUE(ExportOptions{}.include_notes && ExportOptions{}.include_sources &&
              ExportOptions{}.include_media);
  EXPECT_FALSE(ExportOptions{}.current_year);
}

TEST(ExportJson, NullAndWrongTypesAreRefused) {
  // Null is refused for the flags, the scope and its list, unlike for `currentYear`. A year must
  // be an integer that fits 32 bits: 2147483648 is one above the maximum, and 2025.0 is refused
  // although it is a whole number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"privatizeLiving":null})", "invalid type: unit value, expected a boolean"},
      {R"({"includeNotes":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"scope":null})", "invalid type: unit value, expected struct ExportScope"},
      {R"({"scope":{"people":null}})", "invalid type: unit value, expected a sequence"},
      {R"({"scope":{"people":[1.5]}})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"scope":{"spouses":null}})", "invalid type: unit value, expected a boolean"},
      {R"({"currentYear":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"currentYear":2025.0})", "invalid type: floating point `2025.0`, expected i32"},
  };
  for (const auto& [text, error] : cases) {
    auto read = json::read_text(text, read_export_options);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error) << text;
  }
}

TEST(ExportJson, TheSummaryWritesEveryKey) {
  // Zero counts, an empty path and an empty warning list are still written, so a reader finds the
  // same keys in both cases.
  EXPECT_EQ(json::to_text(ExportSummary{3, 1, 0, "", {}}),
            R"({"individuals":3,"families":1,"sources":0,"path":"","warnings":[]})");
  // Quotes inside a warning are escaped.
  EXPECT_EQ(json::to_text(ExportSummary{1, 0, 2, "/t/a.ged", {"Kept details \"x\""}}),
            R"({"individuals":1,"families":0,"sources":2,"path":"/t/a.ged",)"
            R"("warnings":["Kept details \"x\""]})");
}

}  // namespace
}  // namespace kvr_migrate::gedcom
