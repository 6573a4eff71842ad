// The record readers that to_domain dispatches to.
#pragma once

#include "kvr_gedcom/reader.hpp"

namespace kvr_gedcom::detail {

IndiRecord read_individual(const Node& record, const SharedNoteMap& shared_notes);

}  // namespace kvr_gedcom::detail
