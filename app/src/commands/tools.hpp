// The genealogy tools that pages call as commands, and their replies: checking a typed date,
// the soundex look-up and the relationship calculator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"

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

// The reply of `tools_soundex`: the code of the name and the people who share it.
struct SoundexMatches {
  std::string code;
  std::vector<kvr_core::model::PersonSummary> matches;  // by display name, at most 200
  bool operator==(const SoundexMatches&) const = default;
};

// One way the second person is related to the first, the calculator's ids made summaries.
struct RelationshipFinding {
  std::string term;
  std::string kind;
  std::optional<std::array<std::uint32_t, 2>> generations;
  std::optional<std::string> nature;
  std::vector<kvr_core::model::PersonSummary> common_ancestors;
  std::vector<kvr_core::model::PersonSummary> path;
  bool operator==(const RelationshipFinding&) const = default;
};

// The reply of `tools_relationship`.
struct RelationshipReport {
  kvr_core::model::PersonSummary first;
  kvr_core::model::PersonSummary second;
  std::vector<RelationshipFinding> relationships;  // empty when the two are not related
  bool operator==(const RelationshipReport&) const = default;
};

void append_json(std::string& out, const DateCheck& check);
void append_json(std::string& out, const SoundexMatches& matches);
// `generations` as an array of its two counts, or null.
void append_json(std::string& out, const RelationshipFinding& row);
void append_json(std::string& out, const RelationshipReport& report);

}  // namespace kivora_app::tools
