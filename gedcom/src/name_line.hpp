// The NAME line's value and the name pieces read from it, shared by the reader, which takes
// the pieces from the line, and the writer, which writes the line back as it was read while
// the pieces still say what it says.
#pragma once

#include <string>
#include <string_view>

#include "kvr_core/model.hpp"

namespace kvr_gedcom::detail {

struct NameLineParts {
  std::string_view given;
  std::string_view surname;
  std::string_view suffix;
};

// "Given /Surname/ Suffix", each part trimmed but the surname; without two slashes the whole
// value is the given name.
NameLineParts split_name_line(std::string_view value);

// A piece line that is a comma list ("Caroline, Bouvier") as the words it lists, separated by
// blanks; any other text as it stands.
std::string piece_words(std::string_view piece);

// Whether the value read from a NAME line still says what the name's pieces say: each part
// the line has is the same as its piece (the surname with or without its prefix), commas and
// runs of blanks not counting; a part the line leaves out is left to its piece line.
bool name_line_fits(std::string_view value, const kvr_core::model::PersonName& name);

}  // namespace kvr_gedcom::detail
