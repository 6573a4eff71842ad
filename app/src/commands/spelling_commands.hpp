// Spell checking the free texts of the calling window's tree with the system spell checker:
// the scan of the chosen areas, suggestions for a word, learning a word, writing a correction
// back and the checker's languages. Every position counts UTF-16 code units. Only the scan and
// the correction need a tree; the scan holds the tree's lock only while it gathers the texts.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "commands/spelling.hpp"
#include "kvr_store/tools/spelling.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::spelling {

// The suspect words of the areas' texts: texts in the store's order, each by position.
Reply<std::vector<Misspelling>> spell_check_scan(
    const std::vector<kvr_store::spelling::SpellArea>& areas,
    const std::optional<std::string>& language, AppState& state);
// The guesses for [start, end) of the text (nothing when end is before start).
std::vector<std::string> spell_suggestions(const std::string& text, std::uint64_t start,
                                           std::uint64_t end,
                                           const std::optional<std::string>& language);
// Learned words have no language: `language` selects nothing.
void spell_learn(const std::string& word, const std::optional<std::string>& language);
// Writes the replacement of a finding as one undoable edit and answers the field's new text;
// a text changed since the scan is refused.
Reply<std::string> spell_check_change(kvr_store::spelling::SpellField field, std::int64_t id,
                                      std::uint64_t start, std::uint64_t end,
                                      const std::string& word, const std::string& replacement,
                                      AppState& state, AppHandle& app);
SpellLanguages spell_languages();

}  // namespace kivora_app::spelling
