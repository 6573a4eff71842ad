#include "line_tree.hpp"

#include <charconv>

#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"
#include "structure_check.hpp"
#include "text_join.hpp"

namespace kvr_gedcom::detail {

namespace unicode = kvr_core::unicode;

namespace {

constexpr std::string_view LEGACY_PREFIX = "_OSMR_";
constexpr std::string_view PREFIX = "_KVR_";

std::optional<std::uint64_t> read_level(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
  return kvr_core::parse_number<std::uint64_t>(text);
}

// Most lines begin and end with a visible ASCII character: no white space to trim there, and
// no need to decode a character to know it.
bool visible_ascii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F;
}

std::string_view trim_start(std::string_view text) {
  return text.empty() || visible_ascii(text.front()) ? text : unicode::trim_start(text);
}

std::string_view trim(std::string_view text) {
  if (!text.empty() && visible_ascii(text.front()) && visible_ascii(text.back())) return text;
  return unicode::trim(text);
}

// The first blank; a plain loop, as levels and tags are a few characters long and a library
// search costs a call.
std::size_t find_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool split_line(std::string_view line, bool keep_whitespace, bool whole, Line& parts) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  line = trim_start(line);

  std::size_t blank = find_blank(line);
  if (blank == std::string_view::npos) return false;
  auto level = read_level(line.substr(0, blank));
  if (!level) return false;

  parts.level = *level;
  parts.xref.reset();
  parts.tag = {};
  parts.value.reset();
  parts.end = 0;
  parts.untrimmed = {};
  std::string_view rest = trim_start(line.substr(blank + 1));
  if (rest.starts_with('@')) {
    std::size_t xref_end = rest.find(' ');
    if (xref_end == std::string_view::npos) return false;
    parts.xref = rest.substr(0, xref_end);
    rest.remove_prefix(xref_end + 1);
  }
  if (!whole && parts.level != 0) return true;
  std::size_t tag_end = find_blank(rest);
  parts.tag = rest.substr(0, tag_end);
  if (tag_end != std::string_view::npos) {
    std::string_view value = rest.substr(tag_end + 1);
    parts.untrimmed = value;
    if (!keep_whitespace) value = trim(value);
    if (!value.empty()) parts.value = value;
  }
  return true;
}

std::optional<Line> split_line(std::string_view line, bool keep_whitespace) {
  Line parts;
  if (!split_line(line, keep_whitespace, true, parts)) return std::nullopt;
  return parts;
}

// LineRef

OptionalText LineRef::text_value() const {
  if (const Text* shared = tree_->at(index_).shared_text; shared && !has_continuation()) {
    return *shared;
  }
  std::string joined;
  const std::string_view text = text_view(joined);
  if (text.empty()) return std::nullopt;
  return share(text);
}

Text LineRef::share(std::string_view text) const { return tree_->pool().make(text); }

bool LineRef::has_continuation() const {
  for (LineRef child : children()) {
    if (is_continuation(child.tag())) return true;
  }
  return false;
}

std::string_view LineRef::text_view(std::string& buffer) const {
  if (has_continuation()) {
    buffer = joined_text(
                 value(), children(), [](LineRef line) { return line.tag(); },
                 [](LineRef line) { return line.value(); })
                 .value_or("");
    return buffer;
  }
  std::string_view own = value().value_or(std::string_view());
  if (own.starts_with("@@")) own.remove_prefix(1);
  return own;
}

Node LineRef::to_node() const {
  Node node{level(), owned(xref()), std::string(tag()), owned(value()), {}};
  std::size_t count = 0;
  for ([[maybe_unused]] LineRef child : children()) ++count;
  node.children.reserve(count);
  for (LineRef child : children()) node.children.push_back(child.to_node());
  return node;
}

// LineTree

void LineTree::clear() {
  lines_.clear();
  open_.clear();
  owned_.clear();
}

void LineTree::add(std::size_t depth, const Line& line) {
  while (open_.size() > depth) {
    lines_[open_.back()].end = size();
    open_.pop_back();
  }
  open_.push_back(size());
  lines_.push_back(line);
}

void LineTree::close_all() {
  for (std::uint32_t index : open_) lines_[index].end = size();
  open_.clear();
}

std::string_view LineTree::own(std::string text) { return owned_.emplace_back(std::move(text)); }

void LineTree::append_child(std::uint32_t parent, Line line) {
  const std::uint32_t at = lines_[parent].end;
  for (std::uint32_t i = 0; i < size(); ++i) {
    // Lines after the new one move down by one; the parent and the lines around it grow.
    if (lines_[i].end > at || (i <= parent && lines_[i].end == at)) ++lines_[i].end;
  }
  line.end = at + 1;
  lines_.insert(lines_.begin() + at, line);
}

void LineTree::from_node(const Node& node, LineTree& tree) {
  tree.clear();
  tree.add_subtree(node);
}

