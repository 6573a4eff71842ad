// The store's read-only queries for the search box and the person-centred views: how many
// records hang on a person, shown before the person is deleted or merged, and the character
// filter of the person search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvr_store/error.hpp"
#include "kvr_store/sqlite.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::queries {

// The records attached to a person directly; those attached to the person's facts are not
// counted.
struct PersonUsage {
  std::int64_t facts = 0;
  std::int64_t notes = 0;
  std::int64_t citations = 0;
  std::int64_t media = 0;
  std::int64_t parents = 0;       // parent sets the person is a child in
  std::int64_t spouse_links = 0;  // couples the person belongs to
  std::int64_t children = 0;      // child links of those couples
  std::int64_t tasks = 0;
  std::int64_t web_links = 0;
  bool operator==(const PersonUsage&) const = default;
};

// Binds ?1 of a one-parameter COUNT statement to `person_id` and reads its one value; a
// missing row is a failure.
Result<std::int64_t> usage_count_row(sqlite::Statement& count, std::int64_t person_id);

// An id that no person has gives nine zeros.
Result<PersonUsage> person_usage(Store& store, std::int64_t person_id);

// The characters of a search word that are letters or digits (by their Unicode properties) or
// the apostrophe, in order; letters keep their case and accents.
std::string search_chars(std::string_view text);

}  // namespace kvr_store::queries
