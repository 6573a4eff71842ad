// The citations of the calling window's tree: those of a record, a new one, and copy and paste.
// A copy is stamped with the id of its tree and pastes only into that tree.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "commands/sorted_reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::string_view FOREIGN_CLIPBOARD = "Copy a citation from the current tree first";

using kvr_store::source_templates::CitationClipboard;
using kvr_store::source_templates::CopiedCitation;

Reply<std::vector<kvr_core::model::Citation>> citations_for(
    const kvr_core::model::LinkTarget& target, AppState& state);
Reply<std::int64_t> create_citation(const kvr_store::CitationInput& input, AppState& state,
                                    AppHandle& app);

// {"data": the clipboard, "tree_id": the tree's id}; changes nothing.
Reply<Sorted<CopiedCitation>> copy_citation_data(std::int64_t citation_id, AppState& state);
// Refused with FOREIGN_CLIPBOARD unless `expected_tree_id` is the tree's id byte for byte.
// Pastes `data`, or without it the clipboard of citation `citation_id`; the new citation's id.
Reply<std::int64_t> paste_citation(std::int64_t citation_id,
                                   const std::optional<CitationClipboard>& data,
                                   const std::string& expected_tree_id,
                                   const std::optional<kvr_core::model::LinkTarget>& target,
                                   std::optional<std::int64_t> certainty, AppState& state,
                                   AppHandle& app);

// Checks the cited source and the target before anything is written, then pastes with the given
// certainty, else the clipboard's.
Reply<std::int64_t> paste_citation_edit(kvr_store::Store& store, const CitationClipboard& clipboard,
                                        const std::optional<kvr_core::model::LinkTarget>& target,
                                        std::optional<std::int64_t> certainty);

}  // namespace kivora_app::commands
