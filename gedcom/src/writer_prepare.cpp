/*
 * Brings the data into a shape the writer can put out, then offers helpers that work on parsed
 * lines for the final pass. Media objects held by sources, people, families, facts and citations
 * move into one working list, kept records with clashing identifiers get new ones, and source
 * texts inside citations become source records. Media should be collected before kept records are
 * renamed, because the renaming looks for clashes with the identifiers in the working media list.
 * Read-only checks tell a caller beforehand whether there is anything to change. Record
 * identifiers are compared here without their "@", while the helpers for parsed lines compare
 * whole pointers such as "@N1@".
 */
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

// Control characters part the fields, so files "a" and "b" give a different key from one file
// "ab". A missing description and an empty one share a key, and extras are left out, so equal keys
// only make two objects candidates for being the same.
std::string media_key(const GMedia& media) {
  std::string key = media.xref ? media.xref->str() : std::string("\x01");
  for (const GMediaFile& file : media.files) {
    key += '\x1f';
    key += file.file;
  }
  key += '\x1e';
  if (media.description) key += *media.description;
  return key;
}

// "@N1@" becomes "N1", and a text of nothing but "@" becomes empty. The view points into the
// caller's string and must not outlive it.
std::string_view strip_at_signs(std::string_view text) {
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  while (!text.empty() && text.back() == '@') text.remove_suffix(1);
  return text;
}

// Passed for lists whose owner has no separate file names, so that one visitor signature serves
// every list.
const std::vector<Text> NO_FILES;

// Every media list of an individual or family, in collection order, with the owner's media
// files beside its own list.
template <typename Record, typename Visit>
void visit_owner_media(Record& record, Visit& visit) {
  visit(record.media, record.media_files);
  for (auto& citation : record.citations) visit(citation.media, NO_FILES);
  for (auto& fact : record.facts) {
    visit(fact.media, NO_FILES);
    for (auto& citation : fact.citations) visit(citation.media, NO_FILES);
  }
}

// Every media list of the data in collection order: sources, unlinked citations, individuals,
// families. `Data` is GedcomData, const or not.
template <typename Data, typename Visit>
void visit_media_lists(Data& data, Visit visit) {
  for (auto& source : data.sources) visit(source.media, NO_FILES);
  for (auto& citation : data.citations) visit(citation.media, NO_FILES);
  for (auto& person : data.individuals) visit_owner_media(person, visit);
  for (auto& family : data.families) visit_owner_media(family, visit);
}

// Own record identifiers (without "@"), the working media list included.
std::unordered_set<std::string> own_xrefs(const GedcomData& data) {
  std::unordered_set<std::string> own;
  for (const auto& r : data.individuals) own.emplace(r.xref);
  for (const auto& r : data.families) own.emplace(r.xref);
  for (const auto& r : data.sources) own.emplace(r.xref);
  for (const auto& r : data.repositories) own.emplace(r.xref);
  for (const auto& [xref, text] : data.notes) own.insert(xref);
  for (const auto& m : data.media) {
    if (m.xref) own.emplace(*m.xref);
  }
  return own;
}

using Renames = std::unordered_map<std::string, std::string>;

// Only a value that is a whole pointer matches, since the keys have the form "@X@"; the same
// letters inside a sentence stay. Each value is looked up once, so a new name is never renamed
// again.
void rename_in(Node& node, const Renames& renames) {
  if (node.value) {
    if (auto it = renames.find(*node.value); it != renames.end()) node.value = it->second;
  }
  for (Node& child : node.children) rename_in(child, renames);
}

void rename_in(NestedUnknown& entry, const Renames& renames) {
  if (entry.value) {
    if (auto it = renames.find(*entry.value); it != renames.end()) entry.value = it->second;
  }
  for (Node& child : entry.children) rename_in(child, renames);
  for (NestedUnknown& nested : entry.nested) rename_in(nested, renames);
}

void rename_in(ExchangeExtras& extras, const Renames& renames) {
  for (Node& node : extras.unknown) rename_in(node, renames);
  for (NestedUnknown& entry : extras.nested_unknown) rename_in(entry, renames);
}

void rename_in(std::vector<GMedia>& media, const Renames& renames) {
  for (GMedia& m : media) rename_in(m.extras, renames);
}

