#include "db/held_rows.hpp"

#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

Result<std::int64_t> HeldTable::next_id(sqlite::Connection& db) {
  if (!next) next = KVR_TRY(next_row_id(db, table));
  return (*next)++;
}

FactDate HeldRows::date_of(const std::optional<std::string>& text) const {
  for (const auto& [known, date] : person_dates) {
    if (known && known == text) return date;
  }
  return fact_date(text);
}

Result<void> HeldRows::person_added(sqlite::Connection& db) {
  // People and names wait together until a statement of people is full: then every waiting
  // name belongs to a person in the file, and the names' whole statements can follow.
  if (!people.rows.full()) return {};
  KVR_TRY(people.rows.flush(db));
  return names.rows.flush_full(db);
}

Result<void> HeldRows::citation_added(sqlite::Connection& db) {
  if (!citations.rows.full()) return {};
  KVR_TRY(citations.rows.flush(db));
  return citation_links.flush(db);
}

Result<void> HeldRows::flush(sqlite::Connection& db) {
  KVR_TRY(people.rows.flush(db));
  KVR_TRY(names.rows.flush(db));
  KVR_TRY(facts.rows.flush(db));
  KVR_TRY(citations.rows.flush(db));
  KVR_TRY(citation_links.flush(db));
  return notes.rows.flush(db);
}

void Store::defer_new_rows() {
  if (!held_rows_) held_rows_ = std::make_unique<HeldRows>();
}

Result<void> Store::flush_new_rows() {
  if (!held_rows_) return {};
  const std::unique_ptr<HeldRows> held = std::move(held_rows_);
  return held->flush(state_->db);
}

}  // namespace kvr_store
