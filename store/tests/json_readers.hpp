// Reading a JSON text with a record's reader, for tables of accepted and refused inputs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kvr_core/json.hpp"

namespace kvr_store::test {

// The reader's failure text without its position, or "" when the text was accepted.
template <typename Reader>
std::string refusal(std::string_view text, const Reader& reader) {
  auto read = kvr_core::json::read_text(text, reader);
  return read ? "" : read.error().text();
}

// The record read from `text`; a refusal fails the test and gives the default record.
template <typename Reader>
auto accepted(std::string_view text, const Reader& reader) {
  auto read = kvr_core::json::read_text(text, reader);
  EXPECT_TRUE(read.has_value()) << text << ": " << read.error().message();
  return read.value_or(typename decltype(read)::value_type{});
}

}  // namespace kvr_store::test
