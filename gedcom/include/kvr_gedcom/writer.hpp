// Writing records as GEDCOM 5.5.1 or 7.0 text: data in, text out, nothing read or kept
// between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom {

// The header values of a written file.
struct WriteOptions {
  std::string source_name;
  std::string source_version;
  Submitter submitter;
  bool gedcom7 = false;  // false writes GEDCOM 5.5.1
};

// The complete file: UTF-8, line feeds only, no byte-order mark. Never fails.
std::string write(const GedcomData& data, const WriteOptions& options);

// Where `write_to` puts the text as it is made.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Takes the next piece of the text; false when it can take no more, which ends the writing.
  virtual bool put(std::string_view piece) = 0;
  // Everything put so far, handed back and forgotten, for a last pass over the whole text;
  // nothing when it cannot be read back.
  virtual std::optional<std::string> take_back() = 0;
};

// The text `write` gives, handed to `sink` in pieces of about a megabyte as it is written, so
// that a large tree's text never stands whole in memory (unless the final pass over it is
// needed). False when the sink stopped it.
bool write_to(const GedcomData& data, const WriteOptions& options, TextSink& sink);

// The address written after each extension tag in the GEDCOM 7.0 "SCHMA" block.
inline constexpr std::string_view EXTENSION_DOCS = "https://kivtree.org/gedcom/extensions";

}  // namespace kvr_gedcom
