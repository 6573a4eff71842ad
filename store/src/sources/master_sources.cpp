/*
 * Saves, deletes and replaces master sources and repositories, each as one named workspace_edit.
 * Such an edit gets two callbacks: a scope function that images the rows about to change and a
 * body that changes them, so a table newly touched by a body has to be imaged by its scope as
 * well. Tasks, web links and notes name their owner by kind and id, and the bodies delete or move
 * them with steps of their own before the record goes. Saving an existing source or repository
 * ends by making the generated texts of its citations again, and so does replacing a source.
 */
#include <fmt/format.h>

#include <array>
#include <string>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/sources/record_notes.hpp"
#include "sources/master_sources_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::workflows {

namespace {

using attachments::TASKS_AND_WEB_LINKS;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Repository;

// Fits one record: ?1 takes the kind code and ?2 the id, in that order. The replace scopes spell
// the kind out in their SQL instead, since both of their parameters are ids.
constexpr sqlite::Clause TARGET_WHERE = "target_kind=?1 AND target_id=?2";

// Text of nothing but white space counts as missing. `what` opens the message, so "Source title"
// gives "Source title is required".
Result<void> require_text(std::string_view text, std::string_view what) {
  if (kvr_core::unicode::trim(text).empty())
    return fail_message(fmt::format("{} is required", what));
  return {};
}

// The scope of an edit of the records in `targets`, merged into `images`: their tasks and web
// links.
Result<void> add_attachments(sqlite::Connection& db, RowImages& images,
                             std::span<const LinkTarget> targets) {
  // A failed snapshot returns before the merge, which leaves `images` as it was.
  history::merge_images(images,
                        KVR_TRY(attachments::snapshot_attached(db, targets, TASKS_AND_WEB_LINKS)));
  return {};
}

// Takes the snapshot's Result unopened, so that a scope can list its parts one after another: a
// failure is passed on with nothing merged, a success is moved into `images`.
Result<void> add(RowImages& images, Result<RowImages> part) {
  if (!part) return std::unexpected(std::move(part.error()));
  history::merge_images(images, std::move(*part));
  return {};
}

// The sources whose template values name the repository, each with its citations' generated
// texts made again.
Result<void> regenerate_repository_sources(Store& store, std::int64_t repository_id) {
  // The ids are gathered first, so that the query is finished by the time the loop makes texts
  // again on the same store.
  std::vector<std::int64_t> sources;
  KVR_TRY(connection(store).query(
      "SELECT id FROM master_source WHERE repository_id=?1 ORDER BY title COLLATE NOCASE, id",
      {repository_id}, [&](const sqlite::Row& row) -> Result<void> {
        sources.push_back(KVR_TRY(row.get_int64(0)));
        return {};
      }));
  // The first failure ends the loop and becomes the result of the save that called it.
  for (const std::int64_t source : sources)
    KVR_TRY(source_templates::regenerate_citation_text(store, source, std::nullopt));
  return {};
}

}  // namespace

// --- Scopes ----------------------------------------------------------------------------------

Result<RowImages> save_source_scope(sqlite::Connection& db, std::int64_t id) {
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "master_source", "id=?1", {id})));
  // Saving makes the texts of this source's citations again, so their rows change along with the
  // source's own.
  KVR_TRY(add(images, snapshot(db, "citation", "master_source_id=?1", {id})));
  return images;
}

// Covers both the rows delete_source removes itself and those the database removes in answer.
// Citations have no part here, because delete_source refuses a source that still has some.
Result<RowImages> delete_source_scope(sqlite::Connection& db, std::int64_t id) {
  const std::array targets = {LinkTarget{LinkTargetKind::MasterSource, id}};
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "master_source", "id=?1", {id})));
  KVR_TRY(add(images, snapshot(db, "source_template_link", "master_source_id=?1", {id})));
  KVR_TRY(add(images, exchange_snapshot(db, LinkTargetKind::MasterSource, id)));
  KVR_TRY(add_attachments(db, images, targets));
  KVR_TRY(add(images, snapshot(db, "record_note", TARGET_WHERE, {"master_source", id})));
  KVR_TRY(add(images, snapshot(db, "media_link", TARGET_WHERE, {"master_source", id})));
  return images;
}

