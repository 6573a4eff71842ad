/*
 * Carries out the commands on sources, repositories and citations as thin steps over the tree
 * store. Edits go through edit_tree and reads through with_tree; both hand a Store to a lambda,
 * and as_text or as_sql_text turns a store error into the string the caller gets. The three
 * citation lists share one path: the list kind picks the SQL and its parameters, citation_rows
 * reads the plain columns, and a second pass adds the template and extra fields of each row.
 */
#include "kivora_app/source_workspace.hpp"

#include "kivora_app/command_frame.hpp"
#include "kvr_store/citations.hpp"
#include "kvr_store/master_sources.hpp"
#include "kvr_store/workflows.hpp"

namespace kivora_app::workspaces {

namespace {

using commands::as_sql_text;
using commands::as_text;
using commands::edit_tree;
using commands::with_tree;
using kvr_store::Result;
using kvr_store::Store;
using kvr_store::sqlite::Param;
using kvr_store::sqlite::Row;
namespace workflows = kvr_store::workflows;

// The column order is a contract with read_row, which reads by index: these are columns 0 to 8,
// rows_sql appends column 9 and ROWS_FROM opens with column 10. A column added here shifts the
// later indexes.
constexpr std::string_view ROWS_HEAD =
    "SELECT c.id,c.master_source_id,m.title,c.page_number,c.comment,c.footnote,c.abbreviated,"
    "c.include_comment,(SELECT COUNT(*) FROM citation_link x WHERE x.citation_id=c.id),";
// The inner join leaves out a citation whose master source row does not exist.
constexpr std::string_view ROWS_FROM =
    ",(SELECT COUNT(*) FROM media_link y WHERE y.target_kind='citation' AND y.target_id=c.id) "
    "FROM citation c JOIN master_source m ON m.id=c.master_source_id ";

// The statement of one list, from fixed pieces only.
std::string rows_sql(CitationList list) {
  std::string sql(ROWS_HEAD);
  // Only the target list joins citation_link under the name l, so l.certainty would be an unknown
  // column in the others. NULL keeps column 9 in place for them.
  sql += list == CitationList::target ? "l.certainty" : "NULL";
  sql += ROWS_FROM;
  switch (list) {
    case CitationList::source:
      sql += "WHERE m.id=?1";
      break;
    case CitationList::target:
      // Yields one row per matching link. The certainty belongs to that link, while the count in
      // column 8 covers the citation's links to whatever target.
      sql += "JOIN citation_link l ON l.citation_id=c.id WHERE l.target_kind=?1 AND l.target_id=?2";
      break;
    case CitationList::unlinked:
      sql += "WHERE NOT EXISTS(SELECT 1 FROM citation_link x WHERE x.citation_id=c.id)";
      break;
  }
  // Ordering by id gives each list a repeatable order that does not depend on how the rows were
  // found.
  return sql + " ORDER BY c.id";
}

// Reads the columns in the order rows_sql selects them. The first column that cannot be read ends
// the function with its error, so a half-filled row does not get out.
Result<CitationRow> read_row(const Row& row) {
  CitationRow out;
  auto& citation = out.citation;
  citation.id = KVR_TRY(row.get_int64(0));
  citation.master_source_id = KVR_TRY(row.get_int64(1));
  citation.master_source_title = KVR_TRY(row.get_optional_text(2));
  citation.page_number = KVR_TRY(row.get_optional_text(3));
  citation.comment = KVR_TRY(row.get_optional_text(4));
  citation.footnote = KVR_TRY(row.get_optional_text(5));
  citation.abbreviated = KVR_TRY(row.get_optional_text(6));
  // The flag is stored as a number; anything but 0 counts as true.
  citation.include_comment = KVR_TRY(row.get_int64(7)) != 0;
  out.link_count = KVR_TRY(row.get_int64(8));
  // Read as optional because the source and unlinked lists select NULL here.
  out.certainty = KVR_TRY(row.get_optional_int64(9));
  out.media_count = KVR_TRY(row.get_int64(10));
  return out;
}

// Fills the fields that the list statement does not select. It looks them up by row.citation.id,
// so read_row must have run first.
Result<void> complete_row(Store& store, CitationRow& row) {
  // A citation without a template is no error: template_id and field_values then keep their
  // initial values.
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

// Owns the parameters for the length of the call, so citation_rows can view them through a span
// while with_tree runs the lambda.
std::expected<std::vector<CitationRow>, std::string> list_of(AppState& state, CitationList list,
                                                             std::vector<Param> params) {
  return with_tree(state, [&](Store& store) { return citation_rows(store, list, params); });
}

// A thin edit whose store operation answers a count the command does not pass on.
template <typename F>
std::expected<void, std::string> edit_without_reply(AppState& state, AppHandle& app, F&& run) {
  // The return type is spelled out because the lambda returns both an error from KVR_TRY and a
  // bare {}, from which no type could be deduced.
  return edit_tree(state, app, [&](Store& store) -> std::expected<void, std::string> {
    // An error leaves the lambda here and reaches edit_tree as a failed edit; on success the
    // store's answer is dropped.
    KVR_TRY(as_text(run(store)));
    return {};
  });
}

}  // namespace

// The number the store answers is passed back to the caller, so this uses edit_tree directly
// instead of edit_without_reply.
std::expected<std::int64_t, std::string> save_source(std::optional<std::int64_t> source_id,
                                                     const kvr_store::MasterSourceInput& input,
                                                     AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(workflows::save_source(store, source_id, input));
  });
}

