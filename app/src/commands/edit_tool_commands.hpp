// The editing tools as commands on the calling window's tree: colour coding, saved smart
// filters and their evaluation, fact types, find and replace, surname case, the order of
// children, compacting the file and the options of reference numbers. Each hands its work to
// one store operation and answers with its result or its sentence; the edits call `changed`
// after a success, and a failure sends nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/compact.hpp"
#include "kvr_store/facts/fact_types.hpp"
#include "kvr_store/families/child_order.hpp"
#include "kvr_store/filters/filters.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store/tools/color_coding.hpp"
#include "kvr_store/tools/find_replace.hpp"
#include "kvr_store/tools/surname_case.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::edit_tools {

Reply<std::vector<kvr_store::color_coding::PersonMarks>> color_marks(AppState& state);
Reply<std::vector<kvr_store::color_coding::ColorCode>> color_codes(AppState& state);
// The tree's codes after the change.
Reply<std::vector<kvr_store::color_coding::ColorCode>> set_color_code(
    std::int64_t person_id, kvr_store::color_coding::Scheme scheme,
    const std::vector<std::string>& colors, bool include_descendants, AppState& state,
    AppHandle& app);
Reply<void> clear_all_colors(AppState& state, AppHandle& app);

Reply<std::vector<kvr_store::filters::SmartFilter>> smart_filters(AppState& state);
// `label` is the undo label as the page gives it; the store supplies one when it is blank.
Reply<std::vector<kvr_store::filters::SmartFilter>> set_smart_filters(
    const std::vector<kvr_store::filters::SmartFilter>& filters, const std::string& label,
    AppState& state, AppHandle& app);
Reply<std::vector<kvr_store::filters::PersonColors>> smart_filter_colors(AppState& state);
Reply<kvr_store::filters::FilterEvaluation> evaluate_person_filter(
    const std::vector<kvr_store::filters::FilterCondition>& conditions, AppState& state);

Reply<std::vector<kvr_store::tools::FactTypeUsage>> fact_type_usage(AppState& state);
// Without a tag a new fact type; the tag saved.
Reply<std::string> save_fact_type(const std::optional<std::string>& tag,
                                  const kvr_store::tools::FactTypeInput& input, AppState& state,
                                  AppHandle& app);
Reply<void> delete_fact_type(const std::string& tag, AppState& state, AppHandle& app);

Reply<std::vector<kvr_store::tools::ReplaceMatch>> find_replace_preview(
    const kvr_store::tools::FindReplace& request, AppState& state);
// Every match without `only`; an empty `only` chooses none.
Reply<std::uint64_t> find_replace_apply(
    const kvr_store::tools::FindReplace& request,
    const std::optional<std::vector<kvr_store::tools::ReplaceKey>>& only, AppState& state,
    AppHandle& app);

Reply<std::vector<kvr_store::tools::NameChange>> convert_names_preview(
    kvr_store::tools::NameCase name_case, AppState& state);
Reply<std::uint64_t> convert_names_apply(kvr_store::tools::NameCase name_case, AppState& state,
                                         AppHandle& app);

Reply<std::vector<kvr_store::tools::FamilyReorder>> sort_children_preview(AppState& state);
Reply<std::uint64_t> sort_children_apply(AppState& state, AppHandle& app);

// Changes the file but no record: no undo entry and no "tree-changed".
Reply<kvr_store::tools::CompactResult> compact_file(AppState& state);

}  // namespace kivora_app::edit_tools

namespace kivora_app::commands {

Reply<kvr_store::references::ReferenceOptions> reference_options(AppState& state);
Reply<void> set_reference_options(const kvr_store::references::ReferenceOptions& options,
                                  AppState& state, AppHandle& app);

}  // namespace kivora_app::commands
