// Reading one condition of a smart filter and its criterion. The kind may stand anywhere in an
// object (or first in an array), so the whole condition is read before its members are: every
// failure of the kind comes before any failure of a member, and a member's failure is reported
// at the condition's closing bracket.
#include <array>
#include <string_view>

#include "kvr_store/filters.hpp"

namespace kvr_store::filters {

namespace json = kvr_core::json;

namespace {

// The order is tied to the switch in read_condition, which picks a reader by the kind's position:
// 0 is "person" and 4 is "criteria". Moving a name without its case would read a condition with
// the wrong members.
constexpr std::array<std::string_view, 5> KINDS = {"person", "all", "ancestors", "descendants",
                                                   "criteria"};

using Condition = FilterCondition;

// The reader is built on the first call and then shared, so the returned reference stays valid
// after the function ends. The order of its members matters too, since a condition given as an
// array is read by position.
const auto& person_reader() {
  static const auto reader =
      json::record<Condition::Person>("struct variant FilterCondition::Person",
                                      json::required("include", &Condition::Person::include),
                                      json::required("personId", &Condition::Person::person_id))
          .with(json::Leftovers::InvalidLength);
  return reader;
}

const auto& all_reader() {
  static const auto reader =
      json::record<Condition::All>("struct variant FilterCondition::All",
                                   json::required("include", &Condition::All::include))
          .with(json::Leftovers::InvalidLength);
  return reader;
}

// Only the person is required; the limits and preferences keep their defaults when absent. In an
// array the person comes first, so ["ancestors", 7, 3] means person 7 and 3 generations.
const auto& ancestors_reader() {
  using A = Condition::Ancestors;
  static const auto reader =
      json::record<A>("struct variant FilterCondition::Ancestors",
                      json::required("personId", &A::person_id),
                      json::defaulted("generations", &A::generations),
                      json::defaulted("preferredParents", &A::preferred_parents),
                      json::defaulted("preferredSpouses", &A::preferred_spouses),
                      json::defaulted("descendantGenerations", &A::descendant_generations))
          .with(json::Leftovers::InvalidLength);
  return reader;
}

// Takes no "include", unlike the person, all and criteria kinds.
const auto& descendants_reader() {
  static const auto reader = json::record<Condition::Descendants>(
                                 "struct variant FilterCondition::Descendants",
                                 json::required("personId", &Condition::Descendants::person_id))
                                 .with(json::Leftovers::InvalidLength);
  return reader;
}

// The nested criterion is read by read_criterion, which applies its own rules on required and
// defaulted members.
const auto& criteria_reader() {
  static const auto reader =
      json::record<Condition::Criteria>(
          "struct variant FilterCondition::Criteria",
          json::required("include", &Condition::Criteria::include),
          json::required("criterion", &Condition::Criteria::criterion, read_criterion))
          .with(json::Leftovers::InvalidLength);
  return reader;
}

// The members of the kind from the held condition: by key in an object, by position in an
// array (the kind element left out).
template <typename R>
json::Result<FilterCondition> read_members(const R& reader, const json::Value& condition,
                                           const json::Tagged& tag) {
  // For an array, tag.rest is where the elements after the kind begin. In ["person", true, 7] the
  // kind is already taken, so include becomes true and personId becomes 7, following the order in
  // person_reader.
  auto read = condition.is_object() ? reader.read_object(condition)
                                    : reader.read_elements(tag.rest, condition.end());
  if (!read) return std::unexpected(read.error().at(condition.end()));
  return FilterCondition{std::move(*read)};
}

}  // namespace

// Only the subject and the condition must be present, so a test that needs no field or value can
// leave them out.
json::Result<Criterion> read_criterion(const json::Value& value) {
  static const auto reader =
      json::record<Criterion>("struct Criterion", json::required("subject", &Criterion::subject),
                              json::defaulted("field", &Criterion::field),
                              json::required("condition", &Criterion::condition),
                              json::defaulted("value", &Criterion::value),
                              json::defaulted("matchAll", &Criterion::match_all),
                              json::defaulted("alternate", &Criterion::alternate))
          .with(json::Leftovers::InvalidLength);
  return reader(value);
}

// Finds the kind first, since until it is known there is no telling which members to expect. An
// unknown or missing kind therefore fails here, before any reader is chosen.
json::Result<FilterCondition> read_condition(const json::Value& value) {
  const auto tag =
      KVR_TRY(json::read_tag(value, "kind", KINDS, "internally tagged enum FilterCondition"));
  switch (tag.index) {
    case 0:
      return read_members(person_reader(), value, tag);
    case 1:
      return read_members(all_reader(), value, tag);
    case 2:
      return read_members(ancestors_reader(), value, tag);
    case 3:
      return read_members(descendants_reader(), value, tag);
    // Stands for index 4, "criteria", the last position in KINDS. A sixth kind needs its own case
    // above, or its conditions would be read as criteria.
    default:
      return read_members(criteria_reader(), value, tag);
  }
}

json::Result<std::vector<FilterCondition>> read_conditions(const json::Value& value) {
  return json::list_of(read_condition)(value);
}

}  // namespace kvr_store::filters
