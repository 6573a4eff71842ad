// Master sources and repositories as undoable edits: saving, deleting, and replacing a
// duplicate by the record that stays, which takes over everything that pointed at the
// duplicate before the duplicate is deleted. Each returns the id of the record it saved,
// deleted or kept.
#pragma once

#include <cstdint>
#include <optional>

#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

// "Save source": edits the source with that id (its citations' generated texts follow), or
// creates one. The title is stored trimmed; a blank title is refused.
Result<std::int64_t> save_source(Store& store, std::optional<std::int64_t> id,
                                 const MasterSourceInput& input);
// "Delete source", with its record note, media links, tasks, web links, template link and kept
// GEDCOM data; refused while citations use it.
Result<std::int64_t> delete_source(Store& store, std::int64_t id);
// "Replace source": the citations, media links, tasks, web links and record note of `old_id`
// move to `new_id`, then `old_id` is deleted. A media item linked to both keeps one link.
Result<std::int64_t> replace_source(Store& store, std::int64_t old_id, std::int64_t new_id);

// "Save repository": edits the repository with that id (the generated texts of its sources'
// citations follow), or creates one. `input.id` is not read.
Result<std::int64_t> save_repository(Store& store, std::optional<std::int64_t> id,
                                     const kvr_core::model::Repository& input);
// "Delete repository", with its record note, tasks, web links and kept GEDCOM data; refused
// while a source uses it.
Result<std::int64_t> delete_repository(Store& store, std::int64_t id);
// "Replace repository": its sources, tasks, web links and record note move to `new_id`, then
// `old_id` is deleted.
Result<std::int64_t> replace_repository(Store& store, std::int64_t old_id, std::int64_t new_id);

}  // namespace kvr_store::workflows
