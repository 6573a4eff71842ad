// The data from which the user interface draws reports, charts and books: the snapshot of the
// tree's people and couples, the supplement of sources, notes, media, changes and fact types a
// report asks for, and the report definitions kept from an imported tree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/tools/report_rows.hpp"
#include "reports/snapshot_parts.hpp"

namespace kivora_app {
struct AppState;
}

namespace kivora_app::reports {

// One couple with its facts.
struct ReportCouple : kvr_store::report_rows::Couple {
  std::vector<kvr_core::model::Fact> facts;
  std::optional<std::string> auto_reference;
  bool operator==(const ReportCouple&) const = default;
};

struct ReportSnapshot {
  std::vector<kvr_store::PersonDetail> people;
  std::vector<ReportCouple> couples;
  std::vector<kvr_store::report_rows::FactCitation> citations;
  std::vector<kvr_store::report_rows::ChildLink> preferred_parents;
  bool operator==(const ReportSnapshot&) const = default;
};

struct ReportSource {
  std::int64_t id = 0;
  std::string title;
  std::string bibliography;
  std::optional<std::string> repository;  // the repository's name
  std::vector<kvr_store::report_rows::Link> links;
  bool operator==(const ReportSource&) const = default;
};

// The lists a report asked for; a list not asked for is absent and its key left out.
struct ReportSupplement {
  std::optional<std::vector<ReportSource>> sources;
  std::optional<std::vector<kvr_core::model::Note>> notes;
  std::optional<std::vector<kvr_store::report_rows::MediaItem>> media;
  std::optional<std::vector<kvr_store::report_rows::RecordNote>> record_notes;
  std::optional<std::vector<kvr_store::ChangeLogEntry>> changes;
  // "factTypes" in the JSON form
  std::optional<std::vector<kvr_store::report_rows::FactType>> fact_types;
  bool operator==(const ReportSupplement&) const = default;
};

// One report definition kept from an imported Family Tree Maker file.
struct ImportedPublication {
  std::int64_t ordinal = 0;
  std::optional<std::string> category;
  std::optional<std::string> type;
  std::optional<std::string> name;
  std::uint64_t xml_length = 0;  // characters of its layout and options XML
  std::vector<std::string> other_columns;
  bool operator==(const ImportedPublication&) const = default;
};

// --- Building them ---------------------------------------------------------------------------
// Each reads the tree only. A failure of a statement of its own is SQLite's text, one of a
// store operation the store's sentence; nothing partial is answered. In a privatized tree a
// living person keeps one name ("Living" and the surname) everywhere, the change list
// included, and neither they nor their couples bring notes, citations or media links, as in a
// privatized GEDCOM export.

// Every person's full record, every couple with its facts, every fact citation and every
// preferred parent link; no reference number is assigned by reading them.
Reply<ReportSnapshot> snapshot(kvr_store::Store& store);
// The lists named by `parts` ("sources", "media", "notes", "changes", "factTypes"; other names
// are ignored, repeats count once).
Reply<ReportSupplement> supplement(kvr_store::Store& store, const std::vector<std::string>& parts);
// The same on the calling window's tree.
Reply<ReportSnapshot> report_snapshot(AppState& state);
Reply<ReportSupplement> report_supplement(const std::vector<std::string>& parts, AppState& state);
// The calling window's snapshot read once and kept in parts (snapshot_parts.hpp), replacing the
// one it kept before; then its parts by number, each once, and its release when the page stops
// reading.
Reply<SnapshotHandle> report_snapshot_parts(AppState& state);
Reply<SnapshotPart> report_snapshot_part(std::int64_t handle, std::int64_t index, AppState& state);
Reply<void> report_snapshot_release(std::int64_t handle, AppState& state);

// The publications kept from a Family Tree Maker tree ("ftm:raw:Publication:<n>" settings),
// by their number <n>; rows that cannot be read are left out.
Reply<std::vector<ImportedPublication>> imported_publications(AppState& state);
Reply<std::vector<ImportedPublication>> imported_publications_of(kvr_store::Store& store);
std::optional<ImportedPublication> parse_publication(std::string_view name, std::string_view value);
// The trimmed, non-blank text of the first member, in name order, whose name is `key` in any
// ASCII case; nothing when that member is anything else.
std::optional<std::string> field_ignore_case(const kvr_core::json::Value& object,
                                             std::string_view key);

// --- JSON forms ------------------------------------------------------------------------------

void append_json(std::string& out, const ReportCouple& couple);
// Person by person, straight into `out`.
void append_json(std::string& out, const ReportSnapshot& snapshot);
void append_json(std::string& out, const ReportSource& source);
void append_json(std::string& out, const ReportSupplement& supplement);
void append_json(std::string& out, const ImportedPublication& publication);

}  // namespace kivora_app::reports

// The store's report rows as the report pages read them: "private" for `is_private`, "class"
// for a fact type's `fact_class`.
namespace kvr_store::report_rows {
void append_json(std::string& out, const FactCitation& citation);
void append_json(std::string& out, const ChildLink& link);
void append_json(std::string& out, const Link& link);
void append_json(std::string& out, const MediaItem& media);
void append_json(std::string& out, const RecordNote& note);
void append_json(std::string& out, const FactType& type);
}  // namespace kvr_store::report_rows
