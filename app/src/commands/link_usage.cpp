// The usage list shared by citations, media items and places: every record a link row points
// at, with the person it belongs to and what the record is.
#include <string>

#include "commands/reply.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app::workspaces {

Reply<std::vector<UsageRow>> link_usage(kvr_store::Store& store, LinkTable table, std::int64_t id) {
  return commands::as_sql_text(kvr_store::workspace_rows::linked_records(store, table, id));
}

}  // namespace kivora_app::workspaces