// Rows move from one id to the other, so most parts match both: a media link found under `old_id`
// before the edit is found under `new_id` after it, and a clause on one id alone would miss one of
// the two states.
Result<RowImages> replace_source_scope(sqlite::Connection& db, std::int64_t old_id,
                                       std::int64_t new_id) {
  const std::array targets = {LinkTarget{LinkTargetKind::MasterSource, old_id},
                              LinkTarget{LinkTargetKind::MasterSource, new_id}};
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "master_source", "id IN (?1,?2)", {old_id, new_id})));
  // The old side is enough here, since the replacement is not deleted and this data is not moved
  // to it.
  KVR_TRY(add(images, exchange_snapshot(db, LinkTargetKind::MasterSource, old_id)));
  KVR_TRY(add_attachments(db, images, targets));
  // Citations of both sources change: those of the old one get a new owner, and those already on
  // the replacement may get new generated texts.
  KVR_TRY(add(images, snapshot(db, "citation", "master_source_id IN (?1,?2)", {old_id, new_id})));
  // Redo deletes the old source before it points the moved citations at the replacement, and
  // the database takes their links with them; the image puts the links back.
  KVR_TRY(add(images, snapshot(db, "citation_link",
                               "citation_id IN (SELECT id FROM citation WHERE master_source_id IN "
                               "(?1,?2))",
                               {old_id, new_id})));
  // The old source's template link goes with the source; it is not carried over to the
  // replacement.
  KVR_TRY(add(images, snapshot(db, "source_template_link", "master_source_id IN (?1,?2)",
                               {old_id, new_id})));
  KVR_TRY(
      add(images, snapshot(db, "media_link", "target_kind='master_source' AND target_id IN (?1,?2)",
                           {old_id, new_id})));
  KVR_TRY(add(images,
              snapshot(db, "record_note", "target_kind='master_source' AND target_id IN (?1,?2)",
                       {old_id, new_id})));
  return images;
}

Result<RowImages> save_repository_scope(sqlite::Connection& db, std::int64_t id) {
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "repository", "id=?1", {id})));
  // Citations are two steps away, through the sources that name the repository. They are imaged
  // because save_repository makes their generated texts again.
  KVR_TRY(add(images, snapshot(db, "citation",
                               "master_source_id IN (SELECT id FROM master_source WHERE "
                               "repository_id=?1)",
                               {id})));
  return images;
}

// No source rows are imaged, because delete_repository refuses while a source still names the
// repository.
Result<RowImages> delete_repository_scope(sqlite::Connection& db, std::int64_t id) {
  const std::array targets = {LinkTarget{LinkTargetKind::Repository, id}};
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "repository", "id=?1", {id})));
  KVR_TRY(add(images, exchange_snapshot(db, LinkTargetKind::Repository, id)));
  KVR_TRY(add_attachments(db, images, targets));
  KVR_TRY(add(images, snapshot(db, "record_note", TARGET_WHERE, {"repository", id})));
  return images;
}

Result<RowImages> replace_repository_scope(sqlite::Connection& db, std::int64_t old_id,
                                           std::int64_t new_id) {
  const std::array targets = {LinkTarget{LinkTargetKind::Repository, old_id},
                              LinkTarget{LinkTargetKind::Repository, new_id}};
  RowImages images;
  KVR_TRY(add(images, snapshot(db, "repository", "id IN (?1,?2)", {old_id, new_id})));
  // The sources themselves are rewritten here, as their repository_id moves from the old id to the
  // new one; matching both ids finds them before and after.
  KVR_TRY(add(images, snapshot(db, "master_source", "repository_id IN (?1,?2)", {old_id, new_id})));
  KVR_TRY(
      add(images, snapshot(db, "record_note", "target_kind='repository' AND target_id IN (?1,?2)",
                           {old_id, new_id})));
  KVR_TRY(add(images, exchange_snapshot(db, LinkTargetKind::Repository, old_id)));
  KVR_TRY(add_attachments(db, images, targets));
  return images;
}

// --- Master sources --------------------------------------------------------------------------

