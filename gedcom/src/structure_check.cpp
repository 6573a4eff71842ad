#include "structure_check.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kvr_core/string_map.hpp"
#include "kvr_core/text.hpp"
#include "line_tree.hpp"
#include "lines.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom::detail {

namespace {

// A file with a fault on every line says the same thing many times; the first ones are enough.
constexpr std::size_t kMostWarnings = 100;

class Warnings {
 public:
  explicit Warnings(std::vector<std::string>& out) : out_(out) {}
  ~Warnings() {
    if (dropped_ > 0) out_.push_back(fmt::format("{} more warnings like these.", dropped_));
  }
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  template <typename... Args>
  void add(fmt::format_string<Args...> format, Args&&... args) {
    if (out_.size() >= kMostWarnings) {
      ++dropped_;
      return;
    }
    out_.push_back(fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  std::vector<std::string>& out_;
  std::size_t dropped_ = 0;
};

using XrefSet = std::unordered_set<std::string, kvr_core::StringHash, std::equal_to<>>;

std::string_view without_mark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// The cross-references of the level-0 lines, with a warning for each one used twice or not
// closed by an at sign.
XrefSet record_xrefs(std::string_view text, Warnings& warnings) {
  XrefSet xrefs;
  LineCursor cursor(without_mark(text));
  std::string_view raw;
  Line line;
  while (cursor.next(raw)) {
    if (!split_line(raw, false, false, line) || line.level != 0 || !line.xref) continue;
    const std::string_view xref = *line.xref;
    if (xref.size() < 3 || !xref.ends_with('@')) {
      warnings.add("line {}: the cross-reference {} is not closed by an at sign", cursor.number(),
                   xref);
    }
    if (!xrefs.emplace(xref).second) {
      warnings.add("line {}: the cross-reference {} is used by an earlier record too",
                   cursor.number(), xref);
    }
  }
  return xrefs;
}

}  // namespace

std::vector<std::string> structure_warnings(std::string_view text) {
  std::vector<std::string> out;
  Warnings warnings(out);
  const XrefSet xrefs = record_xrefs(text, warnings);
  LineCursor cursor(without_mark(text));
  std::string_view raw;
  Line line;
  std::vector<std::uint64_t> open;  // the levels of the open lines, the record's first
  std::uint64_t skipped = 0, first_skipped = 0;
  while (cursor.next(raw)) {
    if (!split_line(raw, false, true, line)) {
      if (skipped++ == 0) first_skipped = cursor.number();
      continue;
    }
    while (!open.empty() && open.back() >= line.level) open.pop_back();
    if (!open.empty() && line.level > open.back() + 1) {
      warnings.add("line {}: a level-{} line stands below a level-{} line", cursor.number(),
                   line.level, open.back());
    }
    open.push_back(line.level);
    if (line.level == 0 || !line.value || line.tag == "CONT" || line.tag == "CONC") continue;
    const std::string_view value = *line.value;
    if (is_pointer(value) && value != "@VOID@" && !xrefs.contains(value)) {
      warnings.add("line {}: {} points to no record", cursor.number(), value);
    }
  }
  if (skipped == 1) {
    warnings.add("line {}: a line that is no GEDCOM line was passed over", first_skipped);
  } else if (skipped > 1) {
    warnings.add("line {}: {} lines that are no GEDCOM lines were passed over, the first here",
                 first_skipped, skipped);
  }
  return out;
}

std::vector<std::string> ancestry_warnings(const GedcomData& data) {
  // Each person's parents: the partners of the families that have them as a child.
  std::unordered_map<std::string_view, std::vector<std::string_view>> parents;
  for (const FamRecord& family : data.families) {
    for (const Text& child : family.children) {
      auto& list = parents[child.view()];
      if (family.husband) list.push_back(family.husband->view());
      if (family.wife) list.push_back(family.wife->view());
    }
  }
  std::vector<std::string> out;
  Warnings warnings(out);
  // A walk up from each person in turn, every person finished once: 1 while being walked,
  // 2 when done.
  std::unordered_map<std::string_view, int> state;
  for (const IndiRecord& person : data.individuals) {
    if (state[person.xref.view()] != 0) continue;
    std::vector<std::pair<std::string_view, std::size_t>> path = {{person.xref.view(), 0}};
    state[person.xref.view()] = 1;
    while (!path.empty()) {
      auto& [xref, next] = path.back();
      const auto found = parents.find(xref);
      if (found == parents.end() || next >= found->second.size()) {
        state[xref] = 2;
        path.pop_back();
        continue;
      }
      const std::string_view parent = found->second[next++];
      int& seen = state[parent];
      if (seen == 1) {
        warnings.add("@{}@ is among their own ancestors", parent);
      } else if (seen == 0) {
        seen = 1;
        path.emplace_back(parent, 0);
      }
    }
  }
  return out;
}

}  // namespace kvr_gedcom::detail
