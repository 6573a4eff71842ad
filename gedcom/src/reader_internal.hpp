// The record readers that the mapping dispatches to, over the reader's own line trees.
#pragma once

#include "kvr_gedcom/reader.hpp"
#include "line_tree.hpp"

namespace kvr_gedcom::detail {

// A text smaller than this is read on one thread; a larger one in parts of about this size
// (each beginning with a record), several at once, and the parts' records, warnings and first
// fault put together as one reading of the whole gives them.
inline constexpr std::size_t PART_BYTES = std::size_t{1} << 20;

// `read_records` and `read_gedcom` in parts of `part_bytes`.
std::expected<GedcomData, GedcomError> read_records(std::string_view text, bool keep_whitespace,
                                                    std::size_t part_bytes);
std::expected<GedcomData, GedcomError> read_gedcom(std::string_view bytes, bool keep_whitespace,
                                                   std::size_t part_bytes);
std::expected<GedcomData, GedcomError> read_gedcom(std::string&& bytes, bool keep_whitespace,
                                                   std::size_t part_bytes);

// Each reader fills a record that is as new, in place: the records are large, and a
// temporary would be moved and dropped.
void fill_individual(LineRef record, const SharedNoteMap& shared_notes, IndiRecord& person);
void fill_fact(LineRef line, GFact& fact);
void fill_citation(LineRef line, SourceRef& citation);
void fill_media(LineRef node, GMedia& media);

std::vector<SourceRef> citations_of(LineRef node);

// The texts of the NOTE children of `node` that have one, each with its privacy flag and its
// place among the NOTE lines.
void read_notes(LineRef node, std::vector<Text>& texts, std::vector<bool>& private_flags,
                std::vector<std::size_t>& positions);

// One media object per OBJE child of `node`; with `files`, the text of each one's first FILE
// line is added there.
std::vector<GMedia> media_lines(LineRef node, std::vector<Text>* files = nullptr);

}  // namespace kvr_gedcom::detail
