#include "kvr_gedcom/reader.hpp"

#include <algorithm>
#include <array>

#include "extras_internal.hpp"
#include "fact_tags.hpp"
#include "kvr_gedcom/extras.hpp"
#include "node_util.hpp"
#include "reader_internal.hpp"

namespace kvr_gedcom {

using detail::first_child;
using detail::first_text;
using detail::marked_private;
using detail::xref_of;

namespace {

constexpr std::array<std::string_view, 7> kSourceKnown = {"TITL", "AUTH", "PUBL", "TEXT",
                                                          "REPO", "NOTE", "OBJE"};
constexpr std::array<std::string_view, 5> kRepositoryKnown = {"NAME", "ADDR", "PHON", "EMAIL",
                                                              "NOTE"};
constexpr std::array<std::string_view, 6> kFamilyLinks = {"HUSB", "WIFE", "CHIL",
                                                          "NOTE", "OBJE", "SOUR"};

bool is_couple_fact(std::string_view tag) {
  return tag == "EVEN" || tag == "FACT" || tag == "REFN" || detail::is_couple_tag(tag);
}

// Exactly the lines the family reader maps: a line listed here but not read would be lost,
// and one read but not listed would be written twice.
bool is_family_known(std::string_view tag) {
  for (std::string_view link : kFamilyLinks) {
    if (tag == link) return true;
  }
  return is_couple_fact(tag);
}

std::vector<std::string> note_texts(const Node& record) {
  std::vector<std::string> texts;
  for (const Node& child : record.children) {
    if (child.tag != "NOTE") continue;
    if (auto text = child.text_value()) texts.push_back(std::move(*text));
  }
  return texts;
}

// The first line with `tag`, as a cross-reference; absent when that line has no value.
std::optional<std::string> first_pointer(const Node& record, std::string_view tag) {
  const Node* line = first_child(record, tag);
  if (!line || !line->value) return std::nullopt;
  return detail::strip_at(*line->value);
}

FamRecord read_family(const Node& record) {
  FamRecord family;
  family.xref = xref_of(record.xref);
  family.extras = detail::exchange_extras_if(record, is_family_known);
  family.husband = first_pointer(record, "HUSB");
  family.wife = first_pointer(record, "WIFE");
  for (const Node& line : record.children) {
    if (line.tag == "CHIL") {
      if (line.value) family.children.push_back(detail::strip_at(*line.value));
    } else if (is_couple_fact(line.tag)) {
      GFact fact = read_fact(line);
      if (fact.tag == "REFN") fact.tag = "REFNU";
      family.facts.push_back(std::move(fact));
    }
  }
  detail::read_notes(record, family.notes, family.notes_private, family.extras.note_positions);
  family.media = detail::media_lines(record, &family.media_files);
  family.citations = read_citations(record);
  return family;
}

SourRecord read_source(const Node& record) {
  SourRecord source;
  source.xref = xref_of(record.xref);
  source.extras = exchange_extras(record, kSourceKnown);
  source.title = first_text(record, "TITL");
  source.author = first_text(record, "AUTH");
  source.publication = first_text(record, "PUBL");
  source.text = first_text(record, "TEXT");
  if (const Node* repository = first_child(record, "REPO")) {
    if (repository->value) source.repository = detail::strip_at(*repository->value);
    source.call_number = first_text(*repository, "CALN");
  }
  source.notes = note_texts(record);
  source.media = detail::media_lines(record);
  return source;
}

RepoRecord read_repository(const Node& record) {
  RepoRecord repository;
  repository.xref = xref_of(record.xref);
  repository.extras = exchange_extras(record, kRepositoryKnown);
  repository.extras.record_note.reset();
  for (const std::string& text : note_texts(record)) {
    auto& note = repository.extras.record_note;
    note = note ? *note + "\n\n" + text : text;
  }
  repository.name = first_text(record, "NAME");
  repository.address = first_text(record, "ADDR");
  repository.phone = first_text(record, "PHON");
  repository.email = first_text(record, "EMAIL");
  return repository;
}

// Shared notes under an individual's own NOTE lines stay references; deeper ones are inlined.
void inline_record_notes(Node& record, const SharedNoteMap& shared_notes) {
  if (record.tag != "INDI") {
    inline_shared_notes(record, shared_notes);
    return;
  }
  for (Node& line : record.children) {
    if (line.tag == "SNOTE") {
      line.tag = "NOTE";
    } else if (line.tag != "NOTE") {
      inline_shared_notes(line, shared_notes);
    }
  }
}

void map_record(const Node& record, const SharedNoteMap& shared_notes, GedcomData& data) {
  const std::string_view tag = record.tag;
  if (tag == "INDI") {
    data.individuals.push_back(detail::read_individual(record, shared_notes));
  } else if (tag == "FAM") {
    data.families.push_back(read_family(record));
  } else if (tag == "SOUR") {
    data.sources.push_back(read_source(record));
  } else if (tag == "REPO") {
    data.repositories.push_back(read_repository(record));
  } else if (tag == "OBJE") {
    data.media.push_back(read_media(record));
  } else if (tag == "NOTE" || tag == "SNOTE") {
    if (auto text = record.text_value()) data.notes.emplace_back(xref_of(record.xref), *text);
  } else if (tag == "_KVR_CITATION") {
    auto citations = read_citations(record);
    std::move(citations.begin(), citations.end(), std::back_inserter(data.citations));
  } else if (tag != "SUBM") {
    data.unknown_records.push_back(record);
    data.unknown_record_tags.push_back(record.tag);
  }
}

}  // namespace

SharedNoteMap shared_note_map(const std::vector<Node>& records) {
  SharedNoteMap notes;
  for (const Node& record : records) {
    if ((record.tag != "NOTE" && record.tag != "SNOTE") || !record.xref) continue;
    if (auto text = record.text_value()) {
      notes[detail::strip_at(*record.xref)] = {std::move(*text), marked_private(record)};
    }
  }
  return notes;
}

void inline_shared_notes(Node& node, const SharedNoteMap& notes) {
  if (notes.empty()) return;
  for (Node& child : node.children) {
    // A value escaped with "@@" is text, never a pointer.
    if ((child.tag == "NOTE" || child.tag == "SNOTE") && child.value &&
        !child.value->starts_with("@@")) {
      auto shared = notes.find(detail::strip_at(*child.value));
      if (shared != notes.end()) {
        child.tag = "NOTE";
        // Escaped again, so that a shared text beginning with "@" stays text.
        const std::string& text = shared->second.text;
        child.value = text.starts_with('@') ? "@" + text : text;
        if (shared->second.is_private && !marked_private(child)) {
          child.children.push_back(Node{child.level + 1, std::nullopt, "_KVR_PRIVATE", "Y", {}});
        }
      }
    }
    inline_shared_notes(child, notes);
  }
}

namespace {

// Room for every record up front: growing lists of large records would briefly hold two
// copies of the list.
void reserve_records(const std::vector<Node>& records, GedcomData& data) {
  std::size_t individuals = 0, families = 0, sources = 0;
  for (const Node& record : records) {
    individuals += record.tag == "INDI";
    families += record.tag == "FAM";
    sources += record.tag == "SOUR";
  }
  data.individuals.reserve(individuals);
  data.families.reserve(families);
  data.sources.reserve(sources);
}

// Whether inlining changes the record: without shared notes it only renames the SNOTE lines of
// an individual, which must still be read as note references.
bool changed_by_inlining(const Node& record, const SharedNoteMap& shared_notes) {
  if (!shared_notes.empty()) return true;
  return record.tag == "INDI" &&
         std::ranges::any_of(record.children, [](const Node& line) { return line.tag == "SNOTE"; });
}

std::vector<Node> header_extensions(const Node& header) {
  std::vector<Node> lines;
  for (const Node& line : header.children) {
    if (line.tag.starts_with('_') || line.tag == "SCHMA") lines.push_back(line);
  }
  return lines;
}

}  // namespace

GedcomData to_domain(const ParsedGedcom& parsed) {
  GedcomData data;
  data.header_extensions = header_extensions(parsed.header);
  const SharedNoteMap shared_notes = shared_note_map(parsed.records);
  reserve_records(parsed.records, data);
  for (const Node& record : parsed.records) {
    if (!changed_by_inlining(record, shared_notes)) {
      map_record(record, shared_notes, data);
      continue;
    }
    // One record copied at a time, so the input stays as it was without a second whole tree.
    Node copy = record;
    inline_record_notes(copy, shared_notes);
    map_record(copy, shared_notes, data);
  }
  return data;
}

GedcomData to_domain(ParsedGedcom&& parsed) {
  GedcomData data;
  data.header_extensions = header_extensions(parsed.header);
  const SharedNoteMap shared_notes = shared_note_map(parsed.records);
  reserve_records(parsed.records, data);
  for (Node& record : parsed.records) {
    inline_record_notes(record, shared_notes);
    map_record(record, shared_notes, data);
    record = Node{};  // the lines of a mapped record are no longer needed
  }
  return data;
}

}  // namespace kvr_gedcom
