/*
 * Gathers the whole tree into GedcomData, the records a GEDCOM text is written from. The tables
 * are loaded once, and each step then appends its own kind of record to the same data, working
 * through a shared ExportContext that also carries the options and the warnings. Cross-references
 * are made from a letter and a row id, so separate steps name the same record without a lookup.
 * Families must come before people: they leave behind the ids of the couples that went out, and a
 * person links only to those. The first step that fails ends the collection with its error.
 */
#include "kvr_migrate/gedcom/collect_records.hpp"

#include <malloc.h>

#include <algorithm>

#include "gedcom/export_steps.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::model::Sex;
using kvr_gedcom::GedcomData;
using kvr_gedcom::Node;
namespace rows = kvr_store::export_rows;

// The nodes of every kept value whose setting name matches, in name order; a value that does
// not read fails the export, since the file would lose what the import kept.
Result<void> kept_nodes(kvr_store::Store& store, std::string_view pattern, std::vector<Node>& out) {
  for (const std::string& text : KVR_TRY(rows::setting_texts_like(store, pattern))) {
    auto nodes = kvr_gedcom::Node::list_from_json(text);
    if (!nodes) return kvr_store::fail_message(nodes.error().message());
    std::ranges::move(*nodes, std::back_inserter(out));
  }
  return {};
}

Result<void> unlinked_citations(ExportContext& context, GedcomData& data) {
  for (const auto& citation : KVR_TRY(rows::unlinked_citations(context.store))) {
    data.citations.push_back(KVR_TRY(export_citation(context, citation, std::nullopt)));
  }
  return {};
}

Result<void> repositories(ExportContext& context, GedcomData& data) {
  for (auto& row : KVR_TRY(context.store.list_repositories())) {
    kvr_gedcom::RepoRecord repository;
    repository.extras = KVR_TRY(export_extras(context, LinkTargetKind::Repository, row.id));
    repository.xref = pointer('R', row.id);
    repository.name = row.name;
    repository.address = row.address;
    repository.phone = row.phone;
    repository.email = row.email;
    data.repositories.push_back(std::move(repository));
  }
  return {};
}

Result<void> sources(ExportContext& context, GedcomData& data) {
  const auto native = KVR_TRY(kvr_store::source_templates::native_template_index(context.store));
  for (auto& row : KVR_TRY(context.store.list_master_sources())) {
    kvr_gedcom::SourRecord source;
    auto extras = KVR_TRY(export_extras(context, LinkTargetKind::MasterSource, row.id));
    // Template data on the row itself wins; the index is asked only for a source that has none. A
    // source found in neither place keeps whatever export_extras returned.
    if (row.template_data) {
      extras.native_template_data = *row.template_data;
    } else if (const auto found = native.find(row.id); found != native.end()) {
      extras.native_template_data = found->second;
    }
    source.extras = std::move(extras);
    source.xref = pointer('S', row.id);
    // Built from the same letter and id as the xref in repositories(), so the two must change
    // together or the link points nowhere.
    if (row.repository_id) source.repository = pointer('R', *row.repository_id);
    if (auto note = record_note_text(context, LinkTargetKind::MasterSource, row.id)) {
      source.notes.push_back(*note);
    }
    KVR_READ(source.media, media_of(context, LinkTargetKind::MasterSource, row.id));
    source.title = row.title;
    source.author = row.author;
    source.publication = row.publisher_name;
    source.text = row.comments;
    source.call_number = row.call_number;
    data.sources.push_back(std::move(source));
  }
  return {};
}

Result<void> unlinked_media(ExportContext& context, GedcomData& data) {
  for (const std::int64_t id : KVR_TRY(rows::unlinked_media(context.store))) {
    // An id for which export_media gives no record is passed over; only an error stops the loop.
    if (auto media = KVR_TRY(export_media(context, id))) data.media.push_back(std::move(*media));
  }
  return {};
}

Result<IdSet> private_people(kvr_store::Store& store, bool exclude_private) {
  // With private people included the set stays empty, so the tests against it further on let
  // everyone through and need no second check of the option.
  if (!exclude_private) return IdSet();
  return rows::private_people(store);
}

