// Records read on another thread, given room of the calling thread's own. The C library gives
// each thread a heap of its own, and memory freed back into a reading thread's heap serves only
// that thread: an import that drops the records as it writes them could not reuse their room
// for its rows, and the process would hold both. Each record's largest lists are moved into
// room taken on this thread; the old room stays with the moved-from record (its `parking`)
// until the caller drops the part whole, so that the new room of the part is all taken first.
#pragma once

#include <iterator>
#include <vector>

#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom::detail {

template <typename T>
void rehome(std::vector<T>& list, std::vector<T>& parking) {
  if (list.empty()) return;
  std::vector<T> fresh(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  parking = std::move(list);
  list = std::move(fresh);
}

template <typename T>
void rehome(SparseList<T>& list, SparseList<T>& parking) {
  if (!list.has_value()) return;
  SparseList<T> fresh(
      std::vector<T>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end())));
  parking = std::move(list);
  list = std::move(fresh);
}

template <typename T>
void rehome(OnDemand<T>& value, OnDemand<T>& parking) {
  if (!value.has_value()) return;
  OnDemand<T> fresh(std::move(value.edit()));
  parking = std::move(value);
  value = std::move(fresh);
}

// `record` is the record moved from `parking`, whose lists then hold the old room.
void rehome(GFact& fact, GFact& parking);
void rehome(IndiRecord& person, IndiRecord& parking);
void rehome(FamRecord& family, FamRecord& parking);

}  // namespace kvr_gedcom::detail