Result<std::int64_t> save_source(Store& store, std::optional<std::int64_t> id,
                                 const MasterSourceInput& input) {
  KVR_TRY(require_text(input.title, "Source title"));
  // A new source gets the trimmed title too, so that one title is never stored two ways.
  MasterSourceInput trimmed = input;
  // Only the title is trimmed; the other fields are stored as given.
  trimmed.title = std::string(kvr_core::unicode::trim(input.title));
  // The scope callback reads this by reference. It is -1 until the insert of a new source sets it,
  // so a scope taken before the insert asks for id -1 and one taken after it asks for the new row.
  std::int64_t saved = id.value_or(-1);
  KVR_TRY(workspace_edit(
      store, "Save source", [&](sqlite::Connection& db) { return save_source_scope(db, saved); },
      [&](sqlite::Connection& db) -> Result<void> {
        if (!id) {
          // A source created just now has no citations yet, so this path returns without making
          // texts again.
          saved = KVR_TRY(store.create_master_source(trimmed));
          return {};
        }
        const auto changed = KVR_TRY(db.execute(
            "UPDATE master_source SET title=?1,author=?2,publisher_name=?3,publisher_location=?4,"
            "publish_date=?5,repository_id=?6,call_number=?7,comments=?8,"
            "updated_at=datetime('now') WHERE id=?9",
            {trimmed.title, trimmed.author, trimmed.publisher_name, trimmed.publisher_location,
             trimmed.publish_date, trimmed.repository_id, trimmed.call_number, trimmed.comments,
             *id}));
        // SQLite counts a matched row as changed even when its values stay the same, so zero means
        // that the id is gone, not that the save had nothing new.
        if (changed == 0) return fail_message("Source no longer exists");
        // Runs after the UPDATE, so that the texts are made from the values just saved.
        return source_templates::regenerate_citation_text(store, *id, std::nullopt);
      }));
  return saved;
}

