/*
 * Cuts collected GEDCOM data down, in place, to what the export options let out.
 * apply_export_options runs the steps: the scope first, then the blanking of people presumed
 * living and of their families, then the switches for notes, sources and media, and last the
 * removal of sources that nothing cites any more. That last step reads the citations the earlier
 * ones left, so it cannot move forward. Records refer to each other by pointer, so a step that
 * removes records also has to remove the links to them.
 */
#include "kvr_migrate/gedcom/export_options.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "kvr_migrate/gedcom/publication_year.hpp"
#include "kvr_store/people/privacy.hpp"
#include "preparation_steps.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_gedcom::FamRecord;
using kvr_gedcom::GedcomData;
using kvr_gedcom::GFact;
using kvr_gedcom::IndiRecord;
using kvr_gedcom::SourceRef;

bool has_tag(std::string_view tag, std::span<const std::string_view> tags) {
  return std::ranges::find(tags, tag) != tags.end();
}

// Keeps the entries of a list whose flag is set; `flags` has one per entry.
template <typename List>
void keep_flagged(List& list, const std::vector<bool>& flags) {
  // Entries past the end of the shorter of the two lists are dropped. Flags 1, 0, 1 on a, b, c
  // leave a, c.
  List kept;
  for (std::size_t i = 0; i < flags.size() && i < list.size(); ++i)
    if (flags[i]) kept.push_back(std::move(list[i]));
  list = std::move(kept);
}

// People go first, then the families' links to them, then families, then the people's links to
// families. Each stage relies on the one before it.
void apply_scope(GedcomData& data, const XrefSet& scope) {
  retain_records_in(data.individuals, scope);
  for (FamRecord& family : data.families) {
    if (family.husband && !scope.contains(family.husband->view())) family.husband.reset();
    if (family.wife && !scope.contains(family.wife->view())) family.wife.reset();
    retain_links_in(family.children, scope);
  }
  drop_small_families(data.families);
  // Gathered after the small families are dropped, so that no person keeps a link to one of those.
  XrefSet families;
  for (const FamRecord& family : data.families) families.insert(family.xref.str());
  std::vector<bool> flags;
  for (IndiRecord& individual : data.individuals) {
    retain_links_in(individual.famc, families);
    flags.clear();
    // The mask is taken before fams shrinks and then serves both fams and spouse_order, which
    // keeps the two lists in step.
    fams_keep_mask(individual.fams, families, flags);
    keep_flagged(individual.fams, flags);
    // With one family or none left there is no order among spouses to record.
    if (individual.fams.size() <= 1)
      individual.spouse_order.clear();
    else if (!individual.spouse_order.empty())
      keep_flagged(individual.spouse_order.edit(), flags);
  }
  // This empties only the top-level list; media held inside people, families and citations stay.
  data.media.clear();
}

void clear_notes(GFact& fact) {
  fact.notes.clear();
  fact.notes_private.clear();
}

// The content switches on one record's own notes, citations, media and facts.
template <typename Record>
void apply_content(Record& record, const ExportOptions& options) {
  if (!options.include_notes) {
    record.notes.clear();
    record.notes_private.clear();
    // Compiled only for record types that have note_refs, so the template also accepts those
    // without it.
    if constexpr (requires { record.note_refs; }) {
      record.note_refs.clear();
      record.note_refs_private.clear();
    }
  }
  if (!options.include_sources) record.citations.clear();
  if (!options.include_media) {
    record.media_files.clear();
    record.media.clear();
  }
  for (GFact& fact : record.facts) {
    if (!options.include_notes) clear_notes(fact);
    if (!options.include_sources) fact.citations.clear();
    // When sources are off the list is already empty here, so the loop only trims citations that
    // stay.
    for (SourceRef& citation : fact.citations) {
      if (!options.include_media) citation.media.clear();
      if (!options.include_notes) citation.note.reset();
    }
    if (!options.include_media) fact.media.clear();
  }
  for (SourceRef& citation : record.citations) {
    if (!options.include_notes) citation.note.reset();
    if (!options.include_media) citation.media.clear();
  }
}

// Covers the record's own citations and those of its facts. A citation without a source pointer
// adds nothing.
template <typename Record>
void gather_cited_sources(const Record& record, XrefSet& cited) {
  auto add = [&](const SourceRef& citation) {
    if (citation.source) cited.insert(citation.source->str());
  };
  std::ranges::for_each(record.citations, add);
  for (const GFact& fact : record.facts) std::ranges::for_each(fact.citations, add);
}

