// What a lenient reading passes over in silence, said as warnings for the import to report:
// lines that are no GEDCOM lines, levels that skip a level, cross-references used twice or not
// closed, pointers to no record, and people who are their own ancestors.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "text_set.hpp"

namespace kvr_gedcom::detail {

struct Line;

// Warnings in the order found, the first hundred in full: a file with a fault on every line
// says the same thing many times.
class Warnings {
 public:
  template <typename... Args>
  void add(fmt::format_string<Args...> format, Args&&... args) {
    if (out_.size() >= MOST) {
      ++dropped_;
      return;
    }
    out_.push_back(fmt::format(format, std::forward<Args>(args)...));
  }
  // The warnings, with a last one that counts those left out.
  std::vector<std::string> take() &&;
  // Those of a later part of the text after these, as if one list had met them all.
  void append(Warnings&& later);

 private:
  static constexpr std::size_t MOST = 100;
  std::vector<std::string> out_;
  std::size_t dropped_ = 0;
};

// A name given to a record, with its `TextSet::hash_of` and the number of its line, as a scan
// that passes over the other lines gathers them. The names are taken into a set long after the
// scan met them, when their text is no longer near: both the text and the set's slot are
// fetched a few names ahead.
struct RecordName {
  static constexpr std::size_t AHEAD = 16;

  std::string_view text;
  std::uint64_t hash = 0;
  std::uint64_t line = 0;

  RecordName(std::string_view name, std::uint64_t number)
      : text(name), hash(TextSet::hash_of(name)), line(number) {}
  void prefetch(const TextSet& set) const {
    __builtin_prefetch(text.data());
    set.prefetch_hash(hash);
  }
};

// The warnings about a decoded text's lines (numbered as its lines are), gathered while a
// reader meets them: first the level-0 line of every record, then every line in file order.
// The views it is given must outlive it.
class StructureCheck {
 public:
  // The cross-references of the records' level-0 lines, in the order met, in the pieces of
  // the text one after the other; taken in on as many threads as there are pieces, each with
  // its share of the set.
  void records(std::span<const std::vector<RecordName>> pieces);
  // Any line, once every record has been seen; `value` is the line's value trimmed of white
  // space, empty when it has none.
  void line(const Line& line, std::string_view value, std::uint64_t number);
  // A line that is no GEDCOM line.
  void skipped(std::uint64_t number);
  std::vector<std::string> take() &&;

  // For a text read in parts, each on a thread of its own, once every record has been seen: a
  // check of one part's lines against the records this check has met, which must outlive it.
  StructureCheck for_part();
  // The warnings of the part after those met so far, as if this check had met its lines.
  void append(StructureCheck&& part);

 private:
  // A pointer, looked up only at the next line: its slot of the set is fetched meanwhile.
  struct Deferred {
    std::string_view text;  // empty without one
    std::uint64_t hash = 0;
    std::uint64_t line = 0;
  };
  // The records' cross-references, in shares by their hash, each filled on a thread of its own.
  struct Share {
    TextSet names;
    std::deque<std::string> long_names;  // the names too long for the set to hold in place
  };
  // What a share found about the names it took in, to be said in the order of their lines.
  struct Found {
    std::uint64_t line = 0;
    bool repeated = false;  // else not closed
    std::string_view text;
  };
  static void take_share(std::span<const std::vector<RecordName>> pieces, std::size_t share,
                         Share& into, std::vector<Found>& found);
  void check_pointer();
  const std::vector<Share>& shares() const { return others_ ? *others_ : shares_; }
  const TextSet& share_of(std::uint64_t hash) const;

  Warnings warnings_;
  std::vector<Share> shares_;
  const std::vector<Share>* others_ = nullptr;  // in the check of a part, the whole text's
  std::vector<std::uint64_t> open_;             // the levels of the open lines, the record's first
  std::uint64_t skipped_ = 0, first_skipped_ = 0;
  Deferred pointer_;
};

// People who are their own ancestors, among the records added in turn. The records must stay
// where they are until `take`.
class AncestryCheck {
 public:
  // Room for about `people` and `families` records.
  AncestryCheck(std::size_t people, std::size_t families);
  void add(std::span<const IndiRecord> people, std::span<const FamRecord> families);
  std::vector<std::string> take() &&;

 private:
  std::uint32_t number_of(const Text& xref);

  TextSet numbers_;
  std::vector<std::string_view> xrefs_;                         // by number
  std::vector<std::uint32_t> people_;                           // in the order of the records
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links_;  // (child, parent)
};

std::vector<std::string> ancestry_warnings(const GedcomData& data);

// The ancestry check of records as they are added to their lists, on a thread of its own, so
// that a large text's check is done by the time its last records are. The lists are reserved
// for all their records up front: the records before the counts given to `joined` stay where
// they are until `take`.
class AncestryAlongside {
 public:
  AncestryAlongside(const IndiRecord* people, std::size_t people_expected,
                    const FamRecord* families, std::size_t families_expected);
  ~AncestryAlongside();
  AncestryAlongside(const AncestryAlongside&) = delete;
  AncestryAlongside& operator=(const AncestryAlongside&) = delete;

  // The first `people` and `families` records are in place.
  void joined(std::size_t people, std::size_t families);
  // The warnings about the records joined; nothing when no thread could be started, and the
  // check is the caller's. Throws what the check threw.
  std::optional<std::vector<std::string>> take();

 private:
  void run();
  void end();

  const IndiRecord* people_;
  const FamRecord* families_;
  std::size_t people_expected_, families_expected_;
  std::optional<AncestryCheck> check_;  // made on the thread
  std::atomic<std::size_t> people_joined_ = 0, families_joined_ = 0;
  std::atomic<std::uint32_t> signal_ = 0;
  std::atomic<bool> ended_ = false;
  std::exception_ptr failure_;
  std::jthread thread_;
};

}  // namespace kvr_gedcom::detail
