// The reader's own form of one record's lines: one flat list in file order whose texts are
// views into the decoded file. Reading a large file builds one such list per record and reuses
// it, so the lines cost no allocation of their own and are never held for the whole file.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kvr_core/text.hpp"
#include "kvr_gedcom/error.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/records.hpp"
#include "lines.hpp"

namespace kvr_gedcom::detail {

inline std::optional<std::string> owned(const std::optional<std::string_view>& text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

inline std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Whether a line with `tag` continues the text of the line it stands below (CONC or CONT).
// Asked of nearly every line: compared byte by byte, where a comparison of views would call
// the library for every tag of four letters.
inline bool is_continuation(std::string_view tag) {
  return tag.size() == 4 && tag[0] == 'C' && tag[1] == 'O' && tag[2] == 'N' &&
         (tag[3] == 'C' || tag[3] == 'T');
}

// A level never sits more than this many levels below its parent.
inline constexpr std::uint64_t MAX_LEVEL_JUMP = 65;

struct Line {
  std::uint64_t level = 0;
  std::optional<std::string_view> xref;
  std::string_view tag;
  std::optional<std::string_view> value;
  std::uint32_t end = 0;  // one past the last line below this one
  // The value as written, before white space was trimmed from it; empty without one.
  std::string_view untrimmed = {};
  // The shared note whose text stands in the value, in place of a pointer to it: the text of
  // the line is that note's block, not a copy.
  const Text* shared_text = nullptr;
};

class LineTree;
class StructureCheck;
struct RecordName;

// One line of a tree; cheap to copy, valid while the tree is unchanged.
class LineRef {
 public:
  LineRef(const LineTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}

  std::uint64_t level() const;
  std::string_view tag() const;
  const std::optional<std::string_view>& xref() const;
  const std::optional<std::string_view>& value() const;
  std::uint32_t index() const { return index_; }
  bool has_children() const;
  // Whether a CONC or CONT line stands below it.
  bool has_continuation() const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LineRef;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = LineRef;

    Iterator(const LineTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}
    LineRef operator*() const { return {*tree_, index_}; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const LineTree* tree_;
    std::uint32_t index_;
  };
  struct Children {
    Iterator first, last;
    Iterator begin() const { return first; }
    Iterator end() const { return last; }
  };
  Children children() const;

  // As Node::text_value; equal texts read through one tree share their storage.
  OptionalText text_value() const;
  // `text` as a Text that shares storage with the equal texts of the tree.
  Text share(std::string_view text) const;
  // The same text, empty when absent, as a view: of the line's own value when it has no
  // continuation lines, else of `buffer`, which then holds the joined text.
  std::string_view text_view(std::string& buffer) const;
  // The line and everything below it as a Node of its own.
  Node to_node() const;

 private:
  const LineTree* tree_;
  std::uint32_t index_;
};

class LineTree {
 public:
  void clear();
  bool empty() const { return lines_.empty(); }
  LineRef root() const { return {*this, 0}; }
  const Line& at(std::uint32_t index) const { return lines_[index]; }
  Line& at(std::uint32_t index) { return lines_[index]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(lines_.size()); }

  // Adds a line below the open line at `depth` (0 for a new record's first line) and leaves it
  // open; deeper open lines close first.
  void add(std::size_t depth, const Line& line);
  // Closes every open line.
  void close_all();

  // A text the tree keeps for its lines' views.
  std::string_view own(std::string text);

  // Record texts made from the tree's lines, shared among all the records a reader maps with
  // this tree; it outlives `clear`.
  kvr_core::TextPool& pool() const { return pool_; }

  // Adds a line as the last child of `parent`, below all its other lines.
  void append_child(std::uint32_t parent, Line line);

  // A tree of `node` whose views point into `node`, which must outlive it.
  static void from_node(const Node& node, LineTree& tree);

 private:
  void add_subtree(const Node& node);

  std::vector<Line> lines_;
  std::vector<std::uint32_t> open_;
  std::deque<std::string> owned_;
  mutable kvr_core::TextPool pool_;
};

// Where the first level-0 line of `text` begins that begins at `pos` or after it; the text's
// size when none does. The records of a text may be read from there as from its start.
std::size_t record_start_from(std::string_view text, std::size_t pos, bool keep_whitespace);

// The record trees of a decoded text, one after the other. The lines are checked as `parse`
// checks them; a fault ends the records and is kept in `error`.
class RecordScanner {
 public:
  // Without `check_every_line`, the lines of records that are not kept are skipped unread:
  // faults among them go unnoticed, so such a scan must be followed by a checking one.
  // `line_before` is the number of the line before `text`, for a text that is part of a file
  // beginning with a record's first line.
  RecordScanner(std::string_view text, bool keep_whitespace, bool check_every_line = true,
                std::uint64_t line_before = 0);

  // The next record into `tree`, or false at the end or at a fault. With `keep` false for a
  // record's tag, the record's lines are checked but not kept (the tree holds its first line
  // only).
  template <typename Keep>
  bool next(LineTree& tree, Keep&& keep);
  bool next(LineTree& tree) {
    return next(tree, [](std::string_view) { return true; });
  }

  std::optional<GedcomError> error;

  // The line number of the first line of the record `next` gave last, from 1.
  std::uint64_t record_line() const { return record_line_; }
  // Where in the text given to the scanner that record's first line begins.
  std::size_t record_offset() const { return record_offset_; }

  // Shows `check` every line the scan meets, for a scan with `check_every_line` (each record
  // is to be kept, so that every line is split whole).
  void report_to(StructureCheck& check) { check_ = &check; }
  // For a scan that does not check every line: the cross-references of the level-0 lines it
  // meets, added to `names` for a check to take in later.
  void report_to(std::vector<RecordName>& names) { names_ = &names; }
  // The number of the last line read.
  std::uint64_t line_number() const { return cursor_.number(); }

 private:
  // The next GEDCOM line, with its tag renamed where needed; false at the end. Unless `whole`,
  // a line below level 0 gives no tag or value.
  bool read_line(Line& line, bool whole);
  // The next level-0 line, passing over all others unread.
  bool read_level_zero(Line& line);
  // Shows `check_` or `names_` a line met.
  void report(const Line& line);
  // The earlier extension prefix of a tag as today's.
  void rename(Line& line);
  // A CONC line joins two pieces of one text in the middle, often at a blank: the blanks at
  // the end of the piece before it (the last line of `tree`, when it is the parent at
  // `depth - 1` or a continuation line at `depth`) and at the start of the CONC value are the
  // text's own and stay.
  void keep_joint_blanks(LineTree& tree, std::size_t depth, std::size_t last_depth,
                         Line& line) const;

  LineCursor cursor_;
  bool keep_whitespace_;
  bool check_every_line_;
  std::optional<Line> pending_;  // the level-0 line that begins the next record
  std::uint64_t pending_line_ = 0;
  std::size_t pending_offset_ = 0;
  std::uint64_t record_line_ = 0;
  std::size_t record_offset_ = 0;
  std::size_t skipped_mark_ = 0;  // the bytes of a byte-order mark left out of `cursor_`
  std::vector<std::uint64_t> open_levels_;
  std::unordered_set<std::string> renamed_tags_;
  StructureCheck* check_ = nullptr;
  std::vector<RecordName>* names_ = nullptr;
};

// One line split into views; nothing when it is not a GEDCOM line.
std::optional<Line> split_line(std::string_view line, bool keep_whitespace);
// The same into `parts`; false when it is not a GEDCOM line. Unless `whole`, a line below
// level 0 gives only its level and cross-reference.
bool split_line(std::string_view line, bool keep_whitespace, bool whole, Line& parts);

inline std::uint64_t LineRef::level() const { return tree_->at(index_).level; }
inline std::string_view LineRef::tag() const { return tree_->at(index_).tag; }
inline const std::optional<std::string_view>& LineRef::xref() const {
  return tree_->at(index_).xref;
}
inline const std::optional<std::string_view>& LineRef::value() const {
  return tree_->at(index_).value;
}
inline bool LineRef::has_children() const { return tree_->at(index_).end > index_ + 1; }

inline LineRef::Iterator& LineRef::Iterator::operator++() {
  index_ = tree_->at(index_).end;
  return *this;
}

inline LineRef::Children LineRef::children() const {
  return {{*tree_, index_ + 1}, {*tree_, tree_->at(index_).end}};
}

template <typename Keep>
bool RecordScanner::next(LineTree& tree, Keep&& keep) {
  tree.clear();
  open_levels_.clear();
  Line line;
  if (!pending_) {
    // Lines before the first record, or after a TRLR, belong to none.
    while (true) {
      if (!read_line(line, true)) return false;
      if (line.level == 0 && line.tag == "TRLR") continue;
      if (line.level == 0) break;
      error = GedcomError::parse(
          line.level > MAX_LEVEL_JUMP
              ? fmt::format("line {}: level jump too large", cursor_.number())
              : fmt::format("line {}: orphaned level-{} line", cursor_.number(), line.level));
      return false;
    }
    pending_ = line;
    pending_line_ = cursor_.number();
    pending_offset_ = skipped_mark_ + cursor_.start();
  }
  record_line_ = pending_line_;
  record_offset_ = pending_offset_;
  const bool kept = keep(pending_->tag);
  tree.add(0, *pending_);
  open_levels_.push_back(0);
  pending_.reset();
  std::size_t last_depth = 0;
  // The last line that is no continuation line, which a CONC or CONT line continues.
  std::size_t owner_depth = 0;
  std::uint64_t owner_level = 0;
  while (kept || check_every_line_ ? read_line(line, kept) : read_level_zero(line)) {
    const std::uint64_t level = line.level;
    if (level == 0) {
      if (line.tag != "TRLR") {
        pending_ = line;
        pending_line_ = cursor_.number();
        pending_offset_ = skipped_mark_ + cursor_.start();
      }
      break;
    }
    if (level > open_levels_.back() + MAX_LEVEL_JUMP) {
      error = GedcomError::parse(fmt::format("line {}: level jump too large", cursor_.number()));
      return false;
    }
    if (level > MAX_LEVEL) {
      // Every walk of the tree recurses once per level; a bound keeps them off the stack's end.
      error = GedcomError::parse(
          fmt::format("line {}: level-{} line too deep", cursor_.number(), level));
      return false;
    }
    const bool piece = is_continuation(line.tag);
    if (piece && level == owner_level && owner_depth > 0) {
      // Some programs write continuation lines at the level of the line they continue; read
      // as siblings they would cut the text and make facts of its pieces.
      open_levels_.resize(owner_depth + 1);
    } else {
      // The record's first line has level 0, so this stops at it at the latest.
      while (open_levels_.back() >= level) open_levels_.pop_back();
    }
    if (!piece) {
      owner_depth = open_levels_.size();
      owner_level = level;
    }
    if (kept) {
      const std::size_t depth = open_levels_.size();
      if (line.tag == "CONC") keep_joint_blanks(tree, depth, last_depth, line);
      tree.add(depth, line);
      last_depth = depth;
    }
    open_levels_.push_back(level);
  }
  tree.close_all();
  return true;
}

}  // namespace kvr_gedcom::detail
