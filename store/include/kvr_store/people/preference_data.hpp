// Read-only data for the user interface's typing aids: type-ahead suggestions from the values
// a tree already uses, and the parts from which the people index composes its name entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::preference_data {

// One other name of a person; never both parts absent.
struct NameAlternate {
  std::optional<std::string> given;
  std::optional<std::string> surname;
  bool operator==(const NameAlternate&) const = default;
};

// What the people index needs to label one person. Every text is trimmed; blank is absent.
struct NameParts {
  std::int64_t id = 0;
  std::string sex;  // the code as stored
  // The parts of the person's first name: the preferred one, else a primary one, else by id.
  std::optional<std::string> given;
  std::optional<std::string> surname;
  std::optional<std::string> prefix;
  std::optional<std::string> suffix;
  std::optional<std::string> nickname;
  std::optional<std::string> title;     // the first TITL fact with a description
  std::optional<std::string> aka_fact;  // the same for AKA and _AKA
  std::vector<NameAlternate> alternates;
  // For a person whose sex code is exactly "F": the first surname among her spouses' names,
  // in her own spouse order.
  std::optional<std::string> married_surname;
  bool operator==(const NameParts&) const = default;
};

// Absent when the text is absent or blank, else the text trimmed of white space.
std::optional<std::string> nonblank_trimmed(const std::optional<std::string>& text);

// The values of a field ("given", "surname", "description" or "source_title") that begin with
// the prefix, the most frequent first, then in case-blind order; "%" and "_" are dropped from
// the prefix. The tag narrows fact descriptions only. The limit counts the values as stored,
// before they are trimmed and repeats dropped, so fewer may come back. Another field name fails
// with "unknown fastfield <name>".
Result<std::vector<std::string>> fastfield_values(Store& store, std::string_view field,
                                                  std::string_view prefix,
                                                  const std::optional<std::string>& tag,
                                                  std::int64_t limit);

// One entry per id that names a person, in the order given (an id given twice gives two
// entries); ids of people that do not exist are skipped.
Result<std::vector<NameParts>> name_index_parts(Store& store,
                                                const std::vector<std::int64_t>& person_ids);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const NameAlternate& name);
void append_json(std::string& out, const NameParts& parts);

}  // namespace kvr_store::preference_data
