/*
 * Answers the research tools: people who share a Soundex code, how two people are related, and
 * date arithmetic. The first two run inside `with_tree`, which hands their callback the store.
 * Rows become plain ids, ids become person summaries, and the first error met on the way ends a
 * relationship query with its text. Kinship is worked out in memory on a graph filled from three
 * table scans, while the date tools need no tree and pass straight through to `date_calc`.
 */
#include "kivora_app/tool_commands.hpp"

#include "kivora_app/command_frame.hpp"
#include "kvr_core/phonetic.hpp"
#include "kvr_store/store.hpp"

namespace kivora_app::tools {

namespace {

using kvr_core::model::PersonSummary;
using kvr_store::Store;
namespace kinship = kvr_core::kinship;
namespace sqlite = kvr_store::sqlite;

constexpr std::int64_t SOUNDEX_LIMIT = 200;

// SQLite sorts before it applies the limit, so a cut list keeps the first names in
// case-insensitive order rather than an arbitrary selection.
constexpr std::string_view SOUNDEX_PEOPLE =
    "SELECT id FROM person WHERE soundex=?1 ORDER BY display_name COLLATE NOCASE LIMIT ?2";
constexpr std::string_view KIN_SEXES = "SELECT id, sex FROM person";
// The inner join drops child links whose relationship row is gone. Either person of the
// relationship may still be null, which `fill_graph` tests for.
constexpr std::string_view KIN_PARENTS =
    "SELECT cl.child_id, r.person1_id, r.person2_id, cl.father_nature, cl.mother_nature "
    "FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id";
// A relationship with one known person makes no couple, so it is filtered out here, though it
// still counts in KIN_PARENTS.
constexpr std::string_view KIN_COUPLES =
    "SELECT person1_id, person2_id FROM relationship "
    "WHERE person1_id IS NOT NULL AND person2_id IS NOT NULL";

// Keeps the order of `ids`, repeats included, with one store lookup per id. The first lookup that
// fails discards what was gathered.
std::expected<std::vector<PersonSummary>, std::string> summaries(
    Store& store, const std::vector<kinship::PersonId>& ids) {
  std::vector<PersonSummary> out;
  out.reserve(ids.size());
  for (const auto id : ids) out.push_back(KVR_TRY(commands::as_text(store.person_summary(id))));
  return out;
}

// Runs the three queries in turn and stops at the first failure, which can leave `graph` partly
// filled; `load_kin_graph` then drops it.
kvr_store::Result<void> fill_graph(sqlite::Connection& db, kinship::KinGraph& graph) {
  KVR_TRY(db.query(KIN_SEXES, {}, [&](const sqlite::Row& row) -> kvr_store::Result<void> {
    const auto id = KVR_TRY(row.get_int64(0));
    graph.sexes[id] = kvr_core::model::sex_from_code(KVR_TRY(row.get_text(1)));
    return {};
  }));
  KVR_TRY(db.query(KIN_PARENTS, {}, [&](const sqlite::Row& row) -> kvr_store::Result<void> {
    const auto child = KVR_TRY(row.get_int64(0));
    const auto first = KVR_TRY(row.get_optional_int64(1));
    const auto second = KVR_TRY(row.get_optional_int64(2));
    auto father_nature = KVR_TRY(row.get_text(3));
    auto mother_nature = KVR_TRY(row.get_text(4));
    // The father's nature goes with the first person and the mother's with the second, by column
    // position and not by the person's sex. A child link with both people set adds two parents,
    // with one set a single parent.
    if (first) graph.add_parent(child, *first, std::move(father_nature));
    if (second) graph.add_parent(child, *second, std::move(mother_nature));
    return {};
  }));
  return db.query(KIN_COUPLES, {}, [&](const sqlite::Row& row) -> kvr_store::Result<void> {
    graph.add_couple(KVR_TRY(row.get_int64(0)), KVR_TRY(row.get_int64(1)));
    return {};
  });
}

}  // namespace

// The rows are read to the end before `summaries` starts its own lookups, so those don't run
// inside the query's callback.
std::expected<std::vector<PersonSummary>, std::string> soundex_matches(Store& store,
                                                                       const std::string& code,
                                                                       std::int64_t limit) {
  // Without this test an empty code would match people whose stored code is empty as well.
  if (code.empty()) return std::vector<PersonSummary>{};
  std::vector<std::int64_t> ids;
  KVR_TRY(commands::as_sql_text(store.db().query(
      SOUNDEX_PEOPLE, {code, limit}, [&](const sqlite::Row& row) -> kvr_store::Result<void> {
        if (auto id = row.get_int64(0)) ids.push_back(*id);
        return {};
      })));
  return summaries(store, ids);
}

// Reads the whole tree on each call and keeps no cache, so the graph reflects the store as it is
// now.
std::expected<kinship::KinGraph, std::string> load_kin_graph(Store& store) {
  kinship::KinGraph graph;
  KVR_TRY(commands::as_sql_text(fill_graph(store.db(), graph)));
  return graph;
}

std::expected<RelationshipReport, std::string> relationship_between(Store& store,
                                                                    std::int64_t first,
                                                                    std::int64_t second) {
  RelationshipReport report;
  // Both people are looked up before the graph is loaded, so a failure here costs no full scan.
  KVR_READ(report.first, commands::as_text(store.person_summary(first)));
  KVR_READ(report.second, commands::as_text(store.person_summary(second)));
  const auto found = KVR_TRY(load_kin_graph(store)).relate(first, second);
  report.relationships.reserve(found.size());
  for (const auto& result : found) {
    RelationshipFinding finding{result.term, result.kind, std::nullopt, result.nature, {}, {}};
    // `generations` stays empty when the result carries none, which keeps "not applicable" apart
    // from a pair of zeros.
    if (result.generations) {
      finding.generations = {result.generations->first, result.generations->second};
    }
    KVR_READ(finding.common_ancestors, summaries(store, result.common_ancestors));
    KVR_READ(finding.path, summaries(store, result.path));
    report.relationships.push_back(std::move(finding));
  }
  return report;
}

// Has no error channel: if the tree or the query fails, the reply still carries the code, with an
// empty list of matches.
SoundexMatches tools_soundex(const std::string& name, AppState& state) {
  SoundexMatches reply{kvr_core::phonetic::soundex(name), {}};
  auto matches = commands::with_tree(
      state, [&](Store& store) { return soundex_matches(store, reply.code, SOUNDEX_LIMIT); });
  if (matches) reply.matches = std::move(*matches);
  return reply;
}

std::expected<RelationshipReport, std::string> tools_relationship(std::int64_t first,
                                                                  std::int64_t second,
                                                                  AppState& state) {
  return commands::with_tree(
      state, [&](Store& store) { return relationship_between(store, first, second); });
}

std::expected<kvr_core::date_calc::DateFromAge, std::string> tools_date_from_age(
    const std::string& date, std::uint32_t years, std::optional<std::uint32_t> months,
    std::optional<std::uint32_t> days, kvr_core::date_calc::AgeDirection direction,
    std::optional<bool> month_first) {
  // An unset `month_first` counts as false. The typed error is reduced to its message, as the
  // commands' replies carry errors as text.
  auto result = kvr_core::date_calc::date_from_age(date, years, months, days, direction,
                                                   month_first.value_or(false));
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

std::expected<kvr_core::date_calc::DateDifference, std::string> tools_date_difference(
    const std::string& first, const std::string& second, std::optional<bool> month_first) {
  auto result = kvr_core::date_calc::date_difference(first, second, month_first.value_or(false));
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

}  // namespace kivora_app::tools
