#include "structure_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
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

void StructureCheck::take_share(std::span<const std::vector<RecordName>> pieces, std::size_t share,
                                Share& into, std::vector<Found>& found) {
  const std::size_t shares = pieces.size();
  std::size_t count = 0;
  for (const auto& piece : pieces) count += piece.size();
  // A hash's share is taken from bits the set's slots do not use.
  auto mine = [&](const RecordName& name) { return (name.hash >> 40) % shares == share; };
  into.names = TextSet(count / shares + count / (8 * shares) + 1);
  for (const auto& names : pieces) {
    // The names of this share a few ahead are fetched meanwhile.
    std::size_t ahead = 0;  // the next name of this share not yet fetched
    auto fetch_next = [&] {
      while (ahead < names.size() && !mine(names[ahead])) ++ahead;
      if (ahead < names.size()) names[ahead++].prefetch(into.names);
    };
    for (std::size_t i = 0; i < RecordName::AHEAD; ++i) fetch_next();
    for (const RecordName& name : names) {
      if (!mine(name)) continue;
      fetch_next();
      if (name.text.size() < 3 || !name.text.ends_with('@')) {
        found.push_back({name.line, false, name.text});
      }
      const std::size_t before = into.names.size();
      // The set holds a long name by its place in the text, which a reading in parts may let
      // go before the last part is checked against the set.
      std::string_view kept = name.text;
      if (kept.size() > TextSet::INLINE) kept = into.long_names.emplace_back(kept);
      if (into.names.insert(kept, name.hash) < before)
        found.push_back({name.line, true, name.text});
    }
  }
}

void StructureCheck::records(std::span<const std::vector<RecordName>> pieces) {
  const std::size_t shares = std::max<std::size_t>(1, pieces.size());
  shares_ = std::vector<Share>(shares);
  std::vector<std::vector<Found>> found(shares);
  run_side_by_side(
      shares, [&](std::size_t share) { take_share(pieces, share, shares_[share], found[share]); });
  // In the order of the lines, a record's open name before its repeat.
  std::vector<Found> all;
  for (const auto& share : found) all.insert(all.end(), share.begin(), share.end());
  std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
    return std::tie(a.line, a.repeated) < std::tie(b.line, b.repeated);
  });
  for (const Found& each : all) {
    if (each.repeated) {
      warnings_.add("line {}: the cross-reference {} is used by an earlier record too", each.line,
                    each.text);
    } else {
      warnings_.add("line {}: the cross-reference {} is not closed by an at sign", each.line,
                    each.text);
    }
  }
}

const TextSet& StructureCheck::share_of(std::uint64_t hash) const {
  const std::vector<Share>& all = shares();
  return all[(hash >> 40) % all.size()].names;
}

void StructureCheck::line(const Line& line, std::string_view value, std::uint64_t number) {
  // What an earlier line left comes first, as its warning does.
  check_pointer();
  while (!open_.empty() && open_.back() >= line.level) open_.pop_back();
  if (!open_.empty() && line.level > open_.back() + 1) {
    warnings_.add("line {}: a level-{} line stands below a level-{} line", number, line.level,
                  open_.back());
  }
  open_.push_back(line.level);
  if (line.level == 0 || value.empty() || is_continuation(line.tag)) return;
  if (is_pointer(value) && value != "@VOID@") {
    const std::uint64_t hash = TextSet::hash_of(value);
    if (!shares().empty()) share_of(hash).prefetch_hash(hash);
    pointer_ = {value, hash, number};
  }
}

void StructureCheck::check_pointer() {
  if (pointer_.text.empty()) return;
  if (shares().empty() || !share_of(pointer_.hash).contains(pointer_.text, pointer_.hash)) {
    warnings_.add("line {}: {} points to no record", pointer_.line, pointer_.text);
  }
  pointer_ = {};
}

void StructureCheck::skipped(std::uint64_t number) {
  if (skipped_++ == 0) first_skipped_ = number;
}

std::vector<std::string> StructureCheck::take() && {
  check_pointer();
  if (skipped_ == 1) {
    warnings_.add("line {}: a line that is no GEDCOM line was passed over", first_skipped_);
  } else if (skipped_ > 1) {
    warnings_.add("line {}: {} lines that are no GEDCOM lines were passed over, the first here",
                  first_skipped_, skipped_);
  }
  shares_ = {};  // megabytes for a large file, not to be held beside the next steps
  return std::move(warnings_).take();
}

StructureCheck StructureCheck::for_part() {
  StructureCheck part;
  part.others_ = &shares_;
  return part;
}

void StructureCheck::append(StructureCheck&& part) {
  // What this check left comes first, as its warning does.
  check_pointer();
  part.check_pointer();
  warnings_.append(std::move(part.warnings_));
  if (part.skipped_ > 0 && skipped_ == 0) first_skipped_ = part.first_skipped_;
  skipped_ += part.skipped_;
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

AncestryAlongside::AncestryAlongside(const IndiRecord* people, std::size_t people_expected,
                                     const FamRecord* families, std::size_t families_expected)
    : people_(people),
      families_(families),
      people_expected_(people_expected),
      families_expected_(families_expected) {
  thread_ = start_thread([this] { run(); });
}

AncestryAlongside::~AncestryAlongside() { end(); }

void AncestryAlongside::joined(std::size_t people, std::size_t families) {
  people_joined_.store(people, std::memory_order_release);
  families_joined_.store(families, std::memory_order_release);
  signal_.fetch_add(1, std::memory_order_release);
  signal_.notify_one();
}

void AncestryAlongside::end() {
  ended_.store(true, std::memory_order_release);
  signal_.fetch_add(1, std::memory_order_release);
  signal_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::optional<std::vector<std::string>> AncestryAlongside::take() {
  const bool started = thread_.joinable();
  end();
  if (!started) return std::nullopt;
  if (failure_) std::rethrow_exception(failure_);
  return std::move(*check_).take();
}

void AncestryAlongside::run() {
  try {
    check_.emplace(people_expected_, families_expected_);
    std::size_t people = 0, families = 0;
    while (true) {
      const std::uint32_t seen = signal_.load(std::memory_order_acquire);
      // Read before the counts: once ended, the counts read after it are the last.
      const bool last = ended_.load(std::memory_order_acquire);
      const std::size_t to_people = people_joined_.load(std::memory_order_acquire);
      const std::size_t to_families = families_joined_.load(std::memory_order_acquire);
      const bool more = to_people > people || to_families > families;
      if (more) {
        check_->add({people_ + people, to_people - people},
                    {families_ + families, to_families - families});
        people = to_people;
        families = to_families;
      }
      if (last) return;
      if (!more) signal_.wait(seen, std::memory_order_acquire);
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace kvr_gedcom::detail
