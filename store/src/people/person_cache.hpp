// What the cached person columns are computed from and what they hold, shared by the refresh
// and by the creation of a person whose facts are known in advance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kvr_core/model.hpp"

namespace kvr_store {

// What the cached columns hold, but for the display texts of birth and death, which the
// statements choose themselves.
struct CachedValues {
  std::string display_name;
  std::string soundex;
  std::string given_initial;
  std::optional<std::string> birth_sort;
  std::optional<std::int64_t> birth_year;
  std::optional<std::string> death_sort;
  std::optional<std::int64_t> death_year;
  // The people list's family order: the surname position and the given name.
  std::string family_surname;
  std::string family_given;
};

// What the cached columns are computed from: the chosen name (preferred first, then primary,
// then the oldest), the name the family order goes by (preferred first, then the oldest,
// whatever its kind) and the sort keys of the oldest preferred BIRT and DEAT facts.
struct CacheSources {
  std::optional<kvr_core::model::PersonName> name;
  std::optional<kvr_core::model::PersonName> family_name;
  std::optional<std::string> birth_sort;
  std::optional<std::string> death_sort;
};

CachedValues cached_values(CacheSources sources);

}  // namespace kvr_store
