/*
 * Checks the color codes given to people: setting and clearing them, the history labels, the
 * refusals, and the JSON list in which they are stored. All codes live in one setting as an
 * ordered list, so a change rewrites the setting and an undo restores its whole text. Several
 * tests write that setting directly to see how a damaged or unusual list is read. Error texts and
 * stored JSON are compared exactly, down to the column of a fault.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_db.hpp"
#include "kvr_store/tools/color_coding.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"
#include "tools/color_steps.hpp"

namespace kvr_store {
namespace {

using color_coding::ColorCode;
using color_coding::Scheme;
using test::error_text;
using test::ok;

using Colors = std::vector<std::string>;

class ColorCodes : public test::TreeTest {
 protected:
  std::int64_t person = add_person("Ann", "Lee");
  std::int64_t other = add_person("Bob", "Lee");

  // The journal is counted before and after a call to show whether it wrote anything.
  std::int64_t entries() { return count_of("SELECT COUNT(*) FROM op_history"); }
  std::string last_label() {
    return text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1");
  }
  std::optional<std::string> stored() {
    return ok(store.get_setting(color_coding::COLOR_CODING_SETTING));
  }
  // Returns the complete list after the change, in stored order, not just the code that was set.
  std::vector<ColorCode> set(std::int64_t id, Scheme scheme, Colors colors, bool include = false) {
    return ok(color_coding::set_color_code(store, id, scheme, colors, include));
  }
};

TEST_F(ColorCodes, LabelsFollowTheOldCode) {
  struct Step {
    Scheme scheme;
    Colors colors;
    bool include;
    std::string label;  // empty: nothing written
  };
  // The steps share one person and build on each other, so moving or removing a row changes the
  // labels after it. Going from red to red, blue is "Add Blue Color", since one color was
  // appended. The same two colors reversed are "Set", and so are two colors given to a person who
  // had none.
  const std::vector<Step> steps = {
      {Scheme::Person, {"red"}, false, "Add Red Color"},
      {Scheme::Person, {"red", "blue"}, false, "Add Blue Color"},
      {Scheme::Person, {"red", "blue"}, false, ""},
      {Scheme::Person, {"blue", "red"}, false, "Set Blue, Red Colors"},
      {Scheme::Person, {"blue"}, false, "Set Blue Color"},
      {Scheme::Person, {"purple", "lightBlue"}, false, "Set Violet, Light Blue Colors"},
      {Scheme::Person, {}, false, "Clear Color"},
      {Scheme::Person, {}, false, ""},
      {Scheme::Person, {"green", "pink"}, false, "Set Green, Pink Colors"},
      {Scheme::Ancestors,
       {"green"},
       true,
       "Set Green Color for Ancestors and Ancestors' Descendants"},
      {Scheme::Ancestors, {"green"}, false, "Change Color for Ancestors"},
      {Scheme::Ancestors, {}, false, "Clear Color for Ancestors"},
      {Scheme::Ancestors, {"orange"}, false, "Set Orange Color for Ancestors"},
      {Scheme::Ancestors, {"orange"}, true, "Change Color for Ancestors"},
      {Scheme::Ancestors, {}, false, "Clear Color for Ancestors and Ancestors' Descendants"},
      {Scheme::FourColor,
       {"red", "red", "red", "red"},
       false,
       "Set Colors for Ancestors To Red, Red, Red, Red"},
      {Scheme::FourColor, {"red", "blue", "green", "pink"}, false, "Change Colors for Ancestors"},
      {Scheme::FourColor, {}, false, "Clear All Colors for Ancestors"},
      {Scheme::FourColor,
       {"red", "blue", "green", "pink"},
       true,
       "Set Colors for Ancestors and Ancestors' Descendants To Red, Blue, Green, Pink"},
      {Scheme::FourColor, {}, false, "Clear Colors for Ancestors and Ancestors' Descendants"},
      {Scheme::Descendants, {"yellow"}, false, "Set Yellow Color for Descendants"},
      {Scheme::Descendants, {"pink"}, false, "Change Color for Descendants"},
      {Scheme::Descendants, {}, false, "Clear Color for Descendants"},
  };
  // When a code is cleared, its label follows the stored flag, not the one in the call. Orange was
  // last saved with descendants included, so clearing it with false still names them. Changing
  // only that flag is also a change of its own and gets an entry.
  for (const auto& step : steps) {
    const auto before = entries();
    set(person, step.scheme, step.colors, step.include);
    // Setting the same code again, or clearing one that is not there, must leave the journal
    // alone. The last label is not checked then, as it still belongs to an earlier step.
    if (step.label.empty()) {
      EXPECT_EQ(entries(), before) << step.colors.size();
    } else {
      EXPECT_EQ(entries(), before + 1) << step.label;
      EXPECT_EQ(last_label(), step.label);
    }
  }
}

TEST_F(ColorCodes, AChangedCodeMovesToTheEndAndAnUnchangedOneKeepsItsPlace) {
  set(person, Scheme::Person, {"red"});
  set(person, Scheme::Ancestors, {"green"});
  // Red is already stored, so the list stays as it is and the person code keeps index 0.
  auto codes = set(person, Scheme::Person, {"red"});
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].scheme, Scheme::Person);
  // Now the colors differ, so the old entry is taken out and the new one added at the end. The
  // ancestors code moves up to index 0.
  codes = set(person, Scheme::Person, {"red", "blue"});
  EXPECT_EQ(codes[0].scheme, Scheme::Ancestors);
  EXPECT_EQ(codes[1], (ColorCode{person, Scheme::Person, {"red", "blue"}, false}));
  // This fixes the stored form: the order of the keys, no spaces, and the flag written even when
  // it is false.
  EXPECT_EQ(*stored(),
            R"([{"personId":)" + std::to_string(person) +
                R"(,"scheme":"ancestors","colors":["green"],"includeDescendants":false},)"
                R"({"personId":)" +
                std::to_string(person) +
                R"(,"scheme":"person","colors":["red","blue"],"includeDescendants":false}])");
  EXPECT_EQ(ok(color_coding::color_codes(store)), codes);
}

TEST_F(ColorCodes, TheFlagIsKeptOnlyForAncestorSchemes) {
  set(person, Scheme::Descendants, {"blue"}, true);
  // Both codes were set with the flag on. It is dropped for the descendants scheme at index 0 and
  // kept for the four-color scheme at index 1.
  const auto codes = set(other, Scheme::FourColor, {"red", "red", "red", "red"}, true);
  EXPECT_FALSE(codes[0].include_descendants);
  EXPECT_TRUE(codes[1].include_descendants);
}

TEST_F(ColorCodes, RefusalsComeFirstAndWriteNothing) {
  struct Case {
    std::int64_t person;
    Scheme scheme;
    Colors colors;
    std::string error;
  };
  // Person 99 does not exist, which shows the order of the checks: with a bad color or a wrong
  // number of colors, that error is reported, not the missing person. Names are case-sensitive, so
  // "Red" is unknown. Clearing also needs an existing person.
  const std::vector<Case> cases = {
      {person, Scheme::Person, {"red", "teal"}, "Unknown color: teal"},
      {99, Scheme::Person, {"Red"}, "Unknown color: Red"},
      {person,
       Scheme::Person,
       {"red", "blue", "red"},
       "A person can have each of the eight colors once."},
      {99,
       Scheme::FourColor,
       {"red", "blue", "green"},
       "Four-color ancestors need one color for each of the four lines."},
      {person, Scheme::Ancestors, {"red", "blue"}, "This color code takes one color."},
      {person, Scheme::Descendants, {"red", "blue"}, "This color code takes one color."},
      {99, Scheme::Person, {"red"}, "person not found"},
      {99, Scheme::Person, {}, "person not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(color_coding::set_color_code(store, c.person, c.scheme, c.colors, false)),
              c.error);
  }
  // Checked once after all cases, so no single refusal may have written a list or a journal entry.
  EXPECT_EQ(entries(), 0);
  EXPECT_FALSE(stored());
}

TEST_F(ColorCodes, ClearingAllIsOneUndoableEdit) {
  // With no list stored there is nothing to clear, and no empty undo step is made.
  ok(color_coding::clear_all_colors(store));
  EXPECT_EQ(entries(), 0);
  set(person, Scheme::Person, {"red"});
  set(other, Scheme::Descendants, {"blue"});
  const auto saved = *stored();
  ok(color_coding::clear_all_colors(store));
  EXPECT_EQ(last_label(), "Clear All Colors");
  EXPECT_FALSE(stored());
  // One undo reverts only the clearing, so the codes of both people return in the exact text saved
  // before.
  ok(history::undo(connection(store)));
  EXPECT_EQ(stored(), saved);
}

TEST_F(ColorCodes, AnUnreadableListIsRefusedButCanBeCleared) {
  // The scheme name is the fault here. Its closing quote is the 38th character of the text, which
  // is the column in the expected message.
  const std::string damaged = R"([{"personId":1,"scheme":"grandparents","colors":["red"]}])";
  ok(store.set_setting(color_coding::COLOR_CODING_SETTING, damaged));
  const std::string unreadable =
      "Color coding is unreadable: unknown variant `grandparents`, expected one of `person`, "
      "`ancestors`, `fourColor`, `descendants` at line 1 column 38";
  EXPECT_EQ(error_text(color_coding::color_codes(store)), unreadable);
  // A readable color is refused as well, because writing a new list over one that cannot be read
  // would lose what it holds.
  EXPECT_EQ(error_text(color_coding::set_color_code(store, person, Scheme::Person, {"red"}, false)),
            unreadable);
  EXPECT_EQ(error_text(color_coding::color_marks(store)), unreadable);
  EXPECT_EQ(stored(), damaged);

  // Clearing does not depend on reading the list, so it is the way out of this state.
  ok(color_coding::clear_all_colors(store));
  EXPECT_EQ(last_label(), "Clear All Colors");
  EXPECT_FALSE(stored());
  // Undo brings back the damaged text unchanged, so the clearing loses nothing.
  ok(history::undo(connection(store)));
  EXPECT_EQ(stored(), damaged);
}

TEST_F(ColorCodes, ReaderFailuresNameTheRecord) {
  // The column tells where the reader stopped. A missing field is noticed at the closing brace,
  // column 27 in the first text; a repeated key at the end of its second use, column 25.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([{"personId":1,"colors":[]}])", "missing field `scheme` at line 1 column 27"},
      {R"([{"personId":1,"personId":2,"scheme":"person","colors":[]}])",
       "duplicate field `personId` at line 1 column 25"},
      {R"([{"personId":1,"scheme":3,"colors":[]}])",
       "invalid type: integer `3`, expected variant identifier at line 1 column 25"},
      {R"([5])", "invalid type: integer `5`, expected struct ColorCode at line 1 column 2"},
  };
  for (const auto& [text, error] : cases) {
    ok(store.set_setting(color_coding::COLOR_CODING_SETTING, text));
    EXPECT_EQ(error_text(color_coding::color_codes(store)), "Color coding is unreadable: " + error);
  }
  // Reading is looser than setting: keys may come in any order, an unknown key is skipped, and the
  // missing flag becomes false. The color teal is accepted here, though setting it is refused.
  ok(store.set_setting(color_coding::COLOR_CODING_SETTING,
                       R"([{"colors":["teal"],"x":1,"scheme":"person","personId":3}])"));
  EXPECT_EQ(ok(color_coding::color_codes(store)),
            (std::vector<ColorCode>{{3, Scheme::Person, {"teal"}, false}}));
}

// The stored setting is written byte for byte in the form the reader takes back unchanged.
TEST_F(ColorCodes, TheStoredListRoundTripsByteForByte) {
  set(person, Scheme::FourColor, {"red", "orange", "yellow", "green"});
  set(other, Scheme::Descendants, {"pink"});
  set(other, Scheme::Person, {"lightBlue", "purple"});
  // The codes appear in the order they were set, as each was new and went to the end.
  const std::string text =
      R"([{"personId":)" + std::to_string(person) +
      R"(,"scheme":"fourColor","colors":["red","orange","yellow","green"],)"
      R"("includeDescendants":false},{"personId":)" +
      std::to_string(other) +
      R"(,"scheme":"descendants","colors":["pink"],"includeDescendants":false},)"
      R"({"personId":)" +
      std::to_string(other) +
      R"(,"scheme":"person","colors":["lightBlue","purple"],"includeDescendants":false}])";
  EXPECT_EQ(stored(), text);
  // Reading the list and writing it again must give the same bytes, or an unchanged list would
  // look changed.
  EXPECT_EQ(color_coding::color_codes_json(ok(color_coding::color_codes(store))), text);

  ok(store.set_setting(color_coding::COLOR_CODING_SETTING,
                       R"([{"personId":12,"scheme":"ancestors","colors":["red"]}])"));
  EXPECT_EQ(ok(color_coding::color_codes(store)),
            (std::vector<ColorCode>{{12, Scheme::Ancestors, {"red"}, false}}));
  // The flag may be left out, as in the text before this one, but the colors may not. Their
  // absence is reported at the closing brace, column 63.
  ok(store.set_setting(color_coding::COLOR_CODING_SETTING,
                       R"([{"personId":12,"scheme":"ancestors","includeDescendants":true}])"));
  EXPECT_EQ(error_text(color_coding::color_codes(store)),
            "Color coding is unreadable: missing field `colors` at line 1 column 63");
}

TEST(ColorCodeJson, SchemesAreReadByTheirExactSpelling) {
  const std::string spellings = "expected one of `person`, `ancestors`, `fourColor`, `descendants`";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("person")", "person"},
      {R"("fourColor")", "fourColor"},
      {R"("FourColor")", "unknown variant `FourColor`, " + spellings},
      {R"("four_color")", "unknown variant `four_color`, " + spellings},
      {R"("fourcolor")", "unknown variant `fourcolor`, " + spellings},
      {"1", "invalid type: integer `1`, expected variant identifier"},
      {"true", "invalid type: boolean `true`, expected variant identifier"},
      {"null", "invalid type: unit value, expected variant identifier"},
      {R"(["person"])", "invalid type: sequence, expected variant identifier"},
  };
  for (const auto& [sent, expected] : cases) {
    // The reader runs on a bare value here, so its messages have no line and column, unlike those
    // for the stored list.
    auto read = kvr_core::json::read_text(sent, kvr_core::json::DefaultReader<Scheme>{});
    // Success and failure both become one string to compare. The enum value serves as index into
    // the name table, so the table must list the names in the order of the enum.
    EXPECT_EQ(read ? std::string(color_coding::SCHEME_NAMES[static_cast<std::size_t>(*read)])
                   : read.error().text(),
              expected)
        << sent;
  }
  // The writer is called without a store here, which ties the scheme's spelling in the output to
  // the one accepted above.
  EXPECT_EQ(color_coding::color_codes_json(std::vector<ColorCode>{
                {12, Scheme::FourColor, {"red", "orange", "yellow", "green"}, false}}),
            R"([{"personId":12,"scheme":"fourColor","colors":["red","orange","yellow","green"],)"
            R"("includeDescendants":false}])");
}

TEST_F(ColorCodes, NamesAndListSteps) {
  EXPECT_EQ(color_coding::color_names_text(Colors{"red", "lightBlue"}), "Red, Light Blue");
  // Display names differ from stored ones: purple is shown as Violet. A name that is not a stored
  // one, such as "Red", becomes "Unknown" rather than an error.
  EXPECT_EQ(color_coding::color_display_name("purple"), "Violet");
  EXPECT_EQ(color_coding::color_display_name("Red"), "Unknown");
  // The colors of the first list that are not in the second remain, in their order.
  EXPECT_EQ(color_coding::other_names(Colors{"red", "blue", "green"}, Colors{"blue"}),
            (Colors{"red", "green"}));
}

}  // namespace
}  // namespace kvr_store
