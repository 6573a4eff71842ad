/*
 * Runs the edits and lists of sources, repositories and citations by wrapping a store call in
 * edit_tree for writes or with_tree for reads. A request's arguments reach the store operation
 * unchanged, and its result comes back through as_text or as_sql_text as a Reply. Deletes,
 * replacements and citation links go through edit_without_reply, which drops the store's answer,
 * while saves of a source, repository or citation return an id. The three citation lists share
 * list_of, which runs a query and then has complete_row add the template and extras to each row it
 * found.
 */
#include "commands/source_workspace.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_store/history/workflows.hpp"
#include "kvr_store/sources/citations.hpp"
#include "kvr_store/sources/master_sources.hpp"

namespace kivora_app::workspaces {

namespace {

using commands::as_sql_text;
using commands::as_text;
using commands::edit_tree;
using commands::with_tree;
using kvr_store::Result;
using kvr_store::Store;
namespace workflows = kvr_store::workflows;

// Looks up the template and the extras by row.citation.id, so the citation must already be in the
// row when this is called. The lookups are separate store calls, and a failure of either one ends
// the function with the row partly filled.
Result<void> complete_row(Store& store, CitationRow& row) {
  // A citation may have no template. Then template_id and field_values keep the values a fresh
  // CitationRow starts with, and the extras below are still read.
  if (auto found = KVR_TRY(workflows::citation_template(store, row.citation.id))) {
    row.template_id = std::move(found->first);
    row.field_values = std::move(found->second);
  }
  auto extra = KVR_TRY(workflows::citation_extra(store, row.citation.id));
  row.guidance = std::move(extra.guidance);
  row.web_address = std::move(extra.web_address);
  row.include_web = extra.include_web;
  row.reference_note = std::move(extra.reference_note);
  return {};
}

// The store's rows of one list, completed with their templates and extras.
template <typename F>
Reply<std::vector<CitationRow>> list_of(AppState& state, F&& listed) {
  // The return type is spelled out because the body has two kinds of exit: KVR_TRY leaves with an
  // error, while the last line returns a plain vector that has to convert to the Reply.
  return with_tree(state, [&](Store& store) -> Reply<std::vector<CitationRow>> {
    auto found = KVR_TRY(as_sql_text(listed(store)));
    std::vector<CitationRow> rows;
    rows.reserve(found.size());
    // Each entry costs two more store calls in complete_row, so a list of 50 citations makes 100
    // calls after the query itself. All of them run inside the one with_tree callback.
    for (auto& entry : found) {
      CitationRow& row = rows.emplace_back();
      // The citation has to be moved in before complete_row runs, since that function finds the
      // template and extras by the id held here. The entry is not used again after this loop step.
      row.citation = std::move(entry.citation);
      row.link_count = entry.link_count;
      row.certainty = entry.certainty;
      row.media_count = entry.media_count;
      // On a failure the lambda returns at once and the rows built so far are discarded, so a
      // caller gets no shortened list.
      KVR_TRY(as_text(complete_row(store, row)));
    }
    return rows;
  });
}

// A thin edit whose store operation answers a count the command does not pass on.
template <typename F>
Reply<void> edit_without_reply(AppState& state, AppHandle& app, F&& run) {
  // KVR_TRY passes a failure on as the reply and drops the value of a success. The explicit
  // Reply<void> is needed for that: returning the store's result directly would carry its count
  // into the reply type.
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    KVR_TRY(as_text(run(store)));
    return {};
  });
}

}  // namespace

Reply<std::int64_t> save_source(std::optional<std::int64_t> source_id,
                                const kvr_store::MasterSourceInput& input, AppState& state,
                                AppHandle& app) {
  // The optional id goes to the store as it came, so the choice between a new source and an
  // existing one is made there. The id the store answers is the reply.
  return edit_tree(state, app, [&](Store& store) {
    return as_text(workflows::save_source(store, source_id, input));
  });
}

