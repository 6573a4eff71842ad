// Small helpers for the writer's tests: the written file as lines, and the part of it that
// lies between the submitter record and the trailer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "writer_steps.hpp"

namespace kvr_gedcom::testing_support {

// A level-1 line with optional value and children, for building records by hand.
inline Node line(std::string tag, std::optional<std::string> value = {},
                 std::vector<Node> children = {}) {
  return Node{.level = 1,
              .xref = {},
              .tag = std::move(tag),
              .value = std::move(value),
              .children = std::move(children)};
}

inline WriteOptions options(bool gedcom7) {
  WriteOptions o;
  o.source_name = "Kivora";
  o.source_version = "0.4.2";
  o.gedcom7 = gedcom7;
  return o;
}

inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The lines of the records written after the submitter record, without the trailer.
inline std::vector<std::string> record_lines(const GedcomData& data, bool gedcom7 = false) {
  const std::vector<std::string> all = split_lines(write(data, options(gedcom7)));
  std::size_t i = 0;
  while (i < all.size() && !(all[i].starts_with("0 @U") && all[i].ends_with(" SUBM"))) ++i;
  ++i;
  while (i < all.size() && !all[i].starts_with("0 ")) ++i;
  std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(i, all.size())),
                               all.end());
  if (!out.empty() && out.back() == "0 TRLR") out.pop_back();
  return out;
}

}  // namespace kvr_gedcom::testing_support
