// Rewriting every surname of the tree in one letter case, as a preview that writes nothing and
// an apply that writes the whole preview as one undoable edit with the people's cached columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store::tools {

enum class NameCase { Upper, Title, Lower };
// The spellings the user interface sends.
inline constexpr std::array<std::string_view, 3> NAME_CASE_NAMES = {"upper", "title", "lower"};

// One surname that would change.
struct NameChange {
  std::int64_t name_id = 0;
  std::int64_t person_id = 0;
  std::string person;  // the person's cached display name
  std::string before;
  std::string after;
  bool operator==(const NameChange&) const = default;
};

// Word starts get the full upper-case mapping (not the title-case form), every other character
// its own full lower-case mapping. A word starts after any character that is not a letter or a
// digit; there are no exceptions for particles.
std::string title_case(std::string_view text);

// The surname in the case: upper and lower use the full mappings, lower with the final-sigma
// rule over the whole text.
std::string convert_surname(std::string_view surname, NameCase name_case);

// Every name row with a non-empty surname that the case changes, by surname ignoring ASCII
// case, then name id.
Result<std::vector<NameChange>> convert_names_preview(Store& store, NameCase name_case);

// Writes the preview taken now and refreshes each person concerned once; the number of
// surnames written, 0 without an edit when none changes.
Result<std::size_t> convert_names_apply(Store& store, NameCase name_case);

kvr_core::json::Result<NameCase> read_name_case(const kvr_core::json::Value& value);
void append_json(std::string& out, const NameChange& change);

}  // namespace kvr_store::tools

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::tools::NameCase> {
  Result<kvr_store::tools::NameCase> operator()(const Value& v) const {
    return kvr_store::tools::read_name_case(v);
  }
};
}  // namespace kvr_core::json
