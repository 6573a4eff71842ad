/*
 * Serves the citation commands of the calling window's tree, with reads under with_tree and writes
 * under edit_tree. A paste first compares tree ids, then chooses a clipboard, then validates the
 * source and the target, and only after that hands the writing to source_templates. Store errors
 * become reply text through as_text, and KVR_TRY ends a command at the first failure.
 */
#include "commands/citation_commands.hpp"

#include <algorithm>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_store/history/workflows.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/sources/citation_extras.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_store::Result;
using kvr_store::Store;
namespace workflows = kvr_store::workflows;
namespace source_templates = kvr_store::source_templates;

}  // namespace

Reply<std::vector<kvr_core::model::Citation>> citations_for(const LinkTarget& target,
                                                            AppState& state) {
  return with_tree(state, [&](Store& store) { return as_text(store.citations_for(target)); });
}

Reply<std::int64_t> create_citation(const kvr_store::CitationInput& input, AppState& state,
                                    AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::create_citation(store, input));
  });
}

Reply<Sorted<CopiedCitation>> copy_citation_data(std::int64_t citation_id, AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<Sorted<CopiedCitation>> {
    // Both reads happen in one with_tree call, so the id and the clipboard come from the same
    // store.
    auto tree_id = KVR_TRY(as_text(store.tree_id()));
    auto clipboard = KVR_TRY(as_text(source_templates::citation_clipboard(store, citation_id)));
    return Sorted<CopiedCitation>{{std::move(clipboard), std::move(tree_id)}};
  });
}

Reply<std::int64_t> paste_citation(std::int64_t citation_id,
                                   const std::optional<CitationClipboard>& data,
                                   const std::string& expected_tree_id,
                                   const std::optional<LinkTarget>& target,
                                   std::optional<std::int64_t> certainty, AppState& state,
                                   AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<std::int64_t> {
    // Row numbers from another tree could point at unrelated records here, so this test precedes
    // any use of the clipboard or citation_id.
    if (KVR_TRY(as_text(store.tree_id())) != expected_tree_id)
      return std::unexpected(std::string(FOREIGN_CLIPBOARD));
    if (data) return paste_citation_edit(store, *data, target, certainty);
    // Reached only without data; citation_id is ignored otherwise. A failure to build the
    // clipboard ends the paste before anything is written.
    auto own = KVR_TRY(as_text(source_templates::citation_clipboard(store, citation_id)));
    return paste_citation_edit(store, own, target, certainty);
  });
}

Reply<std::int64_t> paste_citation_edit(Store& store, const CitationClipboard& clipboard,
                                        const std::optional<LinkTarget>& target,
                                        std::optional<std::int64_t> certainty) {
  // The clipboard holds only the source's row number, and that source may have been deleted since
  // the copy.
  KVR_TRY(as_text(workflows::validate_target(
      store, LinkTarget{LinkTargetKind::MasterSource, clipboard.master_source_id})));
  // A paste without a target is allowed and skips both checks.
  if (target) {
    // The link table takes people, couples and facts only; say so rather than show its CHECK.
    KVR_TRY(as_text(workflows::check_link_kind(target->kind, "Citations")));
    // The kind is checked before the record, so an unsupported kind gets the message about kinds
    // even if the record is missing too.
    KVR_TRY(as_text(workflows::validate_target(store, *target)));
  }
  // An explicit certainty replaces the copied one, even when it is 0: value_or falls back only
  // when none was given.
  return as_text(source_templates::paste_citation(store, "Paste citation", clipboard, target,
                                                  certainty.value_or(clipboard.certainty)));
}

}  // namespace kivora_app::commands
