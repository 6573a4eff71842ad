// The steps of smart-filter evaluation that its modules share: reading a criterion's condition
// and value, testing one person's values, and gathering every person's values of a subject.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "kvr_core/string_map.hpp"
#include "kvr_store/filters/filters.hpp"

namespace kvr_store::filters {

// --- Comparison values ---------------------------------------------------------------------

// A calendar day as year * 10000 + month * 100 + day, the year negative before the common era.
using DayNumber = std::int64_t;

// The earliest and latest day a date text can mean; none for a phrase or a date without a year.
std::optional<std::pair<DayNumber, DayNumber>> date_bounds(std::string_view text);

// "M", "F" or "U" for the sex words (m, male, f, female, u, unknown in any ASCII case), else
// the value itself.
std::string sex_code(std::string_view value);

// The words of a text split at runs of white space, each in full Unicode lower case.
std::vector<std::string> lowercase_words(std::string_view text);

// Whether the criterion tests the dates of one fact type: a "fact:" subject other than NAME and
// SEX whose field is absent or "date".
bool is_date_field(const Criterion& criterion);

// What a criterion's test does with a person's values.
enum class ValueTest : std::uint8_t { Blank, NotBlank, Exists, Compare };

// The parsed comparison value of a criterion.
struct CriterionValue {
  enum class Direction : std::uint8_t { Within, Before, After };
  enum class Ordering : std::uint8_t { Equal, Less, Greater };
  struct Words {
    std::vector<std::string> words;
    bool match_all = true;
  };
  struct Text {
    std::string lowered;
  };
  struct Code {
    std::string code;
  };
  struct Dates {
    DayNumber low = 0;
    DayNumber high = 0;
    Direction direction = Direction::Within;
    // The bounds of each text tested so far: a tree repeats the same date texts many times,
    // and reading one costs far more than finding it again.
    mutable kvr_core::StringMap<std::optional<std::pair<DayNumber, DayNumber>>> known;
  };
  struct Number {
    std::int64_t number = 0;
    Ordering ordering = Ordering::Equal;
  };
  std::variant<Words, Text, Code, Dates, Number> value;
};

// A criterion's condition and value, read once before anybody is tested.
struct ParsedCondition {
  ValueTest test = ValueTest::Compare;
  bool negate = false;  // "notEquals", "notContains" and "notExists" invert the test
  std::optional<CriterionValue> value;
};

// Fails with "Unknown filter condition: …", "Enter a … to filter by.", the invalid-number or the
// incorrect-date message.
Result<ParsedCondition> parse_condition(const Criterion& criterion);

// Whether one person's values (absent ones included) pass the condition.
bool test_values(const std::vector<std::optional<std::string>>& values,
                 const ParsedCondition& condition);

// --- Criterion subjects ------------------------------------------------------------------

// Up to two people a row belongs to.
struct Owners {
  std::array<std::int64_t, 2> ids{};
  std::uint8_t count = 0;
  void add(std::int64_t id) { ids[count++] = id; }
  bool operator==(const Owners&) const = default;
};

// Owners by row id, kept as one list sorted by id: rows come from the table in id order, so
// a tree's whole index costs no more than one allocation per table.
class OwnerTable {
 public:
  void add(std::int64_t id, Owners owners) { rows_.emplace_back(id, owners); }
  // Orders the rows for `find`; call once the last row is added.
  void finish();
  // Nobody for an id without a row.
  Owners find(std::int64_t id) const;
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<std::pair<std::int64_t, Owners>> rows_;
};

// Who owns each couple and each fact, loaded once per evaluation.
struct OwnerIndex {
  OwnerTable relationships;
  OwnerTable facts;
};

Result<OwnerIndex> load_owner_index(Store& store);
// The people a row that targets (kind, id) counts for: a person itself, both partners of a
// couple, the owners of a fact; nobody for any other kind.
Owners owners_of(const OwnerIndex& index, std::string_view target_kind, std::int64_t target_id);

// Each person's values of one subject, in row order; blank texts are kept as absent values.
using PersonValues = std::unordered_map<std::int64_t, std::vector<std::optional<std::string>>>;
void push_value(PersonValues& values, std::int64_t person_id, std::optional<std::string> text);

// Person ids in ascending order, each once.
using IdSet = std::vector<std::int64_t>;

// The candidates whose values of the criterion's subject pass its condition. The condition and
// value are checked first, then the subject ("Unknown filter subject: …", "Unknown fact field:
// …"); the owner index is loaded into `owners` when the subject needs it and none is there yet.
Result<IdSet> criterion_matches(Store& store, std::optional<OwnerIndex>& owners,
                                const IdSet& candidates, const Criterion& criterion);

}  // namespace kvr_store::filters
