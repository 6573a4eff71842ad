/*
 * Prepares the data of one export, from the store to the records ready for writing. prepare_export
 * collects the tree, blanks the people whom the store's own privacy hides, turns the chosen people
 * into a set of pointers by walking their relatives, and strips what is left of notes that may not
 * go out. It then passes the data to apply_export_options and adds warnings about what was left
 * out. Row ids are used while talking to the store and pointers such as I7 once the records exist,
 * so person_id_of and scope_individuals have to agree on that form.
 */
#include "kvr_migrate/gedcom/export_preparation.hpp"

#include <fmt/format.h>

#include <ctime>
#include <map>
#include <utility>

#include "kvr_core/numbers.hpp"
#include "kvr_store/tools/export_rows.hpp"
#include "preparation_steps.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_gedcom::ExchangeExtras;
using kvr_gedcom::GedcomData;
using kvr_gedcom::GFact;
using kvr_gedcom::GMedia;
using kvr_gedcom::OnDemand;
using kvr_gedcom::SourceRef;

// --- The scope --------------------------------------------------------------------------

struct PrivateRows {
  // Both sets stay empty unless private records are excluded.
  IdSet relationships;
  IdSet people;
};

// One private part is enough: the link, the couple or the relative.
bool skipped(const kvr_core::model::Relative& entry, const PrivateRows& hidden,
             bool exclude_private) {
  return exclude_private &&
         (entry.link_private || hidden.relationships.contains(entry.relationship_id) ||
          hidden.people.contains(entry.person.id));
}

using Relatives = std::vector<kvr_core::model::Relative> kvr_store::PersonDetail::*;

// Depth first from the start people along one kind of relative, each person loaded once.
Result<void> walk(kvr_store::Store& store, const std::vector<std::int64_t>& start, Relatives along,
                  const PrivateRows& hidden, bool exclude_private, IdSet& scope) {
  // The start people are marked as visited at once, so a loop in the tree ends and they are not
  // added again. The visited set belongs to this walk alone; the scope is shared between walks.
  std::vector<std::int64_t> stack = start;
  IdSet visited(start.begin(), start.end());
  while (!stack.empty()) {
    const std::int64_t id = stack.back();
    stack.pop_back();
    const auto person = KVR_TRY(store.load_person(id, false));
    for (const auto& entry : person.*along) {
      // Privacy is tested before the person is marked as visited, so someone skipped over a
      // private link can still be reached through a public one. A skipped person is not walked
      // further, which also leaves out relatives reachable only through them.
      if (skipped(entry, hidden, exclude_private) || !visited.insert(entry.person.id).second)
        continue;
      scope.insert(entry.person.id);
      stack.push_back(entry.person.id);
    }
  }
  return {};
}

// --- Notes ------------------------------------------------------------------------------

void strip(OnDemand<ExchangeExtras>& extras) {
  // Extras are edited only where they hold a value, so records without any are left as they are.
  if (extras.has_value()) strip_note_remnants(extras.edit().nested_unknown);
}

bool note_private(const OnDemand<ExchangeExtras>& extras) { return (*extras).note_private; }

// Decides, record by record, whether a note may go out, and strips the remnants kept with it when
// it may not or when there is no note. It holds a reference to the options, which must outlive it.
class NoteRules {
 public:
  explicit NoteRules(const ExportOptions& options) : options_(options) {}

  bool leaves_out(const OnDemand<ExchangeExtras>& extras) const {
    // Without notes everything is left out; with them, only a note marked private, and only when
    // private records are excluded.
    return !options_.include_notes || (options_.exclude_private && note_private(extras));
  }

  // A media object or repository: its record note.
  void note_rule(OnDemand<ExchangeExtras>& extras) const {
    if (extras.has_value() && leaves_out(extras)) drop_record_note(extras);
    // Tested after the drop above, so it covers both a note just removed and one that never
    // existed.
    if (!(*extras).record_note) strip(extras);
  }

  void citation(SourceRef& citation) const {
    if (leaves_out(citation.extras)) {
      citation.note.reset();
      if (citation.extras.has_value()) drop_record_note(citation.extras);
      strip(citation.extras);
    } else if (!citation.note) {
      // A citation that may show its note but has none can still carry remnants.
      strip(citation.extras);
    }
    // Media are judged by their own extras, whatever happened to the citation's note.
    for (GMedia& media : citation.media) note_rule(media.extras);
  }

  void source(kvr_gedcom::SourRecord& source) const {
    if (leaves_out(source.extras)) {
      source.notes.clear();
      if (source.extras.has_value()) drop_record_note(source.extras);
    }
    // Reads the list after the clearing above, so both cases end here.
    if (source.notes.empty()) strip(source.extras);
    for (GMedia& media : source.media) note_rule(media.extras);
  }

