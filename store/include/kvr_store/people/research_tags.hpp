// Research tags: the named colour tags that people, couples and facts carry, their links, and
// the undoable edits that make and attach them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::tags {

// "Create research tag": the tag of that name, made with the colour when there is none yet.
Result<std::int64_t> create(Store& store, const std::string& name,
                            std::optional<std::int64_t> color);
// "Link research tag": fails for a kind tags cannot be attached to and for a missing target;
// a link already there stays as it is.
Result<void> link(Store& store, std::int64_t tag_id, const kvr_core::model::LinkTarget& target);
// "Unlink research tag".
Result<void> unlink(Store& store, std::int64_t tag_id, const kvr_core::model::LinkTarget& target);

// The record's tags.
Result<std::vector<kvr_core::model::Tag>> tags_of(Store& store,
                                                  const kvr_core::model::LinkTarget& target);
// Every tag, by name (case ignored).
Result<std::vector<kvr_core::model::Tag>> all(Store& store);

}  // namespace kvr_store::tags
