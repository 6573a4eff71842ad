// Citations as undoable edits: saving one with its template values and generated texts,
// linking it to the records it supports, unlinking and deleting it, and reading its template.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/sources/citation_extras.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

using kvr_core::source_templates::ValueMap;

// "Save citation": a new citation (no id) or an existing one. With `template_id` the source
// must use exactly that template. `field_values` are the citation's own values as the form
// gives them; when they are absent the stored ones stay as they are. With `link` a new
// citation is linked to the input's target and the images cover its links and extra.
Result<std::int64_t> save_citation_impl(Store& store, std::optional<std::int64_t> id,
                                        const CitationInput& input,
                                        const std::optional<std::string>& template_id,
                                        const std::optional<ValueMap>& field_values,
                                        const std::optional<CitationExtra>& extra, bool link);

// The stored values a save keeps: those of the template's shared fields.
ValueMap template_value_filter(const ValueMap& stored,
                               const kvr_core::source_templates::SourceTemplate* source_template);

// "Link citation": links or, for a pair already linked, changes the certainty (clamped 0..3).
Result<void> link_citation(Store& store, std::int64_t citation_id, std::int64_t target_id,
                           kvr_core::model::LinkTargetKind kind, std::int64_t certainty);
// "Unlink citation"; a missing link changes nothing.
Result<void> unlink_citation(Store& store, std::int64_t citation_id, std::int64_t target_id,
                             kvr_core::model::LinkTargetKind kind);
// "Delete citation" with its links, record note, media links, tasks, web links and settings;
// a missing citation changes nothing.
Result<void> delete_citation(Store& store, std::int64_t citation_id);

// The template id of the citation's source and the citation's own values; none when the source
// has no template.
Result<std::optional<std::pair<std::string, ValueMap>>> citation_template(Store& store,
                                                                          std::int64_t citation_id);

}  // namespace kvr_store::workflows
