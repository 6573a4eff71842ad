#include <utility>

#include "gedcom/record_writer.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"

namespace kvr_migrate::gedcom {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_store::Result;

Result<std::int64_t> add_import_note(kvr_store::Store& store, ImportState& state,
                                     const LinkTarget& target, std::string_view text,
                                     bool is_private) {
  auto id = KVR_TRY(store.add_known_note(target, text, is_private));
  ++state.summary.notes;
  return id;
}

Result<OccurrenceMap> add_import_notes(kvr_store::Store& store, ImportState& state,
                                       const LinkTarget& target,
                                       const std::vector<kvr_core::Text>& texts,
                                       const std::vector<bool>& privates,
                                       const std::vector<std::size_t>& positions) {
  OccurrenceMap rows;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const bool is_private = i < privates.size() && privates[i];
    auto id = KVR_TRY(add_import_note(store, state, target, texts[i].view(), is_private));
    if (i < positions.size()) rows.emplace(positions[i], id);
  }
  return rows;
}

namespace {

Result<std::optional<std::int64_t>> import_place(kvr_store::Store& store, ImportState& state,
                                                 const kvr_core::OptionalText& place) {
  if (!place) return std::nullopt;
  if (auto known = state.places.find(place->view()); known != state.places.end()) {
    return known->second;
  }
  const auto id = KVR_TRY(store.find_or_create_place(place->view()));
  state.places.emplace(place->str(), id);
  return id;
}

}  // namespace

Result<void> import_fact(kvr_store::Store& store, ImportState& state, const kvr_gedcom::GFact& fact,
                         const LinkTarget& owner, std::string_view side, bool preferred) {
  kvr_store::FactInput input;
  input.owner = owner;
  input.tag = KVR_TRY(import_fact_tag(store, fact, side));
  input.date_text = fact.date.str();
  input.place = fact.place.str();
  input.description = fact.value.str();
  input.preferred = preferred;
  // The owner is new or the fact is not preferred, and every person's cached columns were
  // written with the person.
  const auto place = KVR_TRY(import_place(store, state, fact.place));
  const LinkTarget target{LinkTargetKind::Fact, KVR_TRY(store.add_known_fact(input, place))};
  KVR_TRY(import_media(store, state, *fact.media, target));
  // Every NOTE line of the fact is its own note row, with its own privacy.
  const auto notes = KVR_TRY(add_import_notes(store, state, target, *fact.notes,
                                              *fact.notes_private, fact.extras->note_positions));
  kvr_gedcom::ExchangeExtras extras = *fact.extras;
  resolve_nested_unknown(extras.nested_unknown, "NOTE", notes);
  KVR_TRY(import_extras(store, state, LinkTargetKind::Fact, target.id, extras));
  for (const kvr_gedcom::SourceRef& citation : *fact.citations) {
    KVR_TRY(import_citations(store, state, citation, target));
  }
  return {};
}

}  // namespace kvr_migrate::gedcom
