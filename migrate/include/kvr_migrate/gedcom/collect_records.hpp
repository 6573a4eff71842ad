// Collecting the open tree into GEDCOM records for an export: every repository, master source,
// person and couple, the media and citations nothing links to, and the header lines and
// records an earlier import kept. Every record's cross-reference comes from its row id (I, F,
// S, R or M and the id), so the same tree always exports with the same pointers. Only the
// privacy the caller asks for is applied here; living people, the scope and the content
// options are applied afterwards to the finished records. Reads only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kvr_core/string_map.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// One kept GEDCOM line below a name or note that no exported row can be tied to, and which is
// therefore left out: the record's pointer ("I7", "F3") and the line's tag ("NOTE", "NAME").
struct KeptLineWarning {
  std::string pointer;
  std::string tag;
  bool operator==(const KeptLineWarning&) const = default;
};
using KeptLineWarnings = std::vector<KeptLineWarning>;

// One fact of an exported person as the living test reads it: its tag and its date as entered.
struct IndexedFact {
  kvr_core::Text tag;
  kvr_core::OptionalText date;
  bool operator==(const IndexedFact&) const = default;
};
// An exported person's pointer ("I7") to its exported facts, in the person's fact order.
using PersonFactIndex = kvr_core::StringMap<std::vector<IndexedFact>>;

struct CollectOptions {
  // Leaves out private people, couples, facts, notes, parent links and child links.
  bool exclude_private = false;
  // Leaves out private media items and private media links wherever media are gathered.
  bool hide_private_media = false;
  // Fills the person fact index, which only the living test reads.
  bool index_facts = true;
};

// The whole tree as records. `warnings` gets the kept lines left out, `facts` one entry per
// exported person when `index_facts`; both keep what was added before a failure. Fails with the
// store's or the SQLite layer's message, or with the JSON reader's message for an unreadable kept
// header or kept records value; kept extras and kept media file details that cannot be read are
// ignored.
Result<kvr_gedcom::GedcomData> collect_records(kvr_store::Store& store,
                                               const CollectOptions& options,
                                               KeptLineWarnings& warnings, PersonFactIndex& facts);

}  // namespace kvr_migrate::gedcom
