// Parent links as an import makes them: attaching a child to a couple where the first link
// always wins, the phrases that explain a duplicate link, and the check after an import that
// reports every link through which a person becomes their own ancestor. All of it runs on the
// import's connection inside its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvr_migrate/gedcom/import_state.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::relationships {

// The father's and the mother's nature of a link that was already there.
using Natures = std::pair<std::string, std::string>;

// Links the child to the couple with `nature` on both sides, or returns the natures of the link
// it already has there, which stays unchanged.
Result<std::optional<Natures>> attach_child(kvr_store::Store& store, std::int64_t relationship_id,
                                            std::int64_t child_id, std::string_view nature);

// "<child>, child of <partners> (<context>)"; people that cannot be read are "[missing
// person]", a couple without readable partners "no recorded parent". Never fails.
std::string describe(kvr_store::Store& store, std::int64_t child_id, std::int64_t relationship_id,
                     std::string_view context);

// The warning for a child met again in a couple: who, the kept link's natures and what became
// of the duplicate (`outcome`). Never fails.
std::string duplicate_attachment_message(kvr_store::Store& store, std::int64_t child_id,
                                         std::int64_t relationship_id, std::string_view context,
                                         const Natures& existing, std::string_view outcome);

// Walks every parent link of the tree and appends one warning for each link that closes an
// ancestor cycle; nothing is changed. The maps name the file's records in the warnings.
Result<void> check_ancestor_cycles(kvr_store::Store& store, std::vector<std::string>& warnings,
                                   const gedcom::IdMap& individuals, const gedcom::IdMap& families);

}  // namespace kvr_migrate::relationships
