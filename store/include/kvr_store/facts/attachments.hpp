// The rows attached to records by kind and id instead of by foreign key (notes, citation links,
// media links, tag links, research tasks, web links and record notes): which table accepts
// which kind of owner, the owners a person or couple deletion touches, and imaging, moving,
// deleting and counting what is attached to them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::attachments {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

enum class AttachmentTable : std::uint8_t {
  Note,
  CitationLink,
  MediaLink,
  TagLink,
  Task,
  WebLink,
  RecordNote,
};

// The table's name, e.g. "citation_link".
std::string_view table_name(AttachmentTable table);

// The attachment tables of people, couples and facts, in the order every image lists them.
inline constexpr std::array<AttachmentTable, 6> ATTACHMENT_TABLES = {
    AttachmentTable::Note,    AttachmentTable::CitationLink, AttachmentTable::MediaLink,
    AttachmentTable::TagLink, AttachmentTable::Task,         AttachmentTable::WebLink};
// What master sources, repositories and places carry besides their record notes.
inline constexpr std::array<AttachmentTable, 2> TASKS_AND_WEB_LINKS = {AttachmentTable::Task,
                                                                       AttachmentTable::WebLink};

// Whether the table's rows may point at records of the kind (its CHECK constraint).
bool table_applies(AttachmentTable table, LinkTargetKind kind);

// The writes below are only for use inside an edit frame (or an import), whose images make
// them undoable; each is all or nothing on its own.

// The attachments of one record as the user interface shows them.
struct AttachmentCounts {
  std::int64_t notes = 0;
  std::int64_t tasks_open = 0;
  std::int64_t tasks_total = 0;
  std::int64_t web_links = 0;
  std::int64_t media = 0;
  std::int64_t citations = 0;  // of a master source: its citations, not citation links
  bool operator==(const AttachmentCounts&) const = default;
};

Result<AttachmentCounts> attachment_counts(Store& store, const LinkTarget& target);

// How a list of attachments shows the record they belong to, and where to open it.
struct ResolvedTarget {
  LinkTarget target;
  std::string label;
  std::optional<std::int64_t> person_id;  // the person whose view shows the record
  std::optional<std::int64_t> source_id;  // of a citation: its master source
  std::string_view workspace;             // "people", "sources", "media" or "places"
  bool exists = false;
  bool operator==(const ResolvedTarget&) const = default;
};

// A deleted record reads "<Kind> #<id> (deleted)"; blank texts fall back to fixed labels
// ("Unnamed person", "Untitled source", ...). Only reads; only SQLite failures fail it.
Result<ResolvedTarget> resolve_target(Store& store, const LinkTarget& target);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const AttachmentCounts& counts);
void append_json(std::string& out, const ResolvedTarget& resolved);

}  // namespace kvr_store::attachments
