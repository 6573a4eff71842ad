// The extras readers over a test of "known" instead of a list, for the records whose known
// tags depend on their own lines (every tag of an individual; the couple facts of a family).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom::detail {

using KnownTag = std::function<bool(std::string_view)>;

ExchangeExtras exchange_extras_if(const Node& node, const KnownTag& known);
std::vector<NestedUnknown> nested_unknown_if(const Node& node, const KnownTag& known);

}  // namespace kvr_gedcom::detail
