// A reply assembled as a generic JSON value: written with the keys of every object inside it in
// ascending byte order, as such a value writes them.
#pragma once

#include <string>

#include "kvr_core/json_writer.hpp"

namespace kivora_app::commands {

template <typename T>
struct Sorted {
  T value;
  bool operator==(const Sorted&) const = default;
};

template <typename T>
void append_json(std::string& out, const Sorted<T>& reply) {
  out += kvr_core::json::to_sorted_text(reply.value);
}

}  // namespace kivora_app::commands