void LineTree::add_subtree(const Node& node) {
  const std::uint32_t index = size();
  Line line{node.level, std::nullopt, node.tag, std::nullopt, 0};
  if (node.xref) line.xref = *node.xref;
  if (node.value) line.value = *node.value;
  lines_.push_back(line);
  for (const Node& child : node.children) add_subtree(child);
  lines_[index].end = size();
}

// RecordScanner

namespace {

// Whether `text` is a level-0 line, split into `line` when it is.
bool split_level_zero(std::string_view text, bool keep_whitespace, Line& line) {
  // Only a level written with a leading zero or plus sign can be level 0.
  const std::string_view start = trim_start(text);
  if (!start.starts_with('0') && !start.starts_with('+')) return false;
  return split_line(text, keep_whitespace, true, line) && line.level == 0;
}

// Where the line after the one that ends at `end` begins, as `LineCursor` ends lines: at LF,
// at CR LF as one, and at a lone CR.
std::size_t after_line_end(std::string_view text, std::size_t end) {
  if (end >= text.size()) return text.size();
  return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

std::size_t line_end_from(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') ++pos;
  return pos;
}

}  // namespace

std::size_t record_start_from(std::string_view text, std::size_t pos, bool keep_whitespace) {
  if (pos == 0) return 0;
  if (pos >= text.size()) return text.size();
  std::size_t start = pos;
  // Inside a line (or between the CR and LF of its end), the next line is the first to look at.
  const char before = text[pos - 1];
  if (before != '\n' && (before != '\r' || text[pos] == '\n')) {
    start = after_line_end(text, line_end_from(text, pos));
  }
  Line line;
  while (start < text.size()) {
    const std::size_t end = line_end_from(text, start);
    if (split_level_zero(text.substr(start, end - start), keep_whitespace, line)) return start;
    start = after_line_end(text, end);
  }
  return text.size();
}

bool RecordScanner::read_level_zero(Line& line) {
  std::string_view text;
  while (cursor_.next(text)) {
    if (!split_level_zero(text, keep_whitespace_, line)) continue;
    rename(line);
    report(line);
    return true;
  }
  return false;
}

void RecordScanner::rename(Line& line) {
  // The identifiers that a 7.0 file of this program writes as extension tags.
  if (line.level > 0 && (line.tag == "_RIN" || line.tag == "_AFN")) {
    line.tag.remove_prefix(1);
    return;
  }
  if (line.tag.size() > LEGACY_PREFIX.size() && line.tag.starts_with(LEGACY_PREFIX)) {
    std::string renamed(PREFIX);
    renamed += line.tag.substr(LEGACY_PREFIX.size());
    // Kept by the scanner: the line may begin the next record, after this tree is cleared.
    line.tag = *renamed_tags_.insert(std::move(renamed)).first;
  }
}

RecordScanner::RecordScanner(std::string_view text, bool keep_whitespace, bool check_every_line,
                             std::uint64_t line_before)
    : cursor_(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text, line_before),
      keep_whitespace_(keep_whitespace),
      check_every_line_(check_every_line),
      skipped_mark_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

void RecordScanner::keep_joint_blanks(LineTree& tree, std::size_t depth, std::size_t last_depth,
                                      Line& line) const {
  if (keep_whitespace_) return;
  const std::string_view own = unicode::trim_end(line.untrimmed);
  line.value = own.empty() ? std::nullopt : std::optional(own);
  Line& before = tree.at(tree.size() - 1);
  const bool is_piece =
      last_depth + 1 == depth || (last_depth == depth && is_continuation(before.tag));
  if (!is_piece) return;
  // The piece keeps where its value starts (a CONC piece its leading blanks) and gets back
  // the end it was written with.
  const std::string_view raw = before.untrimmed;
  if (before.value) {
    before.value = std::string_view(before.value->data(), raw.data() + raw.size());
  } else if (before.tag == "CONC" && !raw.empty()) {
    before.value = raw;
  }
}

bool RecordScanner::read_line(Line& line, bool whole) {
  std::string_view text;
  while (cursor_.next(text)) {
    if (!split_line(text, keep_whitespace_, whole, line)) {
      if (check_ && check_every_line_) check_->skipped(cursor_.number());
      continue;
    }
    rename(line);
    report(line);
    return true;
  }
  return false;
}

void RecordScanner::report(const Line& line) {
  if (names_) {
    if (line.level == 0 && line.xref) names_->emplace_back(*line.xref, cursor_.number());
  } else if (!check_) {
    return;
  } else if (keep_whitespace_) {
    check_->line(line, trim(line.untrimmed), cursor_.number());
  } else {
    check_->line(line, line.value.value_or(std::string_view()), cursor_.number());
  }
}

}  // namespace kvr_gedcom::detail
