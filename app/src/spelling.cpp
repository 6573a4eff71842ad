/*
 * Builds the record of one misspelled word from a checked text and a range in it, and writes that
 * record and the language list as JSON objects.
 */
#include "kivora_app/spelling.hpp"

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::spelling {

// start and end count UTF-16 units, end excluded: in "teh cat", 0 and 3 give "teh". start must not
// exceed units.size(), or substr throws, and end must not lie before start.
Misspelling misspelling_at(const kvr_store::spelling::SpellText& text, std::u16string_view units,
                           std::size_t start, std::size_t end) {
  Misspelling found;
  found.field = text.field;
  found.id = text.id;
  found.start = start;
  found.end = end;
  // The word goes back to UTF-8, while start and end stay in UTF-16 units; they do not index
  // found.text by byte.
  found.word = kvr_core::unicode::from_utf16(units.substr(start, end - start));
  found.text = text.text;
  found.found_in = text.found_in;
  found.person_id = text.person_id;
  return found;
}

void append_json(std::string& out, const Misspelling& misspelling) {
  kvr_core::json::ObjectWriter(out)
      .field("field", misspelling.field)
      .field("id", misspelling.id)
      .field("start", misspelling.start)
      .field("end", misspelling.end)
      .field("word", misspelling.word)
      .field("text", misspelling.text)
      .field("found_in", misspelling.found_in)
      .field("person_id", misspelling.person_id);
}

void append_json(std::string& out, const SpellLanguages& languages) {
  kvr_core::json::ObjectWriter(out)
      .field("available", languages.available)
      .field("languages", languages.languages)
      .field("current", languages.current);
}

}  // namespace kivora_app::spelling
