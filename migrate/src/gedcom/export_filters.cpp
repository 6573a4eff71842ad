/*
 * Cuts the records and links of an export down to a given set of xrefs, and supplies the sets and
 * masks that such a cut needs. Records, links and kept nested lines are removed in place and the
 * rest stay in order, while the functions that gather results append or insert and leave earlier
 * contents alone. Dropping small families counts the links still present, so links to removed
 * people have to go first.
 */
#include "kvr_migrate/gedcom/export_filters.hpp"

#include <algorithm>

#include "kvr_migrate/gedcom/export_options.hpp"

namespace kvr_migrate::gedcom {
namespace {

template <typename Record>
void retain_xrefs(std::vector<Record>& records, const XrefSet& keep) {
  std::erase_if(records, [&](const Record& record) { return !keep.contains(record.xref.view()); });
}

bool is_note_tag(std::string_view tag) { return tag == "NOTE" || tag == "SNOTE"; }

}  // namespace

void retain_records_in(std::vector<kvr_gedcom::IndiRecord>& records, const XrefSet& keep) {
  retain_xrefs(records, keep);
}
void retain_records_in(std::vector<kvr_gedcom::SourRecord>& records, const XrefSet& keep) {
  retain_xrefs(records, keep);
}
void retain_records_in(std::vector<kvr_gedcom::RepoRecord>& records, const XrefSet& keep) {
  retain_xrefs(records, keep);
}

void retain_links_in(std::vector<kvr_core::Text>& children, const XrefSet& keep) {
  std::erase_if(children,
                [&](const kvr_core::Text& child) { return !keep.contains(child.view()); });
}

void retain_links_in(kvr_gedcom::SmallList<kvr_gedcom::FamcLink>& links, const XrefSet& keep) {
  erase_if(links,
           [&](const kvr_gedcom::FamcLink& link) { return !keep.contains(link.family.view()); });
}

// Adds one flag per family, in list order, and removes nothing: F1, F2, F3 with F1 and F3 kept
// adds true, false, true. Flags already in the vector stay in front.
void fams_keep_mask(const kvr_gedcom::SmallList<kvr_core::Text>& fams, const XrefSet& keep,
                    std::vector<bool>& flags) {
  for (const kvr_core::Text& family : fams) flags.push_back(keep.contains(family.view()));
}

void drop_small_families(std::vector<kvr_gedcom::FamRecord>& families) {
  std::erase_if(families, [](const kvr_gedcom::FamRecord& family) {
    // A couple without children counts 2 and stays, as does one parent with one child; a lone
    // parent or a single child counts 1 and goes.
    const std::size_t members =
        family.children.size() + (family.husband ? 1 : 0) + (family.wife ? 1 : 0);
    return members < 2;
  });
}

void living_xrefs(std::span<const kvr_gedcom::IndiRecord> individuals,
                  const PersonFactIndex& life_data, std::int32_t year, XrefSet& living) {
  // Used for a person without an entry in the index, so that presumed_living decides about them
  // too, from empty data.
  static const LifeData NONE;
  for (const kvr_gedcom::IndiRecord& individual : individuals) {
    const auto found = life_data.find(individual.xref.view());
    if (presumed_living(found == life_data.end() ? NONE : found->second, year))
      living.insert(individual.xref.str());
  }
}

void strip_note_remnants(std::vector<kvr_gedcom::NestedUnknown>& list) {
  std::erase_if(list,
                [](const kvr_gedcom::NestedUnknown& entry) { return is_note_tag(entry.tag); });
  for (kvr_gedcom::NestedUnknown& entry : list) {
    std::erase_if(entry.children,
                  [](const kvr_gedcom::Node& line) { return is_note_tag(line.tag); });
    // An entry removed above took its nested entries along, so only the survivors are searched
    // further down.
    strip_note_remnants(entry.nested);
  }
}

// Asks about the entries of this list alone; what is nested in a kept entry stays unasked.
void retain_placed_remnants(std::vector<kvr_gedcom::NestedUnknown>& list,
                            const std::function<bool(const kvr_gedcom::NestedUnknown&)>& keep) {
  std::erase_if(list, [&](const kvr_gedcom::NestedUnknown& entry) { return !keep(entry); });
}

std::vector<std::string> exported_family_pointers(
    std::span<const kvr_core::model::Relative> couples, const XrefSet& families) {
  std::vector<std::string> pointers;
  for (const kvr_core::model::Relative& couple : couples) {
    // Has to be spelled as in the set of families: relationship 12 is looked up as F12 and left
    // out if that is missing.
    std::string pointer = "F" + std::to_string(couple.relationship_id);
    if (families.contains(pointer)) pointers.push_back(std::move(pointer));
  }
  return pointers;
}

}  // namespace kvr_migrate::gedcom
