// What one GEDCOM import reports to the user: how many records of each kind it brought in and
// the messages about what it could not bring in, in the order it met them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr_migrate {

struct ImportSummary {
  std::uint64_t individuals = 0;
  std::uint64_t families = 0;
  std::uint64_t sources = 0;
  std::uint64_t media = 0;
  std::uint64_t notes = 0;
  std::vector<std::string> errors;
  // The couples the families were written to: two family records of one pair share one. Kept
  // for checking a new document's counts; not part of the JSON form.
  std::uint64_t couples = 0;

  bool operator==(const ImportSummary&) const = default;
};

// The counts, then "errors".
void append_json(std::string& out, const ImportSummary& summary);

}  // namespace kvr_migrate
