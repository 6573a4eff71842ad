/*
 * Builds owning Node trees from GEDCOM text, one record at a time, through a single LineTree that
 * each scan refills.
 */
#include "kvr_gedcom/parser.hpp"

#include <fmt/format.h>

#include "line_tree.hpp"
#include "text_join.hpp"

namespace kvr_gedcom {

std::optional<std::string> Node::text_value() const {
  return detail::joined_text(
      detail::view(value), children,
      [](const Node& child) -> std::string_view { return child.tag; },
      [](const Node& child) { return detail::view(child.value); });
}

std::optional<LineParts> parse_line(std::string_view line, bool keep_whitespace) {
  auto parts = detail::split_line(line, keep_whitespace);
  if (!parts) return std::nullopt;
  return LineParts{parts->level, detail::owned(parts->xref), std::string(parts->tag),
                   detail::owned(parts->value)};
}

std::expected<ParsedGedcom, GedcomError> parse(std::string_view text, bool keep_whitespace) {
  std::optional<Node> header;
  std::vector<Node> records;
  detail::RecordScanner scanner(text, keep_whitespace);
  detail::LineTree tree;
  while (scanner.next(tree)) {
    Node record = tree.root().to_node();
    if (record.tag == "HEAD") {
      // HEAD is kept apart from the records wherever it comes; a second one replaces the first.
      header = std::move(record);
    } else {
      records.push_back(std::move(record));
    }
  }
  // The loop ends at a fault as well as at the end of the text. The fault is tested first, since a
  // scan cut short may not have reached HEAD.
  if (scanner.error) return std::unexpected(std::move(*scanner.error));
  if (!header) return std::unexpected(GedcomError::parse("missing HEAD record"));
  return ParsedGedcom{std::move(*header), std::move(records)};
}

}  // namespace kvr_gedcom
