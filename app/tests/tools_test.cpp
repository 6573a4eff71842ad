/*
 * Checks the date entry tool against the library check it wraps, then the exact JSON text of the
 * tool replies. Expected dates are computed by calling the library with the same options, so these
 * tests cover the passing on of options and results, not the reading of dates.
 */
#include "commands/tools.hpp"

#include <gtest/gtest.h>

#include "commands/reply_json.hpp"
#include "kvr_core/date.hpp"

namespace {

using kivora_app::tools::date_check;
using kivora_app::tools::DateCheck;

TEST(DateCheck, AnswersEachOutcomeOfTheEntryCheck) {
  kvr_core::date::DateEntryOptions options;
  // The result has two layers: an error for a refused entry, and inside it an optional that may be
  // empty. Both are tested before the date is used.
  auto read = kvr_core::date::check_date_entry("4 Dec 2020", options);
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(date_check("4 Dec 2020", std::nullopt, std::nullopt),
            (DateCheck{(*read)->normalized, std::nullopt, (*read)->notes}));

  // Blank input is neither a date nor an error: the normalized text, the error and the notes all
  // stay empty.
  EXPECT_EQ(date_check("", std::nullopt, std::nullopt), DateCheck{});
  EXPECT_EQ(date_check("   ", false, std::nullopt), DateCheck{});

  auto refused = kvr_core::date::check_date_entry("32 Foo 1900", options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(date_check("32 Foo 1900", std::nullopt, std::nullopt),
            (DateCheck{std::nullopt, refused.error().message(), {}}));
}

TEST(DateCheck, PassesMonthFirstAndTheCutoffOn) {
  // "3/4/1700" is 3 April or March 4 depending on the flag, so a flag that was not passed on would
  // fail one of the two rounds. The year lies before the cutoff of 1752, which brings that option
  // into play.
  for (bool month_first : {false, true}) {
    kvr_core::date::DateEntryOptions options;
    options.month_first = month_first;
    options.double_cutoff = 1752;
    auto read = kvr_core::date::check_date_entry("3/4/1700", options);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(date_check("3/4/1700", month_first, 1752),
              (DateCheck{(*read)->normalized, std::nullopt, (*read)->notes}));
  }
}

TEST(DateCheck, JsonKeepsEveryKeyInOrder) {
  using kivora_app::commands::reply_json;
  // Absent values are written as null and empty lists as [], so a reader finds the same keys in
  // each reply.
  EXPECT_EQ(reply_json(DateCheck{}), R"({"normalized":null,"error":null,"notes":[]})");
  EXPECT_EQ(reply_json(DateCheck{"1 JAN 1900", std::nullopt, {"a \"b\"\n", "\x1f"}}),
            R"({"normalized":"1 JAN 1900","error":null,"notes":["a \"b\"\n","\u001f"]})");
}

}  // namespace

namespace {

using kivora_app::commands::reply_json;
using kivora_app::tools::RelationshipFinding;
using kivora_app::tools::RelationshipReport;
using kivora_app::tools::SoundexMatches;
using kvr_core::model::PersonSummary;
using kvr_core::model::Sex;

TEST(ToolReplies, SoundexAndRelationshipsWriteEveryKey) {
  EXPECT_EQ(reply_json(SoundexMatches{"L000", {}}), R"({"code":"L000","matches":[]})");

  const PersonSummary ann{1, "Ann Lee", Sex::Female, "1900", std::nullopt};
  const PersonSummary bob{2, "Bob Lee", Sex::Male, std::nullopt, std::nullopt};
  const std::string ann_json =
      R"({"id":1,"display_name":"Ann Lee","sex":"Female","birth":"1900","death":null})";
  const std::string bob_json =
      R"({"id":2,"display_name":"Bob Lee","sex":"Male","birth":null,"death":null})";
  EXPECT_EQ(reply_json(SoundexMatches{"L000", {ann}}),
            R"({"code":"L000","matches":[)" + ann_json + "]}");

  // Made-up values in field order: term, kind, generations, nature, common ancestors, path. They
  // need not make sense as a family, because only the writing is tested.
  const RelationshipFinding sibling{"brother",    "blood", std::array<std::uint32_t, 2>{1, 1},
                                    std::nullopt, {ann},   {ann, bob}};
  // Has neither generations nor nature, to show that a missing pair of numbers becomes null and
  // not an empty list.
  const RelationshipFinding self{"same person", "self", std::nullopt, std::nullopt, {}, {ann}};
  EXPECT_EQ(reply_json(RelationshipReport{ann, bob, {sibling}}),
            R"({"first":)" + ann_json + R"(,"second":)" + bob_json +
                R"(,"relationships":[{"term":"brother","kind":"blood","generations":[1,1],)"
                R"("nature":null,"common_ancestors":[)" +
                ann_json + R"(],"path":[)" + ann_json + "," + bob_json + "]}]}");
  EXPECT_EQ(reply_json(self), R"({"term":"same person","kind":"self","generations":null,)"
                              R"("nature":null,"common_ancestors":[],"path":[)" +
                                  ann_json + "]}");
  EXPECT_EQ(reply_json(RelationshipReport{ann, bob, {}}),
            R"({"first":)" + ann_json + R"(,"second":)" + bob_json + R"(,"relationships":[]})");
}

}  // namespace
