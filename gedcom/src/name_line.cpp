/*
 * Cuts a NAME value at its slashes and tests the parts against stored name pieces. Both sides of a
 * comparison go through words(), so they meet in one blank-joined form. The split parts are views
 * into the caller's value, which must outlive them.
 */
#include "name_line.hpp"

#include <algorithm>

#include "kvr_core/unicode.hpp"

namespace kvr_gedcom::detail {

namespace unicode = kvr_core::unicode;

namespace {

// The words of a text, blanks and commas between them, joined by one blank.
std::string words(std::string_view text) {
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(" \t,");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // With no separator left, find_first_of gives npos, the largest size, and min turns it into
    // the length of the last word.
    const std::size_t end = std::min(rest.find_first_of(" \t,"), rest.size());
    if (!out.empty()) out += ' ';
    out += rest.substr(0, end);
    rest.remove_prefix(end);
  }
  return out;
}

std::string words_of(const kvr_core::OptionalText& piece) {
  return piece ? words(piece->view()) : std::string();
}

}  // namespace

NameLineParts split_name_line(std::string_view value) {
  const std::string_view text = unicode::trim(value);
  const std::size_t open = text.find('/');
  const std::size_t close = open == std::string_view::npos ? open : text.find('/', open + 1);
  // Fewer than two slashes: the trimmed value, a lone slash included, becomes the given name.
  if (close == std::string_view::npos) return {text, {}, {}};
  // For "Mei /Chen/ Jr." the slashes are at 4 and 9, so the surname is the 4 characters from 5.
  return {unicode::trim(text.substr(0, open)), text.substr(open + 1, close - open - 1),
          unicode::trim(text.substr(close + 1))};
}

std::string piece_words(std::string_view piece) {
  if (piece.find(',') == std::string_view::npos) return std::string(piece);
  return words(piece);
}

bool name_line_fits(std::string_view value, const kvr_core::model::PersonName& name) {
  NameLineParts parts = split_name_line(value);
  const std::string given = words_of(name.given);
  // A name written surname first ("/Chen/ Mei"): what follows the surname is the given name.
  if (parts.given.empty() && !given.empty() && words(parts.suffix) == given) {
    parts.given = parts.suffix;
    parts.suffix = {};
  }
  const auto fits = [](std::string_view line_part, const std::string& piece) {
    const std::string said = words(line_part);
    return said.empty() || said == piece;
  };
  const std::string surname = words_of(name.surname);
  // With prefix "van" and surname "Berg", both "Berg" and "van Berg" fit. Without a surname,
  // words() drops the blank after the prefix.
  const bool surname_fits =
      fits(parts.surname, surname) ||
      (name.prefix && words(parts.surname) == words(name.prefix->str() + " " + surname));
  return fits(parts.given, given) && surname_fits && fits(parts.suffix, words_of(name.suffix));
}

}  // namespace kvr_gedcom::detail
