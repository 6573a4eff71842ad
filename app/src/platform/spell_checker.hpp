// The system spell checker as the spelling commands use it: one word at a time over a text in
// UTF-16 code units, guesses for a range, one list of learned words, and the languages of the
// installed dictionaries. Tests put a fake in its place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora_app::platform {

// A range of UTF-16 code units.
struct SpellRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const SpellRange&) const = default;
};

class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  // The next suspect word that starts at or after `start`; length 0 when there is none. A
  // language that no dictionary has means the current one.
  virtual SpellRange check(std::u16string_view text, std::size_t start,
                           const std::optional<std::string>& language) = 0;
  // The guesses for the range of the text, best first.
  virtual std::vector<std::string> guesses(std::u16string_view text, SpellRange range,
                                           const std::optional<std::string>& language) = 0;
  // Adds the word to the learned words, which every language accepts.
  virtual void learn(const std::string& word) = 0;
  // The dictionaries' languages ("en_US"), in the checker's order.
  virtual std::vector<std::string> languages() = 0;
  // The locale's language when a dictionary has it, else the first; "" without dictionaries.
  virtual std::string language() = 0;
};

// Enchant over the installed dictionaries, the learned words kept in `words_file` (in memory
// alone without one).
std::unique_ptr<SpellChecker> enchant_spell_checker(
    const std::optional<std::filesystem::path>& words_file);

// The program's checker, made on first use with its learned words in the application data
// folder.
SpellChecker& system_spell_checker();

}  // namespace kivora_app::platform
