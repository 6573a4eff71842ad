// The rows an import writes beside the store's record operations, and its units of work: each
// step of an import runs as one unit, all or nothing, unless the import's whole transaction
// rolls back on any failure anyway (import_session.hpp), when the unit opens no savepoint.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_core/text.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class RowBatch;
class Store;
}  // namespace kvr_store

namespace kvr_store::import_rows {

namespace detail {
// Whether a savepoint `name` was opened for the unit.
Result<bool> begin_unit(Store& store, std::string_view name);
// Releases the savepoint, or rolls it back when the unit failed; a failure to release rolls
// back too and is returned.
Result<void> end_unit(Store& store, std::string_view name, bool failed);
}  // namespace detail

// Whether units run bare, inside an import's whole transaction.
bool units_elided(Store& store);

// Runs `body() -> Result<T>` as the unit `name` (one of the store's fixed savepoint names). A
// failure of the body is returned, the unit rolled back.
template <typename F>
auto in_unit(Store& store, std::string_view name, F&& body) -> decltype(body()) {
  const bool opened = KVR_TRY(detail::begin_unit(store, name));
  auto result = body();
  if (!opened) return result;
  auto ended = detail::end_unit(store, name, !result);
  if (result && !ended) return std::unexpected(std::move(ended.error()));
  return result;
}

// A setting's value: none without the row, an inner none for a NULL value.
Result<std::optional<std::optional<std::string>>> setting_value(Store& store,
                                                                std::string_view name);

// Whether any setting's name begins with `prefix`.
Result<bool> any_setting_under(Store& store, std::string_view prefix);
// Removes the setting, if there is one; may go in on the writer thread.
Result<void> remove_setting(Store& store, std::string_view name);

// The number of web links the record has.
Result<std::int64_t> web_link_count(Store& store, std::string_view target_kind,
                                    std::int64_t target_id);
Result<void> add_web_link(Store& store, std::string_view target_kind, std::int64_t target_id,
                          std::string_view title, std::string_view url, std::int64_t order);

// The record's note in plain format, replacing one it has; may go in on the writer thread.
Result<void> put_record_note(Store& store, kvr_core::model::LinkTargetKind kind, std::int64_t id,
                             std::string_view text);
// Whether any record note is private.
Result<bool> any_private_record_note(Store& store);
// Marks the record's note private or not; may go in on the writer thread.
Result<void> set_record_note_private(Store& store, std::string_view target_kind,
                                     std::int64_t target_id, bool is_private);

// A new repository row; its id.
Result<std::int64_t> add_repository(Store& store, const std::string& name,
                                    const kvr_core::OptionalText& address,
                                    const kvr_core::OptionalText& phone,
                                    const kvr_core::OptionalText& email);
Result<void> set_source_template_data(Store& store, std::int64_t source_id,
                                      const kvr_core::OptionalText& data);

Result<void> set_media_details(Store& store, std::int64_t item_id,
                               const kvr_core::OptionalText& caption,
                               const kvr_core::OptionalText& description);
// Links the item to the owner after the owner's last item; a link already there stays and
// takes no new place.
Result<void> link_media_last(Store& store, std::int64_t item_id,
                             const kvr_core::model::LinkTarget& owner);

// The two natures of the child's link to the couple, when it has one.
Result<std::optional<std::pair<std::string, std::string>>> child_link_natures(
    Store& store, std::int64_t relationship_id, std::int64_t child_id);

// The rows below wait and go in many to a statement (row_batch.hpp): flush before a read that
// could see them.

// The rows of one table, waiting while `add` gathers them.
class BatchedRows {
 public:
  BatchedRows(BatchedRows&&) noexcept;
  BatchedRows& operator=(BatchedRows&&) noexcept;
  ~BatchedRows();
  Result<void> flush(Store& store);

 protected:
  explicit BatchedRows(std::unique_ptr<RowBatch> rows);
  std::unique_ptr<RowBatch> rows_;
};

// Settings; a later value of a name replaces the earlier one.
class SettingRows : public BatchedRows {
 public:
  SettingRows();
  Result<void> add(Store& store, std::string name, std::string value);
};

// New couples numbered by the caller from next_relationship_id, stamped when written.
class CoupleRows : public BatchedRows {
 public:
  CoupleRows();
  Result<void> add(Store& store, std::int64_t id, std::optional<std::int64_t> person1,
                   std::optional<std::int64_t> person2, std::string_view status,
                   std::int64_t order1, std::int64_t order2);
};

// Child links with the nature on both sides.
class ChildLinkRows : public BatchedRows {
 public:
  ChildLinkRows();
  Result<void> add(Store& store, std::int64_t child, std::int64_t relationship,
                   std::string_view nature, std::int64_t order, bool preferred);
};

// The id the next couple row would get.
Result<std::int64_t> next_relationship_id(Store& store);
// The spouse orders of a couple written before they were final.
Result<void> set_spouse_orders(Store& store, std::int64_t relationship_id, std::int64_t order1,
                               std::int64_t order2);

// One parent link: the couple's two people, the child and the couple.
struct ParentLink {
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> second;
  std::int64_t child = 0;
  std::int64_t relationship = 0;
};
// Every child link, in link order.
Result<std::vector<ParentLink>> parent_links(Store& store);

}  // namespace kvr_store::import_rows
