/*
 * Connects the editing commands to the store through three small templates, each command passing
 * one lambda around one store call. Reads go through `read_with` and `with_tree`; edits go through
 * `edit_with` and `edit_tree`, which also takes the app handle so that a success can be announced;
 * `count_with` builds on `edit_with` for edits that answer with a number. The choice of helper
 * therefore decides whether the windows hear of a change, so a new command that alters records
 * belongs on `edit_with`. The functions keep no state of their own, and store failures reach the
 * page as text by way of `as_text`.
 */
#include "commands/edit_tool_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/try.hpp"

namespace kivora_app::edit_tools {

namespace {

using kvr_store::Store;
namespace color_coding = kvr_store::color_coding;
namespace filters = kvr_store::filters;
namespace store_tools = kvr_store::tools;

// One store operation under the window's lock, its failure as the user's sentence.
template <typename F>
auto read_with(AppState& state, F&& operation) {
  // The lambda holds `operation` by reference, and the commands' own lambdas hold their arguments
  // the same way, so all of it has to run before this call returns and must not be stored for
  // later. Applying `as_text` inside the lambda means `with_tree` already sees a failure as a
  // sentence.
  return commands::with_tree(state,
                             [&](Store& store) { return commands::as_text(operation(store)); });
}

// The same for an edit, followed by `changed` once it succeeded.
template <typename F>
auto edit_with(AppState& state, AppHandle& app, F&& operation) {
  // Converting the failure inside the lambda lets `edit_tree` tell success from failure on the
  // final reply, which is what decides whether `changed` follows.
  return commands::edit_tree(state, app,
                             [&](Store& store) { return commands::as_text(operation(store)); });
}

// A count of the store's as the unsigned 64-bit count the page reads.
template <typename F>
Reply<std::uint64_t> count_with(AppState& state, AppHandle& app, F&& operation) {
  // A failed edit leaves here with its sentence, so the conversion below only ever sees a real
  // count.
  const auto count = KVR_TRY(edit_with(state, app, std::forward<F>(operation)));
  return static_cast<std::uint64_t>(count);
}

}  // namespace

Reply<std::vector<color_coding::PersonMarks>> color_marks(AppState& state) {
  return read_with(state, [](Store& s) { return color_coding::color_marks(s); });
}

Reply<std::vector<color_coding::ColorCode>> color_codes(AppState& state) {
  return read_with(state, [](Store& s) { return color_coding::color_codes(s); });
}

Reply<std::vector<color_coding::ColorCode>> set_color_code(std::int64_t person_id,
                                                           color_coding::Scheme scheme,
                                                           const std::vector<std::string>& colors,
                                                           bool include_descendants,
                                                           AppState& state, AppHandle& app) {
  // The codes in the reply come from the editing call itself, so they belong to the same turn
  // under the lock; a separate `color_codes` call could already show a later edit.
  return edit_with(state, app, [&](Store& s) {
    return color_coding::set_color_code(s, person_id, scheme, colors, include_descendants);
  });
}

Reply<void> clear_all_colors(AppState& state, AppHandle& app) {
  return edit_with(state, app, [](Store& s) { return color_coding::clear_all_colors(s); });
}

Reply<std::vector<filters::SmartFilter>> smart_filters(AppState& state) {
  return read_with(state, [](Store& s) { return filters::smart_filters(s); });
}

Reply<std::vector<filters::SmartFilter>> set_smart_filters(
    const std::vector<filters::SmartFilter>& saved, const std::string& label, AppState& state,
    AppHandle& app) {
  return edit_with(state, app,
                   [&](Store& s) { return filters::set_smart_filters(s, saved, label); });
}

Reply<std::vector<filters::PersonColors>> smart_filter_colors(AppState& state) {
  return read_with(state, [](Store& s) { return filters::smart_filter_colors(s); });
}

Reply<filters::FilterEvaluation> evaluate_person_filter(
    const std::vector<filters::FilterCondition>& conditions, AppState& state) {
  // The conditions come straight from the page and need not belong to a saved filter; being a
  // read, the evaluation announces nothing.
  return read_with(state, [&](Store& s) { return filters::evaluate(s, conditions); });
}

Reply<std::vector<store_tools::FactTypeUsage>> fact_type_usage(AppState& state) {
  return read_with(state, [](Store& s) { return store_tools::fact_type_usage(s); });
}

Reply<std::string> save_fact_type(const std::optional<std::string>& tag,
                                  const store_tools::FactTypeInput& input, AppState& state,
                                  AppHandle& app) {
  return edit_with(state, app,
                   [&](Store& s) { return store_tools::save_fact_type(s, tag, input); });
}

Reply<void> delete_fact_type(const std::string& tag, AppState& state, AppHandle& app) {
  return edit_with(state, app, [&](Store& s) { return store_tools::delete_fact_type(s, tag); });
}

Reply<std::vector<store_tools::ReplaceMatch>> find_replace_preview(
    const store_tools::FindReplace& request, AppState& state) {
  return read_with(state, [&](Store& s) { return store_tools::find_replace_preview(s, request); });
}

Reply<std::uint64_t> find_replace_apply(
    const store_tools::FindReplace& request,
    const std::optional<std::vector<store_tools::ReplaceKey>>& only, AppState& state,
    AppHandle& app) {
  // The store gets the request again, not the preview's matches, and the two commands take the
  // lock separately, so the tree may have changed in between. `only` is passed on as an optional
  // because absent and empty mean opposite things: with three matches, no value replaces all three
  // and an empty list replaces none.
  return count_with(state, app,
                    [&](Store& s) { return store_tools::find_replace_apply(s, request, only); });
}

Reply<std::vector<store_tools::NameChange>> convert_names_preview(store_tools::NameCase name_case,
                                                                  AppState& state) {
  return read_with(state,
                   [&](Store& s) { return store_tools::convert_names_preview(s, name_case); });
}

Reply<std::uint64_t> convert_names_apply(store_tools::NameCase name_case, AppState& state,
                                         AppHandle& app) {
  // Takes the same `name_case` as the preview and answers with the number the store reports, not
  // with the list of changes.
  return count_with(state, app,
                    [&](Store& s) { return store_tools::convert_names_apply(s, name_case); });
}

Reply<std::vector<store_tools::FamilyReorder>> sort_children_preview(AppState& state) {
  return read_with(state, [](Store& s) { return store_tools::sort_children_preview(s); });
}

Reply<std::uint64_t> sort_children_apply(AppState& state, AppHandle& app) {
  return count_with(state, app, [](Store& s) { return store_tools::sort_children_apply(s); });
}

// Uses the read helper although the file is rewritten, because `edit_with` would announce a change
// of records that did not happen.
Reply<store_tools::CompactResult> compact_file(AppState& state) {
  return read_with(state, [](Store& s) { return store_tools::compact_file(s); });
}

}  // namespace kivora_app::edit_tools

namespace kivora_app::commands {

Reply<kvr_store::references::ReferenceOptions> reference_options(AppState& state) {
  // `read_with` sits in an unnamed namespace inside `edit_tools`; the qualified name reaches it
  // from this namespace, but only within this source file.
  return edit_tools::read_with(
      state, [](kvr_store::Store& s) { return kvr_store::references::options(s); });
}

Reply<void> set_reference_options(const kvr_store::references::ReferenceOptions& options,
                                  AppState& state, AppHandle& app) {
  return edit_tools::edit_with(state, app, [&](kvr_store::Store& s) {
    return kvr_store::references::set_options(s, options);
  });
}

}  // namespace kivora_app::commands
