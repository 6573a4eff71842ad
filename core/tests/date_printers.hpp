// How test failures show dates: as their JSON form, which names every field. Every test file
// that compares dates includes this, so that all of them print dates the same way (a printer
// seen by only some files would leave the others' comparisons printing raw bytes).
#pragma once

#include <ostream>

#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"

namespace kvr_core::date {
inline void PrintTo(const DateValue& value, std::ostream* os) {
  *os << kvr_core::json::to_text(value);
}
inline void PrintTo(const DatePart& point, std::ostream* os) {
  *os << kvr_core::json::to_text(point);
}
}  // namespace kvr_core::date
