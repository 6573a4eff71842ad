// The line tree of a GEDCOM file as records: individuals, families, sources, repositories,
// media, note records, kept citations, and unknown records kept whole. What it does not map it
// leaves out or keeps in the records' extras. Every pointer to a shared note gets the note's
// text (in memory one block for all of them) and an individual's own pointers become note
// rows of the import: counted in full, the copies of a file may come to 16 times its size
// plus 64 MiB, far beyond what real files need. A file whose copies would pass that fails
// with GedcomError::Parse "line N: shared notes are referenced too often to read this file",
// N the line of the pointer that passed it.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kvr_core/string_map.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom {

// Lines are numbered as in a file that begins with its header.
Result<GedcomData> to_domain(const ParsedGedcom& parsed);
// The same records; the lines of each record are released as soon as it is mapped, so that
// the tree and the records of a large file need not be held in full at the same time.
Result<GedcomData> to_domain(ParsedGedcom&& parsed);
// The decoded text of a file read straight into records: the same records as `to_domain` of
// `parse`, and its faults, without ever holding the lines of the whole file.
Result<GedcomData> read_records(std::string_view text, bool keep_whitespace);
// The bytes of a file into records: `decode`, then `read_records`; bytes that decode to
// themselves (but for a byte-order mark) are read where they lie, without a decoded copy.
Result<GedcomData> read_gedcom(std::string_view bytes, bool keep_whitespace);
// The same, taking the bytes: the text is let go as its records are read (a decoded file's
// bytes once decoded), so that a large file and its records are not held in full at once.
Result<GedcomData> read_gedcom(std::string&& bytes, bool keep_whitespace);

// One fact or event line.
GFact read_fact(const Node& line);
// One SOUR citation line.
SourceRef read_citation(const Node& line);
// One citation per SOUR child of `node`, in order.
std::vector<SourceRef> read_citations(const Node& node);
// An OBJE record, pointer line or media object described in place.
GMedia read_media(const Node& node);

struct SharedNote {
  Text text;
  bool is_private = false;

  bool operator==(const SharedNote&) const = default;
};

// NOTE and SNOTE records with a cross-reference and text, by xref without at signs; looked up
// with any form of a text.
using SharedNoteMap = kvr_core::StringMap<SharedNote>;

SharedNoteMap shared_note_map(const std::vector<Node>& records);

// Replaces pointers to shared notes below `node` by the note's text, at every depth, and
// marks them private where the shared note is.
void inline_shared_notes(Node& node, const SharedNoteMap& notes);

}  // namespace kvr_gedcom
