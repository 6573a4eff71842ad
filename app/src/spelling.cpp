#include "kivora_app/spelling.hpp"

#include "kvr_core/json_writer.hpp"
#include "kvr_core/notes.hpp"

namespace kivora_app::spelling {

namespace notes = kvr_core::notes;

Misspelling misspelling_at(const kvr_store::spelling::SpellText& text, std::size_t byte_start,
                           std::size_t byte_end) {
  const auto start = notes::text_position(text.text, notes::PositionUnit::Bytes, byte_start);
  const auto end = notes::text_position(text.text, notes::PositionUnit::Bytes, byte_end);
  Misspelling found;
  found.field = text.field;
  found.id = text.id;
  found.start = start.utf16;
  found.end = end.utf16;
  found.word = text.text.substr(start.bytes, end.bytes - start.bytes);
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
