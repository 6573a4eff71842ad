/*
 * Creates tags, links them to records, removes those links, and lists tags for one record or the
 * whole store. The three writing functions hand workspace_edit a label, a scope that snapshots the
 * rows concerned, and the change itself; the two listings go straight to the database through
 * read_tags. For a link, scope and statement select by the same tag, target kind and target id, so
 * the two must be changed together.
 */
#include "kvr_store/people/research_tags.hpp"

#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::tags {

namespace {

using kvr_core::model::link_target_kind_code;
using kvr_core::model::LinkTarget;
using kvr_core::model::Tag;
using sqlite::Connection;
using sqlite::Row;

constexpr std::string_view TAG_ID = "SELECT id FROM tag WHERE name=?1";

// The closure holds copies of the id and the target because it is returned and outlives this
// call's arguments.
Scope link_scope(std::int64_t tag_id, const LinkTarget& target) {
  return [tag_id, target](Connection& db) {
    return workflows::snapshot(db, "tag_link", "tag_id=?1 AND target_kind=?2 AND target_id=?3",
                               {tag_id, link_target_kind_code(target.kind), target.id});
  };
}

// Columns are read by position: id, name, color, emphasize, is_system. Both SELECTs that end up
// here must keep that order.
Result<Tag> read_tag(const Row& row) {
  Tag tag;
  tag.id = KVR_TRY(row.get_int64(0));
  tag.name = KVR_TRY(row.get_text(1));
  tag.color = KVR_TRY(row.get_optional_int64(2));
  tag.emphasize = KVR_TRY(row.get_int64(3)) != 0;
  tag.is_system = KVR_TRY(row.get_int64(4)) != 0;
  return tag;
}

Result<std::vector<Tag>> read_tags(Store& store, std::string_view sql, sqlite::Params params) {
  std::vector<Tag> tags;
  KVR_TRY(connection(store).query(sql, params, [&](const Row& row) -> Result<void> {
    tags.push_back(KVR_TRY(read_tag(row)));
    return {};
  }));
  return tags;
}

}  // namespace

Result<std::int64_t> create(Store& store, const std::string& name,
                            std::optional<std::int64_t> color) {
  auto existing = KVR_TRY(connection(store).query_optional<std::int64_t>(
      TAG_ID, {name}, [](const Row& row) { return row.get_int64(0); }));
  // -1 stands for a tag that has no row yet. The scope below captures this variable by reference,
  // so a call made after the insert snapshots the new row.
  std::int64_t tag_id = existing.value_or(-1);
  return workspace_edit(
      store, "Create research tag",
      [&](Connection& db) { return workflows::snapshot(db, "tag", "id=?1", {tag_id}); },
      [&](Connection& db) -> Result<std::int64_t> {
        // An existing name keeps its row and its color; the color passed in is then ignored.
        KVR_TRY(db.execute("INSERT INTO tag(name,color) VALUES(?1,?2) ON CONFLICT(name) DO NOTHING",
                           {name, color}));
        // Looked up by name, since a skipped insert yields no new row id; this way new and
        // existing tags both return the right one.
        KVR_READ(tag_id, db.query_int64(TAG_ID, {name}));
        return tag_id;
      });
}

Result<void> link(Store& store, std::int64_t tag_id, const LinkTarget& target) {
  // INSERT OR IGNORE would skip a link of another kind without a word and report success.
  KVR_TRY(workflows::check_link_kind(target.kind, "Tags"));
  // Runs before the edit starts, so a rejected target writes nothing.
  KVR_TRY(workflows::validate_target(store, target));
  return workspace_edit(
      store, "Link research tag", link_scope(tag_id, target), [&](Connection& db) -> Result<void> {
        KVR_TRY(
            db.execute("INSERT OR IGNORE INTO tag_link(tag_id,target_kind,target_id) "
                       "VALUES(?1,?2,?3)",
                       {tag_id, link_target_kind_code(target.kind), target.id}));
        return {};
      });
}

// The target is not validated here, so a link can be removed even when its record is gone.
// Deleting a link that does not exist also succeeds.
Result<void> unlink(Store& store, std::int64_t tag_id, const LinkTarget& target) {
  return workspace_edit(
      store, "Unlink research tag", link_scope(tag_id, target),
      [&](Connection& db) -> Result<void> {
        KVR_TRY(
            db.execute("DELETE FROM tag_link WHERE tag_id=?1 AND target_kind=?2 AND target_id=?3",
                       {tag_id, link_target_kind_code(target.kind), target.id}));
        return {};
      });
}

Result<std::vector<Tag>> tags_of(Store& store, const LinkTarget& target) {
  return read_tags(store,
                   "SELECT t.id, t.name, t.color, t.emphasize, t.is_system "
                   "FROM tag t JOIN tag_link l ON l.tag_id = t.id "
                   "WHERE l.target_kind=?1 AND l.target_id=?2",
                   {link_target_kind_code(target.kind), target.id});
}

// NOCASE folds ASCII letters only: "apple" comes before "Zoe", but "Émile" comes after both.
Result<std::vector<Tag>> all(Store& store) {
  return read_tags(store,
                   "SELECT id, name, color, emphasize, is_system FROM tag "
                   "ORDER BY name COLLATE NOCASE",
                   {});
}

}  // namespace kvr_store::tags
