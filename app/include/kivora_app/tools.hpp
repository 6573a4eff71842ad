// The genealogy tools that pages call as commands. For now: checking a typed date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivora_app::tools {

// The reply of `date_check`: a date that cannot be read is answered here, never as a failure.
struct DateCheck {
  std::optional<std::string> normalized;  // the stored form; none for a blank or refused entry
  std::optional<std::string> error;       // why the entry was refused
  std::vector<std::string> notes;         // remarks on a date that was read
  bool operator==(const DateCheck&) const = default;
};

// Checks an entry as the date field would store it: all-numeric dates are read day first
// unless `month_first`; `double_cutoff` turns on double dating for early years.
DateCheck date_check(const std::string& text, std::optional<bool> month_first,
                     std::optional<std::int32_t> double_cutoff);

void append_json(std::string& out, const DateCheck& check);

}  // namespace kivora_app::tools
