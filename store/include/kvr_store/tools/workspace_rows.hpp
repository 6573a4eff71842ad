// The read-only rows that the program's workspaces and tools list: people by soundex code, the
// kinship graph, the records a citation or media item is linked to, the facts at a place and
// the citation lists. Each is one query returning plain records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/kinship.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/tools/usage_row.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workspace_rows {

// At most `limit` people with this soundex code, in display-name order (case ignored).
Result<std::vector<std::int64_t>> soundex_people(Store& store, std::string_view code,
                                                 std::int64_t limit);

// Every person's sex, every parent link with its nature on that parent's side, and every couple
// of two people.
Result<kvr_core::kinship::KinGraph> kin_graph(Store& store);

// The link tables a usage list reads.
enum class LinkTable { citation, media };

// Every record that links of the citation or media item `id` point at, with the person it
// belongs to and what the record is; the certainty for citation links only. By person name,
// then target id.
Result<std::vector<UsageRow>> linked_records(Store& store, LinkTable table, std::int64_t id);

// The facts at the place, by person name and then date.
Result<std::vector<UsageRow>> place_facts(Store& store, std::int64_t place_id);

// One citation of a citation list, with its source's title, the number of its links and of its
// media, and the certainty of the link to the asked-for target (the target list only).
struct CitationListRow {
  kvr_core::model::Citation citation;
  std::int64_t link_count = 0;
  std::optional<std::int64_t> certainty;
  std::int64_t media_count = 0;
  bool operator==(const CitationListRow&) const = default;
};

// Each in citation id order.
Result<std::vector<CitationListRow>> source_citations(Store& store, std::int64_t source_id);
Result<std::vector<CitationListRow>> target_citations(Store& store,
                                                      const kvr_core::model::LinkTarget& target);
Result<std::vector<CitationListRow>> unlinked_citations(Store& store);

}  // namespace kvr_store::workspace_rows