Result<std::int64_t> delete_source(Store& store, std::int64_t id) {
  // Citations are never removed along with their source: with three of them the call stops here,
  // before any edit is opened, and the message gives the number.
  const auto citations = KVR_TRY(connection(store).query_int64(
      "SELECT COUNT(*) FROM citation WHERE master_source_id=?1", {id}));
  if (citations > 0)
    return fail_message(
        fmt::format("Source has {} citations. Remove those citations first.", citations));
  const std::array targets = {LinkTarget{LinkTargetKind::MasterSource, id}};
  KVR_TRY(workspace_edit(
      store, "Delete source", [&](sqlite::Connection& db) { return delete_source_scope(db, id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // These rows point at the source by kind and id, a pair that a foreign key cannot follow,
        // so they are deleted by statement while the cascade takes care of the template link.
        KVR_TRY(attachments::delete_attached(db, targets, TASKS_AND_WEB_LINKS));
        KVR_TRY(db.execute("DELETE FROM record_note WHERE target_kind=?1 AND target_id=?2",
                           {"master_source", id}));
        KVR_TRY(db.execute("DELETE FROM media_link WHERE target_kind=?1 AND target_id=?2",
                           {"master_source", id}));
        // The template link goes by cascade and the kept GEDCOM data by trigger; the scope
        // images both.
        KVR_TRY(db.execute("DELETE FROM master_source WHERE id=?1", {id}));
        return {};
      }));
  return id;
}

Result<std::int64_t> replace_source(Store& store, std::int64_t old_id, std::int64_t new_id) {
  // With equal ids the moves would change nothing and the final DELETE would then remove the very
  // source that was to be kept.
  if (old_id == new_id) return fail_message("Choose a different source");
  // An UPDATE or DELETE that matches no row is not an error in SQL, so without these checks a
  // missing old source would pass for a finished replacement.
  KVR_TRY(ensure_record_exists(connection(store), LinkTargetKind::MasterSource, old_id, "Source"));
  KVR_TRY(ensure_record_exists(connection(store), LinkTargetKind::MasterSource, new_id,
                               "Replacement source"));
  const LinkTarget from{LinkTargetKind::MasterSource, old_id};
  const LinkTarget to{LinkTargetKind::MasterSource, new_id};
  KVR_TRY(workspace_edit(
      store, "Replace source",
      [&](sqlite::Connection& db) { return replace_source_scope(db, old_id, new_id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // Moved citations lose their record of generated text, so that the texts they carry
        // stay theirs under the replacement's template.
        KVR_TRY(
            db.execute("UPDATE citation SET master_source_id=?1,template_generated=NULL WHERE "
                       "master_source_id=?2",
                       {new_id, old_id}));
        // A media item may be linked to a source once; the replacement keeps its own link.
        KVR_TRY(db.execute(
            "DELETE FROM media_link WHERE target_kind='master_source' AND target_id=?1 AND "
            "media_item_id IN (SELECT media_item_id FROM media_link WHERE "
            "target_kind='master_source' AND target_id=?2)",
            {old_id, new_id}));
        // Moves what the DELETE above left. If the old source has media items 5 and 7 and the
        // replacement has 7, the old link to 7 is gone by now and only 5 moves, so the replacement
        // ends with one link to each.
        KVR_TRY(
            db.execute("UPDATE media_link SET target_id=?1 WHERE target_kind='master_source' AND "
                       "target_id=?2",
                       {new_id, old_id}));
        KVR_TRY(attachments::retarget_attached(db, from, to, TASKS_AND_WEB_LINKS));
        // Opens no edit of its own, so the joined note belongs to this one; its rows are imaged by
        // replace_source_scope.
        KVR_TRY(join_record_notes(store, "master_source", old_id, new_id));
        // Has to follow the moves: by now no citation names the old source, so deleting it takes
        // none of them along.
        KVR_TRY(db.execute("DELETE FROM master_source WHERE id=?1", {old_id}));
        // Only the citations that were on the replacement before still hold generated texts.
        return source_templates::regenerate_citation_text(store, new_id, std::nullopt);
      }));
  return new_id;
}

// --- Repositories ----------------------------------------------------------------------------

Result<std::int64_t> save_repository(Store& store, std::optional<std::int64_t> id,
                                     const Repository& input) {
  KVR_TRY(require_text(input.name, "Repository name"));
  // Works as in save_source: -1 until the insert below gives a new repository its id.
  std::int64_t saved = id.value_or(-1);
  KVR_TRY(workspace_edit(
      store, "Save repository",
      [&](sqlite::Connection& db) { return save_repository_scope(db, saved); },
      [&](sqlite::Connection& db) -> Result<void> {
        if (!id) {
          KVR_TRY(
              db.execute("INSERT INTO repository(name, contact, address, phone, email) "
                         "VALUES(?1,?2,?3,?4,?5)",
                         {input.name, input.contact, input.address, input.phone, input.email}));
          // Read straight after the INSERT, since a further insert on this connection would change
          // the answer.
          saved = db.last_insert_rowid();
          return {};
        }
        const auto changed = KVR_TRY(db.execute(
            "UPDATE repository SET name=?1,address=?2,phone=?3,contact=?4,email=?5 WHERE id=?6",
            {input.name, input.address, input.phone, input.contact, input.email, *id}));
        // Saving a repository deleted meanwhile must not look as if the edit was kept.
        if (changed == 0) return fail_message("Repository no longer exists");
        // Citation texts can draw on the repository, so they are made again from the row just
        // updated. A new repository returns earlier, as no source can name it yet.
        return regenerate_repository_sources(store, *id);
      }));
  return saved;
}

Result<std::int64_t> delete_repository(Store& store, std::int64_t id) {
  // The user has to detach the sources first; this deletion never clears a repository_id itself.
  const auto sources = KVR_TRY(connection(store).query_int64(
      "SELECT COUNT(*) FROM master_source WHERE repository_id=?1", {id}));
  if (sources > 0) return fail_message("Repository is used by a source; detach it there first");
  const std::array targets = {LinkTarget{LinkTargetKind::Repository, id}};
  KVR_TRY(workspace_edit(
      store, "Delete repository",
      [&](sqlite::Connection& db) { return delete_repository_scope(db, id); },
      [&](sqlite::Connection& db) -> Result<void> {
        KVR_TRY(attachments::delete_attached(db, targets, TASKS_AND_WEB_LINKS));
        KVR_TRY(db.execute("DELETE FROM record_note WHERE target_kind=?1 AND target_id=?2",
                           {"repository", id}));
        KVR_TRY(db.execute("DELETE FROM repository WHERE id=?1", {id}));
        return {};
      }));
  return id;
}

Result<std::int64_t> replace_repository(Store& store, std::int64_t old_id, std::int64_t new_id) {
  // Replacing a repository by itself would end in deleting it, with its sources still naming it.
  if (old_id == new_id) return fail_message("Choose a different repository");
  KVR_TRY(
      ensure_record_exists(connection(store), LinkTargetKind::Repository, old_id, "Repository"));
  KVR_TRY(ensure_record_exists(connection(store), LinkTargetKind::Repository, new_id,
                               "Replacement repository"));
  const LinkTarget from{LinkTargetKind::Repository, old_id};
  const LinkTarget to{LinkTargetKind::Repository, new_id};
  KVR_TRY(workspace_edit(
      store, "Replace repository",
      [&](sqlite::Connection& db) { return replace_repository_scope(db, old_id, new_id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // The sources are moved off the old repository before its row is deleted, so that none is
        // left naming an id that is gone.
        KVR_TRY(db.execute("UPDATE master_source SET repository_id=?1 WHERE repository_id=?2",
                           {new_id, old_id}));
        KVR_TRY(attachments::retarget_attached(db, from, to, TASKS_AND_WEB_LINKS));
        KVR_TRY(join_record_notes(store, "repository", old_id, new_id));
        KVR_TRY(db.execute("DELETE FROM repository WHERE id=?1", {old_id}));
        return {};
      }));
  return new_id;
}

}  // namespace kvr_store::workflows
