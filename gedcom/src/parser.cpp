#include "kvr_gedcom/parser.hpp"

#include <fmt/format.h>

#include <charconv>
#include <iterator>

#include "kvr_core/unicode.hpp"
#include "lines.hpp"

namespace kvr_gedcom {

namespace unicode = kvr_core::unicode;

namespace {

// A level never sits more than this many levels below its parent.
constexpr std::uint64_t kMaxLevelJump = 65;

constexpr std::string_view kLegacyPrefix = "_OSMR_";
constexpr std::string_view kPrefix = "_KVR_";

std::optional<std::uint64_t> read_level(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t level = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return level;
}

std::optional<std::string> non_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The lines still open, innermost last. The finished children of every open line wait in one
// shared list and move into their parent, in one list of exactly their number, when it closes:
// growing each line's list one child at a time would copy and over-allocate.
class OpenLines {
 public:
  bool empty() const { return open_.empty(); }
  std::uint64_t innermost_level() const { return open_.back().node.level; }

  void push(Node node) { open_.push_back({std::move(node), finished_.size()}); }

  // Closes the innermost line into its parent.
  void close_innermost() { finished_.push_back(close()); }

  // Closes every line and gives the record at the bottom.
  Node close_record() {
    while (open_.size() > 1) close_innermost();
    return close();
  }

 private:
  struct Open {
    Node node;
    std::size_t first_child;
  };

  Node close() {
    Open innermost = std::move(open_.back());
    open_.pop_back();
    auto first = finished_.begin() + static_cast<std::ptrdiff_t>(innermost.first_child);
    innermost.node.children.assign(std::make_move_iterator(first),
                                   std::make_move_iterator(finished_.end()));
    finished_.erase(first, finished_.end());
    return std::move(innermost.node);
  }

  std::vector<Open> open_;
  std::vector<Node> finished_;
};

// "@@" at the start of a line's value is GEDCOM's escape for a text that begins with "@".
void append_unescaped(std::string& text, const std::optional<std::string>& value) {
  if (!value) return;
  std::string_view own = *value;
  if (own.starts_with("@@")) own.remove_prefix(1);
  text += own;
}

}  // namespace

std::optional<std::string> Node::text_value() const {
  std::string text;
  append_unescaped(text, value);
  for (const Node& child : children) {
    if (child.tag == "CONC") {
      // A CONC piece continues a line in the middle; its at signs are the text's own.
      if (child.value) text += *child.value;
    } else if (child.tag == "CONT") {
      text += '\n';
      append_unescaped(text, child.value);
    }
  }
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<LineParts> parse_line(std::string_view line, bool keep_whitespace) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  line = unicode::trim_start(line);

  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  auto level = read_level(line.substr(0, blank));
  if (!level) return std::nullopt;

  LineParts parts;
  parts.level = *level;
  std::string_view rest = unicode::trim_start(line.substr(blank + 1));
  if (rest.starts_with('@')) {
    std::size_t xref_end = rest.find(' ');
    if (xref_end == std::string_view::npos) return std::nullopt;
    parts.xref = std::string(rest.substr(0, xref_end));
    rest.remove_prefix(xref_end + 1);
  }
  std::size_t tag_end = rest.find(' ');
  parts.tag = std::string(rest.substr(0, tag_end));
  if (tag_end != std::string_view::npos) {
    std::string_view value = rest.substr(tag_end + 1);
    parts.value = non_empty(keep_whitespace ? value : unicode::trim(value));
  }
  return parts;
}

std::expected<ParsedGedcom, GedcomError> parse(std::string_view text, bool keep_whitespace) {
  if (text.size() >= 3 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::optional<Node> header;
  std::vector<Node> records;
  OpenLines open;
  auto finish_record = [&] {
    if (open.empty()) return;
    Node record = open.close_record();
    if (record.tag == "HEAD") {
      header = std::move(record);
    } else {
      records.push_back(std::move(record));
    }
  };

  std::optional<GedcomError> error;
  std::uint64_t line_number = 0;
  detail::for_each_line(text, [&](std::string_view line) {
    ++line_number;
    if (error) return;
    auto parts = parse_line(line, keep_whitespace);
    if (!parts) return;
    if (parts->tag.size() > kLegacyPrefix.size() && parts->tag.starts_with(kLegacyPrefix)) {
      parts->tag.replace(0, kLegacyPrefix.size(), kPrefix);
    }
    const std::uint64_t level = parts->level;
    if (level == 0) {
      finish_record();
      if (parts->tag == "TRLR") return;
    } else if (open.empty()) {
      error = GedcomError::parse(
          level > kMaxLevelJump
              ? fmt::format("line {}: level jump too large", line_number)
              : fmt::format("line {}: orphaned level-{} line", line_number, level));
      return;
    } else if (level > open.innermost_level() + kMaxLevelJump) {
      error = GedcomError::parse(fmt::format("line {}: level jump too large", line_number));
      return;
    } else if (level > kMaxLevel) {
      // Every walk of the tree recurses once per level; a bound keeps them off the stack's end.
      error =
          GedcomError::parse(fmt::format("line {}: level-{} line too deep", line_number, level));
      return;
    } else {
      // The record at the bottom has level 0, so this stops at it at the latest.
      while (open.innermost_level() >= level) open.close_innermost();
    }
    open.push(
        Node{level, std::move(parts->xref), std::move(parts->tag), std::move(parts->value), {}});
  });
  if (error) return std::unexpected(std::move(*error));
  finish_record();
  if (!header) return std::unexpected(GedcomError::parse("missing HEAD record"));
  return ParsedGedcom{std::move(*header), std::move(records)};
}

}  // namespace kvr_gedcom
