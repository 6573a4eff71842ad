// Decisions the GEDCOM import makes record by record: which stored row a kept line under a
// NAME or NOTE belongs to, how a person's couples are ranked by the file's spouse order, and
// how pointers inside kept lines are turned into the tree's own pointers after the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// The tag a fact is stored with: a generic EVEN or FACT with a non-blank TYPE becomes the
// tag of the fact type of that name on the owner's side ("person" or "relationship"), made
// as a custom type when there is none; every other tag stays as written.
Result<std::string> import_fact_tag(kvr_store::Store& store, const kvr_gedcom::GFact& fact,
                                    std::string_view class_prefix);

// The most names the store keeps for one person.
inline constexpr std::size_t MAX_NAMES = 32;

// Position of a structure among the record's structures of one tag, to the row it became.
using OccurrenceMap = std::unordered_map<std::uint64_t, std::int64_t>;

// Entries of `tag` get the row of their occurrence, or are removed when it has none; entries
// of other tags stay as they are, in order.
void resolve_nested_unknown(std::vector<kvr_gedcom::NestedUnknown>& list, std::string_view tag,
                            const OccurrenceMap& occurrences);

// The name map of a person just written from `names`, whose name rows are `rows` in order: the
// store keeps at most the first 32 names and skips those whose display text is empty, so the
// rows go to the remaining positions in order.
OccurrenceMap name_occurrences(const std::vector<std::int64_t>& rows,
                               const kvr_gedcom::SmallList<kvr_core::model::PersonName>& names);

struct SpouseOrderLink {
  std::uint32_t order = 0;
  std::size_t index = 0;
  std::int64_t relationship_id = 0;
  auto operator<=>(const SpouseOrderLink&) const = default;
};

// The FAMS link at `index` when it carries a spouse order and its family was imported.
std::optional<SpouseOrderLink> spouse_order_link(const kvr_gedcom::IndiRecord& individual,
                                                 std::size_t index, std::string_view fams,
                                                 const IdMap& families);
// The person's couples in the file's spouse order (ties in FAMS order), each once: the list
// `Store::write_spouse_order` numbers 1, 2, 3, ...; empty when no link has an order.
std::vector<std::int64_t> ranked_spouses(const kvr_gedcom::IndiRecord& individual,
                                         const IdMap& families);

// A certainty of 0 is the tree's default too, so the import keeps a citation's "QUAY 0" among
// its kept lines, and the export writes it back while the certainty is still 0: the line the
// extras keep for it, and the kept line taken out of them when it is there.
kvr_gedcom::Node zero_quality_line();
bool take_zero_quality(kvr_gedcom::ExchangeExtras& extras);

// Whether a value names a record: "@" alone, or text that begins and ends with "@" and does not
// begin with the escaped at sign "@@".
bool is_pointer_text(std::string_view text);

// Replaces each "value" that is a key of the map by its mapped pointer, once (no chains), and
// removes from every array the pointer nodes whose record is not in the map.
void rewrite_pointers(nlohmann::json& value, const PointerMap& pointers);
// Removes the elements of an array that are objects whose "value" is a pointer text the map
// lacks; with an empty map every such element goes.
void drop_dangling_pointer_nodes(nlohmann::json& array, const PointerMap& pointers);

}  // namespace kvr_migrate::gedcom
