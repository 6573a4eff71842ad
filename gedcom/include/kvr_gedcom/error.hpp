// The failure of reading a GEDCOM file: its bytes could not become text, or its text could not
// become a tree of lines. The message is the bare sentence; the import puts its own words
// before it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kvr_gedcom {

struct GedcomError {
  enum class Kind : std::uint8_t { Charset, Parse };

  Kind kind = Kind::Parse;
  std::string text;

  static GedcomError charset(std::string text) { return {Kind::Charset, std::move(text)}; }
  static GedcomError parse(std::string text) { return {Kind::Parse, std::move(text)}; }

  std::string message() const { return text; }
  bool operator==(const GedcomError&) const = default;
};

template <typename T>
using Result = std::expected<T, GedcomError>;

}  // namespace kvr_gedcom
