// The small pieces the store's streaming JSON writers share: literals, numbers, optional texts
// and lists, each appended to the output text.
#pragma once

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "kvr_core/json.hpp"

namespace kvr_store::json_out {

inline void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  fmt::format_to(std::back_inserter(out), "{}", value);
}

// The text, or null when absent.
inline void append_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    kvr_core::json::append_string(out, *text);
  } else {
    out += "null";
  }
}

// The items between brackets, each written by `append(out, item)`.
template <typename T, typename Append>
void append_list(std::string& out, std::span<const T> items, Append append) {
  out += '[';
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += ',';
    append(out, items[k]);
  }
  out += ']';
}

template <typename T, typename Append>
void append_list(std::string& out, const std::vector<T>& items, Append append) {
  append_list(out, std::span<const T>(items), append);
}

inline void append_strings(std::string& out, std::span<const std::string> texts) {
  append_list(out, texts, [](std::string& text, const std::string& item) {
    kvr_core::json::append_string(text, item);
  });
}

}  // namespace kvr_store::json_out
