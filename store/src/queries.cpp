/*
 * Counts the rows that refer to one person by running a fixed table of statements and storing each
 * count in the PersonUsage field paired with it. Every statement takes the person id as its only
 * parameter, and the first error ends the whole reading, so no partly filled result is returned.
 */
#include "kvr_store/queries.hpp"

#include <array>
#include <string_view>

#include "kvr_store/store.hpp"

namespace kvr_store::queries {

namespace {

struct UsageCount {
  std::int64_t PersonUsage::* field;
  std::string_view sql;
};

// The spouse_links statement counts relationship rows, so one naming the person on both sides
// counts once. The children statement counts links: a child linked to two of the person's
// relationships adds 2.
constexpr std::array<UsageCount, 9> USAGE_COUNTS{{
    {&PersonUsage::facts, "SELECT COUNT(*) FROM fact WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::notes, "SELECT COUNT(*) FROM note WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::citations,
     "SELECT COUNT(*) FROM citation_link WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::media,
     "SELECT COUNT(*) FROM media_link WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::parents, "SELECT COUNT(*) FROM child_link WHERE child_id=?1"},
    {&PersonUsage::spouse_links,
     "SELECT COUNT(*) FROM relationship WHERE person1_id=?1 OR person2_id=?1"},
    {&PersonUsage::children,
     "SELECT COUNT(*) FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id\n"
     "WHERE (r.person1_id=?1 OR r.person2_id=?1)"},
    {&PersonUsage::tasks, "SELECT COUNT(*) FROM task WHERE target_kind='person' AND target_id=?1"},
    {&PersonUsage::web_links,
     "SELECT COUNT(*) FROM web_link WHERE target_kind='person' AND target_id=?1"},
}};

}  // namespace

Result<std::int64_t> usage_count_row(sqlite::Statement& count, std::int64_t person_id) {
  KVR_TRY(count.bind({person_id}));
  auto found = KVR_TRY(count.step());
  // COUNT gives a row even when nothing matches, so a count of zero arrives as a row holding 0 and
  // a missing row is an error.
  if (!found) return std::unexpected(StoreError(SqliteError{0, std::string(sqlite::NO_ROWS)}));
  return count.row().get_int64(0);
}

Result<PersonUsage> person_usage(Store& store, std::int64_t person_id) {
  PersonUsage usage;
  for (const auto& count : USAGE_COUNTS) {
    auto statement = KVR_TRY(store.db().prepare_cached(count.sql));
    usage.*count.field = KVR_TRY(usage_count_row(statement, person_id));
  }
  return usage;
}

}  // namespace kvr_store::queries