  template <typename Record>
  void person_or_family(Record& record) const {
    // Only remnants go here; the notes themselves are cleared later, by apply_content.
    if (!options_.include_notes || record.notes.empty()) strip(record.extras);
    for (GMedia& media : record.media) note_rule(media.extras);
    for (SourceRef& c : record.citations) citation(c);
    for (GFact& fact : record.facts) {
      if (leaves_out(fact.extras) || fact.notes.empty()) strip(fact.extras);
      for (GMedia& media : fact.media) note_rule(media.extras);
      for (SourceRef& c : fact.citations) citation(c);
    }
  }

 private:
  static void drop_record_note(OnDemand<ExchangeExtras>& extras) {
    // The privacy flag describes the note and so goes with it. Callers check for a value before
    // they call this.
    ExchangeExtras& edited = extras.edit();
    edited.record_note.reset();
    edited.note_private = false;
  }

  const ExportOptions& options_;
};

}  // namespace

// The reverse of the pointers that scope_individuals builds: I7 gives 7, and I-3 gives -3 because
// a sign is allowed.
std::optional<std::int64_t> person_id_of(std::string_view xref) {
  while (xref.starts_with('I')) xref.remove_prefix(1);
  return kvr_core::parse_number<std::int64_t>(xref, kvr_core::Sign::Allowed);
}

void privatize_file_mode(GedcomData& data, const IdSet& living) {
  data.header_extensions.clear();
  data.unknown_records.clear();
  data.unknown_record_tags.clear();
  XrefSet hidden;
  for (const kvr_gedcom::IndiRecord& individual : data.individuals) {
    const auto id = person_id_of(individual.xref.view());
    // privatize_records works on pointers, so the ids are translated through the records at hand.
    // A pointer that yields no id is not matched.
    if (id && living.contains(*id)) hidden.insert(individual.xref.str());
  }
  // The mode's own reads hide only names and facts; notes, citations, media and kept extras
  // of these people and their couples would otherwise go out.
  privatize_records(data, hidden);
}

// No value means no scope and so the whole tree. A set holds at least the chosen people: person 7
// with ancestors on and parents 8 and 9 gives I7, I8, I9 and whoever lies beyond.
Result<std::optional<XrefSet>> scope_individuals(kvr_store::Store& store,
                                                 const ExportOptions& options) {
  const ExportScope& scope = options.scope;
  if (scope.people.empty()) return std::nullopt;
  const bool exclude = options.exclude_private;
  PrivateRows hidden;
  if (exclude) {
    KVR_READ(hidden.relationships, kvr_store::export_rows::private_relationships(store));
    KVR_READ(hidden.people, kvr_store::export_rows::private_people(store));
  }
  IdSet ids;
  for (const std::int64_t id : scope.people) {
    // The loaded person is not used; the call is there so that a failure to load a chosen person
    // ends the export with its error.
    KVR_TRY(store.load_person(id, false));
    ids.insert(id);
  }
  // Both walks start from the chosen people and not from the ids found so far, so descendants of
  // ancestors, such as siblings, are not drawn in.
  if (scope.ancestors)
    KVR_TRY(walk(store, scope.people, &kvr_store::PersonDetail::parents, hidden, exclude, ids));
  if (scope.descendants)
    KVR_TRY(walk(store, scope.people, &kvr_store::PersonDetail::children, hidden, exclude, ids));
  if (scope.spouses) {
    // Inserting into an unordered set can invalidate the iterators of a loop over it, so the loop
    // runs over a copy. This also means that spouses of added spouses are not followed.
    const IdSet walked = ids;
    for (const std::int64_t id : walked) {
      if (hidden.people.contains(id)) continue;
      const auto person = KVR_TRY(store.load_person(id, false));
      for (const auto& spouse : person.spouses)
        if (!skipped(spouse, hidden, exclude)) ids.insert(spouse.person.id);
    }
  }
  XrefSet xrefs;
  for (const std::int64_t id : ids) xrefs.insert(fmt::format("I{}", id));
  return xrefs;
}

// Visits in place, once per copy, so an item linked from several records is seen several times.
// The visitor may change an object but must not add to or remove from the lists being walked.
void for_each_media(GedcomData& data, const std::function<void(GMedia&)>& visit) {
  const auto citation = [&](SourceRef& c) {
    for (GMedia& media : c.media) visit(media);
  };
  const auto record = [&](auto& r) {
    for (GMedia& media : r.media) visit(media);
    for (SourceRef& c : r.citations) citation(c);
    for (GFact& fact : r.facts) {
      for (GMedia& media : fact.media) visit(media);
      for (SourceRef& c : fact.citations) citation(c);
    }
  };
  for (GMedia& media : data.media) visit(media);
  for (SourceRef& c : data.citations) citation(c);
  for (kvr_gedcom::SourRecord& source : data.sources)
    for (GMedia& media : source.media) visit(media);
  for (kvr_gedcom::IndiRecord& individual : data.individuals) record(individual);
  for (kvr_gedcom::FamRecord& family : data.families) record(family);
}

