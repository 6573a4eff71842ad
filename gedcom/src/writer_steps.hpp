// The pieces `write` is built from: the line writers, the fact, citation and extras writers,
// the identifier steps and the record writers, shared by the writer's source files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_gedcom/writer.hpp"
#include "date_lines.hpp"
#include "text_set.hpp"

namespace kvr_gedcom {

// --- Output lines ------------------------------------------------------------------------

// The text being built and the version it is written in.
struct Writer {
  std::string out;
  bool gedcom7 = false;
  DateLines dates = {};
  // When set, the identifiers of the records being written (without at signs) and the texts
  // of the note records: the lines keep `needs_final_pass` false while nothing they write
  // would be changed by the final pass (no pointer to a missing record, no note that repeats
  // a note record, no line out of the form the parser gives back).
  const TextSet* records = nullptr;
  const TextSet* note_texts = nullptr;
  bool needs_final_pass = true;
  // When set, `out` holds only the text not yet handed to it.
  TextSink* sink = nullptr;
  bool sink_stopped = false;
};

// "<level> <tag> <value>" or, without a value or with an empty one, "<level> <tag>". `tag` may
// carry a cross-reference in front ("@I1@ INDI"). Written as given, except that a line break
// inside the tag or value becomes a blank so that one call always gives one line.
void write_line(Writer& w, std::uint64_t level, std::string_view tag,
                std::optional<std::string_view> value = std::nullopt);

// A code of the user's own (a media form or medium, a parent type): one line like write_line,
// with a leading "@" doubled so that it reads back as text and is never taken for a pointer.
void write_code(Writer& w, std::uint64_t level, std::string_view tag, std::string_view code);

// A text that may span lines: each line break starts a "CONT" line one level deeper and, in
// GEDCOM 5.5.1, a line longer than 200 characters goes on in "CONC" lines. A value that begins
// with "@" is written with a doubled "@" so that it reads back as text, not as a pointer.
void write_text(Writer& w, std::uint64_t level, std::string_view tag, std::string_view text);

// A short value of the user's own: like write_text, but a line is never cut into "CONC" lines.
void write_value(Writer& w, std::uint64_t level, std::string_view tag, std::string_view text);

// A kept line tree, written at `level` and below whatever level its nodes carry.
void write_node(Writer& w, std::uint64_t level, const Node& node);

// "<level> _KVR_PRIVATE Y", the privacy mark written below a note line.
void write_private_mark(Writer& w, std::uint64_t level);

// --- Facts, citations and extension data -------------------------------------------------

using Identities = std::map<std::string, std::vector<std::int64_t>>;

// One fact or event, always at level 1.
void write_fact(Writer& w, const GFact& fact);

// Each citation with its first line at `level`; one with neither source nor text writes nothing.
void write_citation(Writer& w, std::uint64_t level, const std::vector<SourceRef>& citations);

// The extension lines and kept lines of an owner, as its last lines at `level`. Web links are
// tagged "WWW" when `standard_web_tag` is set, else "_WWW"; `identities` places kept lines
// that belong under one of the owner's known lines.
void write_extras(Writer& w, std::uint64_t level, const ExchangeExtras& extras,
                  bool standard_web_tag, const Identities& identities);

// Puts kept lines under the matching children of `node`.
void merge_nested_unknown(Node& node, const std::vector<NestedUnknown>& entries,
                          const Identities& identities);
bool nested_matches(const NestedUnknown& entry, const Node& line);
// The sub-type of a media form ("image/jpeg", "jpeg" and "jpg" all give "jpeg").
std::optional<std::string> normalize_form(const std::optional<std::string>& value);

// The "FORM" value of one media file in the given version.
std::string media_form(const GMediaFile& file, bool gedcom7);

// --- Identifiers and the final pass ------------------------------------------------------

// Gathers the media objects written inside other records into the working list, the media
// records of the output. The entries the list starts with stay as they are.
class MediaCollector {
 public:
  explicit MediaCollector(std::vector<GMedia>& working);

  // Moves the media objects with files of one owner list into the working list (equal ones
  // shared, new ones without identifier named "LM<n>") and leaves pointers behind; an empty
  // owner list is first made from `media_files`.
  void collect(std::vector<GMedia>& owned, const std::vector<Text>& media_files = {});

