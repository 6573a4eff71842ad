/*
 * Writes a fact and what hangs on it into the store, and adds notes for any kind of target.
 * import_fact settles the place first, since the fact's row is created with the place's id; media,
 * notes, extras and citations follow, as they are attached to the id of that new row. The
 * ImportState passed along remembers the places met so far by name and counts the notes. Adding
 * notes returns a map from note position to row id, which is then used to resolve the lines kept
 * below those notes. The first failing step ends the work and its error goes to the caller.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "gedcom/record_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"

namespace kvr_migrate::gedcom {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

Result<std::int64_t> add_import_note(kvr_store::Store& store, ImportState& state,
                                     const LinkTarget& target, std::string_view text,
                                     bool is_private) {
  auto id = KVR_TRY(store.add_known_note(target, text, is_private));
  // Reached only when the store took the note, so failed ones are not counted.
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
    // The flags may be fewer than the texts; a note without one counts as not private.
    const bool is_private = i < privates.size() && privates[i];
    auto id = KVR_TRY(add_import_note(store, state, target, texts[i].view(), is_private));
    // Positions 0 and 2 with new ids 40 and 41 give {0: 40, 2: 41}. A note beyond the end of
    // positions is stored but is not in the map.
    if (i < positions.size()) rows.emplace(positions[i], id);
  }
  return rows;
}

namespace {

Result<std::optional<std::int64_t>> import_place(kvr_store::Store& store, ImportState& state,
                                                 const kvr_core::OptionalText& place) {
  if (!place) return std::nullopt;
  // A name met before in this import gives its id without another call to the store.
  if (auto known = state.places.find(place->view()); known != state.places.end()) {
    return known->second;
  }
  const auto id = KVR_TRY(store.find_or_create_place(place->view()));
  state.places.emplace(place->str(), id);
  return id;
}

// A GEDCOM coordinate, "N50.5" or "W1.25" (a bare signed number too, as some programs write
// it); nothing when it is no number or outside `limit`.
std::optional<double> coordinate(std::optional<std::string_view> text, char positive, char negative,
                                 double limit) {
  if (!text) return std::nullopt;
  std::string_view digits = kvr_core::unicode::trim(*text);
  double sign = 1;
  if (!digits.empty() && (digits.front() == positive || digits.front() == negative)) {
    // With 'N' and 'S', "S33.5" becomes sign -1 and digits "33.5", so -33.5; a bare "-33.5" keeps
    // sign 1 and its own minus.
    sign = digits.front() == negative ? -1 : 1;
    digits.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars also reads "inf" and "nan". The limit alone would let nan through, as any
  // comparison with it is false, hence isfinite.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value) ||
      std::abs(value) > limit) {
    return std::nullopt;
  }
  return sign * value;
}

// Looks at the first child with the tag; if that has no value, a later one is not tried.
std::optional<std::string_view> child_value(const kvr_gedcom::Node& node, std::string_view tag) {
  const auto found = std::ranges::find(node.children, tag, &kvr_gedcom::Node::tag);
  if (found == node.children.end() || !found->value) return std::nullopt;
  return *found->value;
}

// The coordinates of the fact's PLAC.MAP, kept with the fact's other lines below PLAC, for a
// place that has none yet. The kept lines stay, so the export writes them as they were.
Result<void> import_place_coordinates(kvr_store::Store& store, std::int64_t place_id,
                                      const kvr_gedcom::ExchangeExtras& extras) {
  for (const kvr_gedcom::NestedUnknown& below : extras.nested_unknown) {
    if (below.tag != "PLAC" || below.occurrence != 0) continue;
    const auto map = std::ranges::find(below.children, "MAP", &kvr_gedcom::Node::tag);
    if (map == below.children.end()) continue;
    const auto latitude = coordinate(child_value(*map, "LATI"), 'N', 'S', 90);
    const auto longitude = coordinate(child_value(*map, "LONG"), 'E', 'W', 180);
    // Both values or none: a MAP with "N95" fails the limit of 90, and the search goes on to the
    // next kept entry.
    if (latitude && longitude) return store.fill_place_coordinates(place_id, *latitude, *longitude);
  }
  return {};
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
  if (place) KVR_TRY(import_place_coordinates(store, *place, *fact.extras));
  const LinkTarget target{LinkTargetKind::Fact, KVR_TRY(store.add_known_fact(input, place))};
  KVR_TRY(import_media(store, state, *fact.media, target));
  // Every NOTE line of the fact is its own note row, with its own privacy.
  const auto notes = KVR_TRY(add_import_notes(store, state, target, *fact.notes,
                                              *fact.notes_private, fact.extras->note_positions));
  // A copy, since the next step changes the list in place and the fact is const.
  kvr_gedcom::ExchangeExtras extras = *fact.extras;
  // Needs the ids of the notes just added, and must run before import_extras is given the lines.
  resolve_nested_unknown(extras.nested_unknown, "NOTE", notes);
  KVR_TRY(import_extras(store, state, LinkTargetKind::Fact, target.id, extras));
  for (const kvr_gedcom::SourceRef& citation : *fact.citations) {
    KVR_TRY(import_citations(store, state, citation, target));
  }
  return {};
}

}  // namespace kvr_migrate::gedcom
