// Smart filters: saved, named person filters of one tree (the setting "smart_filters"), their
// conditions and criteria with the JSON form they are stored and exchanged in, their readable
// descriptions, saving a new list as one undoable edit, evaluating a list of conditions into the
// people it selects, and the colours of the coloured filters per person.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::filters {

inline constexpr std::string_view SMART_FILTERS_SETTING = "smart_filters";

// The colour keys, in the order the user interface offers them; compared byte for byte.
inline constexpr std::array<std::string_view, 8> COLOR_KEYS = {
    "red", "orange", "yellow", "green", "lightBlue", "blue", "purple", "pink"};
bool is_color_key(std::string_view text);

// One test of a "criteria" condition: a subject ("name", "sex", "fact:<tag>", "anyFact", …),
// for a fact subject the part tested (absent stands for "date"), a condition key and a value.
struct Criterion {
  std::string subject;
  std::optional<std::string> field;
  std::string condition;
  std::string value;
  bool match_all = true;
  bool alternate = false;
  bool operator==(const Criterion&) const = default;
};

// One condition of a filter, tagged by its "kind".
struct FilterCondition {
  struct Person {
    bool include = false;
    std::int64_t person_id = 0;
    bool operator==(const Person&) const = default;
  };
  struct All {
    bool include = false;
    bool operator==(const All&) const = default;
  };
  struct Ancestors {
    std::int64_t person_id = 0;
    std::uint32_t generations = 999;
    bool preferred_parents = false;
    bool preferred_spouses = false;
    std::optional<std::uint32_t> descendant_generations;
    bool operator==(const Ancestors&) const = default;
  };
  struct Descendants {
    std::int64_t person_id = 0;
    bool operator==(const Descendants&) const = default;
  };
  struct Criteria {
    bool include = false;
    Criterion criterion;
    bool operator==(const Criteria&) const = default;
  };

  std::variant<Person, All, Ancestors, Descendants, Criteria> value;
  bool operator==(const FilterCondition&) const = default;
};

struct SmartFilter {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> color;
  std::vector<FilterCondition> conditions;
  bool operator==(const SmartFilter&) const = default;
};

// --- JSON form -----------------------------------------------------------------------------
// Written compactly with every key, in declaration order ("kind" first in a condition, absent
// values as null). Read leniently: keys in any order, unknown keys skipped, defaults for the
// optional ones, and a condition or criterion may also be an array of its values. A field given
// twice in one object is refused, which only stored text can hold: command arguments arrive
// with repeats already dropped (kvr_core::json::parse_arguments). Failures carry the reader's
// texts ("missing field `name`", …) and positions.

kvr_core::json::Result<Criterion> read_criterion(const kvr_core::json::Value& value);
kvr_core::json::Result<FilterCondition> read_condition(const kvr_core::json::Value& value);
// A list of conditions, such as the "conditions" of a filter or the argument of an evaluation.
kvr_core::json::Result<std::vector<FilterCondition>> read_conditions(
    const kvr_core::json::Value& value);
kvr_core::json::Result<SmartFilter> read_smart_filter(const kvr_core::json::Value& value);
kvr_core::json::Result<std::vector<SmartFilter>> read_smart_filters(
    const kvr_core::json::Value& value);

void append_json(std::string& out, const Criterion& criterion);
void append_json(std::string& out, const FilterCondition& condition);
void append_json(std::string& out, const SmartFilter& filter);
std::string smart_filters_json(const std::vector<SmartFilter>& filters);

// --- Storage -------------------------------------------------------------------------------

// The saved list in stored order; none saved is an empty list. A stored text that does not
// read fails with "Saved filters are unreadable: " and the reader's text.
Result<std::vector<SmartFilter>> smart_filters(Store& store);

// Checks and replaces the whole list as one undoable edit labelled `label` (trimmed; "Edit Smart
// Filters" when blank). Names are trimmed and must be unique regardless of case, colours must be
// colour keys, every criterion must be usable on this tree; ids of 1 or more stay unless taken
// by an earlier filter, the others are numbered above the largest id sent. Returns the list as
// saved; nothing is written on failure.
Result<std::vector<SmartFilter>> set_smart_filters(Store& store,
                                                   const std::vector<SmartFilter>& filters,
                                                   std::string_view label);

// The undoable write of the setting: `json_text` stored when `filters` holds a filter, the row
// removed when it holds none; one journal entry when the row changed.
Result<void> set_smart_filters_edit(Store& store, std::string_view label,
                                    const std::vector<SmartFilter>& filters,
                                    std::string_view json_text);

// --- Descriptions --------------------------------------------------------------------------
// Never fail: a person that cannot be read is "(deleted person)", unknown keys are shown as
// they stand.

std::string person_label(Store& store, std::int64_t person_id);
std::string fact_type_label(Store& store, std::string_view tag);
std::string describe(Store& store, const FilterCondition& condition);
std::string describe_criterion(Store& store, bool include, const Criterion& criterion);
std::vector<std::string> describe_all(Store& store, const std::vector<FilterCondition>& conditions);

// --- Evaluation ----------------------------------------------------------------------------

struct FilterEvaluation {
  std::vector<std::int64_t> ids;  // ascending
  std::vector<std::string> descriptions;
  bool operator==(const FilterEvaluation&) const = default;
};

// The conditions applied in order to a running set of people, starting empty.
Result<FilterEvaluation> evaluate(Store& store, const std::vector<FilterCondition>& conditions);

struct PersonColors {
  std::int64_t id = 0;
  std::vector<std::string> colors;  // in the order of the saved filters, each once
  bool operator==(const PersonColors&) const = default;
};

// For every person matched by a coloured saved filter, the colours of those filters, by person
// id. A filter whose evaluation fails gives no colour.
Result<std::vector<PersonColors>> smart_filter_colors(Store& store);
std::vector<PersonColors> colors_from_map(
    std::unordered_map<std::int64_t, std::vector<std::string>> colors);

void append_json(std::string& out, const FilterEvaluation& evaluation);
void append_json(std::string& out, const PersonColors& colors);

}  // namespace kvr_store::filters

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::filters::FilterCondition> {
  Result<kvr_store::filters::FilterCondition> operator()(const Value& v) const {
    return kvr_store::filters::read_condition(v);
  }
};
template <>
struct DefaultReader<kvr_store::filters::SmartFilter> {
  Result<kvr_store::filters::SmartFilter> operator()(const Value& v) const {
    return kvr_store::filters::read_smart_filter(v);
  }
};
}  // namespace kvr_core::json
