/*
 * Tests spell checking from the walk over a single text up to the commands that scan a tree,
 * suggest, learn and correct. The first tests use a scripted checker, which makes the ranges exact
 * and records where each call began. The later ones use the real checker with the installed en_US
 * dictionary and are skipped where there is none. Starts and ends count UTF-16 units throughout,
 * so texts with an emoji are used to catch offsets counted in bytes or characters.
 */
#include "commands/spelling_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/reply_json.hpp"
#include "commands/spell_scan.hpp"
#include "edit_fixture.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store_testing/connection.hpp"
#include "user_folders.hpp"

namespace {

using namespace kivora_app;
using kivora_app::commands::reply_json;
using kivora_app::platform::SpellRange;
using kivora_app::spelling::Misspelling;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_store::spelling::SpellField;
using kvr_store::spelling::SpellText;

// Answers the ranges it was given, one a call, then nothing.
struct ScriptedChecker : platform::SpellChecker {
  std::vector<SpellRange> answers;
  std::vector<std::size_t> asked;  // the start of each call
  explicit ScriptedChecker(std::vector<SpellRange> script) : answers(std::move(script)) {}
  // The start is recorded before the lookup, so asked.size() is the number of this call, counted
  // from 1, and picks the answer at that number minus one. Once the script runs out, the empty
  // range ends the walk.
  SpellRange check(std::u16string_view, std::size_t start,
                   const std::optional<std::string>&) override {
    asked.push_back(start);
    return asked.size() <= answers.size() ? answers[asked.size() - 1] : SpellRange{};
  }
  // The single guess spells out the range, so a test can see what was passed: location 3 and
  // length 0 give "3+0".
  std::vector<std::string> guesses(std::u16string_view, SpellRange range,
                                   const std::optional<std::string>&) override {
    return {fmt::format("{}+{}", range.location, range.length)};
  }
  void learn(const std::string&) override {}
  std::vector<std::string> languages() override { return {}; }
  std::string language() override { return {}; }
};

TEST(SystemCheck, EndsTheWalkOnAnEmptyBackwardOrOutsideAnswer) {
  const std::u16string text = u"abc de fghij";  // 12 units
  struct Case {
    std::vector<SpellRange> script;
    std::vector<SpellRange> ranges;
    std::vector<std::size_t> asked;
  };
  // Each next call starts where the last range ended: {0,3} leads to a call at 3 and {4,2} to one
  // at 6. A rejected answer ends the walk and is not kept. In the last case 10 + 5 = 15 lies
  // beyond the 12 units, so the range is kept as given but no further call is made.
  const Case cases[] = {
      {{{0, 3}, {4, 2}}, {{0, 3}, {4, 2}}, {0, 3, 6}},
      {{{4, 2}, {1, 1}}, {{4, 2}}, {0, 6}},   // backward
      {{{0, 1}, {12, 1}}, {{0, 1}}, {0, 1}},  // starts at the end
      {{{0, 0}, {4, 2}}, {}, {0}},            // empty
      {{{10, 5}}, {{10, 5}}, {0}},            // runs past the end: the walk is over
  };
  for (const auto& c : cases) {
    ScriptedChecker checker(c.script);
    EXPECT_EQ(spelling::system_check(checker, text, std::nullopt), c.ranges);
    EXPECT_EQ(checker.asked, c.asked);
  }
  ScriptedChecker never({{0, 1}});
  // The checker has an answer ready, but an empty text must not be passed to it at all.
  EXPECT_TRUE(spelling::system_check(never, u"", std::nullopt).empty());
  EXPECT_TRUE(never.asked.empty());
}

TEST(CheckTexts, FindingsInUtf16UnitsWithLoneSurrogatesReplaced) {
  // Units of the first text: the emoji takes 0 and 1, x is 2, the space is 3 and teh is 4 to 6.
  // The range {1,2} therefore cuts the emoji in half, and {4,3} is exactly teh.
  const std::vector<SpellText> texts = {
      {SpellField::note, 4, "\xF0\x9F\x98\x80x teh", "in a note", 9},  // emoji (2 units), x, teh
      {SpellField::task, 5, "short", "in a task", std::nullopt},
  };
  // Half the emoji and the x; the word after the emoji; then a range past the second text.
  ScriptedChecker checker({{1, 2}, {4, 3}, {}, {2, 9}});
  const auto found = spelling::check_texts(checker, texts, "en_US");
  ASSERT_EQ(found.size(), 2u);
  // Half a surrogate pair has no UTF-8 form, so it becomes U+FFFD, the three bytes EF BF BD. The
  // offsets below still count the original units.
  EXPECT_EQ(found[0].word, "\xEF\xBF\xBDx");
  EXPECT_EQ(found[0].start, 1u);
  EXPECT_EQ(found[0].end, 3u);
  EXPECT_EQ(found[1],
            (Misspelling{SpellField::note, 4, 4, 7, "teh", texts[0].text, "in a note", 9}));
  // End before start asks for an empty range.
  EXPECT_EQ(spelling::system_guesses(checker, u"teh", 3, 1, std::nullopt),
            (std::vector<std::string>{"3+0"}));
}

// The real checker over the installed en_US dictionary, its learned words in a folder of the
// test's own.
class RealSpelling : public ::testing::Test {
 protected:
  // One folder serves the whole suite, so a word learned in one test is still known to the tests
  // that run after it.
  static void SetUpTestSuite() { folders_ = new test_calls::PrivateUserFolders; }
  static void TearDownTestSuite() { delete folders_; }
  void SetUp() override {
    const auto languages = spelling::spell_languages().languages;
    // A machine without the dictionary skips these tests instead of failing them. The check runs
    // before each test, because a skip in SetUp covers only that test.
    if (std::ranges::find(languages, "en_US") == languages.end()) {
      GTEST_SKIP() << "no en_US dictionary installed";
    }
  }
  static inline test_calls::PrivateUserFolders* folders_ = nullptr;
};

// Runs the same scan twice, through the command and by a direct call, and requires the command's
// text to be exactly the JSON of the direct findings. areas is a JSON array: it is pasted into the
// arguments and also parsed for the direct call, so it must be valid JSON with known area names.
std::vector<Misspelling> scan(test_calls::EditTree& t, std::string_view areas) {
  const auto answer =
      t.run("main", "spell_check_scan", fmt::format(R"({{"areas":{},"language":"en_US"}})", areas));
  EXPECT_TRUE(answer.ok) << answer.text;
  auto found = spelling::spell_check_scan(
      *kvr_core::json::read_text(
          areas, kvr_core::json::DefaultReader<std::vector<kvr_store::spelling::SpellArea>>{}),
      "en_US", t.state);
  EXPECT_TRUE(found);
  std::string json = "[";
  for (const auto& m : found.value_or(std::vector<Misspelling>{})) {
    // A length above 1 means something already follows the opening bracket, so a comma is due.
    if (json.size() > 1) json += ",";
    json += reply_json(m);
  }
  EXPECT_EQ(answer.text, json + "]");
  return found.value_or(std::vector<Misspelling>{});
}

// Gives one short string for each finding, such as "hre:5-8:note". The field's value is used as an
// index, so SPELL_FIELD_NAMES must stay in the order of the enum.
std::vector<std::string> words(const std::vector<Misspelling>& found) {
  std::vector<std::string> out;
  for (const auto& m : found)
    out.push_back(fmt::format("{}:{}-{}:{}", m.word, m.start, m.end,
                              kvr_store::spelling::SPELL_FIELD_NAMES[static_cast<int>(m.field)]));
  return out;
}

TEST_F(RealSpelling, FindsSuggestsLearnsAndCorrects) {
  test_calls::EditTree t;
  const auto ann = t.person("Ann", "Lee");
  std::int64_t fact = 0;
  t.store([&](kvr_store::Store& s) {
    kvr_store::FactInput input;
    input.owner = {LinkTargetKind::Person, ann};
    input.tag = "OCCU";
    // The emoji takes two units and the space one, so Recieved runs from 3 to 11.
    input.description = "\xF0\x9F\x98\x80 Recieved 40 acres, farmer.";
    fact = *s.upsert_fact(input);
    ASSERT_TRUE(
        s.add_note_formatted({LinkTargetKind::Person, ann}, "", "Look hre today", false, "plain"));
    const auto media = *s.add_media_file("a.jpg", std::nullopt);
    ASSERT_TRUE(connection(s).execute("UPDATE media_item SET caption='Portrat of Ann' WHERE id=?1",
                                      {media}));
    kvr_store::MasterSourceInput source;
    source.title = "Census";
    const auto census = *s.create_master_source(source);
    ASSERT_TRUE(s.create_citation(
        {census, "p. 12", "Transcrbed in 1850", std::nullopt, std::nullopt, std::nullopt}));
  });
  // The findings come back in the order of the areas asked for here, and the expected list depends
  // on that.
  const auto found = scan(t, R"(["facts","notes","media","sources"])");
  EXPECT_EQ(words(found), (std::vector<std::string>{
                              "Recieved:3-11:fact_description",
                              "hre:5-8:note",
                              "Portrat:0-7:media_caption",
                              "Transcrbed:0-10:citation_text",
                          }));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].person_id, ann);
  EXPECT_EQ(found[0].id, fact);

  // Suggestions and learning get all they need from their arguments, so they are sent from a
  // window other than main, where the scans run.
  const auto guesses =
      t.run("other", "spell_suggestions",
            fmt::format(R"({{"text":{},"start":3,"end":11}})", reply_json(found[0].text)));
  ASSERT_TRUE(guesses.ok) << guesses.text;
  EXPECT_NE(guesses.text.find(R"("Received")"), std::string::npos) << guesses.text;

  // The word is learned under fr_FR, yet the en_US scan that follows no longer reports it: a
  // learned word counts for every language tried here.
  EXPECT_EQ(t.run("other", "spell_learn", R"({"word":"Portrat","language":"fr_FR"})"),
            (Answer{true, "null"}));
  EXPECT_EQ(words(scan(t, R"(["media"])")), std::vector<std::string>{});

  // The note is corrected; the fact, edited since the scan, is refused.
  t.app.clear();
  // Index 1 is the finding "hre" in the note; its id is needed for the change.
  const auto note = found[1];
  // The reply is the whole corrected text as a JSON string, not just the replaced word.
  EXPECT_EQ(t.run("main", "spell_check_change",
                  fmt::format(R"({{"field":"note","id":{},"start":5,"end":8,"word":"hre",)"
                              R"("replacement":"here"}})",
                              note.id)),
            (Answer{true, R"("Look here today")"}));
  EXPECT_EQ(t.tree_changes(), 1u);
  t.store([&](kvr_store::Store& s) {
    // The new text has 11 units, so the old range 3 to 11 still fits but now covers "ieved it".
    // Only comparing the word itself can show that the text has changed.
    ASSERT_TRUE(
        connection(s).execute("UPDATE fact SET description='Recieved it' WHERE id=?1", {fact}));
  });
  EXPECT_EQ(t.run("main", "spell_check_change",
                  fmt::format(R"({{"field":"fact_description","id":{},"start":3,"end":11,)"
                              R"("word":"Recieved","replacement":"Received"}})",
                              fact)),
            (Answer{false, "The text changed after it was checked. Check spelling again."}));
  // Neither the refused change nor the direct write to the store adds to the one change counted
  // for the note.
  EXPECT_EQ(t.tree_changes(), 1u);
  EXPECT_EQ(words(scan(t, R"(["notes"])")), std::vector<std::string>{});
}

