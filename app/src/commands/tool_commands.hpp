// The genealogy calculators as commands on the calling window's tree: the soundex look-up, the
// relationship calculator and the date-from-age calculator, which needs no tree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "commands/tools.hpp"
#include "kvr_core/date_calc.hpp"
#include "kvr_core/kinship.hpp"

namespace kvr_store {
class Store;
}

namespace kivora_app::tools {

// The code of the name and up to 200 people who share it. Never fails: without a tree, or
// when the look-up fails, the matches are empty.
SoundexMatches tools_soundex(const std::string& name, AppState& state);

// Every relationship of the second person to the first, with the people along each path.
Reply<RelationshipReport> tools_relationship(std::int64_t first, std::int64_t second,
                                             AppState& state);

// The birth date from an age at an event, or the date an age was reached. Reads no tree.
Reply<kvr_core::date_calc::DateFromAge> tools_date_from_age(
    const std::string& date, std::uint32_t years, std::optional<std::uint32_t> months,
    std::optional<std::uint32_t> days, kvr_core::date_calc::AgeDirection direction,
    std::optional<bool> month_first);

// The span between two dates. Reads no tree.
Reply<kvr_core::date_calc::DateDifference> tools_date_difference(const std::string& first,
                                                                 const std::string& second,
                                                                 std::optional<bool> month_first);

// The people whose stored soundex is `code`, by display name ignoring case, at most `limit`;
// an empty code gives none without a query.
Reply<std::vector<kvr_core::model::PersonSummary>> soundex_matches(kvr_store::Store& store,
                                                                   const std::string& code,
                                                                   std::int64_t limit);

// Every person's sex, parent link and couple of the tree. Built anew for each request.
Reply<kvr_core::kinship::KinGraph> load_kin_graph(kvr_store::Store& store);

Reply<RelationshipReport> relationship_between(kvr_store::Store& store, std::int64_t first,
                                               std::int64_t second);

}  // namespace kivora_app::tools
