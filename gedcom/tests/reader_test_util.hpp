// Reading small GEDCOM texts written inside a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"

namespace kvr_gedcom::testing {

// The records of `body`, the lines after a bare header.
inline GedcomData read(const std::string& body) {
  auto parsed = parse("0 HEAD\n" + body, false);
  EXPECT_TRUE(parsed) << parsed.error().message();
  if (!parsed) return GedcomData{};
  auto data = to_domain(*parsed);
  EXPECT_TRUE(data) << data.error().message();
  return data ? std::move(*data) : GedcomData{};
}

// The first record of `body` as a line tree.
inline Node record(const std::string& body) {
  auto parsed = parse("0 HEAD\n" + body, false);
  EXPECT_TRUE(parsed && !parsed->records.empty());
  return parsed && !parsed->records.empty() ? parsed->records[0] : Node{};
}

inline Node line(std::uint64_t level, std::string tag, std::optional<std::string> value = {},
                 std::vector<Node> children = {}) {
  return Node{level, std::nullopt, std::move(tag), std::move(value), std::move(children)};
}

}  // namespace kvr_gedcom::testing
