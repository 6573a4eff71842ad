#include "kvr_core/phonetic.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "kvr_core/unicode.hpp"

namespace kvr_core::phonetic {

namespace {

struct Fold {
  std::u32string_view from;
  std::string_view to;
};

// Latin-1 letters and the letters they count as. Æ, æ and every letter not listed are dropped.
constexpr std::array<Fold, 11> LATIN1_FOLDS = {{
    {U"ÀÁÂÃÄÅàáâãäå", "A"},
    {U"Çç", "C"},
    {U"ÈÉÊËèéêë", "E"},
    {U"ÌÍÎÏìíîï", "I"},
    {U"Ðð", "D"},
    {U"Ññ", "N"},
    {U"ÒÓÔÕÖØòóôõöø", "O"},
    {U"ÙÚÛÜùúûü", "U"},
    {U"Ýýÿ", "Y"},
    {U"Þþ", "T"},
    {U"ß", "SS"},
}};

struct LetterCode {
  std::string_view letters;
  char code;
};

constexpr char SEPARATOR = '0';    // vowels and Y: a following equal code is written again
constexpr char TRANSPARENT = '-';  // H and W: equal codes on either side count once

constexpr std::array<LetterCode, 8> LETTER_CODES = {{
    {"BFPV", '1'},
    {"CGJKQSXZ", '2'},
    {"DT", '3'},
    {"L", '4'},
    {"MN", '5'},
    {"R", '6'},
    {"AEIOUY", SEPARATOR},
    {"HW", TRANSPARENT},
}};

constexpr std::array<char, 26> make_code_table() {
  std::array<char, 26> table{};
  for (const LetterCode& entry : LETTER_CODES) {
    for (char letter : entry.letters) table[static_cast<std::size_t>(letter - 'A')] = entry.code;
  }
  return table;
}

constexpr std::array<char, 26> CODE_OF = make_code_table();

// The upper-case letters A-Z that one character counts as; empty when it is dropped.
std::string_view fold(char32_t c) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (c >= U'A' && c <= U'Z') return ALPHABET.substr(c - U'A', 1);
  if (c >= U'a' && c <= U'z') return ALPHABET.substr(c - U'a', 1);
  if (c < U'\u00C0' || c > U'\u00FF') return {};
  for (const Fold& entry : LATIN1_FOLDS) {
    if (entry.from.find(c) != std::u32string_view::npos) return entry.to;
  }
  return {};
}

class Encoder {
 public:
  bool full() const { return code_.size() == 4; }

  void add(char letter) {
    const char code = CODE_OF[static_cast<std::size_t>(letter - 'A')];
    if (code_.empty()) {
      code_.push_back(letter);
      previous_ = is_digit(code) ? code : SEPARATOR;
    } else if (code == SEPARATOR) {
      previous_ = SEPARATOR;
    } else if (code != TRANSPARENT && code != previous_) {
      code_.push_back(code);
      previous_ = code;
    }
  }

  std::string finish() && {
    if (!code_.empty()) code_.resize(4, '0');
    return std::move(code_);
  }

 private:
  static bool is_digit(char code) { return code >= '1' && code <= '6'; }

  std::string code_;
  char previous_ = SEPARATOR;
};

}  // namespace

std::string soundex(std::string_view name) {
  Encoder encoder;
  std::size_t pos = 0;
  while (pos < name.size() && !encoder.full()) {
    for (char letter : fold(unicode::next_char(name, pos))) {
      if (encoder.full()) break;
      encoder.add(letter);
    }
  }
  return std::move(encoder).finish();
}

}  // namespace kvr_core::phonetic
