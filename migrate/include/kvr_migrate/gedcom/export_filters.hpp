// The filters that narrow the records gathered for a GEDCOM export to the options chosen: each
// edits one list in place, keeps the order of what it keeps, and cannot fail. Which filter runs
// when, with which set, is the business of the export's steps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_core/string_map.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/collect_records.hpp"

namespace kvr_migrate::gedcom {

// Cross-references without at signs ("I7", "F3").
using XrefSet = std::unordered_set<std::string, kvr_core::StringHash, std::equal_to<>>;

// A person's facts in fact order: what the living test goes by.
using LifeData = std::vector<IndexedFact>;

// The records whose cross-reference is in the set; an empty set removes all.
void retain_records_in(std::vector<kvr_gedcom::IndiRecord>& records, const XrefSet& keep);
void retain_records_in(std::vector<kvr_gedcom::SourRecord>& records, const XrefSet& keep);
void retain_records_in(std::vector<kvr_gedcom::RepoRecord>& records, const XrefSet& keep);

// A family's children, or an individual's FAMC links (each with its pedigree), in the set.
void retain_links_in(std::vector<kvr_core::Text>& children, const XrefSet& keep);
void retain_links_in(kvr_gedcom::SmallList<kvr_gedcom::FamcLink>& links, const XrefSet& keep);

// Appends one flag per FAMS link: whether its family is in the set.
void fams_keep_mask(const kvr_gedcom::SmallList<kvr_core::Text>& fams, const XrefSet& keep,
                    std::vector<bool>& flags);

// Removes the families with fewer than two members (present partners plus children).
void drop_small_families(std::vector<kvr_gedcom::FamRecord>& families);

// Adds the cross-reference of every individual the living test calls living in `year`; one
// without life data is tested with none, and so counts as living.
void living_xrefs(std::span<const kvr_gedcom::IndiRecord> individuals,
                  const PersonFactIndex& life_data, std::int32_t year, XrefSet& living);

// Removes every NOTE and SNOTE structure from kept lines: entries of those tags at any depth,
// and lines of those tags directly under the entries that stay (not the lines below them).
void strip_note_remnants(std::vector<kvr_gedcom::NestedUnknown>& list);

// Keeps the entries the placement test accepts.
void retain_placed_remnants(std::vector<kvr_gedcom::NestedUnknown>& list,
                            const std::function<bool(const kvr_gedcom::NestedUnknown&)>& keep);

// "F<relationship id>" of each couple, in order, whose family is exported.
std::vector<std::string> exported_family_pointers(
    std::span<const kvr_core::model::Relative> couples, const XrefSet& families);

}  // namespace kvr_migrate::gedcom
