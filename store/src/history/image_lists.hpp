// Building edit images out of table images: appending the rows of one image to another, and
// the record ids an image holds.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "history/history_db.hpp"

namespace kvr_store {

// The integer "id" members of the rows, in their order; a row without one names no record.
inline std::vector<std::int64_t> row_ids(const std::vector<RowImage>& rows) {
  std::vector<std::int64_t> ids;
  for (const RowImage& row : rows)
    if (const auto id = row.find("id"); id != row.end() && id->is_number_integer())
      ids.push_back(id->get<std::int64_t>());
  return ids;
}

// Appends every table of `image` to the list of the same name in `into`; an image passed as
// an rvalue gives up its rows instead of being copied.
template <typename Images>
void append_rows(RowImages& into, Images&& image) {
  for (auto& [table, rows] : image) {
    auto& list = into[table];
    if constexpr (std::is_rvalue_reference_v<Images&&>)
      list.insert(list.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    else
      list.insert(list.end(), rows.begin(), rows.end());
  }
}

inline Result<void> append(RowImages& into, Result<RowImages> image) {
  if (!image) return std::unexpected(std::move(image.error()));
  append_rows(into, std::move(*image));
  return {};
}

}  // namespace kvr_store
