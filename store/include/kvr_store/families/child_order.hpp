// Putting the children of every family into birth order, as a preview that writes nothing and
// an apply that renumbers the families of the preview as one undoable edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kvr_store/history/history.hpp"

namespace kvr_store::tools {

// One family whose children are not in birth order.
struct FamilyReorder {
  std::int64_t relationship_id = 0;
  std::string parents;              // the partners' display names joined by " & "
  std::vector<std::string> before;  // the children's display names in the current order
  std::vector<std::string> after;   // the same in birth order
  // Every child link of the family with its new position, 1, 2, 3 … in birth order; the apply
  // writes these and the user interface is not sent them.
  std::vector<std::pair<std::int64_t, std::int64_t>> new_order;
  bool operator==(const FamilyReorder&) const = default;
};

// Children sort stably by their cached birth key, byte by byte, those without one last.
// Families with fewer than two children, or already in order, are left out.
Result<std::vector<FamilyReorder>> sort_children_preview(Store& store);

// Renumbers every family of the preview taken now; the number of families, 0 without an edit
// when none needs it.
Result<std::size_t> sort_children_apply(Store& store);

// --- JSON forms -----------------------------------------------------------------------------

// `new_order` is the apply's own and is not written.
void append_json(std::string& out, const FamilyReorder& family);

}  // namespace kvr_store::tools
