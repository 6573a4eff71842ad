// The spelling commands' work with a given checker, so that tests can hand in their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/spelling.hpp"
#include "platform/spell_checker.hpp"

namespace kivora_app::spelling {

// The suspect ranges of one text, in order. The walk ends at the first answer that is empty,
// starts before the last range's end or starts outside the text.
std::vector<platform::SpellRange> system_check(platform::SpellChecker& checker,
                                               std::u16string_view text,
                                               const std::optional<std::string>& language);
std::vector<std::string> system_guesses(platform::SpellChecker& checker, std::u16string_view text,
                                        std::uint64_t start, std::uint64_t end,
                                        const std::optional<std::string>& language);
void system_learn(platform::SpellChecker& checker, const std::string& word);
// The findings of the gathered texts; a range that ends beyond its text is dropped.
std::vector<Misspelling> check_texts(platform::SpellChecker& checker,
                                     const std::vector<kvr_store::spelling::SpellText>& texts,
                                     const std::optional<std::string>& language);
SpellLanguages languages_of(platform::SpellChecker& checker);

}  // namespace kivora_app::spelling