 private:
  std::optional<std::size_t> find(const GMedia& media) const;
  std::string fresh_xref() const;

  std::vector<GMedia>& working_;
  // Each working entry as it was collected (before it got an identifier), and an index of
  // them by files and description.
  std::vector<GMedia> collected_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
  std::unordered_set<std::string> xrefs_;
};

// Collects the media of every owner, in the order sources, unlinked citations, individuals,
// families.
void collect_all_media(GedcomData& data);

// Whether collecting media or renaming kept records would change anything.
bool needs_preparation(const GedcomData& data, bool gedcom7 = false);

// Whether GEDCOM 7.0 allows the identifier (without at signs): capital letters, digits and
// underscores only.
bool is_gedcom7_xref(std::string_view xref);

// Gives kept unknown records whose identifier is taken, or (for 7.0) not of 7.0's form, a
// fresh "LX<n>" one and rewrites the kept pointers to them.
void rename_kept_xrefs(GedcomData& data, bool gedcom7);

// Whether a citation describes its source in place, which GEDCOM 7.0 cannot write.
bool has_sources_in_place(const GedcomData& data);

// Makes each distinct text of a source described in place a source record of its own ("SX<n>",
// the text its title), as the import does, and points the citations to it.
void make_source_records(GedcomData& data);

// "U<n>", the first that no record uses.
std::string submitter_xref(const GedcomData& data);

// A value of the form "@X@" with no other "@".
bool is_pointer(std::string_view value);

// Joined note text to the pointer of the first note record carrying it.
using SharedNoteLinks = std::unordered_map<std::string, std::string>;
// Turns inline notes below `record` that repeat a shared note into pointers to it.
void link_shared_notes(Node& record, const SharedNoteLinks& notes, bool gedcom7);
// A FAMC or SOUR line pointing to nothing ("@VOID@"): where that is no record of `records`
// (before 7.0) the structure is written without its pointer, a FAMC with its PEDI, a SOUR
// with its PAGE, and read back as the same kept line.
bool unpoint_void_link(Node& line, const std::unordered_set<std::string>& records);
// Removes the lines below `record` whose value points to no record of `records` (pointers with
// "@"), with their sub-lines, but for `unpoint_void_link`; CONT and CONC lines are text and
// always stay.
void drop_dangling_pointers(Node& record, const std::unordered_set<std::string>& records);

}  // namespace kvr_gedcom

namespace kvr_gedcom::writer_steps {

// write_text or write_value of a field that is present.
inline void write_optional_text(Writer& w, std::uint64_t level, std::string_view tag,
                                const OptionalText& value) {
  if (value) write_text(w, level, tag, *value);
}
inline void write_optional_value(Writer& w, std::uint64_t level, std::string_view tag,
                                 const OptionalText& value) {
  if (value) write_value(w, level, tag, *value);
}

// "@<xref>@".
std::string pointer(std::string_view xref);

// "<level> <tag> @<xref>@"; an empty xref gives the line without value, never "@@".
void write_pointer(Writer& w, std::uint64_t level, std::string_view tag, std::string_view xref);

// "<level> OBJE @<xref>@" for each media object that has an identifier.
void write_media_pointers(Writer& w, std::uint64_t level, const std::vector<GMedia>& media);

// Each note as its own "NOTE" text, the privacy mark below those whose flag is set (a missing
// flag counts as not private).
void write_notes(Writer& w, std::uint64_t level, const std::vector<Text>& notes,
                 const std::vector<bool>& flags);

void write_individual(Writer& w, const IndiRecord& person);
void write_family(Writer& w, const FamRecord& family);
void write_repository(Writer& w, const RepoRecord& repository);
void write_source(Writer& w, const SourRecord& source);
void write_note_record(Writer& w, std::string_view xref, std::string_view text);
void write_media_record(Writer& w, const GMedia& media);

// Reads the first text back and writes it anew: inline notes that repeat a note record point
// to it, and lines pointing to no record are gone. A text that does not parse stays as it is.
void final_pass(Writer& w);

}  // namespace kvr_gedcom::writer_steps
