// How test failures show dates: as their JSON form, which names every field. Every test file
// that compares dates includes this, so that all of them print dates the same way (a printer
// seen by only some files would leave the others' comparisons printing raw bytes).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "kvr_core/date.hpp"

namespace kvr_core::date {
inline void PrintTo(const DateValue& value, std::ostream* os) {
  *os << nlohmann::ordered_json(value).dump();
}
inline void PrintTo(const DatePart& point, std::ostream* os) {
  *os << nlohmann::ordered_json(point).dump();
}
}  // namespace kvr_core::date