void rename_in(std::vector<SourceRef>& citations, const Renames& renames) {
  for (SourceRef& c : citations) {
    rename_in(c.extras, renames);
    rename_in(c.media, renames);
  }
}

template <typename Record>
void rename_in_owner(Record& record, const Renames& renames) {
  rename_in(record.extras, renames);
  rename_in(record.media, renames);
  rename_in(record.citations, renames);
  for (GFact& fact : record.facts) {
    rename_in(fact.extras, renames);
    rename_in(fact.media, renames);
    rename_in(fact.citations, renames);
  }
}

// Fields such as a citation's source are left alone: they name own records, whose identifiers the
// renaming does not change.
void rename_kept_lines(GedcomData& data, const Renames& renames) {
  for (Node& record : data.unknown_records) rename_in(record, renames);
  for (SourRecord& source : data.sources) {
    rename_in(source.extras, renames);
    rename_in(source.media, renames);
  }
  for (RepoRecord& repository : data.repositories) rename_in(repository.extras, renames);
  for (IndiRecord& person : data.individuals) rename_in_owner(person, renames);
  for (FamRecord& family : data.families) rename_in_owner(family, renames);
  rename_in(data.citations, renames);
  // Collecting moves the extras of media objects into this list, so their kept lines are found
  // here and no longer at their former owners.
  rename_in(data.media, renames);
}

// Visits a line before its sub-lines, and never the starting node itself. The visitor may
// therefore change the children of the line it is given, but must not add or remove that line's
// siblings.
template <typename Visit>
void walk_lines(Node& node, Visit visit) {
  for (Node& child : node.children) {
    visit(child);
    walk_lines(child, visit);
  }
}

}  // namespace

// The two lists run in parallel: collected_[i] is an object as it was found, perhaps without an
// identifier, and working_[i] is the record made of it. An index from by_key_ is valid for both.
MediaCollector::MediaCollector(std::vector<GMedia>& working) : working_(working) {
  collected_ = working;
  for (std::size_t i = 0; i < collected_.size(); ++i) {
    by_key_[media_key(collected_[i])].push_back(i);
    if (collected_[i].xref) xrefs_.emplace(*collected_[i].xref);
  }
}

std::optional<std::size_t> MediaCollector::find(const GMedia& media) const {
  const auto it = by_key_.find(media_key(media));
  if (it == by_key_.end()) return std::nullopt;
  // The key only narrows the search and the full comparison decides; among equal objects the
  // earliest record wins.
  for (std::size_t i : it->second) {
    if (collected_[i] == media) return i;
  }
  return std::nullopt;
}

std::string MediaCollector::fresh_xref() const {
  // With two records in the list the first try is "LM3", and numbers already taken by media are
  // passed over.
  for (std::size_t n = working_.size() + 1;; ++n) {
    std::string xref = "LM" + std::to_string(n);
    if (!xrefs_.contains(xref)) return xref;
  }
}

// Leaves each object that has files as a bare reference to its record in the working list. An
// object without files counts as a reference already, so a second run over the same list changes
// nothing.
void MediaCollector::collect(std::vector<GMedia>& owned, const std::vector<Text>& media_files) {
  // The owner's file names count only when it has no media objects; each name then becomes an
  // object with one file.
  if (owned.empty()) {
    for (const Text& file : media_files) {
      GMedia media;
      GMediaFile entry;
      entry.file = file;
      media.files.push_back(std::move(entry));
      owned.push_back(std::move(media));
    }
  }
  for (GMedia& media : owned) {
    if (media.files.empty()) continue;
    std::optional<std::size_t> record = find(media);
    if (!record) {
      // The copy gets the identifier, while the key and collected_ keep the object as found. Two
      // facts holding the same file without an identifier thus both end at one record, say "LM1";
      // with the new identifier in the key the second would not match.
      GMedia copy = media;
      if (!copy.xref) copy.xref = fresh_xref();
      xrefs_.emplace(*copy.xref);
      record = working_.size();
      by_key_[media_key(media)].push_back(*record);
      collected_.push_back(media);
      working_.push_back(std::move(copy));
    }
    // The identifier comes from the working list because the object itself may have had none. Its
    // contents can be cleared only now that the record holds them.
    media.xref = working_[*record].xref;
    media.files.clear();
    media.description.reset();
    media.extras = ExchangeExtras{};
  }
}