// The notes of a person or couple with their privacy; the ids of those kept.
std::vector<std::int64_t> add_notes(const ExportContext& context, LinkTargetKind kind,
                                    std::int64_t id, kvr_gedcom::SparseList<kvr_core::Text>& notes,
                                    kvr_gedcom::SparseList<bool>& notes_private) {
  // The three lists grow together, one entry per kept note: the flag at a position belongs to the
  // text at that position, and the ids returned follow the same order for bind_nested_identities.
  // Skipping a note for just one of them would shift all later ones.
  std::vector<std::int64_t> ids;
  for (const auto* note : kept_notes(context, kind, id)) {
    notes.push_back(kvr_core::notes::note_plain_text(note->text, note->format));
    notes_private.push_back(note->is_private);
    ids.push_back(note->id);
  }
  return ids;
}

bool has_fact_tag(const std::vector<kvr_gedcom::GFact>& facts, std::string_view tag) {
  return std::ranges::any_of(facts, [&](const auto& fact) { return fact.tag == tag; });
}

bool has_family_link(const kvr_gedcom::SmallList<kvr_gedcom::FamcLink>& links,
                     std::string_view family) {
  return std::ranges::any_of(links, [&](const auto& link) { return link.family == family; });
}

struct CoupleSides {
  std::optional<std::int64_t> husband;
  std::optional<std::int64_t> wife;
};

// Partner 1 is the husband and partner 2 the wife, unless their sexes say otherwise: the store
// orders partners by row, not by role, and a couple whose wife was entered first must not go
// out with her as HUSB.
CoupleSides couple_sides(std::optional<std::int64_t> first, Sex first_sex,
                         std::optional<std::int64_t> second, Sex second_sex) {
  // Sides change only when the sexes clearly ask for it. Female 7 with male 9 gives husband 9 and
  // wife 7; two women, or a woman with a partner of unknown sex, stay in stored order. A lone
  // partner is placed by sex too: a single woman stored first becomes the wife, and a single man
  // stored second becomes the husband.
  const bool swap = first ? first_sex == Sex::Female && (!second || second_sex == Sex::Male)
                          : second && second_sex == Sex::Male;
  return swap ? CoupleSides{second, first} : CoupleSides{first, second};
}

