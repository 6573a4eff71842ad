/*
 * Connects the system spell checker with the texts of the tree. A scan gathers the texts from the
 * store, converts each to UTF-16, walks it with system_check and turns the ranges into findings. A
 * correction takes the other way, sending a finding's field, id, range and word back to the store
 * through edit_tree. The functions that take a SpellChecker hold the logic, and the commands pass
 * them the system's one.
 */
#include "commands/spelling_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "commands/spell_scan.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::spelling {

namespace store_spelling = kvr_store::spelling;
using platform::SpellChecker;
using platform::SpellRange;

// Asks for one range at a time, starting each search where the last range ended. In a text of 12
// units, an answer at 4 with length 3 is kept and the next search starts at 7.
std::vector<SpellRange> system_check(SpellChecker& checker, std::u16string_view text,
                                     const std::optional<std::string>& language) {
  std::vector<SpellRange> ranges;
  for (std::size_t p = 0; p < text.size();) {
    const auto range = checker.check(text, p, language);
    // These tests keep the walk moving forward: an empty range or one that starts before p could
    // otherwise bring the same answer again and again. The end of the range is not tested here, so
    // a last range may reach past the text; check_texts deals with that.
    if (range.length == 0 || range.location >= text.size() || range.location < p) break;
    ranges.push_back(range);
    p = range.location + range.length;
  }
  return ranges;
}

std::vector<std::string> system_guesses(SpellChecker& checker, std::u16string_view text,
                                        std::uint64_t start, std::uint64_t end,
                                        const std::optional<std::string>& language) {
  // The offsets are unsigned, so a start of 5 with an end of 3 would wrap to a huge length. Such a
  // pair becomes an empty range at 5 instead.
  const SpellRange range{static_cast<std::size_t>(start),
                         static_cast<std::size_t>(end < start ? 0 : end - start)};
  return checker.guesses(text, range, language);
}

void system_learn(SpellChecker& checker, const std::string& word) { checker.learn(word); }

std::vector<Misspelling> check_texts(SpellChecker& checker,
                                     const std::vector<store_spelling::SpellText>& texts,
                                     const std::optional<std::string>& language) {
  std::vector<Misspelling> found;
  for (const auto& text : texts) {
    // The checker's offsets count UTF-16 units, not the bytes of the stored string: "é" may take
    // two bytes but is one unit. The converted text stays in a local because system_check and
    // misspelling_at only view it.
    const auto units = kvr_core::unicode::to_utf16(text.text);
    for (const auto& range : system_check(checker, units, language)) {
      const auto end = range.location + range.length;
      if (end > units.size()) continue;
      found.push_back(misspelling_at(text, units, range.location, end));
    }
  }
  return found;
}

SpellLanguages languages_of(SpellChecker& checker) {
  return {true, checker.languages(), checker.language()};
}

Reply<std::vector<Misspelling>> spell_check_scan(
    const std::vector<store_spelling::SpellArea>& areas, const std::optional<std::string>& language,
    AppState& state) {
  // The checker runs without the tree's lock: only the gathering holds it.
  const auto texts = KVR_TRY(commands::with_tree(state, [&](kvr_store::Store& store) {
    return commands::as_text(store_spelling::spell_texts(store, areas));
  }));
  // The texts can change in the tree while this runs, so a finding describes the text as it was
  // gathered.
  return check_texts(platform::system_spell_checker(), texts, language);
}

std::vector<std::string> spell_suggestions(const std::string& text, std::uint64_t start,
                                           std::uint64_t end,
                                           const std::optional<std::string>& language) {
  return system_guesses(platform::system_spell_checker(), kvr_core::unicode::to_utf16(text), start,
                        end, language);
}

void spell_learn(const std::string& word, const std::optional<std::string>&) {
  system_learn(platform::system_spell_checker(), word);
}

Reply<std::string> spell_check_change(store_spelling::SpellField field, std::int64_t id,
                                      std::uint64_t start, std::uint64_t end,
                                      const std::string& word, const std::string& replacement,
                                      AppState& state, AppHandle& app) {
  return commands::edit_tree(state, app, [&](kvr_store::Store& store) {
    // The word goes along with its offsets, which gives the store something to compare with the
    // current text before it replaces the range.
    return commands::as_text(
        store_spelling::spell_replace(store, field, id, start, end, word, replacement));
  });
}

SpellLanguages spell_languages() { return languages_of(platform::system_spell_checker()); }

}  // namespace kivora_app::spelling
