/*
 * Reads and writes the rows an import needs beyond people, names and facts: settings, web links,
 * record notes, repositories, media, couples and child links. Single statements run at once
 * through the store's connection, while couples, child links and bulk settings pass through
 * RowBatch objects that write many rows to a statement. Rows still waiting in a batch are not in
 * the tables, so flush must come before a query that should see them, and before the commit.
 * begin_unit and end_unit bracket a group of writes with a savepoint, so that a failed group can
 * be undone without losing the rest.
 */
#include "kvr_store/db/import_rows.hpp"

#include "db/row_batch.hpp"
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::import_rows {

using kvr_core::model::link_target_kind_code;
using sqlite::Row;

// False means that no savepoint was opened, so end_unit has nothing of that name to release or
// roll back to. The caller has to keep this answer until the unit ends.
Result<bool> detail::begin_unit(Store& store, std::string_view name) {
  auto& db = connection(store);
  if (db.savepoints_elided()) return false;
  KVR_TRY(db.savepoint(name));
  return true;
}

Result<void> detail::end_unit(Store& store, std::string_view name, bool failed) {
  auto& db = connection(store);
  // The caller already holds the error that failed the unit, so undoing the writes reports success
  // and leaves that first error to be passed on.
  if (failed) {
    (void)db.rollback_to(name);
    return {};
  }
  // A release can itself fail, since releasing an outermost savepoint commits. The unit's writes
  // are then undone and the release's error becomes the result.
  if (auto released = db.release(name); !released) {
    (void)db.rollback_to(name);
    return released;
  }
  return {};
}

// The same condition that begin_unit tests. When true, a failed unit cannot be undone alone: only
// rolling back the whole transaction removes its writes.
bool units_elided(Store& store) { return connection(store).savepoints_elided(); }

// The outer optional is empty when no row has the name, the inner one when the row is there but
// its value is NULL.
Result<std::optional<std::optional<std::string>>> setting_value(Store& store,
                                                                std::string_view name) {
  return connection(store).query_optional<std::optional<std::string>>(
      "SELECT value FROM setting WHERE name=?1", {name},
      [](const Row& row) { return row.get_optional_text(0); });
}

Result<bool> any_setting_under(Store& store, std::string_view prefix) {
  // The names from the prefix up to those past it: its last character raised by one.
  std::string end(prefix);
  if (!end.empty()) ++end.back();
  // For the prefix "ui." the range runs from "ui." up to but not including "ui/": it takes
  // "ui.font" and leaves out "ui" and "uix". Unlike a LIKE pattern, it gives "%" and "_" in a
  // prefix no special meaning.
  const std::int64_t found = KVR_TRY(connection(store).query_int64(
      "SELECT EXISTS(SELECT 1 FROM setting WHERE name>=?1 AND name<?2)", {prefix, end}));
  return found != 0;
}

Result<void> remove_setting(Store& store, std::string_view name) {
  return connection(store).execute_owned("DELETE FROM setting WHERE name=?1", {std::string(name)});
}

Result<std::int64_t> web_link_count(Store& store, std::string_view target_kind,
                                    std::int64_t target_id) {
  return connection(store).query_int64(
      "SELECT COUNT(*) FROM web_link WHERE target_kind=?1 AND target_id=?2",
      {target_kind, target_id});
}

Result<void> add_web_link(Store& store, std::string_view target_kind, std::int64_t target_id,
                          std::string_view title, std::string_view url, std::int64_t order) {
  KVR_TRY(connection(store).execute(
      "INSERT INTO web_link(target_kind,target_id,title,url,link_order) VALUES(?1,?2,?3,?4,?5)",
      {target_kind, target_id, title, url, order}));
  return {};
}

// A record keeps one note: a second call replaces the text and sets the format back to plain, but
// leaves the private flag as it was.
Result<void> put_record_note(Store& store, kvr_core::model::LinkTargetKind kind, std::int64_t id,
                             std::string_view text) {
  return connection(store).execute_owned(
      "INSERT INTO record_note(target_kind, target_id, text) VALUES(?1,?2,?3)\n"
      "ON CONFLICT(target_kind, target_id) DO UPDATE SET text=excluded.text, format='plain'",
      {std::string(link_target_kind_code(kind)), id, std::string(text)});
}

Result<bool> any_private_record_note(Store& store) {
  return KVR_TRY(connection(store).query_int64(
             "SELECT EXISTS(SELECT 1 FROM record_note WHERE private<>0)", {})) != 0;
}

// Changes an existing note only. Without one the update matches no row and still succeeds, so
// put_record_note has to come first.
Result<void> set_record_note_private(Store& store, std::string_view target_kind,
                                     std::int64_t target_id, bool is_private) {
  return connection(store).execute_owned(
      "UPDATE record_note SET private=?1 WHERE target_kind=?2 AND target_id=?3",
      {std::int64_t{is_private ? 1 : 0}, std::string(target_kind), target_id});
}

Result<std::int64_t> add_repository(Store& store, const std::string& name,
                                    const kvr_core::OptionalText& address,
                                    const kvr_core::OptionalText& phone,
                                    const kvr_core::OptionalText& email) {
  auto& db = connection(store);
  KVR_TRY(db.execute(
      "INSERT INTO repository(name, contact, address, phone, email) VALUES(?1,?2,?3,?4,?5)",
      {name, nullptr, address, phone, email}));
  // Read straight after the insert, because another insert on this connection would replace the
  // value.
  return db.last_insert_rowid();
}

Result<void> set_source_template_data(Store& store, std::int64_t source_id,
                                      const kvr_core::OptionalText& data) {
  KVR_TRY(connection(store).execute("UPDATE master_source SET template_data=?1 WHERE id=?2",
                                    {data, source_id}));
  return {};
}

// Both columns are written on each call, so a caller changing one must pass the other's present
// value too.
Result<void> set_media_details(Store& store, std::int64_t item_id,
                               const kvr_core::OptionalText& caption,
                               const kvr_core::OptionalText& description) {
  KVR_TRY(connection(store).execute("UPDATE media_item SET caption=?1, description=?2 WHERE id=?3",
                                    {caption, description, item_id}));
  return {};
}

// The new link's order is one past the owner's highest, or 0 for its first: orders 0, 1 and 4 give
// 5, with the gap left open. A link that breaks a uniqueness rule is skipped without an error, and
// the row already there keeps its order.
Result<void> link_media_last(Store& store, std::int64_t item_id,
                             const kvr_core::model::LinkTarget& owner) {
  KVR_TRY(connection(store).execute(
      "INSERT OR IGNORE INTO media_link(media_item_id,target_kind,target_id,link_order) "
      "VALUES(?1,?2,?3,(SELECT COALESCE(MAX(link_order)+1,0) FROM media_link "
      "WHERE target_kind=?2 AND target_id=?3))",
      {item_id, link_target_kind_code(owner.kind), owner.id}));
  return {};
}

// The move operations and destructor are defined here because destroying the pointer needs
// RowBatch's full definition. A moved-from object holds no batch, so neither add nor flush may be
// called on it.
BatchedRows::BatchedRows(std::unique_ptr<RowBatch> rows) : rows_(std::move(rows)) {}
BatchedRows::BatchedRows(BatchedRows&&) noexcept = default;
BatchedRows& BatchedRows::operator=(BatchedRows&&) noexcept = default;
BatchedRows::~BatchedRows() = default;

Result<void> BatchedRows::flush(Store& store) { return rows_->flush(connection(store)); }

// A name already in the table gets the new value instead of failing the statement.
SettingRows::SettingRows()
    : BatchedRows(std::unique_ptr<RowBatch>(new RowBatch(
          "setting(name, value)", 2, "ON CONFLICT(name) DO UPDATE SET value=excluded.value"))) {}

Result<void> SettingRows::add(Store& store, std::string name, std::string value) {
  return rows_->add(connection(store), std::move(name), std::move(value));
}

// Six values are given per row for eight columns: the last two are the times of creation and
// change, counted apart by the final 2. A new column must change the list, the count and the
// values in add together, in the same order.
CoupleRows::CoupleRows()
    : BatchedRows(std::unique_ptr<RowBatch>(new RowBatch(
          "relationship(id, person1_id, person2_id, status, order1, order2, created_at, "
          "updated_at)",
          6, "", 2))) {}

Result<void> CoupleRows::add(Store& store, std::int64_t id, std::optional<std::int64_t> person1,
                             std::optional<std::int64_t> person2, std::string_view status,
                             std::int64_t order1, std::int64_t order2) {
  return rows_->add(connection(store), id, optional_value(person1), optional_value(person2),
                    std::string(status), order1, order2);
}

ChildLinkRows::ChildLinkRows()
    : BatchedRows(std::unique_ptr<RowBatch>(new RowBatch(
          "child_link(child_id, relationship_id, father_nature, mother_nature, child_order, "
          "preferred)",
          6))) {}

// One nature is stored for both father and mother. The link's own id is not among the columns, so
// the table numbers the rows as they go in.
Result<void> ChildLinkRows::add(Store& store, std::int64_t child, std::int64_t relationship,
                                std::string_view nature, std::int64_t order, bool preferred) {
  return rows_->add(connection(store), child, relationship, std::string(nature),
                    std::string(nature), order, std::int64_t{preferred ? 1 : 0});
}

// Couples waiting in a CoupleRows batch are not in the table yet, so a caller adding several
// should ask once and count up from there.
Result<std::int64_t> next_relationship_id(Store& store) {
  return next_row_id(connection(store), "relationship");
}

Result<void> set_spouse_orders(Store& store, std::int64_t relationship_id, std::int64_t order1,
                               std::int64_t order2) {
  KVR_TRY(connection(store).execute(
      "UPDATE relationship SET order1=?2, order2=?3, updated_at=datetime('now') WHERE id=?1",
      {relationship_id, order1, order2}));
  return {};
}

// The father's nature comes first in the pair; the result is empty when the child has no link to
// this relationship.
Result<std::optional<std::pair<std::string, std::string>>> child_link_natures(
    Store& store, std::int64_t relationship_id, std::int64_t child_id) {
  using Natures = std::pair<std::string, std::string>;
  return connection(store).query_optional<Natures>(
      "SELECT father_nature, mother_nature FROM child_link WHERE relationship_id=?1 AND "
      "child_id=?2",
      {relationship_id, child_id}, [](const Row& row) -> Result<Natures> {
        return Natures{KVR_TRY(row.get_text(0)), KVR_TRY(row.get_text(1))};
      });
}

// One entry per child link, in the order of the links' ids, so a child linked to two couples
// appears twice and a couple without children not at all. Either parent may be absent.
Result<std::vector<ParentLink>> parent_links(Store& store) {
  std::vector<ParentLink> links;
  KVR_TRY(connection(store).query(
      "SELECT r.person1_id, r.person2_id, cl.child_id, r.id\n"
      "FROM child_link cl JOIN relationship r ON r.id=cl.relationship_id ORDER BY cl.id",
      {}, [&](const Row& row) -> Result<void> {
        links.push_back({KVR_TRY(row.get_optional_int64(0)), KVR_TRY(row.get_optional_int64(1)),
                         KVR_TRY(row.get_int64(2)), KVR_TRY(row.get_int64(3))});
        return {};
      }));
  return links;
}

}  // namespace kvr_store::import_rows
