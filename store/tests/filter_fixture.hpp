// Shorthands for the criteria that the smart-filter tests build.
#pragma once

#include <optional>
#include <string>

#include "kvr_store/filters/filters.hpp"

namespace kvr_store::test {

inline filters::Criterion criterion(std::string subject, std::string condition,
                                    std::string value = "",
                                    std::optional<std::string> field = std::nullopt) {
  filters::Criterion c;
  c.subject = std::move(subject);
  c.field = std::move(field);
  c.condition = std::move(condition);
  c.value = std::move(value);
  return c;
}

// The same criterion counting alternate names and every fact.
inline filters::Criterion alternate(filters::Criterion c) {
  c.alternate = true;
  return c;
}

// The same criterion satisfied by any one of its words.
inline filters::Criterion any_word(filters::Criterion c) {
  c.match_all = false;
  return c;
}

}  // namespace kvr_store::test
