// Text helpers shared by the gazetteer's index builder and its lookups.
#include "gazetteer_text.hpp"

#include <charconv>
#include <cmath>

#include "kvr_core/unicode.hpp"

namespace kvr_core::gazetteer::text {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for_each_piece(text, separator, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

std::size_t split_fields(std::string_view line, std::span<std::string_view> fields) {
  std::size_t count = 0;
  // The bound keeps the write below inside the caller's span; with an empty span nothing is
  // written and the result is 0.
  while (count < fields.size()) {
    const std::size_t tab = line.find('\t');
    // With no tab left, substr takes the whole rest, so an empty line still yields one empty
    // field.
    fields[count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return count;
}

std::vector<std::string_view> place_parts(std::string_view place) {
  std::vector<std::string_view> parts;
  for (std::string_view piece : split(place, ',')) {
    piece = unicode::trim(piece);
    if (!piece.empty()) parts.push_back(piece);
  }
  return parts;
}

// A label without a comma comes back whole, since find then gives npos and substr takes that as
// its length.
std::string_view before_comma(std::string_view label) { return label.substr(0, label.find(',')); }

}  // namespace kvr_core::gazetteer::text
