// The Sources workspace of the calling window's tree: its sources, repositories and citations,
// each edit one undoable store operation followed by `changed`; the three citation lists, the
// usage list of a citation, and the undoable edit of a citation's extras.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::workspaces {

using kvr_core::model::LinkTarget;
using kvr_store::workflows::CitationExtra;

Reply<std::int64_t> save_source(std::optional<std::int64_t> source_id,
                                const kvr_store::MasterSourceInput& input, AppState& state,
                                AppHandle& app);
Reply<void> delete_source(std::int64_t source_id, AppState& state, AppHandle& app);
Reply<void> replace_source(std::int64_t source_id, std::int64_t with, AppState& state,
                           AppHandle& app);
Reply<std::int64_t> save_repository(std::optional<std::int64_t> repository_id,
                                    const kvr_core::model::Repository& input, AppState& state,
                                    AppHandle& app);
Reply<void> delete_repository(std::int64_t repository_id, AppState& state, AppHandle& app);
Reply<void> replace_repository(std::int64_t repository_id, std::int64_t with, AppState& state,
                               AppHandle& app);
Reply<std::vector<kvr_core::model::Repository>> list_repositories(AppState& state);
// A new citation is linked to the input's target, which must exist.
Reply<std::int64_t> save_citation(
    std::optional<std::int64_t> citation_id, const kvr_store::CitationInput& input,
    const std::optional<std::string>& template_id,
    const std::optional<kvr_core::source_templates::ValueMap>& field_values,
    const std::optional<CitationExtra>& extra, AppState& state, AppHandle& app);
Reply<void> delete_citation(std::int64_t citation_id, AppState& state, AppHandle& app);
Reply<void> link_citation(std::int64_t citation_id, const LinkTarget& target,
                          std::int64_t certainty, AppState& state, AppHandle& app);
Reply<void> unlink_citation(std::int64_t citation_id, const LinkTarget& target, AppState& state,
                            AppHandle& app);

// The citation lists, by citation id, each row with its template values and extras: of one
// source, of one target (with that link's certainty), and of the citations linked to nothing.
// The first failure is the whole answer.
Reply<std::vector<CitationRow>> source_citations(std::int64_t source_id, AppState& state);
Reply<std::vector<CitationRow>> target_citations(const LinkTarget& target, AppState& state);
Reply<std::vector<CitationRow>> unlinked_citations(AppState& state);
Reply<std::vector<UsageRow>> citation_usage(std::int64_t citation_id, AppState& state);
// "Edit citation": stores the extras (empty ones delete the setting row); an entry only when
// they changed, `changed` in any case. "Citation no longer exists" writes nothing.
Reply<void> save_citation_extra(std::int64_t citation_id, const CitationExtra& extra,
                                AppState& state, AppHandle& app);

}  // namespace kivora_app::workspaces