void collect_all_media(GedcomData& data) {
  MediaCollector collector(data.media);
  visit_media_lists(data, [&](std::vector<GMedia>& media, const std::vector<Text>& files) {
    collector.collect(media, files);
  });
}

// An empty identifier fails, and so does one with a small letter, such as "n1".
bool is_gedcom7_xref(std::string_view xref) {
  return !xref.empty() && std::ranges::all_of(xref, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool needs_preparation(const GedcomData& data, bool gedcom7) {
  bool media = false;
  visit_media_lists(data, [&](const std::vector<GMedia>& list, const std::vector<Text>& files) {
    // These are the two cases in which collecting would change a list: file names without media
    // objects, or an object that still has files.
    media = media || (list.empty() && !files.empty()) ||
            std::any_of(list.begin(), list.end(), [](const GMedia& m) { return !m.files.empty(); });
  });
  if (media || data.unknown_records.empty()) return media;
  std::unordered_set<std::string> taken = own_xrefs(data);
  for (const Node& record : data.unknown_records) {
    if (!record.xref) continue;
    const std::string_view xref = strip_at_signs(*record.xref);
    // The emplace fails for an identifier of an own record and also for one that an earlier kept
    // record has, the same cases that rename_kept_xrefs renames.
    if (!taken.emplace(xref).second || (gedcom7 && !is_gedcom7_xref(xref))) return true;
  }
  return false;
}

void rename_kept_xrefs(GedcomData& data, bool gedcom7) {
  std::unordered_set<std::string> own = own_xrefs(data);
  // Holds the identifiers of all kept records from the start, so that a new name never takes one
  // that a later record still bears. If a kept record is called "LX1", the first new name is
  // "LX2".
  std::unordered_set<std::string> kept;
  for (const Node& record : data.unknown_records) {
    if (record.xref) kept.emplace(strip_at_signs(*record.xref));
  }
  Renames renames;
  for (Node& record : data.unknown_records) {
    if (!record.xref) continue;
    const std::string x(strip_at_signs(*record.xref));
    if (!own.contains(x) && (!gedcom7 || is_gedcom7_xref(x))) {
      // From here on the identifier counts as taken, so of two kept records that share one the
      // first keeps it and the second is renamed.
      own.insert(x);
      continue;
    }
    std::string y;
    for (std::size_t n = 1;; ++n) {
      y = "LX" + std::to_string(n);
      if (!own.contains(y) && !kept.contains(y)) break;
    }
    renames.emplace("@" + x + "@", "@" + y + "@");
    record.xref = "@" + y + "@";
    own.insert(y);
  }
  if (!renames.empty()) rename_kept_lines(data, renames);
}

namespace {

// Every citation list of the data: unlinked citations, individuals and families with their
// facts. `Data` is GedcomData, const or not.
template <typename Data, typename Visit>
void visit_citation_lists(Data& data, Visit visit) {
  visit(data.citations);
  auto owner = [&](auto& record) {
    visit(record.citations);
    for (auto& fact : record.facts) visit(fact.citations);
  };
  for (auto& person : data.individuals) owner(person);
  for (auto& family : data.families) owner(family);
}

// When a citation has both a source and a text the source wins, as it does when the citation is
// written.
bool is_in_place(const SourceRef& citation) { return !citation.source && citation.text; }

}  // namespace

bool has_sources_in_place(const GedcomData& data) {
  bool found = false;
  visit_citation_lists(data, [&](const std::vector<SourceRef>& list) {
    found = found || std::any_of(list.begin(), list.end(), is_in_place);
  });
  return found;
}

// Citations with the same text share one record, so a text cited twice gives a single "SX1".
// Afterwards no citation counts as in place, and a second run adds nothing.
void make_source_records(GedcomData& data) {
  std::unordered_set<std::string> taken = own_xrefs(data);
  for (const Node& record : data.unknown_records) {
    if (record.xref) taken.emplace(strip_at_signs(*record.xref));
  }
  std::unordered_map<std::string, std::string> by_text;  // one record for each distinct text
  std::size_t next = 1;
  visit_citation_lists(data, [&](std::vector<SourceRef>& list) {
    for (SourceRef& citation : list) {
      if (!is_in_place(citation)) continue;
      auto [found, added] = by_text.try_emplace(citation.text->str());
      if (added) {
        // The counter runs on across all lists, so names given here cannot repeat and need not be
        // added to the taken ones.
        do {
          found->second = "SX" + std::to_string(next++);
        } while (taken.contains(found->second));
        // Growing the source list is possible during the walk because the visited citation lists
        // do not lie in it.
        SourRecord& source = data.sources.emplace_back();
        source.xref = found->second;
        source.title = *citation.text;
      }
      citation.source = found->second;
      citation.text.reset();
    }
  });
}

// The answer holds only for the data as it stands, so it has to be asked for after the steps that
// add or rename records. With "U1" and "U3" in use it is "U2".
std::string submitter_xref(const GedcomData& data) {
  // Only identifiers of the form U<n> can be in the way.
  std::unordered_set<std::string_view> used;
  auto add = [&](std::string_view xref) {
    if (xref.starts_with('U')) used.insert(xref);
  };
  for (const auto& r : data.individuals) add(r.xref);
  for (const auto& r : data.families) add(r.xref);
  for (const auto& r : data.sources) add(r.xref);
  for (const auto& r : data.repositories) add(r.xref);
  for (const auto& [xref, text] : data.notes) add(xref);
  for (const auto& m : data.media) {
    if (m.xref) add(*m.xref);
  }
  for (const Node& record : data.unknown_records) {
    if (record.xref) add(strip_at_signs(*record.xref));
  }
  for (std::size_t n = 1;; ++n) {
    std::string xref = "U" + std::to_string(n);
    if (!used.contains(xref)) return xref;
  }
}

// "@I1@" is a pointer; "@@" is too short, and "@a@b@" has an "@" inside.
bool is_pointer(std::string_view value) {
  return value.size() > 2 && value.front() == '@' && value.back() == '@' &&
         value.substr(1, value.size() - 2).find('@') == std::string_view::npos;
}

// Turns each inline note whose whole text equals that of a note record into a pointer to it. The
// values in `notes` must be identifiers with their "@", since they are put in as they are.
void link_shared_notes(Node& record, const SharedNoteLinks& notes, bool gedcom7) {
  walk_lines(record, [&](Node& line) {
    if (line.tag != "NOTE" && line.tag != "SNOTE") return;
    if (line.value && is_pointer(*line.value)) return;
    const std::optional<std::string> text = line.text_value();
    if (!text) return;
    const auto it = notes.find(*text);
    if (it == notes.end()) return;
    line.value = it->second;
    line.tag = gedcom7 ? "SNOTE" : "NOTE";
    // The continuation lines belonged to the text that the pointer now replaces; other sub-lines
    // of the note stay.
    std::erase_if(line.children,
                  [](const Node& child) { return child.tag == "CONT" || child.tag == "CONC"; });
  });
}

// Where "@VOID@" is not among the known records, the line loses its pointer but stays, and so
// keeps sub-lines such as PEDI or PAGE.
bool unpoint_void_link(Node& line, const std::unordered_set<std::string>& records) {
  if (line.value != "@VOID@" || (line.tag != "FAMC" && line.tag != "SOUR") ||
      records.contains("@VOID@")) {
    return false;
  }
  line.value.reset();
  return true;
}

// Continuation lines are text, whatever their value looks like.
void drop_dangling_pointers(Node& record, const std::unordered_set<std::string>& records) {
  // This has to come before the erasing, which would otherwise remove these lines as dangling
  // pointers together with their sub-lines.
  for (Node& child : record.children) unpoint_void_link(child, records);
  std::erase_if(record.children, [&](const Node& child) {
    return child.value && is_pointer(*child.value) && child.tag != "CONC" && child.tag != "CONT" &&
           !records.contains(*child.value);
  });
  // A dropped line takes its sub-lines with it, so only the lines that remain are searched
  // further.
  for (Node& child : record.children) drop_dangling_pointers(child, records);
}

}  // namespace kvr_gedcom
