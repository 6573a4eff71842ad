// The failure value of the genealogy core: the sentence the user reads, shown unchanged.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "kvr_core/try.hpp"

namespace kvr_core {

struct Message {
  std::string text;

  std::string message() const { return text; }
  bool operator==(const Message&) const = default;
};

template <typename T>
using Result = std::expected<T, Message>;

inline std::unexpected<Message> fail(std::string text) {
  return std::unexpected(Message{std::move(text)});
}

}  // namespace kvr_core
