// The record readers that to_domain dispatches to.
#pragma once

#include "kvr_gedcom/reader.hpp"

namespace kvr_gedcom::detail {

IndiRecord read_individual(const Node& record, const SharedNoteMap& shared_notes);

// The texts of the NOTE children of `node` that have one, each with its privacy flag and its
// place among the NOTE lines.
void read_notes(const Node& node, std::vector<std::string>& texts, std::vector<bool>& private_flags,
                std::vector<std::size_t>& positions);

// One media object per OBJE child of `node`; with `files`, the text of each one's first FILE
// line is added there.
std::vector<GMedia> media_lines(const Node& node, std::vector<std::string>* files = nullptr);

}  // namespace kvr_gedcom::detail