// `collected` gets the couple ids of the families, which their pointers are made of: a
// person's links are tested by id before any pointer text is made.
Result<void> families(ExportContext& context, const IdSet& hidden, GedcomData& data,
                      IdSet& collected) {
  const ExportTables& tables = context.tables;
  const bool exclude = context.options.exclude_private;
  // Treats a hidden partner as if the couple had none, so the family goes out without naming that
  // person.
  const auto counts =
      [&](const std::optional<std::int64_t>& partner) -> std::optional<std::int64_t> {
    if (partner && !hidden.contains(*partner)) return partner;
    return std::nullopt;
  };
  const auto sex_of = [&](const std::optional<std::int64_t>& person) {
    const auto found =
        person ? tables.sexes.of(static_cast<std::uint64_t>(*person)) : std::span<const Sex>{};
    // An absent partner and a person without an entry both count as Unknown, which couple_sides
    // never takes as a reason to swap.
    return found.empty() ? Sex::Unknown : found.front();
  };

  data.families.reserve(tables.relationships.size());
  for (const auto& couple : tables.relationships) {
    // Leaves before the id reaches collected, so the partners and children get no link to this
    // family either.
    if (exclude && couple.is_private) continue;
    std::vector<kvr_core::Text> children;
    for (const ChildLinkRow& link : tables.children.of(static_cast<std::uint64_t>(couple.id))) {
      if (exclude && link.is_private) continue;
      // A child can be left out for two reasons: the link is private, or the person is hidden.
      // Either one is enough.
      if (!hidden.contains(link.child_id)) children.push_back(pointer('I', link.child_id));
    }
    const auto first = counts(couple.person1_id);
    const auto second = counts(couple.person2_id);
    // Nothing would be left to connect. Two hidden partners with one visible child still make a
    // family, holding only that child; without the child the couple is dropped and its id stays
    // out of collected.
    if (!first && !second && children.empty()) continue;

    kvr_gedcom::FamRecord family;
    family.xref = pointer('F', couple.id);
    for (const FactRow& fact : entries_of(tables.facts, LinkTargetKind::Relationship, couple.id)) {
      if (exclude && fact.is_private) continue;
      // The xref has to be set before this loop, because export_fact is given it along with the
      // fact.
      family.facts.push_back(KVR_TRY(export_fact(context, fact, family.xref)));
    }
    // The status stands for the fact when the couple has none.
    for (const auto& [status, tag] :
         {std::pair{"divorced", "DIV"}, std::pair{"annulled", "ANUL"}}) {
      if (couple.status != status) continue;
      if (!has_fact_tag(family.facts, tag)) {
        kvr_gedcom::GFact fact;
        fact.tag = tag;
        fact.value = "Y";
        family.facts.push_back(std::move(fact));
      }
    }
    const auto note_ids = add_notes(context, LinkTargetKind::Relationship, couple.id, family.notes,
                                    family.notes_private);
    auto extras = KVR_TRY(export_extras(context, LinkTargetKind::Relationship, couple.id));
    // note_ids must come from the add_notes call that filled family.notes, since it lists exactly
    // the notes written to this family, in their order.
    bind_nested_identities(extras, "NOTE", note_ids, family.xref, context.warnings);
    family.extras = std::move(extras);

    // Works on the filtered partners: if the husband is hidden, the visible wife is judged as a
    // lone partner and still lands on the wife's side.
    const auto sides = couple_sides(first, sex_of(first), second, sex_of(second));
    if (sides.husband) family.husband = pointer('I', *sides.husband);
    if (sides.wife) family.wife = pointer('I', *sides.wife);
    family.children = std::move(children);
    KVR_READ(family.media, media_of(context, LinkTargetKind::Relationship, couple.id));
    KVR_READ(family.citations,
             citation_certainty(context, LinkTargetKind::Relationship, couple.id));
    data.families.push_back(std::move(family));
    // Only a family that was really added is recorded here; individuals() relies on that to avoid
    // pointers to families missing from the data.
    collected.insert(couple.id);
  }
  return {};
}

