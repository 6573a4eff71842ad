// Source templates in the tree: whether its schema has the layout of one template per source,
// completing listed templates with what the tree adds to them, and the undoable template
// writes of that layout.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/sources/citation_extras.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::source_templates {

using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::ValueMap;

// The schema migration that brought one template per source and per-citation values.
inline constexpr std::int64_t TEMPLATE_SCHEMA_VERSION = 14;

// "Save source template": checks the template (its id, name and bibliography format, its
// field keys and labels, the names its formats use) and creates it or replaces the stored one
// with the same id, moving the values of fields whose per-citation flag changed and refreshing
// the generated texts of the sources that use it; its row id.
Result<std::int64_t> save_template(Store& store, const SourceTemplate& source_template);
// The keys of `fields`, in their order, whose per-citation flag changed to `per_citation` from
// the flag `old_flags` held for them; new keys are not among them.
std::vector<std::string> field_keys(
    std::span<const kvr_core::source_templates::TemplateField> fields, bool per_citation,
    const std::map<std::string, bool>& old_flags);

// --- Composite saves -------------------------------------------------------------------
// Each chains edits that journal on their own and leaves exactly one entry for all of them
// (none when nothing changed).

// "Save source": the source (created when `id` is none), then its template (none removes it),
// then, with a template, its template values. The source's id.
Result<std::int64_t> save_source_with_template(Store& store, std::optional<std::int64_t> id,
                                               const MasterSourceInput& input,
                                               const std::optional<std::string>& template_id,
                                               const ValueMap& values);
// "Add templated citation": gives the source the template and its source values, and creates
// an ordinary citation holding the rest; the citation's id.
Result<std::int64_t> save_legacy_api_citation(Store& store, std::int64_t master_source_id,
                                              std::string_view template_id, const ValueMap& values);

// --- Template tables ------------------------------------------------------------------

// "Delete source template": only a custom template that no source, staged citation or open
// legacy question uses.
Result<void> delete_template(Store& store, std::string_view template_id);

// --- Value maps ------------------------------------------------------------------------
// A value map is stored as compact JSON, keys in byte order, every value a string.

// The template id of the source's template, or none.
Result<std::optional<std::string>> source_template(Store& store, std::int64_t source_id);
// The members of a JSON object as texts (null members dropped, other non-strings as their
// JSON text); anything else is the empty map.
ValueMap parse_values(std::string_view text);
// The stored form of a map.
std::string values_json(const ValueMap& values);
// The source's stored shared values (empty without a template link).
Result<ValueMap> stored_values(Store& store, std::int64_t source_id);
// The values that formats and checks read: the source's publication columns, then its stored
// values, then `overrides`; the first non-blank value of a key wins, except that a non-blank
// override of a per-citation key suppresses the stored value.
Result<ValueMap> effective_values(Store& store, std::int64_t source_id, const ValueMap& overrides);

// --- Generated citation texts ----------------------------------------------------------
// These write without a savepoint or journal entry of their own: only for use inside an edit
// frame.

// Renders again the footnote and short text of the source's citations (or of one) whose texts
// are still those its current template generated.
Result<void> regenerate_citation_text(Store& store, std::int64_t source_id,
                                      std::optional<std::int64_t> citation_id);
Result<void> refresh_citation(Store& store, std::int64_t citation_id);

// One citation as copy and paste carry it; the JSON columns as stored.
struct CitationClipboard {
  std::int64_t master_source_id = 0;
  std::optional<std::string> page_number;
  std::optional<std::string> comment;
  bool include_comment = false;
  std::optional<std::string> footnote;
  std::optional<std::string> abbreviated;
  std::string template_values;
  workflows::CitationExtra extra;
  std::int64_t certainty = 0;  // the highest of its links, 0 without links
  std::optional<std::string> template_generated;
  bool operator==(const CitationClipboard&) const = default;
};

Result<CitationClipboard> citation_clipboard(Store& store, std::int64_t citation_id);

// The images of a citation, its links and its extra (none for id -1).
Result<RowImages> citation_snapshot(Store& store, std::int64_t citation_id);
// A new citation from the clipboard as one edit under `label`: its extra written, linked to
// `target` when given with the certainty held to 0..3, and its generated texts rendered. The
// new citation's id.
Result<std::int64_t> paste_citation(Store& store, std::string_view label,
                                    const CitationClipboard& clipboard,
                                    const std::optional<kvr_core::model::LinkTarget>& target,
                                    std::int64_t certainty);

