// The records of spell checking that travel to the page: one suspected misspelling in a text
// of the tree, and the languages the spell checker offers.
//
// Offsets count UTF-16 code units of `Misspelling::text`, the unit the page cuts texts in and
// sends back with a correction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/tools/spelling.hpp"

namespace kivora_app::spelling {

struct Misspelling {
  kvr_store::spelling::SpellField field = kvr_store::spelling::SpellField::fact_description;
  std::int64_t id = 0;
  std::uint64_t start = 0;  // UTF-16 code units into `text`
  std::uint64_t end = 0;    // exclusive
  std::string word;
  std::string text;
  std::string found_in;
  std::optional<std::int64_t> person_id;
  bool operator==(const Misspelling&) const = default;
};

// The finding of the checker's word at [start, end) of `units`, the gathered text in UTF-16
// code units; the word is read from those units, an unpaired surrogate as U+FFFD.
Misspelling misspelling_at(const kvr_store::spelling::SpellText& text, std::u16string_view units,
                           std::size_t start, std::size_t end);

struct SpellLanguages {
  bool available = true;
  std::vector<std::string> languages;  // as the checker names them ("en_US")
  std::optional<std::string> current;
  bool operator==(const SpellLanguages&) const = default;
};

void append_json(std::string& out, const Misspelling& misspelling);
void append_json(std::string& out, const SpellLanguages& languages);

}  // namespace kivora_app::spelling
