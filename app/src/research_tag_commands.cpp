/*
 * Creates, links, unlinks and lists research tags in a store's database. Each changing command
 * runs inside edit_tree and gives workspace_edit a label, a function that snapshots the affected
 * rows and a function that changes them; the two functions must pick out the same rows. The
 * listing commands run inside with_tree and share one row reader, so their SELECTs must name the
 * same columns in the same order.
 */
#include "kivora_app/research_tag_commands.hpp"

#include "kivora_app/command_frame.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/workflows.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::Tag;
using kvr_store::Result;
using kvr_store::Store;
using kvr_store::sqlite::Connection;
using kvr_store::sqlite::Row;
namespace workflows = kvr_store::workflows;

constexpr std::string_view TAG_ID = "SELECT id FROM tag WHERE name=?1";

// The three conditions are the values link_tag inserts and unlink_tag deletes by, so the image
// covers just the link being changed. It matches no row while the link does not exist.
Result<kvr_store::RowImages> link_image(Connection& db, std::int64_t tag_id,
                                        const LinkTarget& target) {
  return workflows::snapshot(
      db, "tag_link", "tag_id=?1 AND target_kind=?2 AND target_id=?3",
      {tag_id, kvr_core::model::link_target_kind_code(target.kind), target.id});
}

// Columns are read by position: id, name, color, emphasize, is_system. Color alone may be NULL,
// and any nonzero integer turns a flag on.
Result<Tag> read_tag(const Row& row) {
  Tag tag;
  tag.id = KVR_TRY(row.get_int64(0));
  tag.name = KVR_TRY(row.get_text(1));
  tag.color = KVR_TRY(row.get_optional_int64(2));
  tag.emphasize = KVR_TRY(row.get_int64(3)) != 0;
  tag.is_system = KVR_TRY(row.get_int64(4)) != 0;
  return tag;
}

std::expected<std::vector<Tag>, std::string> read_tags(Store& store, std::string_view sql,
                                                       kvr_store::sqlite::Params params) {
  std::vector<Tag> tags;
  KVR_TRY(as_sql_text(store.db().query(sql, params, [&](const Row& row) -> Result<void> {
    tags.push_back(KVR_TRY(read_tag(row)));
    return {};
  })));
  return tags;
}

}  // namespace

std::expected<std::int64_t, std::string> create_tag(const std::string& name,
                                                    std::optional<std::int64_t> color,
                                                    AppState& state, AppHandle& app) {
  const std::string trimmed(kvr_core::unicode::trim(name));
  // The trimmed name is both checked and stored, so " To do " and "To do" give one tag, and a name
  // of blanks is refused before edit_tree starts.
  if (trimmed.empty()) return std::unexpected(std::string("Tag name is required"));
  return edit_tree(state, app, [&](Store& store) -> std::expected<std::int64_t, std::string> {
    auto existing = KVR_TRY(as_sql_text(store.db().query_optional<std::int64_t>(
        TAG_ID, {trimmed}, [](const Row& row) { return row.get_int64(0); })));
    // Without a tag of that name the id starts at -1, so a snapshot finds no row. The closures
    // hold tag_id by reference: a snapshot taken after the insert looks up the real id.
    std::int64_t tag_id = existing.value_or(-1);
    return as_text(kvr_store::workspace_edit(
        store, "Create research tag",
        [&](Connection& db) { return workflows::snapshot(db, "tag", "id=?1", {tag_id}); },
        [&](Connection& db) -> Result<std::int64_t> {
          // A name that already exists keeps its row and its old color; the color given here is
          // then dropped.
          KVR_TRY(
              db.execute("INSERT INTO tag(name,color) VALUES(?1,?2) ON CONFLICT(name) DO NOTHING",
                         {trimmed, color}));
          // The id is looked up by name, not taken from the last insert, because a conflict
          // inserts nothing.
          KVR_READ(tag_id, db.query_int64(TAG_ID, {trimmed}));
          return tag_id;
        }));
  });
}

std::expected<void, std::string> link_tag(std::int64_t tag_id, const LinkTarget& target,
                                          AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> std::expected<void, std::string> {
    // INSERT OR IGNORE would skip a link of another kind without a word and report success.
    KVR_TRY(as_text(workflows::check_link_kind(target.kind, "Tags")));
    // Both checks come before workspace_edit, so a refused target starts no edit.
    KVR_TRY(as_text(workflows::validate_target(store.db(), target)));
    return as_text(kvr_store::workspace_edit(
        store, "Link research tag", [&](Connection& db) { return link_image(db, tag_id, target); },
        [&](Connection& db) -> Result<void> {
          KVR_TRY(db.execute(
              "INSERT OR IGNORE INTO tag_link(tag_id,target_kind,target_id) VALUES(?1,?2,?3)",
              {tag_id, kvr_core::model::link_target_kind_code(target.kind), target.id}));
          return {};
        }));
  });
}

std::expected<void, std::string> unlink_tag(std::int64_t tag_id, const LinkTarget& target,
                                            AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::workspace_edit(
        store, "Unlink research tag",
        [&](Connection& db) { return link_image(db, tag_id, target); },
        [&](Connection& db) -> Result<void> {
          // A link that is not there deletes no rows, which SQL does not count as an error.
          KVR_TRY(
              db.execute("DELETE FROM tag_link WHERE tag_id=?1 AND target_kind=?2 AND target_id=?3",
                         {tag_id, kvr_core::model::link_target_kind_code(target.kind), target.id}));
          return {};
        }));
  });
}

std::expected<std::vector<Tag>, std::string> tags_for(const LinkTarget& target, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return read_tags(store,
                     "SELECT t.id, t.name, t.color, t.emphasize, t.is_system "
                     "FROM tag t JOIN tag_link l ON l.tag_id = t.id "
                     "WHERE l.target_kind=?1 AND l.target_id=?2",
                     {kvr_core::model::link_target_kind_code(target.kind), target.id});
  });
}

std::expected<std::vector<Tag>, std::string> list_tags(AppState& state) {
  return with_tree(state, [](Store& store) {
    // NOCASE folds ASCII letters only: "apple" sorts before "Banana", while "É" and "é" stay
    // different.
    return read_tags(store,
                     "SELECT id, name, color, emphasize, is_system FROM tag "
                     "ORDER BY name COLLATE NOCASE",
                     {});
  });
}

}  // namespace kivora_app::commands