std::expected<void, std::string> delete_source(std::int64_t source_id, AppState& state,
                                               AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::delete_source(store, source_id);
  });
}

std::expected<void, std::string> replace_source(std::int64_t source_id, std::int64_t with,
                                                AppState& state, AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    // Both ids have the same type, so swapping them would still compile: source_id goes first and
    // `with` second, as in replace_repository.
    return workflows::replace_source(store, source_id, with);
  });
}

std::expected<std::int64_t, std::string> save_repository(
    std::optional<std::int64_t> repository_id, const kvr_core::model::Repository& input,
    AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(workflows::save_repository(store, repository_id, input));
  });
}

std::expected<void, std::string> delete_repository(std::int64_t repository_id, AppState& state,
                                                   AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::delete_repository(store, repository_id);
  });
}

std::expected<void, std::string> replace_repository(std::int64_t repository_id, std::int64_t with,
                                                    AppState& state, AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::replace_repository(store, repository_id, with);
  });
}

std::expected<std::vector<kvr_core::model::Repository>, std::string> list_repositories(
    AppState& state) {
  // A plain read: it runs under with_tree and so needs no AppHandle, unlike the edits.
  return with_tree(state, [](Store& store) { return as_text(store.list_repositories()); });
}

std::expected<std::int64_t, std::string> save_citation(
    std::optional<std::int64_t> citation_id, const kvr_store::CitationInput& input,
    const std::optional<std::string>& template_id,
    const std::optional<kvr_core::source_templates::ValueMap>& field_values,
    const std::optional<CitationExtra>& extra, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // The template id, field values and extra stay optional all the way down, so the store can
    // tell a part that was not sent from one sent empty.
    return as_text(workflows::save_citation_impl(store, citation_id, input, template_id,
                                                 field_values, extra, true));
  });
}

std::expected<void, std::string> delete_citation(std::int64_t citation_id, AppState& state,
                                                 AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::delete_citation(store, citation_id);
  });
}

std::expected<void, std::string> link_citation(std::int64_t citation_id, const LinkTarget& target,
                                               std::int64_t certainty, AppState& state,
                                               AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    // The store takes the target's id before its kind, the reverse of the order in which
    // target_citations binds them.
    return workflows::link_citation(store, citation_id, target.id, target.kind, certainty);
  });
}

