// Writing kept records as compact JSON without a tree of values: each record lists its members
// once, in its own order, and the same list gives the sorted form.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/parser.hpp"

namespace kvr_gedcom::detail {

template <typename T>
struct JsonMember {
  std::string_view key;
  void (*write)(std::string& out, const T& record, KeyOrder order);
  // A member whose test gives false is left out, key and all.
  bool (*present)(const T& record) = nullptr;
};

template <typename T, std::size_t N>
using JsonMembers = std::array<JsonMember<T>, N>;

// The members' indices in ascending byte order of key.
template <typename T, std::size_t N>
constexpr std::array<std::size_t, N> sorted_members(const JsonMembers<T, N>& members) {
  std::array<std::size_t, N> order{};
  for (std::size_t i = 0; i < N; ++i) order[i] = i;
  std::ranges::sort(order,
                    [&](std::size_t a, std::size_t b) { return members[a].key < members[b].key; });
  return order;
}

template <typename T, std::size_t N>
void write_object(std::string& out, const T& record, KeyOrder order,
                  const JsonMembers<T, N>& members, const std::array<std::size_t, N>& sorted) {
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const JsonMember<T>& member = members[order == KeyOrder::Sorted ? sorted[i] : i];
    if (member.present != nullptr && !member.present(record)) continue;
    if (!first) out += ',';
    first = false;
    kvr_core::json::append_string(out, member.key);
    out += ':';
    member.write(out, record, order);
  }
  out += '}';
}

inline void write_text(std::string& out, std::string_view text) {
  kvr_core::json::append_string(out, text);
}
inline void write_nullable(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    kvr_core::json::append_string(out, *text);
  } else {
    out += "null";
  }
}
inline void write_nullable(std::string& out, const kvr_core::OptionalText& text) {
  if (text) {
    kvr_core::json::append_string(out, text->view());
  } else {
    out += "null";
  }
}
inline void write_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void write_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }
inline void write_number(std::string& out, std::int64_t value) { out += std::to_string(value); }

template <typename T>
void write_list(std::string& out, const std::vector<T>& items, KeyOrder order) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    items[i].to_json(out, order);
  }
  out += ']';
}

}  // namespace kvr_gedcom::detail
