// The JSON text of a command's reply, written without a tree: scalars, texts, optionals and
// lists here; records through their own `append_json(std::string&, const Record&)`.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"

namespace kivora_app::commands {

template <typename T>
concept HasAppendJson = requires(std::string& out, const T& value) { append_json(out, value); };

inline void append_reply(std::string& out, bool value) { out += value ? "true" : "false"; }
template <std::integral T>
  requires(!std::same_as<T, bool>)
void append_reply(std::string& out, T value) {
  out += std::to_string(value);
}
inline void append_reply(std::string& out, std::string_view text) {
  kvr_core::json::append_string(out, text);
}
// A value kept as a tree (stored preferences, say), written compact.
template <std::same_as<nlohmann::ordered_json> T>
void append_reply(std::string& out, const T& value) {
  out += kvr_core::json::dump(value);
}
template <HasAppendJson T>
void append_reply(std::string& out, const T& value) {
  append_json(out, value);
}
template <typename T>
void append_reply(std::string& out, const std::optional<T>& value) {
  if (value) {
    append_reply(out, *value);
  } else {
    out += "null";
  }
}
template <typename T>
void append_reply(std::string& out, const std::vector<T>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    append_reply(out, list[i]);
  }
  out += ']';
}

template <typename T>
std::string reply_json(const T& value) {
  std::string out;
  append_reply(out, value);
  return out;
}

}  // namespace kivora_app::commands
