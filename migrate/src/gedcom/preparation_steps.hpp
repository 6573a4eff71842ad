// Steps of the export's preparation, apart so that each can be tried on records made by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/collect_records.hpp"
#include "kvr_migrate/gedcom/export_filters.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

using IdSet = std::unordered_set<std::int64_t>;

// Living people keep their cross-reference, sex and family links, under the name "Living" with
// their surname; the couples of a living partner keep their partners and children only.
void privatize_records(kvr_gedcom::GedcomData& data, const XrefSet& living);

// The person id of an individual's cross-reference: leading "I"s, then a signed decimal.
std::optional<std::int64_t> person_id_of(std::string_view xref);

// What the tree's Privatize File mode hides: the kept header lines and records, and whatever
// `privatize_records` hides of the people in `living` and their couples.
void privatize_file_mode(kvr_gedcom::GedcomData& data, const IdSet& living);

// The people of the scope: the start people, with their ancestors, descendants and the spouses
// of them all as asked; private links and people stop the walks when `exclude_private`. None
// when the scope names no people. Fails when a person cannot be loaded.
Result<std::optional<XrefSet>> scope_individuals(kvr_store::Store& store,
                                                 const ExportOptions& options);

// Every media object of the data, in the order the export visits them.
void for_each_media(kvr_gedcom::GedcomData& data,
                    const std::function<void(kvr_gedcom::GMedia&)>& visit);

// Removes the media descriptions marked private; the warning naming how many items lost one,
// when any did.
std::optional<std::string> hide_private_descriptions(kvr_gedcom::GedcomData& data);

// Removes the record notes the options leave out, and the kept NOTE lines of every record that
// goes out without a note.
void strip_export_notes(kvr_gedcom::GedcomData& data, const ExportOptions& options);

// One warning per tag, in tag order, for kept lines left out of records still exported.
std::vector<std::string> kept_detail_warnings(const kvr_gedcom::GedcomData& data,
                                              const KeptLineWarnings& kept);

// The 7.0 forms of what only 5.5.1 files hold, kept as another program wrote it: an alias given
// as text becomes a name of type AKA, and a certainty directly under an event goes to the
// event's citations.
void seven_forms(kvr_gedcom::GedcomData& data);

// The year of today's local date.
std::int32_t local_year();

}  // namespace kvr_migrate::gedcom
