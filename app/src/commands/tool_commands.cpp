/*
 * Answers the soundex, relationship and date calculator commands. The two that need a tree pass a
 * lambda to `with_tree`; inside it a query or the kinship graph yields person ids, which
 * `summaries` turns into rows a page can show. The date calculators go straight to kvr_core and
 * only translate its result into a Reply.
 */
#include "commands/tool_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/phonetic.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/tools/workspace_rows.hpp"

namespace kivora_app::tools {

namespace {

using kvr_core::model::PersonSummary;
using kvr_store::Store;
namespace kinship = kvr_core::kinship;

constexpr std::int64_t SOUNDEX_LIMIT = 200;

// Makes one store read per id and keeps the order of `ids`, so matches stay sorted and a path
// stays in sequence. One failed read fails the whole list.
Reply<std::vector<PersonSummary>> summaries(Store& store,
                                            const std::vector<kinship::PersonId>& ids) {
  std::vector<PersonSummary> out;
  out.reserve(ids.size());
  for (const auto id : ids) out.push_back(KVR_TRY(commands::as_text(store.person_summary(id))));
  return out;
}

}  // namespace

Reply<std::vector<PersonSummary>> soundex_matches(Store& store, const std::string& code,
                                                  std::int64_t limit) {
  if (code.empty()) return std::vector<PersonSummary>{};
  const auto ids =
      KVR_TRY(commands::as_sql_text(kvr_store::workspace_rows::soundex_people(store, code, limit)));
  return summaries(store, ids);
}

Reply<kinship::KinGraph> load_kin_graph(Store& store) {
  return commands::as_sql_text(kvr_store::workspace_rows::kin_graph(store));
}

Reply<RelationshipReport> relationship_between(Store& store, std::int64_t first,
                                               std::int64_t second) {
  RelationshipReport report;
  // Both people are read before the graph is built, so a failed read of either ends the call
  // without loading the whole tree's links.
  KVR_READ(report.first, commands::as_text(store.person_summary(first)));
  KVR_READ(report.second, commands::as_text(store.person_summary(second)));
  const auto found = KVR_TRY(load_kin_graph(store)).relate(first, second);
  report.relationships.reserve(found.size());
  for (const auto& result : found) {
    RelationshipFinding finding{result.term, result.kind, std::nullopt, result.nature, {}, {}};
    // The pair becomes a two-element array: generations of 2 and 3 are stored as {2, 3}. Without a
    // pair the field stays none.
    if (result.generations) {
      finding.generations = {result.generations->first, result.generations->second};
    }
    KVR_READ(finding.common_ancestors, summaries(store, result.common_ancestors));
    KVR_READ(finding.path, summaries(store, result.path));
    report.relationships.push_back(std::move(finding));
  }
  return report;
}

SoundexMatches tools_soundex(const std::string& name, AppState& state) {
  // The code is worked out before the tree is used, so the reply carries it even when the look-up
  // fails. The lambda below reads it from `reply`, which must therefore be filled first.
  SoundexMatches reply{kvr_core::phonetic::soundex(name), {}};
  auto matches = commands::with_tree(
      state, [&](Store& store) { return soundex_matches(store, reply.code, SOUNDEX_LIMIT); });
  if (matches) reply.matches = std::move(*matches);
  return reply;
}

Reply<RelationshipReport> tools_relationship(std::int64_t first, std::int64_t second,
                                             AppState& state) {
  return commands::with_tree(
      state, [&](Store& store) { return relationship_between(store, first, second); });
}

Reply<kvr_core::date_calc::DateFromAge> tools_date_from_age(
    const std::string& date, std::uint32_t years, std::optional<std::uint32_t> months,
    std::optional<std::uint32_t> days, kvr_core::date_calc::AgeDirection direction,
    std::optional<bool> month_first) {
  // A missing `month_first` counts as false, the same default that `date_check` uses.
  auto result = kvr_core::date_calc::date_from_age(date, years, months, days, direction,
                                                   month_first.value_or(false));
  // The core's error is an object while a Reply carries text, so the result is unpacked and
  // wrapped again instead of being returned as it is.
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

Reply<kvr_core::date_calc::DateDifference> tools_date_difference(const std::string& first,
                                                                 const std::string& second,
                                                                 std::optional<bool> month_first) {
  auto result = kvr_core::date_calc::date_difference(first, second, month_first.value_or(false));
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

}  // namespace kivora_app::tools
