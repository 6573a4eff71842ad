/*
 * Builds the record of one suspected misspelling and writes the spelling records as JSON. Each
 * append_json hands its record to a constexpr field table defined just above it, so the table
 * alone decides which members are written and under which keys.
 */
#include "commands/spelling.hpp"

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::spelling {

// Requires start <= end <= units.size(): substr throws when start lies past the end, and end -
// start would wrap round if end were smaller. With units "a teh" and the range 2 to 5, the word is
// "teh", while found.text keeps the whole text.
Misspelling misspelling_at(const kvr_store::spelling::SpellText& text, std::u16string_view units,
                           std::size_t start, std::size_t end) {
  Misspelling found;
  found.field = text.field;
  found.id = text.id;
  found.start = start;
  found.end = end;
  found.word = kvr_core::unicode::from_utf16(units.substr(start, end - start));
  found.text = text.text;
  found.found_in = text.found_in;
  found.person_id = text.person_id;
  return found;
}

// The quoted names are the keys the reader of the JSON sees, so renaming a member is harmless but
// changing a string is not.
constexpr auto MISSPELLING_FIELDS = kvr_core::json::record<Misspelling>(
    "struct Misspelling", kvr_core::json::field("field", &Misspelling::field),
    kvr_core::json::field("id", &Misspelling::id),
    kvr_core::json::field("start", &Misspelling::start),
    kvr_core::json::field("end", &Misspelling::end),
    kvr_core::json::field("word", &Misspelling::word),
    kvr_core::json::field("text", &Misspelling::text),
    kvr_core::json::field("found_in", &Misspelling::found_in),
    kvr_core::json::field("person_id", &Misspelling::person_id));

void append_json(std::string& out, const Misspelling& misspelling) {
  MISSPELLING_FIELDS.write(out, misspelling);
}

constexpr auto SPELL_LANGUAGES_FIELDS = kvr_core::json::record<SpellLanguages>(
    "struct SpellLanguages", kvr_core::json::field("available", &SpellLanguages::available),
    kvr_core::json::field("languages", &SpellLanguages::languages),
    kvr_core::json::field("current", &SpellLanguages::current));

void append_json(std::string& out, const SpellLanguages& languages) {
  SPELL_LANGUAGES_FIELDS.write(out, languages);
}

}  // namespace kivora_app::spelling
