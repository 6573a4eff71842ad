// Writing records as GEDCOM 5.5.1 or 7.0 text: data in, text out, nothing read or kept
// between calls.
#pragma once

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

// The address written after each extension tag in the GEDCOM 7.0 "SCHMA" block.
inline constexpr std::string_view kExtensionDocs = "https://kivtree.org/gedcom/extensions";

}  // namespace kvr_gedcom