std::optional<std::string> hide_private_descriptions(GedcomData& data) {
  // Keyed by pointer, so an item copied into three records counts once in the warning.
  std::unordered_set<std::optional<std::string>> items;
  for_each_media(data, [&](GMedia& media) {
    // Unset and false both count as public here.
    if ((*media.extras).description_private != true) return;
    if (media.description)
      items.insert(media.xref ? std::optional(media.xref->str()) : std::nullopt);
    media.description.reset();
  });
  if (items.empty()) return std::nullopt;
  return fmt::format(
      "Left out the description of {} media item{}: it was imported by a 0.2.0 development "
      "build from a GEDCOM NOTE that may have been private.",
      items.size(), items.size() == 1 ? "" : "s");
}

void strip_export_notes(GedcomData& data, const ExportOptions& options) {
  const NoteRules rules(options);
  for (SourceRef& citation : data.citations) rules.citation(citation);
  for (kvr_gedcom::SourRecord& source : data.sources) rules.source(source);
  for (kvr_gedcom::RepoRecord& repository : data.repositories) rules.note_rule(repository.extras);
  for (GMedia& media : data.media) rules.note_rule(media.extras);
  for (kvr_gedcom::IndiRecord& individual : data.individuals) rules.person_or_family(individual);
  for (kvr_gedcom::FamRecord& family : data.families) rules.person_or_family(family);
}

// Meant for data already cut down: a line counts only if its person or family is still there. Two
// NAME lines of I1 and one of an absent I4 give a count of 2. The ordered map sorts the warnings
// by tag.
std::vector<std::string> kept_detail_warnings(const GedcomData& data,
                                              const KeptLineWarnings& kept) {
  XrefSet exported;
  for (const kvr_gedcom::IndiRecord& individual : data.individuals)
    exported.insert(individual.xref.str());
  for (const kvr_gedcom::FamRecord& family : data.families) exported.insert(family.xref.str());
  std::map<std::string, std::size_t> counts;
  for (const KeptLineWarning& line : kept)
    if (exported.contains(line.pointer)) ++counts[line.tag];
  std::vector<std::string> warnings;
  for (const auto& [tag, count] : counts)
    warnings.push_back(fmt::format(
        "Left out {} kept GEDCOM detail{} of {} entries: they were kept by a 0.2.0 development "
        "build before each entry was tracked, so the entry they belong to cannot be proven.",
        count, count == 1 ? "" : "s", tag));
  return warnings;
}

std::int32_t local_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Uses the form that fills a caller's buffer, not the shared one of localtime. The year in it
  // counts from 1900, so 125 stands for 2025.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

Result<GedcomData> prepare_export(kvr_store::Store& store, const ExportOptions& options) {
  // Stays unset when the store applies no privacy. The tests below ask whether it is set, so an
  // empty set of people still holds back private media and the file-level extras.
  std::optional<IdSet> living;
  if (store.privacy_applied()) KVR_READ(living, store.privatized_living_ids());
  // Private media stay out whenever any privacy or a scope narrows the export.
  const CollectOptions collect{.exclude_private = options.exclude_private,
                               .hide_private_media = living || options.privatize_living ||
                                                     options.exclude_private ||
                                                     !options.scope.people.empty(),
                               .index_facts = options.privatize_living};
  // Filled by collect_records and read later: kept for the closing warnings, life_data to judge
  // who is living, which is indexed only when that option is on.
  KeptLineWarnings kept;
  PersonFactIndex life_data;
  auto data = KVR_TRY(collect_records(store, collect, kept, life_data));
  if (living) privatize_file_mode(data, *living);
  const auto scope = KVR_TRY(scope_individuals(store, options));
  if (options.exclude_private)
    if (auto warning = hide_private_descriptions(data)) data.warnings.push_back(*warning);
  strip_export_notes(data, options);
  // A year given in the options wins over the clock, which makes the result repeatable.
  const std::int32_t year = options.current_year ? *options.current_year : local_year();
  apply_export_options(data, options, scope, life_data, year);
  // Comes after the options are applied, so that records they removed cause no warning.
  for (std::string& warning : kept_detail_warnings(data, kept))
    data.warnings.push_back(std::move(warning));
  return data;
}

}  // namespace kvr_migrate::gedcom
