#include "structure_check.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <utility>

#include "line_tree.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom::detail {

std::vector<std::string> Warnings::take() && {
  if (dropped_ > 0) out_.push_back(fmt::format("{} more warnings like these.", dropped_));
  return std::move(out_);
}

void Warnings::append(Warnings&& later) {
  for (std::string& warning : later.out_) {
    if (out_.size() < MOST) {
      out_.push_back(std::move(warning));
    } else {
      ++dropped_;
    }
  }
  dropped_ += later.dropped_;
}

void StructureCheck::record(const Line& line, std::uint64_t number) {
  add_record();
  if (line.level != 0 || !line.xref) return;
  const std::string_view xref = *line.xref;
  if (xref.size() < 3 || !xref.ends_with('@')) {
    warnings_.add("line {}: the cross-reference {} is not closed by an at sign", number, xref);
  }
  xrefs_.prefetch(xref);
  record_ = {xref, number};
}

void StructureCheck::line(const Line& line, std::string_view value, std::uint64_t number) {
  // What an earlier line left comes first, as its warning does.
  add_record();
  check_pointer();
  while (!open_.empty() && open_.back() >= line.level) open_.pop_back();
  if (!open_.empty() && line.level > open_.back() + 1) {
    warnings_.add("line {}: a level-{} line stands below a level-{} line", number, line.level,
                  open_.back());
  }
  open_.push_back(line.level);
  if (line.level == 0 || value.empty() || is_continuation(line.tag)) return;
  if (is_pointer(value) && value != "@VOID@") {
    records().prefetch(value);
    pointer_ = {value, number};
  }
}

void StructureCheck::add_record() {
  if (record_.text.empty()) return;
  const std::size_t before = xrefs_.size();
  if (xrefs_.insert(record_.text) < before) {
    warnings_.add("line {}: the cross-reference {} is used by an earlier record too", record_.line,
                  record_.text);
  }
  record_ = {};
}

void StructureCheck::check_pointer() {
  if (pointer_.text.empty()) return;
  if (!records().contains(pointer_.text)) {
    warnings_.add("line {}: {} points to no record", pointer_.line, pointer_.text);
  }
  pointer_ = {};
}

void StructureCheck::skipped(std::uint64_t number) {
  if (skipped_++ == 0) first_skipped_ = number;
}

std::vector<std::string> StructureCheck::take() && {
  add_record();
  check_pointer();
  if (skipped_ == 1) {
    warnings_.add("line {}: a line that is no GEDCOM line was passed over", first_skipped_);
  } else if (skipped_ > 1) {
    warnings_.add("line {}: {} lines that are no GEDCOM lines were passed over, the first here",
                  first_skipped_, skipped_);
  }
  xrefs_ = TextSet();  // megabytes for a large file, not to be held beside the next steps
  return std::move(warnings_).take();
}

StructureCheck StructureCheck::for_part() {
  add_record();
  StructureCheck part;
  part.others_ = &xrefs_;
  return part;
}

void StructureCheck::append(StructureCheck&& part) {
  // What this check left comes first, as its warning does.
  add_record();
  check_pointer();
  part.check_pointer();
  warnings_.append(std::move(part.warnings_));
  if (part.skipped_ > 0 && skipped_ == 0) first_skipped_ = part.first_skipped_;
  skipped_ += part.skipped_;
}

// How many people ahead the numbering fetches the slot of a cross-reference.
constexpr std::size_t AHEAD = 8;

std::vector<std::string> ancestry_warnings(const GedcomData& data) {
  // Every cross-reference of a person or a partner is numbered, and the walk below runs over
  // the numbers alone.
  TextSet numbers(data.individuals.size() + data.families.size());
  std::vector<std::string_view> xrefs;
  auto number_of = [&](const Text& xref) {
    const std::uint32_t number = numbers.insert(xref.view());
    if (number == xrefs.size()) xrefs.push_back(xref.view());
    return number;
  };
  std::vector<std::uint32_t> people;
  people.reserve(data.individuals.size());
  for (std::size_t i = 0; i < data.individuals.size(); ++i) {
    if (i + AHEAD < data.individuals.size()) {
      numbers.prefetch(data.individuals[i + AHEAD].xref.view());
    }
    people.push_back(number_of(data.individuals[i].xref));
  }

  // Each person's parents, the partners of the families that have them as a child, in the
  // order of the families: counted, then laid out one person after the other.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // (child, parent)
  for (const FamRecord& family : data.families) {
    for (const Text& child : family.children) {
      const std::uint32_t of = number_of(child);
      if (family.husband) links.emplace_back(of, number_of(*family.husband));
      if (family.wife) links.emplace_back(of, number_of(*family.wife));
    }
  }
  std::vector<std::uint32_t> first(xrefs.size() + 1);
  for (const auto& link : links) ++first[link.first + 1];
  for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<std::uint32_t> parents(links.size());
  std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
  for (const auto& [child, parent] : links) parents[filled[child]++] = parent;

  Warnings warnings;
  // A walk up from each person in turn, every person finished once: 1 while being walked,
  // 2 when done.
  std::vector<std::uint8_t> state(xrefs.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> path;  // (person, next parent)
  for (const std::uint32_t person : people) {
    if (state[person] != 0) continue;
    path.assign(1, {person, first[person]});
    state[person] = 1;
    while (!path.empty()) {
      auto& [at, next] = path.back();
      if (next == first[at + 1]) {
        state[at] = 2;
        path.pop_back();
        continue;
      }
      const std::uint32_t parent = parents[next++];
      if (state[parent] == 1) {
        warnings.add("@{}@ is among their own ancestors", xrefs[parent]);
      } else if (state[parent] == 0) {
        state[parent] = 1;
        path.emplace_back(parent, first[parent]);
      }
    }
  }
  return std::move(warnings).take();
}

}  // namespace kvr_gedcom::detail