// The reply of a copy: the citation's data and the id of the tree it came from ("unknown" when
// the tree has none). Assembled as a generic object, so it is sent through
// `json::to_sorted_text`, its keys and those of every object inside it sorted.
struct CopiedCitation {
  CitationClipboard data;
  std::string tree_id;
  bool operator==(const CopiedCitation&) const = default;
};

// --- Imported template data ------------------------------------------------------------

// The source's own `template_data`, else the first "ftm:master-source:" setting naming it.
Result<std::optional<std::string>> native_template_data(Store& store, std::int64_t source_id);
// Master-source id to the text of the first "ftm:master-source:" setting (by name) naming it.
Result<std::map<std::int64_t, std::string>> native_template_index(Store& store);

// --- Template value writers -----------------------------------------------------------

// "Edit source template fields": the values of the source's template fields. Standard values
// only fill empty source columns (a differing one is kept in a legacy row; a repository name
// that names no repository is kept as the shared value "repository"); shared field values are
// stored on the source; other keys are ignored. The citations' generated texts follow.
Result<void> save_source_values(Store& store, std::int64_t source_id, const ValueMap& values);
// "Change source template": links the source to the template (none removes the link) and
// marks its conflicts resolved; stored values the new template has no shared field for are
// kept in a legacy row. Choosing the template the source has, with no open conflict, does
// nothing.
Result<void> set_source_template(Store& store, std::int64_t source_id,
                                 const std::optional<std::string>& template_id);

// --- Per-citation fields and template state --------------------------------------------

// Moves one source's stored values after fields changed sides: shared values of
// `to_per_citation` keys into citations lacking them (kept in a legacy row when a citation
// disagrees or none exists), and per-citation values that all citations share into the
// source. Only for use inside an edit frame.
Result<void> move_shared_values(Store& store, std::string_view template_id, std::int64_t source_id,
                                const std::vector<std::string>& to_per_citation,
                                const std::vector<std::string>& to_shared);

// What the source editor shows of a source's template.
struct SourceTemplateState {
  std::optional<std::string> template_id;
  ValueMap field_values;
  std::vector<std::string> conflicts;  // the unresolved questions
  std::vector<std::string> legacy;     // "<origin>: <payload>", then any imported data
  bool operator==(const SourceTemplateState&) const = default;
};

Result<SourceTemplateState> state(Store& store, std::int64_t source_id);

// --- Bibliography ----------------------------------------------------------------------

// One line of the source bibliography.
struct SourceBibliography {
  std::int64_t source_id = 0;
  std::optional<std::string> template_id;  // the template that formatted the text
  std::optional<std::string> category;     // that template's category, when not blank
  std::string text;
  bool operator==(const SourceBibliography&) const = default;
};

// Every source once, by its text in lower case (code-point order), then by id.
Result<std::vector<SourceBibliography>> bibliography_entries(Store& store);
// The source's line: its template's bibliography format, or the plain text when it has no
// template the tree knows.
Result<SourceBibliography> bibliography_entry(Store& store,
                                              const kvr_core::model::MasterSource& source);
// "Author. Title. Place: Publisher, Date." from the parts the source has.
Result<std::string> plain_bibliography_text(Store& store,
                                            const kvr_core::model::MasterSource& source);

// --- JSON forms ------------------------------------------------------------------------
// Keys in declaration order, absent values as null, value maps in key order.

void append_json(std::string& out, const CitationClipboard& clipboard);
void append_json(std::string& out, const CopiedCitation& copied);
void append_json(std::string& out, const SourceTemplateState& state);
void append_json(std::string& out, const SourceBibliography& entry);

// `master_source_id`, `include_comment`, `template_values` (a JSON text, so a string) and
// `extra` are required; `certainty` defaults to 0 and refuses null; the other texts are optional.
kvr_core::json::Result<CitationClipboard> read_citation_clipboard(
    const kvr_core::json::Value& value);

}  // namespace kvr_store::source_templates

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::source_templates::CitationClipboard> {
  Result<kvr_store::source_templates::CitationClipboard> operator()(const Value& v) const {
    return kvr_store::source_templates::read_citation_clipboard(v);
  }
};
}  // namespace kvr_core::json
