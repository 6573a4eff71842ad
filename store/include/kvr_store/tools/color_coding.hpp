// Colour coding: the colour codes a user paints people with (one person, all ancestors, all
// descendants, or the four grandparent lines of a person's ancestry), kept as one JSON list in
// the setting "color_coding"; changing that list one code at a time as undoable edits; and the
// colours and reasons every painted person carries, worked out afresh from the codes and the
// current family on each call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::color_coding {

inline constexpr std::string_view COLOR_CODING_SETTING = "color_coding";

// What a code paints; written and read as the texts of SCHEME_NAMES.
enum class Scheme : std::uint8_t { Person, Ancestors, FourColor, Descendants };
inline constexpr std::array<std::string_view, 4> SCHEME_NAMES = {"person", "ancestors", "fourColor",
                                                                 "descendants"};

// One code. A stored list holds at most one code per (person, scheme), never an empty colour
// list, and `include_descendants` only for Ancestors and FourColor.
struct ColorCode {
  std::int64_t person_id = 0;
  Scheme scheme = Scheme::Person;
  std::vector<std::string> colors;  // colour keys; FourColor in line order
  bool include_descendants = false;
  bool operator==(const ColorCode&) const = default;
};

// --- JSON form -----------------------------------------------------------------------------
// Compact, all four keys in declaration order ("personId", "scheme", "colors",
// "includeDescendants"); read leniently, the colour keys unchecked.

// A scheme spelled exactly as SCHEME_NAMES; also the "scheme" argument of setting a code.
kvr_core::json::Result<Scheme> read_scheme(const kvr_core::json::Value& value);
kvr_core::json::Result<ColorCode> read_color_code(const kvr_core::json::Value& value);
kvr_core::json::Result<std::vector<ColorCode>> read_color_codes(const kvr_core::json::Value& value);
void append_json(std::string& out, const ColorCode& code);
std::string color_codes_json(std::span<const ColorCode> codes);

// --- Names ---------------------------------------------------------------------------------

// "Light Blue" for "lightBlue", "Violet" for "purple", … ; "Unknown" for any other text.
std::string_view color_display_name(std::string_view key);
// The display names joined with ", ".
std::string color_names_text(std::span<const std::string> keys);

// --- Storage -------------------------------------------------------------------------------

// The saved codes in stored order; none saved is an empty list. A stored text that does not
// read fails with "Color coding is unreadable: " and the reader's text.
Result<std::vector<ColorCode>> color_codes(Store& store);

// Adds, changes or (with no colours) removes the person's code of that scheme as one undoable
// edit whose label names what changed; a changed code moves to the end of the list, an
// unchanged one writes nothing. Returns the whole list after the change; nothing is written
// on failure.
Result<std::vector<ColorCode>> set_color_code(Store& store, std::int64_t person_id, Scheme scheme,
                                              const std::vector<std::string>& colors,
                                              bool include_descendants);

// Removes every code as the undoable edit "Clear All Colors"; nothing is written when there is
// none. An unreadable stored list is removed too, so that the user can always leave that state.
Result<void> clear_all_colors(Store& store);

// Writes the list through store_edit.
Result<void> store(Store& store, std::string_view label, std::span<const ColorCode> codes);

// The undoable write of the setting: `json_text` stored when `count` is above 0, the row
// removed otherwise; one journal entry labelled `label` when the row changed.
Result<void> store_edit(Store& store, std::string_view label, std::size_t count,
                        std::string_view json_text);

// --- Marks ---------------------------------------------------------------------------------

// Why a person carries a colour, shown as before + name + after, the name linked to
// `person_id` (the person the code starts from).
struct ColorReason {
  std::string before;
  std::int64_t person_id = 0;
  std::string name;
  std::string after;
  bool own = false;           // given to the code's own person
  std::uint64_t persons = 0;  // how many people the code paints in the group spoken of
  bool operator==(const ColorReason&) const = default;
};

struct ColorMark {
  std::string color;
  std::vector<ColorReason> reasons;  // at most three, oldest first
  bool operator==(const ColorMark&) const = default;
};

struct PersonMarks {
  std::int64_t id = 0;
  std::vector<ColorMark> marks;  // in the order the colours were first given
  bool operator==(const PersonMarks&) const = default;
};

// Every painted person, ascending by id. Codes of deleted people are skipped; codes with fewer
// colours than their scheme paints leave the missing colours out.
Result<std::vector<PersonMarks>> color_marks(Store& store);

void append_json(std::string& out, const ColorReason& reason);
void append_json(std::string& out, const ColorMark& mark);
void append_json(std::string& out, const PersonMarks& marks);

}  // namespace kvr_store::color_coding

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::color_coding::Scheme> {
  Result<kvr_store::color_coding::Scheme> operator()(const Value& v) const {
    return kvr_store::color_coding::read_scheme(v);
  }
};
}  // namespace kvr_core::json
