#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "gedcom/record_writer.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store/media/portraits.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::PersonName;
using kvr_gedcom::IndiRecord;

// A person of no NAME line is still found by the record it came from: "I" + cross-reference.
// So is one whose names are all blank ("NAME //"), since the store keeps no blank name: left
// nameless, the person would come back from an exported file under the record's name.
std::vector<PersonName> person_names(const IndiRecord& record) {
  if (std::ranges::any_of(record.names,
                          [](const PersonName& name) { return !name.display().empty(); }))
    return {record.names.begin(), record.names.end()};
  PersonName name;
  name.preferred = true;
  name.nickname = "I" + record.xref.str();
  return {std::move(name)};
}

// The dates the person's first BIRT and DEAT give, which the facts' writer makes preferred.
kvr_store::KnownDates known_dates(const IndiRecord& record) {
  kvr_store::KnownDates dates;
  bool birth_seen = false;
  bool death_seen = false;
  for (const kvr_gedcom::GFact& fact : record.facts) {
    if (fact.tag == "BIRT" && !std::exchange(birth_seen, true)) dates.birth = fact.date.str();
    if (fact.tag == "DEAT" && !std::exchange(death_seen, true)) dates.death = fact.date.str();
  }
  return dates;
}

Result<void> import_facts(kvr_store::Store& store, ImportState& state, const IndiRecord& record,
                          const LinkTarget& person) {
  bool birth_seen = false;
  bool death_seen = false;
  for (const kvr_gedcom::GFact& fact : record.facts) {
    bool& seen = fact.tag == "BIRT" ? birth_seen : death_seen;
    const bool preferred = (fact.tag == "BIRT" || fact.tag == "DEAT") && !seen;
    if (preferred) seen = true;
    KVR_TRY(import_fact(store, state, fact, person, "person", preferred));
  }
  return {};
}

// The note records the person points to, each its own note row; a pointer to no note record
// is reported.
Result<OccurrenceMap> import_note_refs(kvr_store::Store& store, ImportState& state,
                                       const IndiRecord& record, const LinkTarget& person,
                                       const kvr_core::StringMap<std::string_view>& shared_notes) {
  OccurrenceMap rows;
  const std::vector<bool>& privates = *record.note_refs_private;
  const std::vector<std::size_t>& positions = record.extras->note_ref_positions;
  for (std::size_t i = 0; i < record.note_refs.size(); ++i) {
    const std::string_view xref = record.note_refs[i].view();
    auto text = shared_notes.find(xref);
    if (text == shared_notes.end()) {
      state.summary.errors.push_back(fmt::format("dangling note reference @{}@", xref));
      continue;
    }
    const bool is_private = i < privates.size() && privates[i];
    auto id = KVR_TRY(add_import_note(store, state, person, text->second, is_private));
    if (i < positions.size()) rows.emplace(positions[i], id);
  }
  return rows;
}

Result<void> import_individual(kvr_store::Store& store, ImportState& state,
                               const IndiRecord& record,
                               const kvr_core::StringMap<std::string_view>& shared_notes) {
  kvr_store::PersonInput input;
  input.names = person_names(record);
  input.sex = record.sex;
  const kvr_store::NewPerson made = KVR_TRY(store.create_known_person(input, known_dates(record)));
  const std::int64_t id = made.id;
  const LinkTarget person{LinkTargetKind::Person, id};
  if (record.names.size() > MAX_NAMES) {
    state.summary.errors.push_back(
        fmt::format("individual @{}@ has {} names; only the first {} were imported", record.xref,
                    record.names.size(), MAX_NAMES));
  }
  const OccurrenceMap names = name_occurrences(made.names, record.names);
  // A record without a cross-reference has nothing pointing to it.
  if (!record.xref.empty()) {
    state.persons[record.xref.str()] = id;
  }
  ++state.summary.individuals;

  KVR_TRY(import_facts(store, state, record, person));
  OccurrenceMap notes = KVR_TRY(add_import_notes(
      store, state, person, *record.notes, *record.notes_private, record.extras->note_positions));
  notes.merge(KVR_TRY(import_note_refs(store, state, record, person, shared_notes)));

  kvr_gedcom::ExchangeExtras extras = *record.extras;
  resolve_nested_unknown(extras.nested_unknown, "NAME", names);
  resolve_nested_unknown(extras.nested_unknown, "NOTE", notes);
  KVR_TRY(import_extras(store, state, LinkTargetKind::Person, id, extras));
  for (const kvr_gedcom::SourceRef& citation : *record.citations) {
    KVR_TRY(import_citations(store, state, citation, person));
  }
  KVR_TRY(import_media(store, state, *record.media, person));
  // A new person's only pictures are the ones just linked.
  if (!record.media.empty()) KVR_TRY(kvr_store::portraits::assign_default(store, id));
  return {};
}

}  // namespace

Result<void> import_individuals(kvr_store::Store& store, ImportState& state,
                                const Progress* progress) {
  // A later note record of the same cross-reference replaces an earlier one.
  kvr_core::StringMap<std::string_view> shared_notes;
  for (const auto& [xref, text] : state.data.notes) shared_notes[xref] = text;
  state.persons.reserve(state.persons.size() + state.data.individuals.size());
  PhaseProgress phase(progress, "individuals", state.data.individuals.size());
  for (const IndiRecord& record : state.data.individuals) {
    KVR_TRY(import_individual(store, state, record, shared_notes));
    phase.step();
  }
  return {};
}

}  // namespace kvr_migrate::gedcom
