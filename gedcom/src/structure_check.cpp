#include "structure_check.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "line_tree.hpp"
#include "thread_start.hpp"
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
  // The set holds a long name by its place in the text, which a reading in parts may let go
  // before the last part is checked against the set.
  std::string_view name = record_.text;
  if (name.size() > TextSet::INLINE) name = long_xrefs_.emplace_back(name);
  if (xrefs_.insert(name) < before) {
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
  long_xrefs_ = {};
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

// Lines handed to the check's thread at once: few enough hand-overs to cost nothing, small
// enough to keep both threads busy.
constexpr std::size_t FEED_BLOCK = 4096;

RecordFeed::RecordFeed(StructureCheck& check) : check_(check) {
  block_.reserve(FEED_BLOCK);
  // Without a thread of its own, the check takes in the lines at the end.
  thread_ = start_thread([this] { take_in(check_); });
}

RecordFeed::~RecordFeed() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ready_.notify_one();
}

void RecordFeed::record(const Line& line, std::uint64_t number) {
  if (line.level != 0 || !line.xref) return;
  block_.push_back({*line.xref, number});
  if (block_.size() == FEED_BLOCK) hand_over();
}

void RecordFeed::hand_over() {
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::exchange(block_, {}));
  }
  ready_.notify_one();
  block_.reserve(FEED_BLOCK);
}

void RecordFeed::finish() {
  if (!block_.empty()) hand_over();
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ready_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  } else {
    take_in(check_);
  }
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void RecordFeed::take_in(StructureCheck& check) {
  std::vector<std::vector<Entry>> taken;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return ended_ || !blocks_.empty(); });
      if (blocks_.empty()) return;
      taken.swap(blocks_);
    }
    try {
      for (const auto& block : taken) {
        for (const Entry& entry : block) {
          Line line;
          line.xref = entry.xref;
          check.record(line, entry.line);
        }
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      return;
    }
    taken.clear();
  }
}

// How many people ahead the numbering fetches the slot of a cross-reference.
constexpr std::size_t AHEAD = 8;

// Every cross-reference of a person or a partner is numbered, and the walk runs over the
// numbers alone.
AncestryCheck::AncestryCheck(std::size_t people, std::size_t families)
    : numbers_(people + families) {
  people_.reserve(people);
}

std::uint32_t AncestryCheck::number_of(const Text& xref) {
  const std::uint32_t number = numbers_.insert(xref.view());
  if (number == xrefs_.size()) xrefs_.push_back(xref.view());
  return number;
}

void AncestryCheck::add(std::span<const IndiRecord> people, std::span<const FamRecord> families) {
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (i + AHEAD < people.size()) numbers_.prefetch(people[i + AHEAD].xref.view());
    people_.push_back(number_of(people[i].xref));
  }
  // The cross-references of a family a few ahead are fetched meanwhile, as the people's are.
  auto prefetch = [&](const FamRecord& family) {
    if (family.children.empty()) return;
    if (family.husband) numbers_.prefetch(family.husband->view());
    if (family.wife) numbers_.prefetch(family.wife->view());
    for (const Text& child : family.children) numbers_.prefetch(child.view());
  };
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i + AHEAD < families.size()) prefetch(families[i + AHEAD]);
    const FamRecord& family = families[i];
    if (family.children.empty()) continue;
    std::array<std::optional<std::uint32_t>, 2> partners;
    if (family.husband) partners[0] = number_of(*family.husband);
    if (family.wife) partners[1] = number_of(*family.wife);
    for (const Text& child : family.children) {
      const std::uint32_t of = number_of(child);
      for (const auto& partner : partners) {
        if (partner) links_.emplace_back(of, *partner);
      }
    }
  }
}

std::vector<std::string> AncestryCheck::take() && {
  // Each person's parents, the partners of the families that have them as a child, in the
  // order of the families: counted, then laid out one person after the other.
  std::vector<std::uint32_t> first(xrefs_.size() + 1);
  for (const auto& link : links_) ++first[link.first + 1];
  for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<std::uint32_t> parents(links_.size());
  std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
  for (const auto& [child, parent] : links_) parents[filled[child]++] = parent;

  Warnings warnings;
  // A walk up from each person in turn, every person finished once: 1 while being walked,
  // 2 when done.
  std::vector<std::uint8_t> state(xrefs_.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> path;  // (person, next parent)
  for (const std::uint32_t person : people_) {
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
        warnings.add("@{}@ is among their own ancestors", xrefs_[parent]);
      } else if (state[parent] == 0) {
        state[parent] = 1;
        path.emplace_back(parent, first[parent]);
      }
    }
  }
  return std::move(warnings).take();
}

std::vector<std::string> ancestry_warnings(const GedcomData& data) {
  AncestryCheck check(data.individuals.size(), data.families.size());
  check.add(data.individuals, data.families);
  return std::move(check).take();
}

}  // namespace kvr_gedcom::detail