// Only the sources that the remaining records cite, and the repositories those name.
void retain_cited_sources(GedcomData& data) {
  // Sources are cut before repositories are gathered, so a repository named only by a dropped
  // source goes too. The file-level citations are not looked at: the caller has cleared them
  // whenever it gets here.
  XrefSet cited;
  for (const IndiRecord& individual : data.individuals) gather_cited_sources(individual, cited);
  for (const FamRecord& family : data.families) gather_cited_sources(family, cited);
  retain_records_in(data.sources, cited);
  XrefSet named;
  for (const kvr_gedcom::SourRecord& source : data.sources)
    if (source.repository) named.insert(source.repository->str());
  retain_records_in(data.repositories, named);
}

}  // namespace

// A death, burial, cremation or probate fact settles it, even without a date. Otherwise the
// earliest birth or baptism year decides, and a person with no readable year counts as living. For
// the year 2025, a birth in 1925 gives not living and one in 1926 gives living.
bool presumed_living(const LifeData& facts, std::int32_t year) {
  static constexpr std::array<std::string_view, 4> DEATH = {"DEAT", "BURI", "CREM", "PROB"};
  static constexpr std::array<std::string_view, 3> BIRTH = {"BIRT", "CHR", "BAPM"};
  std::optional<std::int32_t> earliest;
  for (const IndexedFact& fact : facts) {
    if (has_tag(fact.tag, DEATH)) return false;
    if (!fact.date || !has_tag(fact.tag, BIRTH)) continue;
    const auto found = publication_year(*fact.date);
    if (found && (!earliest || *found < *earliest)) earliest = found;
  }
  // Widened: a year near the 32-bit limits must not overflow the subtraction.
  return !earliest || std::int64_t{*earliest} > std::int64_t{year} - 100;
}

void privatize_records(GedcomData& data, const XrefSet& living) {
  for (IndiRecord& individual : data.individuals) {
    if (!living.contains(individual.xref.view())) continue;
    const std::vector<kvr_core::model::PersonName> names(individual.names.begin(),
                                                         individual.names.end());
    individual.names = {kvr_store::privacy::living_name(names)};
    individual.facts.clear();
    individual.notes.clear();
    individual.notes_private.clear();
    individual.note_refs.clear();
    individual.note_refs_private.clear();
    individual.media_files.clear();
    individual.media.clear();
    individual.citations.clear();
    individual.custom_facts.reset();
    // A fresh value drops everything kept in the extras at once, whichever fields they have.
    individual.extras = kvr_gedcom::ExchangeExtras{};
  }
  for (FamRecord& family : data.families) {
    // One living partner is enough to blank a couple's details; a living child is not.
    const bool living_partner = (family.husband && living.contains(family.husband->view())) ||
                                (family.wife && living.contains(family.wife->view()));
    if (!living_partner) continue;
    family.extras = kvr_gedcom::ExchangeExtras{};
    family.facts.clear();
    family.notes.clear();
    family.notes_private.clear();
    family.media_files.clear();
    family.media.clear();
    family.citations.clear();
  }
}

void apply_export_options(GedcomData& data, const ExportOptions& options,
                          const std::optional<XrefSet>& scope, const PersonFactIndex& life_data,
                          std::int32_t year) {
  // An absent scope means the whole tree, so the test is for presence and not for the number of
  // people in it.
  const bool narrowed = scope || options.privatize_living;
  // These lines are not tied to a person here, so they go out only in an export with no such
  // restriction.
  if (narrowed || options.exclude_private || !options.include_notes) {
    data.unknown_records.clear();
    data.unknown_record_tags.clear();
    data.header_extensions.clear();
  }
  if (scope) apply_scope(data, *scope);
  if (options.privatize_living) {
    XrefSet living;
    // Runs on the people the scope left, and judges them by the separate fact index, not by the
    // facts in their records.
    living_xrefs(data.individuals, life_data, year, living);
    privatize_records(data, living);
  }
  if (narrowed || !options.include_sources) data.citations.clear();
  if (!options.include_media)
    for (SourceRef& citation : data.citations) citation.media.clear();
  for (IndiRecord& individual : data.individuals) apply_content(individual, options);
  for (FamRecord& family : data.families) apply_content(family, options);
  if (!options.include_notes) {
    data.notes.clear();
    data.note_lines.clear();
    for (kvr_gedcom::SourRecord& source : data.sources) source.notes.clear();
  }
  if (!options.include_media) {
    data.media.clear();
    for (kvr_gedcom::SourRecord& source : data.sources) source.media.clear();
  }
  // With sources off, apply_content has already cleared the citations that would point at these
  // records. An export that is not narrowed keeps its uncited sources.
  if (!options.include_sources) {
    data.sources.clear();
    data.repositories.clear();
  } else if (narrowed) {
    retain_cited_sources(data);
  }
}

}  // namespace kvr_migrate::gedcom