std::expected<void, std::string> unlink_citation(std::int64_t citation_id,
                                                 const LinkTarget& target, AppState& state,
                                                 AppHandle& app) {
  return edit_without_reply(state, app, [&](Store& store) {
    return workflows::unlink_citation(store, citation_id, target.id, target.kind);
  });
}

// Works on a Store instead of the AppState, so code already inside with_tree or edit_tree can call
// it. The parameters must fit the list's placeholders: one for source, two for target (kind, then
// id), none for unlinked.
std::expected<std::vector<CitationRow>, std::string> citation_rows(Store& store,
                                                                   CitationList list,
                                                                   std::span<const Param> params) {
  std::vector<CitationRow> rows;
  // The reading sits in its own lambda so that errors from preparing, binding and stepping all
  // pass through the one as_sql_text below. It also ends the statement's scope before complete_row
  // makes its own store calls.
  auto read = [&]() -> Result<void> {
    auto stmt = KVR_TRY(store.db().prepare_cached(rows_sql(list)));
    KVR_TRY(stmt.bind_all(params));
    while (KVR_TRY(stmt.step())) rows.push_back(KVR_TRY(read_row(stmt.row())));
    return {};
  };
  KVR_TRY(as_sql_text(read()));
  // Makes two store calls per row, so a list of 50 citations costs 100 more. The first failure
  // gives up the whole list instead of returning rows with gaps.
  for (auto& row : rows) KVR_TRY(as_text(complete_row(store, row)));
  return rows;
}

std::expected<std::vector<CitationRow>, std::string> source_citations(std::int64_t source_id,
                                                                      AppState& state) {
  return list_of(state, CitationList::source, {source_id});
}

std::expected<std::vector<CitationRow>, std::string> target_citations(const LinkTarget& target,
                                                                      AppState& state) {
  // The kind code is bound to ?1 and the id to ?2, matching the WHERE clause in rows_sql.
  return list_of(state, CitationList::target,
                 {kvr_core::model::link_target_kind_code(target.kind), target.id});
}

std::expected<std::vector<CitationRow>, std::string> unlinked_citations(AppState& state) {
  return list_of(state, CitationList::unlinked, {});
}

std::expected<std::vector<UsageRow>, std::string> citation_usage(std::int64_t citation_id,
                                                                 AppState& state) {
  return with_tree(state,
                   [&](Store& store) { return link_usage(store, LinkTable::citation, citation_id); });
}

std::expected<void, std::string> save_citation_extra(std::int64_t citation_id,
                                                     const CitationExtra& extra, AppState& state,
                                                     AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> std::expected<void, std::string> {
    // SELECT EXISTS answers exactly one row holding 0 or 1, so a missing citation arrives as a
    // value and not as an SQL error.
    const bool exists = KVR_TRY(as_sql_text(store.db().query_int64(
                            "SELECT EXISTS(SELECT 1 FROM citation WHERE id=?1)", {citation_id}))) != 0;
    // The test stands before workspace_edit, so a missing citation ends with this text and no
    // "Edit citation" edit is begun.
    if (!exists) return std::unexpected(std::string("Citation no longer exists"));
    const std::string name = workflows::citation_extra_name(citation_id);
    // The first callback names what to snapshot, here just the setting row of this citation, and
    // the second does the write. If the write came to touch other rows, the snapshot would have to
    // cover them too.
    return as_text(kvr_store::workspace_edit(
        store, "Edit citation",
        [&](kvr_store::sqlite::Connection& db) {
          return workflows::snapshot(db, "setting", "name=?1", {name});
        },
        [&](kvr_store::sqlite::Connection&) {
          // Writes through the captured store; the connection passed in is not needed.
          return workflows::write_citation_extra(store, citation_id, extra);
        }));
  });
}

}  // namespace kivora_app::workspaces
