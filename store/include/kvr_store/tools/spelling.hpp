// Spell checking a whole tree: every free text of the areas the user ticked, each with the
// sentence that says where it was found, and writing an accepted correction back into its
// column as one undoable edit.
//
// Positions exchanged with the spell checker count UTF-16 code units of exactly
// `SpellText::text`; for notes that text is the note with its markup blanked, which keeps every
// position of the stored text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::spelling {

// The groups of texts the user can tick, in the order they are gathered.
enum class SpellArea : std::uint8_t { facts, notes, media, tasks, sources };
inline constexpr std::array<std::string_view, 5> SPELL_AREA_NAMES = {"facts", "notes", "media",
                                                                     "tasks", "sources"};

// The column a text lives in; it alone chooses the table and column a correction writes.
enum class SpellField : std::uint8_t {
  fact_description,
  note,
  record_note,
  media_caption,
  media_description,
  task,
  citation_detail,
  citation_text
};
inline constexpr std::array<std::string_view, 8> SPELL_FIELD_NAMES = {
    "fact_description",  "note", "record_note",     "media_caption",
    "media_description", "task", "citation_detail", "citation_text"};

// Both read by their exact spellings; the field is written the same way.
kvr_core::json::Result<SpellArea> read_spell_area(const kvr_core::json::Value& value);
kvr_core::json::Result<SpellField> read_spell_field(const kvr_core::json::Value& value);
void append_json(std::string& out, SpellField field);

struct SpellText {
  SpellField field = SpellField::fact_description;
  std::int64_t id = 0;  // the row in the field's table
  std::string text;
  std::string found_in;
  std::optional<std::int64_t> person_id;
  bool operator==(const SpellText&) const = default;
};

// The texts of the areas (repeats and order of the request do not matter) that are not blank,
// area by area and row by row. Writes nothing.
Result<std::vector<SpellText>> spell_texts(Store& store, std::span<const SpellArea> areas);

// --- Corrections ---------------------------------------------------------------------------

// "The text changed after it was checked. Check spelling again."
StoreError text_changed_error();

// The field's current value; a row that does not exist is the database layer's no-row error.
Result<std::optional<std::string>> read_field(Store& store, SpellField field, std::int64_t row_id);

// Replaces `word`, found at [start, end) in UTF-16 code units of the checked text, by
// `replacement` as the undoable edit "Correct spelling of “word”", and returns the corrected
// text as the checker sees it. Any sign that the text is no longer as checked gives
// text_changed_error() and writes nothing.
Result<std::string> spell_replace(Store& store, SpellField field, std::int64_t row_id,
                                  std::size_t start, std::size_t end, std::string_view word,
                                  std::string_view replacement);

// The undoable write of one corrected text into the field's column (and `updated_at`).
Result<void> spell_replace_edit(Store& store, std::string_view label, SpellField field,
                                std::int64_t row_id, std::string_view new_text);

// --- Where a text was found ----------------------------------------------------------------
// None of these fails: a look-up that finds nothing gives a fixed phrase.

struct Description {
  std::string text;
  std::optional<std::int64_t> person_id;  // the person described, or who owns the fact
  bool operator==(const Description&) const = default;
};

// A link target ("person", "place", "fact", …, matched exactly) as a location sentence ends.
Description describe_target(Store& store, std::string_view kind, std::int64_t id);
// The display name, or "an unnamed person".
std::string person_name(Store& store, std::int64_t person_id);
// The short label of the person's first fact with the tag ("1850", "Bef. 1900", "Bet.
// 1850-1860"), or empty.
std::string life_date(Store& store, std::int64_t person_id, std::string_view tag);
// The last run of three or four ASCII digits in the text, or empty.
std::string year_of(std::string_view text);

}  // namespace kvr_store::spelling

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::spelling::SpellArea> {
  Result<kvr_store::spelling::SpellArea> operator()(const Value& v) const {
    return kvr_store::spelling::read_spell_area(v);
  }
};
template <>
struct DefaultReader<kvr_store::spelling::SpellField> {
  Result<kvr_store::spelling::SpellField> operator()(const Value& v) const {
    return kvr_store::spelling::read_spell_field(v);
  }
};
}  // namespace kvr_core::json
