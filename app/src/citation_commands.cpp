/*
 * Reads, creates, copies and pastes citations in the calling window's tree. Reads go through
 * with_tree and writes through edit_tree, while as_text turns store results into the string errors
 * callers receive. A paste passes through three layers: paste_citation checks the tree id and
 * picks the clipboard, paste_citation_edit validates the source and the target, and
 * paste_citation_in_tree writes the rows in one workspace_edit, for which citation_snapshot
 * supplies the row images.
 */
#include "kivora_app/citation_commands.hpp"

#include <algorithm>

#include "kivora_app/command_frame.hpp"
#include "kvr_store/citation_extras.hpp"
#include "kvr_store/editing.hpp"
#include "kvr_store/workflows.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_store::Result;
using kvr_store::Store;
namespace workflows = kvr_store::workflows;
namespace source_templates = kvr_store::source_templates;

}  // namespace

std::expected<std::vector<kvr_core::model::Citation>, std::string> citations_for(
    const LinkTarget& target, AppState& state) {
  return with_tree(state, [&](Store& store) { return as_text(store.citations_for(target)); });
}

std::expected<std::int64_t, std::string> create_citation(const kvr_store::CitationInput& input,
                                                         AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::create_citation(store, input));
  });
}

std::expected<Sorted<CopiedCitation>, std::string> copy_citation_data(std::int64_t citation_id,
                                                                      AppState& state) {
  return with_tree(state, [&](Store& store) -> std::expected<Sorted<CopiedCitation>, std::string> {
    // The tree id travels with the clipboard because master_source_id is a row number that means
    // something only in this tree; paste_citation compares the id before using it.
    auto tree_id = KVR_TRY(as_text(store.tree_id()));
    auto clipboard = KVR_TRY(as_text(source_templates::citation_clipboard(store, citation_id)));
    return Sorted<CopiedCitation>{{std::move(clipboard), std::move(tree_id)}};
  });
}

std::expected<std::int64_t, std::string> paste_citation(
    std::int64_t citation_id, const std::optional<CitationClipboard>& data,
    const std::string& expected_tree_id, const std::optional<LinkTarget>& target,
    std::optional<std::int64_t> certainty, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> std::expected<std::int64_t, std::string> {
    // This has to come before either clipboard is used: in another tree the same row numbers could
    // belong to unrelated records and still pass validation.
    if (KVR_TRY(as_text(store.tree_id())) != expected_tree_id)
      return std::unexpected(std::string(FOREIGN_CLIPBOARD));
    // Given data wins and citation_id is then ignored. Without it the clipboard is built now, so
    // it holds the citation as it stands at the paste, not at the copy.
    if (data) return paste_citation_edit(store, *data, target, certainty);
    auto own = KVR_TRY(as_text(source_templates::citation_clipboard(store, citation_id)));
    return paste_citation_edit(store, own, target, certainty);
  });
}

std::expected<std::int64_t, std::string> paste_citation_edit(
    Store& store, const CitationClipboard& clipboard, const std::optional<LinkTarget>& target,
    std::optional<std::int64_t> certainty) {
  // A source deleted since the copy is refused here, before the edit begins.
  KVR_TRY(as_text(workflows::validate_target(
      store.db(), LinkTarget{LinkTargetKind::MasterSource, clipboard.master_source_id})));
  if (target) {
    // The link table takes people, couples and facts only; say so rather than show its CHECK.
    KVR_TRY(as_text(workflows::check_link_kind(target->kind, "Citations")));
    KVR_TRY(as_text(workflows::validate_target(store.db(), *target)));
  }
  // The caller's certainty wins over the clipboard's: none given with 2 on the clipboard passes 2.
  // It is stored only on the link row, so without a target it has no effect.
  return as_text(paste_citation_in_tree(store, "Paste citation", clipboard, target,
                                        certainty.value_or(clipboard.certainty)));
}

Result<std::int64_t> paste_citation_in_tree(Store& store, std::string_view label,
                                            const CitationClipboard& clipboard,
                                            const std::optional<LinkTarget>& target,
                                            std::int64_t certainty) {
  std::int64_t pasted = -1;  // no rows before the paste
  return kvr_store::workspace_edit(
      store, label,
      [&](kvr_store::sqlite::Connection&) { return citation_snapshot(pasted, store); },
      [&](kvr_store::sqlite::Connection& db) -> Result<std::int64_t> {
        KVR_TRY(db.execute(
            "INSERT INTO citation(master_source_id,page_number,comment,footnote,abbreviated,"
            "include_comment,template_values,template_generated) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
            {clipboard.master_source_id, clipboard.page_number, clipboard.comment,
             clipboard.footnote, clipboard.abbreviated, clipboard.include_comment ? 1 : 0,
             clipboard.template_values, clipboard.template_generated}));
        // Read before the citation_link insert, which would replace the last row id. The snapshot
        // lambda captures this variable by reference, so a snapshot taken from here on finds the
        // new rows, while an earlier one looks for -1.
        pasted = db.last_insert_rowid();
        KVR_TRY(workflows::write_citation_extra(store, pasted, clipboard.extra));
        if (target) {
          // Certainty is forced into 0 to 3 rather than refused: 7 is stored as 3 and -1 as 0.
          KVR_TRY(
              db.execute("INSERT INTO citation_link(citation_id,target_kind,target_id,certainty) "
                         "VALUES(?1,?2,?3,?4)",
                         {pasted, kvr_core::model::link_target_kind_code(target->kind), target->id,
                          std::clamp<std::int64_t>(certainty, 0, 3)}));
        }
        // Runs last so that the extra and the link are already in place when the citation is
        // refreshed.
        KVR_TRY(source_templates::refresh_citation(store, pasted));
        return pasted;
      });
}

// Collects the citation's own row, its links and its extra setting into one set of images. If a
// paste starts writing to a further table, that table's rows must be added here, or the images
// given to workspace_edit will lack them.
Result<kvr_store::RowImages> citation_snapshot(std::int64_t citation_id, Store& store) {
  auto& db = store.db();
  auto images = KVR_TRY(workflows::snapshot(db, "citation", "id=?1", {citation_id}));
  kvr_store::history::merge_images(
      images, KVR_TRY(workflows::snapshot(db, "citation_link", "citation_id=?1", {citation_id})));
  // The setting row is matched by a name derived from the citation id, not by an id column.
  kvr_store::history::merge_images(
      images, KVR_TRY(workflows::snapshot(db, "setting", "name=?1",
                                          {workflows::citation_extra_name(citation_id)})));
  return images;
}

}  // namespace kivora_app::commands
