// Reading what a record keeps beside its mapped fields: the program's own "_KVR_" extension
// lines, web links, and every line the caller does not map (kept whole, or, below a line it
// does map, together with that line's place).
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom {

// The extras of `node`; `known` are the child tags the caller maps itself.
ExchangeExtras exchange_extras(const Node& node, std::span<const std::string_view> known);

// Unknown lines below the known child lines of `node`.
std::vector<NestedUnknown> nested_unknown(const Node& node,
                                          std::span<const std::string_view> known);

// The members of a JSON object text as texts (strings as they are, null dropped, other values
// as compact JSON); empty for any text that is not a JSON object.
std::map<std::string, std::string> field_values(std::string_view json_text);

}  // namespace kvr_gedcom