TEST_F(RealSpelling, WithoutATree) {
  test_calls::TreeApp t;
  const auto languages = t.run("main", "spell_languages");
  ASSERT_TRUE(languages.ok);
  const auto reply = spelling::spell_languages();
  EXPECT_EQ(languages.text, reply_json(reply));
  EXPECT_TRUE(reply.available);
  ASSERT_TRUE(reply.current);
  // The current language must be one of those listed.
  EXPECT_NE(std::ranges::find(reply.languages, *reply.current), reply.languages.end());
  EXPECT_EQ(t.run("main", "spell_check_scan", R"({"areas":["notes"]})"),
            (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("main", "spell_check_change",
                  R"({"field":"note","id":1,"start":0,"end":1,"word":"a","replacement":"b"})"),
            (Answer{false, "no tree is open"}));
  // An unknown language checks with the current one; numbers and punctuation are never found.
  EXPECT_EQ(spelling::spell_suggestions("xqzv", 0, 4, "xx_XX"),
            spelling::spell_suggestions("xqzv", 0, 4, std::nullopt));
  auto& checker = platform::system_spell_checker();
  EXPECT_EQ(spelling::system_check(checker, u"1850, 12.5 -- !! fine", "xx_XX"),
            std::vector<SpellRange>{});
}

}  // namespace
