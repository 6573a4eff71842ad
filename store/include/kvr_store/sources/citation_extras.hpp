// The extras of a citation kept beside its row, in the setting "citation-extra:<id>": research
// guidance, a web address and whether it is shown, and a free reference note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kvr_core/json.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

using kvr_core::source_templates::CitationGuidance;

struct CitationExtra {
  std::optional<CitationGuidance> guidance;
  std::optional<std::string> web_address;
  bool include_web = false;
  std::optional<std::string> reference_note;
  bool operator==(const CitationExtra&) const = default;
};

// The setting's name for the citation.
std::string citation_extra_name(std::int64_t citation_id);

// The JSON form, also the stored one: the four members in order, absent ones as null.
void append_json(std::string& out, const CitationExtra& extra);
// Every member has a default: {} reads; null is refused for `include_web` and the guidance
// texts, and a member given twice refuses the record.
kvr_core::json::Result<CitationExtra> read_citation_extra(const kvr_core::json::Value& value);

// The stored form, compact.
std::string citation_extra_json(const CitationExtra& extra);
// Members in any order or an array of them; text that does not read gives the empty extra.
CitationExtra parse_citation_extra(std::string_view text);

// The empty extra when the citation has none, or its stored text cannot be read.
Result<CitationExtra> citation_extra(Store& store, std::int64_t citation_id);
// The web address and reference note trimmed, blank ones absent: the form that is stored.
CitationExtra normal_citation_extra(const CitationExtra& extra);
// Trims the web address and reference note (blank ones become absent) and stores the extra, or
// removes the setting when nothing is left. Only for use inside an edit frame, or beside an
// image of the setting row taken by the caller.
Result<void> write_citation_extra(Store& store, std::int64_t citation_id,
                                  const CitationExtra& extra);

Result<bool> citation_exists(Store& store, std::int64_t citation_id);
// "Edit citation": write_citation_extra as one undoable edit.
Result<void> save_citation_extra(Store& store, std::int64_t citation_id,
                                 const CitationExtra& extra);

}  // namespace kvr_store::workflows

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::workflows::CitationExtra> {
  Result<kvr_store::workflows::CitationExtra> operator()(const Value& v) const {
    return kvr_store::workflows::read_citation_extra(v);
  }
};
}  // namespace kvr_core::json
