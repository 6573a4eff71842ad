// The JSON form of one condition of a smart filter and its criterion: writing, and reading. The
// kind may stand anywhere in an object (or first in an array), so the whole condition is read
// before its members are: every failure of the kind comes before any failure of a member, and a
// member's failure is reported at the condition's closing bracket.
#include <array>
#include <string_view>
#include <tuple>

#include "kvr_core/json_writer.hpp"
#include "kvr_store/filters/filters.hpp"

namespace kvr_store::filters {

namespace json = kvr_core::json;

namespace {

constexpr std::array<std::string_view, 5> KINDS = {"person", "all", "ancestors", "descendants",
                                                   "criteria"};

using Condition = FilterCondition;

constexpr auto PERSON_FIELDS =
    json::record<Condition::Person>("struct variant FilterCondition::Person",
                                    json::required("include", &Condition::Person::include),
                                    json::required("personId", &Condition::Person::person_id))
        .with(json::Leftovers::InvalidLength);

constexpr auto ALL_FIELDS =
    json::record<Condition::All>("struct variant FilterCondition::All",
                                 json::required("include", &Condition::All::include))
        .with(json::Leftovers::InvalidLength);

constexpr auto ANCESTORS_FIELDS =
    json::record<Condition::Ancestors>(
        "struct variant FilterCondition::Ancestors",
        json::required("personId", &Condition::Ancestors::person_id),
        json::defaulted("generations", &Condition::Ancestors::generations),
        json::defaulted("preferredParents", &Condition::Ancestors::preferred_parents),
        json::defaulted("preferredSpouses", &Condition::Ancestors::preferred_spouses),
        json::defaulted("descendantGenerations", &Condition::Ancestors::descendant_generations))
        .with(json::Leftovers::InvalidLength);

// Descendants carry no "include": they only ever add.
constexpr auto DESCENDANTS_FIELDS =
    json::record<Condition::Descendants>(
        "struct variant FilterCondition::Descendants",
        json::required("personId", &Condition::Descendants::person_id))
        .with(json::Leftovers::InvalidLength);

constexpr auto CRITERIA_FIELDS =
    json::record<Condition::Criteria>(
        "struct variant FilterCondition::Criteria",
        json::required("include", &Condition::Criteria::include),
        json::required("criterion", &Condition::Criteria::criterion, read_criterion))
        .with(json::Leftovers::InvalidLength);

constexpr auto CRITERION_FIELDS =
    json::record<Criterion>("struct Criterion", json::required("subject", &Criterion::subject),
                            json::defaulted("field", &Criterion::field),
                            json::required("condition", &Criterion::condition),
                            json::defaulted("value", &Criterion::value),
                            json::defaulted("matchAll", &Criterion::match_all),
                            json::defaulted("alternate", &Criterion::alternate))
        .with(json::Leftovers::InvalidLength);

// Each kind's member list, in the order of `KINDS`.
constexpr auto CONDITION_FIELDS =
    std::tuple{PERSON_FIELDS, ALL_FIELDS, ANCESTORS_FIELDS, DESCENDANTS_FIELDS, CRITERIA_FIELDS};

// The members of the condition's kind after its "kind".
template <std::size_t I = 0>
void write_members(json::ObjectWriter& object, const FilterCondition& condition) {
  if constexpr (I < std::tuple_size_v<decltype(CONDITION_FIELDS)>) {
    if (condition.value.index() != I) return write_members<I + 1>(object, condition);
    std::get<I>(CONDITION_FIELDS).write_members(object, std::get<I>(condition.value));
  }
}

// The members of the kind from the held condition: by key in an object, by position in an
// array (the kind element left out).
template <typename R>
json::Result<FilterCondition> read_members(const R& reader, const json::Value& condition,
                                           const json::Tagged& tag) {
  auto read = condition.is_object() ? reader.read_object(condition)
                                    : reader.read_elements(tag.rest, condition.end());
  if (!read) return std::unexpected(read.error().at(condition.end()));
  return FilterCondition{std::move(*read)};
}

}  // namespace

json::Result<Criterion> read_criterion(const json::Value& value) { return CRITERION_FIELDS(value); }

json::Result<FilterCondition> read_condition(const json::Value& value) {
  const auto tag =
      KVR_TRY(json::read_tag(value, "kind", KINDS, "internally tagged enum FilterCondition"));
  switch (tag.index) {
    case 0:
      return read_members(PERSON_FIELDS, value, tag);
    case 1:
      return read_members(ALL_FIELDS, value, tag);
    case 2:
      return read_members(ANCESTORS_FIELDS, value, tag);
    case 3:
      return read_members(DESCENDANTS_FIELDS, value, tag);
    default:
      return read_members(CRITERIA_FIELDS, value, tag);
  }
}

json::Result<std::vector<FilterCondition>> read_conditions(const json::Value& value) {
  return json::list_of(read_condition)(value);
}

void append_json(std::string& out, const Criterion& criterion) {
  CRITERION_FIELDS.write(out, criterion);
}

void append_json(std::string& out, const FilterCondition& condition) {
  json::ObjectWriter object(out);
  object.field("kind", KINDS[condition.value.index()]);
  write_members(object, condition);
}

}  // namespace kvr_store::filters
