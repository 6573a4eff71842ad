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
#include <vector>

#include "kvr_store/spelling.hpp"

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

// The finding of the checker's word at bytes [byte_start, byte_end) of the gathered text, its
// offsets turned into UTF-16 code units.
Misspelling misspelling_at(const kvr_store::spelling::SpellText& text, std::size_t byte_start,
                           std::size_t byte_end);

struct SpellLanguages {
  bool available = true;
  std::vector<std::string> languages;  // as the checker names them ("en_US")
  std::optional<std::string> current;
  bool operator==(const SpellLanguages&) const = default;
};

void append_json(std::string& out, const Misspelling& misspelling);
void append_json(std::string& out, const SpellLanguages& languages);

}  // namespace kivora_app::spelling
