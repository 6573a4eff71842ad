// The record readers that the mapping dispatches to, over the reader's own line trees.
#pragma once

#include "kvr_gedcom/reader.hpp"
#include "line_tree.hpp"

namespace kvr_gedcom::detail {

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
