// GEDCOM text as a tree of lines: each line (level, optional cross-reference, tag, optional
// value) owns the lines below it. The parser skips what is not a GEDCOM line, accepts deeper
// indentation than one level, renames the earlier "_OSMR_" extension prefix to "_KVR_", and
// refuses only a few structural faults, among them levels deeper than any walk of the tree
// is prepared for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/error.hpp"

namespace kvr_gedcom {

// The deepest level a line may have (two digits, as GEDCOM 5.5.1 writes them). Every recursive
// walk of a tree, and every JSON form of one, is sized for it.
inline constexpr std::uint64_t MAX_LEVEL = 99;

// How many JSON arrays and objects a kept tree may open at once: an object and a children
// array for each of the 100 levels, and one list around them.
inline constexpr std::size_t JSON_MAX_OPEN = 2 * (MAX_LEVEL + 1) + 1;

// The order in which a kept record's JSON writer puts an object's keys: the record's own
// order, or ascending byte order (the form an import leaves in the tree).
using KeyOrder = kvr_core::json::KeyOrder;

struct Node {
  std::uint64_t level = 0;
  std::optional<std::string> xref;   // with its at signs, as written
  std::string tag;                   // may be empty
  std::optional<std::string> value;  // absent when empty
  std::vector<Node> children;

  // The value joined with its CONC (no separator) and CONT (a line feed) children; absent when
  // the joined text is empty.
  std::optional<std::string> text_value() const;

  // The JSON form: "level", "xref", "tag", "value", "children" (in this order unless sorted),
  // absent values as null; lists of nodes are arrays. Appends to `out`.
  void to_json(std::string& out, KeyOrder order = KeyOrder::Declared) const;
  static void list_to_json(std::string& out, const std::vector<Node>& nodes,
                           KeyOrder order = KeyOrder::Declared);
  // The same as a generic JSON value, whose objects keep their keys in byte order.
  nlohmann::json to_value() const;
  static nlohmann::json list_to_value(const std::vector<Node>& nodes);
  // Reads one node, or an array of them, from the text (nesting up to JSON_MAX_OPEN).
  static kvr_core::json::Result<Node> from_json(std::string_view text);
  static kvr_core::json::Result<std::vector<Node>> list_from_json(std::string_view text);

  bool operator==(const Node&) const = default;
};

struct ParsedGedcom {
  Node header;                // the HEAD record
  std::vector<Node> records;  // every other level-0 record but TRLR, in file order

  bool operator==(const ParsedGedcom&) const = default;
};

// One line split into its parts.
struct LineParts {
  std::uint64_t level = 0;
  std::optional<std::string> xref;
  std::string tag;
  std::optional<std::string> value;

  bool operator==(const LineParts&) const = default;
};

// One line without its line end; nothing when it is not a GEDCOM line. Without
// `keep_whitespace` the value is trimmed of white space.
std::optional<LineParts> parse_line(std::string_view line, bool keep_whitespace);

// The decoded text of a file as its header and records; fails with GedcomError::Parse
// ("line N: level jump too large", "line N: orphaned level-L line",
// "line N: level-L line too deep", "missing HEAD record").
Result<ParsedGedcom> parse(std::string_view text, bool keep_whitespace);

// Reads a node from a parsed value: keys in any order, unknown ones skipped; "level", "tag"
// and "children" are required, "xref" and "value" may be absent or null. The array form of
// the five values is accepted too, every element required.
kvr_core::json::Result<Node> read_node(const kvr_core::json::Value& value);
// The writer of the same members (Node::to_json), for the JSON writer's records and lists.
void append_json(std::string& out, const Node& node, KeyOrder order = KeyOrder::Declared);

// Parses kept JSON text with room for a tree as deep as the parser allows (JSON_MAX_OPEN).
kvr_core::json::Result<kvr_core::json::Value> parse_kept_json(std::string_view text);

}  // namespace kvr_gedcom
