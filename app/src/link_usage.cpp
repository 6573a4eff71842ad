// The usage list shared by citations, media items and places: every record a link row points
// at, with the person it belongs to and what the record is.
#include <string>

#include "kivora_app/workspaces.hpp"

namespace kivora_app::workspaces {

std::vector<UsageRow> usage_rows(std::vector<kvr_store::places::UsageRow> rows) {
  std::vector<UsageRow> out;
  out.reserve(rows.size());
  for (auto& row : rows)
    out.push_back({std::move(row.kind), row.id, row.person_id, std::move(row.person_name),
                   std::move(row.fact_name), row.certainty, std::move(row.fact_date),
                   std::move(row.fact_place), std::move(row.person_sort_name)});
  return out;
}

std::expected<std::vector<UsageRow>, std::string> link_usage(kvr_store::Store& store,
                                                             LinkTable table, std::int64_t id) {
  return usage_rows(
      KVR_TRY(commands::as_sql_text(kvr_store::workspace_rows::linked_records(store, table, id))));
}

}  // namespace kivora_app::workspaces
