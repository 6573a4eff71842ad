// The JSON text of a command's reply, written without a tree by the streaming writer: records
// through their own `append_json(std::string&, const Record&)`.
#pragma once

#include <string>

#include "kvr_core/json_writer.hpp"

namespace kivora_app::commands {

template <typename T>
std::string reply_json(const T& value) {
  std::string out;
  kvr_core::json::append_value(out, value);
  return out;
}

}  // namespace kivora_app::commands