Result<void> individuals(ExportContext& context, const IdSet& hidden, const IdSet& exported,
                         GedcomData& data, PersonFactIndex& index) {
  const ExportTables& tables = context.tables;
  const bool exclude = context.options.exclude_private;
  const auto links_of = [](const Groups<RelativeLink>& links, std::int64_t id) {
    return links.of(static_cast<std::uint64_t>(id));
  };

  const bool indexed = context.options.index_facts;
  // The index belongs to the caller and may already hold entries, so room is made on top of its
  // present size.
  if (indexed) index.reserve(index.size() + tables.people.size());
  // Sized once: grown by doubling, the records of a large tree would stand twice in memory
  // while they move, at the peak of the export.
  data.individuals.reserve(tables.people.size());
  for (const auto& person : tables.people) {
    if (hidden.contains(person.id)) continue;
    kvr_gedcom::IndiRecord individual;
    individual.xref = pointer('I', person.id);

    for (const RelativeLink& parent : links_of(tables.parents, person.id)) {
      if (exclude && parent.link_private) continue;
      // Couples that families() left out are not in exported; a link to one would point to no
      // record.
      if (!exported.contains(parent.relationship_id)) continue;
      std::string family = pointer('F', parent.relationship_id);
      // More than one parent row can name the same couple. If two rows name couple 12, the first
      // adds the link with its nature and the second is skipped.
      if (has_family_link(individual.famc, family)) continue;
      individual.famc.push_back({std::move(family), parent.nature});
    }
    for (const RelativeLink& spouse : links_of(tables.spouses, person.id)) {
      if (exported.contains(spouse.relationship_id)) {
        individual.fams.push_back(pointer('F', spouse.relationship_id));
      }
    }
    // Numbers the families in the order of fams, so three give 1, 2, 3. With a single family there
    // is nothing to order and the list stays empty.
    if (individual.fams.size() >= 2) {
      for (std::uint32_t n = 1; n <= individual.fams.size(); ++n) {
        individual.spouse_order.push_back(n);
      }
    }

    std::vector<IndexedFact> life_facts;
    const auto facts = entries_of(tables.facts, LinkTargetKind::Person, person.id);
    individual.facts.reserve(facts.size());
    for (const FactRow& fact : facts) {
      if (exclude && fact.is_private) continue;
      // Recorded after the privacy test, so the index lists the same facts that the individual
      // carries.
      if (indexed) life_facts.push_back({fact.tag, fact.date_text});
      individual.facts.push_back(KVR_TRY(export_fact(context, fact, individual.xref)));
    }
    // A person without facts gets an empty entry as well, and an entry already there under the
    // same xref is replaced.
    if (indexed) index.insert_or_assign(individual.xref.str(), std::move(life_facts));

    const auto note_ids = add_notes(context, LinkTargetKind::Person, person.id, individual.notes,
                                    individual.notes_private);
    std::vector<std::int64_t> name_ids;
    for (const auto& name : tables.names.of(static_cast<std::uint64_t>(person.id))) {
      // A name without an id is still exported; it only adds nothing to name_ids, which can
      // therefore be shorter than the list of names.
      if (name.id) name_ids.push_back(*name.id);
      individual.names.push_back(name);
    }
    auto extras = KVR_TRY(export_extras(context, LinkTargetKind::Person, person.id));
    bind_nested_identities(extras, "NAME", name_ids, individual.xref, context.warnings);
    bind_nested_identities(extras, "NOTE", note_ids, individual.xref, context.warnings);
    individual.extras = std::move(extras);
    individual.sex = person.sex;
    KVR_READ(individual.media, media_of(context, LinkTargetKind::Person, person.id));
    KVR_READ(individual.citations, citation_certainty(context, LinkTargetKind::Person, person.id));
    data.individuals.push_back(std::move(individual));
  }
  return {};
}

// The tables live only as long as this call.
Result<GedcomData> collect_from_tables(kvr_store::Store& store, const CollectOptions& options,
                                       KeptLineWarnings& warnings, PersonFactIndex& facts) {
  ExportTables tables = KVR_TRY(load_export_tables(store));
  ExportContext context{store, tables, options, warnings, {}};
  GedcomData data;
  KVR_TRY(unlinked_citations(context, data));
  KVR_TRY(kept_nodes(store, "gedcom-header:%", data.header_extensions));
  KVR_TRY(kept_nodes(store, "gedcom-records:%", data.unknown_records));
  // Works on data as filled so far, so it has to follow both kept_nodes calls.
  take_kept_notes(data);
  KVR_TRY(repositories(context, data));
  KVR_TRY(sources(context, data));
  KVR_TRY(unlinked_media(context, data));

  // One set serves both families and people, so a person left out of the individuals is also left
  // out as partner and child.
  const IdSet hidden = KVR_TRY(private_people(store, options.exclude_private));
  // Couples first: a person's family links name only the families that are exported.
  IdSet collected;
  KVR_TRY(families(context, hidden, data, collected));
  // The people come last and are the most records: the couples' own tables make room for them.
  tables.children = {};
  // Both tables can be emptied only after families() has walked them; individuals() finds its
  // links through parents and spouses instead.
  tables.relationships = {};
  KVR_TRY(individuals(context, hidden, collected, data, facts));
  return data;
}

}  // namespace

Result<GedcomData> collect_records(kvr_store::Store& store, const CollectOptions& options,
                                   KeptLineWarnings& warnings, PersonFactIndex& facts) {
  // The result is held rather than unwrapped, so that the trim below also runs when collecting
  // failed.
  auto data = collect_from_tables(store, options, warnings, facts);
  // The tables are gone, but the allocator keeps their many small blocks, which the text about
  // to be written (one large block of its own) cannot use: hand the pages back.
  ::malloc_trim(0);
  return data;
}

}  // namespace kvr_migrate::gedcom