Reply<void> delete_source(std::int64_t source_id, AppState& state, AppHandle& app) {
  return edit_without_reply(
      state, app, [&](Store& store) { return workflows::delete_source(store, source_id); });
}

Reply<void> replace_source(std::int64_t source_id, std::int64_t with, AppState& state,
                           AppHandle& app) {
  return edit_without_reply(
      state, app, [&](Store& store) { return workflows::replace_source(store, source_id, with); });
}

Reply<std::int64_t> save_repository(std::optional<std::int64_t> repository_id,
                                    const kvr_core::model::Repository& input, AppState& state,
                                    AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(workflows::save_repository(store, repository_id, input));
  });
}

Reply<void> delete_repository(std::int64_t repository_id, AppState& state, AppHandle& app) {
  return edit_without_reply(
      state, app, [&](Store& store) { return workflows::delete_repository(store, repository_id); });
}

Reply<void> replace_repository(std::int64_t repository_id, std::int64_t with, AppState& state,
                               AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::replace_repository(store, repository_id, with);
  });
}

Reply<std::vector<kvr_core::model::Repository>> list_repositories(AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(store.list_repositories()); });
}

Reply<std::int64_t> save_citation(
    std::optional<std::int64_t> citation_id, const kvr_store::CitationInput& input,
    const std::optional<std::string>& template_id,
    const std::optional<kvr_core::source_templates::ValueMap>& field_values,
    const std::optional<CitationExtra>& extra, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(workflows::save_citation_impl(store, citation_id, input, template_id,
                                                 field_values, extra, true));
  });
}

Reply<void> delete_citation(std::int64_t citation_id, AppState& state, AppHandle& app) {
  return edit_without_reply(
      state, app, [&](Store& store) { return workflows::delete_citation(store, citation_id); });
}

Reply<void> link_citation(std::int64_t citation_id, const LinkTarget& target,
                          std::int64_t certainty, AppState& state, AppHandle& app) {
  // The target is taken apart here: the store operation wants its id first and its kind second,
  // and unlink_citation passes them in the same order.
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::link_citation(store, citation_id, target.id, target.kind, certainty);
  });
}

Reply<void> unlink_citation(std::int64_t citation_id, const LinkTarget& target, AppState& state,
                            AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::unlink_citation(store, citation_id, target.id, target.kind);
  });
}

Reply<std::vector<CitationRow>> source_citations(std::int64_t source_id, AppState& state) {
  return list_of(state, [&](Store& store) {
    return kvr_store::workspace_rows::source_citations(store, source_id);
  });
}

Reply<std::vector<CitationRow>> target_citations(const LinkTarget& target, AppState& state) {
  return list_of(state, [&](Store& store) {
    return kvr_store::workspace_rows::target_citations(store, target);
  });
}

Reply<std::vector<CitationRow>> unlinked_citations(AppState& state) {
  // This query needs nothing but the store, so the function itself is handed to list_of; the other
  // two lists need a lambda to bring in their source id or target.
  return list_of(state, kvr_store::workspace_rows::unlinked_citations);
}

Reply<std::vector<UsageRow>> citation_usage(std::int64_t citation_id, AppState& state) {
  // The result of link_usage goes back without as_text, unlike the workflow calls above.
  // LinkTable::citation tells it which kind of link citation_id refers to.
  return with_tree(
      state, [&](Store& store) { return link_usage(store, LinkTable::citation, citation_id); });
}

Reply<void> save_citation_extra(std::int64_t citation_id, const CitationExtra& extra,
                                AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    // The existence check runs in the same edit_tree callback as the save and on the same store,
    // before anything is written. A failing check query returns its own error; only a successful
    // answer of false gives the message below.
    if (!KVR_TRY(as_sql_text(workflows::citation_exists(store, citation_id))))
      return std::unexpected(std::string("Citation no longer exists"));
    return as_text(workflows::save_citation_extra(store, citation_id, extra));
  });
}

}  // namespace kivora_app::workspaces
