// The saved smart filters of a tree: their JSON form, reading the stored list, and replacing it
// after checking every filter as one undoable edit of the setting row.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "db/setting_lists.hpp"
#include "filters/filter_steps.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::filters {

namespace json = kvr_core::json;
namespace unicode = kvr_core::unicode;

namespace {

// Label of the undo entry when the caller's label is blank.
constexpr std::string_view DEFAULT_LABEL = "Edit Smart Filters";

// The first id handed to a filter sent without one (or with one already taken).
std::int64_t first_free_id(const std::vector<SmartFilter>& filters) {
  // Starting from 0 leaves negative ids out of account: ids 3 and 7 give 8, while an empty list or
  // one of only zeros gives 1.
  std::int64_t largest = 0;
  for (const auto& filter : filters) largest = std::max(largest, filter.id);
  return largest < 1 ? 1 : largest + 1;
}

// Every criterion of the filter run once over nobody, so that one whose value or subject
// cannot be used is refused now rather than when it is applied.
Result<void> check_criteria(Store& store, const SmartFilter& filter) {
  for (const auto& condition : filter.conditions) {
    const auto* criteria = std::get_if<FilterCondition::Criteria>(&condition.value);
    if (criteria == nullptr) continue;
    // A fresh, empty index for each criterion; the empty list passed beside it is the "nobody"
    // being tested. Only the failure matters, so the matches are dropped.
    std::optional<OwnerIndex> owners;
    KVR_TRY(criterion_matches(store, owners, {}, criteria->criterion));
  }
  return {};
}

}  // namespace

// The key must match exactly, including its case.
bool is_color_key(std::string_view text) {
  return std::ranges::find(COLOR_KEYS, text) != COLOR_KEYS.end();
}

// --- JSON form ---------------------------------------------------------------------------

constexpr auto SMART_FILTER_FIELDS = json::record<SmartFilter>(
    "struct SmartFilter", json::defaulted("id", &SmartFilter::id),
    json::required("name", &SmartFilter::name), json::defaulted("color", &SmartFilter::color),
    json::defaulted("conditions", &SmartFilter::conditions, read_conditions));

// Reading and writing share SMART_FILTER_FIELDS, so a field added to that table changes both the
// accepted and the stored form.
json::Result<SmartFilter> read_smart_filter(const json::Value& value) {
  return SMART_FILTER_FIELDS(value);
}

json::Result<std::vector<SmartFilter>> read_smart_filters(const json::Value& value) {
  return json::list_of(read_smart_filter)(value);
}

void append_json(std::string& out, const SmartFilter& filter) {
  SMART_FILTER_FIELDS.write(out, filter);
}

// Produces the text that set_smart_filters stores and that smart_filters later reads back.
std::string smart_filters_json(const std::vector<SmartFilter>& filters) {
  return json::to_text(filters);
}

constexpr auto FILTER_EVALUATION_FIELDS = json::record<FilterEvaluation>(
    "struct FilterEvaluation", json::field("ids", &FilterEvaluation::ids),
    json::field("descriptions", &FilterEvaluation::descriptions));

void append_json(std::string& out, const FilterEvaluation& evaluation) {
  FILTER_EVALUATION_FIELDS.write(out, evaluation);
}

constexpr auto PERSON_COLORS_FIELDS =
    json::record<PersonColors>("struct PersonColors", json::field("id", &PersonColors::id),
                               json::field("colors", &PersonColors::colors));

void append_json(std::string& out, const PersonColors& colors) {
  PERSON_COLORS_FIELDS.write(out, colors);
}

// --- Storage -----------------------------------------------------------------------------

Result<std::vector<SmartFilter>> smart_filters(Store& store) {
  // No stored setting means no filters yet. Text that cannot be read is an error instead, so that
  // a damaged list is not mistaken for an empty one.
  const auto text = KVR_TRY(store.get_setting(SMART_FILTERS_SETTING));
  if (!text) return std::vector<SmartFilter>{};
  auto filters = json::read_text(*text, read_smart_filters);
  if (!filters) return fail_message("Saved filters are unreadable: " + filters.error().message());
  return std::move(*filters);
}

// The filters serve only to tell whether the list is empty; what gets stored is json_text, so the
// caller must pass the JSON of that same list.
Result<void> set_smart_filters_edit(Store& store, std::string_view label,
                                    const std::vector<SmartFilter>& filters,
                                    std::string_view json_text) {
  return replace_list_setting(store, label, SMART_FILTERS_SETTING, !filters.empty(), json_text);
}

// Works on copies and stores nothing until every filter has passed, so a refusal leaves the old
// list as it was. The returned list has the trimmed names and final ids, which may differ from
// those sent.
Result<std::vector<SmartFilter>> set_smart_filters(Store& store,
                                                   const std::vector<SmartFilter>& filters,
                                                   std::string_view label) {
  // Taken from all the ids sent before any is handed out, so a new id cannot collide with one that
  // appears later in the list.
  std::int64_t next_id = first_free_id(filters);
  std::set<std::string> names;
  std::set<std::int64_t> kept_ids;
  std::vector<SmartFilter> saved;
  saved.reserve(filters.size());
  for (const auto& sent : filters) {
    SmartFilter filter = sent;
    filter.name = std::string(unicode::trim(sent.name));
    if (filter.name.empty()) return fail_message("A smart filter needs a name.");
    // Names are unique without regard to case: after "Family", a filter named " FAMILY " is
    // refused.
    if (!names.insert(unicode::to_lower(filter.name)).second) {
      return fail_message(
          fmt::format("A smart filter with the name {} already exists.", filter.name));
    }
    if (filter.color && !is_color_key(*filter.color)) {
      return fail_message(fmt::format("Unknown filter color: {}", *filter.color));
    }
    // The first filter to use an id keeps it. Ids 5, 0, 5 start next_id at 6 and become 5, 6, 7.
    // An id below 1 is never entered in kept_ids.
    if (filter.id < 1 || !kept_ids.insert(filter.id).second) filter.id = next_id++;
    KVR_TRY(check_criteria(store, filter));
    saved.push_back(std::move(filter));
  }
  // A label of nothing but white space falls back to the default as an empty one does.
  const auto trimmed_label = unicode::trim(label);
  KVR_TRY(set_smart_filters_edit(store, trimmed_label.empty() ? DEFAULT_LABEL : trimmed_label,
                                 saved, smart_filters_json(saved)));
  return saved;
}

}  // namespace kvr_store::filters
