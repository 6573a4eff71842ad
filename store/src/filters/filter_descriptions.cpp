// The one-line English text of each smart-filter condition, as the filter list and the result of
// an evaluation show it ("Include all persons", "In: Birth date is before 1900").
#include <fmt/format.h>

#include <array>
#include <utility>

#include "db/store_state.hpp"
#include "filters/filter_steps.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::filters {

namespace {

using Label = std::pair<std::string_view, std::string_view>;

// clang-format off
constexpr std::array<Label, 15> SUBJECT_LABELS = {{
    {"anyFact", "Any Fact"}, {"anyFactDate", "Any Fact Date"},
    {"anyFactPlaceDescription", "Any Fact Places / Descriptions"},
    {"anyFactPlace", "Any Fact Places"}, {"anyFactDescription", "Any Fact Descriptions"},
    {"notes", "Any People / Fact Notes"}, {"media", "Media"}, {"mediaInfo", "Media Information"},
    {"mediaNotes", "Media Notes"}, {"sourceInfo", "Source Information"},
    {"citationNotes", "Source Citation Notes"}, {"spouseCount", "Spouse Count"},
    {"childType", "Child Relationship Types"}, {"unionStatus", "Union Relationship Status"},
    {"unionType", "Union Relationship Types"}}};

// The left side of each pair is the condition key stored in a criterion, the right side the words
// placed between subject and value. A key that is added to the evaluator but not here still shows,
// as its raw key.
constexpr std::array<Label, 12> CONDITION_LABELS = {{
    {"equals", "equals"}, {"notEquals", "does not equal"}, {"before", "is before"},
    {"after", "is after"}, {"blank", "is blank"}, {"notBlank", "is not blank"},
    {"contains", "contains"}, {"notContains", "does not contain"}, {"exists", "exists"},
    {"notExists", "does not exist"}, {"greaterThan", "greater than"}, {"lessThan", "less than"}}};

// These keys are compared with the criterion's value, not its subject, and the match is exact, so
// "Birth" with a capital is not found and is shown as it was typed.
constexpr std::array<Label, 9> CHILD_TYPE_LABELS = {{
    {"birth", "Biological"}, {"adopted", "Adopted"}, {"step", "Step"}, {"foster", "Foster"},
    {"related", "Related"}, {"guardian", "Guardian"}, {"sealed", "Sealed"},
    {"private", "Private"}, {"unknown", "Unknown"}}};

constexpr std::array<Label, 7> UNION_TYPE_LABELS = {{
    {"spouse", "Spouse"}, {"partner", "Partner"}, {"friend", "Friend"}, {"single", "Single"},
    {"private", "Private"}, {"other", "Other"}, {"unknown", "Unknown"}}};

constexpr std::array<Label, 9> UNION_STATUS_LABELS = {{
    {"ongoing", "Ongoing"}, {"divorced", "Divorced"}, {"separated", "Separated"},
    {"annulled", "Annulled"}, {"deceased", "Deceased"}, {"none", "None"},
    {"private", "Private"}, {"other", "Other"}, {"unknown", "Unknown"}}};
// clang-format on

// The label of `key`, or the key itself when the table does not list it.
template <std::size_t N>
std::string_view label_of(const std::array<Label, N>& table, std::string_view key) {
  // A linear scan is enough for tables of at most fifteen entries. The first match wins, so keys
  // should stay unique within a table.
  for (const auto& [k, label] : table) {
    if (k == key) return label;
  }
  // The returned view then points into the caller's own text, so it lasts only as long as that
  // text. Callers that keep the result copy it into a string.
  return key;
}

std::string_view include_word(bool include) { return include ? "Include" : "Exclude"; }

// Fact subjects are named from the tag and the tested field, the fixed ones from the table. With
// the tag's name "Birth", "fact:BIRT" and field "place" give "Birth place", and field "any" gives
// "Birth any data".
std::string subject_label(Store& store, const Criterion& criterion) {
  const std::string_view subject = criterion.subject;
  if (subject == "name") return "Name";
  if (subject == "sex") return "Sex";
  if (subject.starts_with("fact:")) {
    // Five is the length of "fact:", so "fact:BIRT" leaves "BIRT".
    const std::string_view tag = subject.substr(5);
    std::string label = fact_type_label(store, tag);
    // Sex and name have no date, place or description to choose from, so no field word follows,
    // even when the criterion carries a field.
    if (tag == "SEX" || tag == "NAME") return label;
    // A missing field means the date here, just as it does when fact_column picks the column to
    // test. The two defaults must stay equal, or the text would describe another test than the one
    // that runs.
    const std::string field = criterion.field.value_or("date");
    return fmt::format("{} {}", label, field == "any" ? "any data" : field);
  }
  return std::string(label_of(SUBJECT_LABELS, subject));
}

// For these four conditions value_text returns nothing, so a value left over in the criterion does
// not appear in the text.
bool takes_no_value(std::string_view condition) {
  return condition == "blank" || condition == "notBlank" || condition == "exists" ||
         condition == "notExists";
}

std::string value_text(const Criterion& criterion) {
  if (takes_no_value(criterion.condition)) return {};
  const std::string_view subject = criterion.subject;
  if (subject == "sex" || subject == "fact:SEX") {
    // The different spellings are first reduced to one code, so "m" and "male" both read "Male". A
    // value that is none of the sex words is shown unchanged.
    const std::string code = sex_code(criterion.value);
    if (code == "F") return "Female";
    if (code == "M") return "Male";
    if (code == "U") return "Unknown";
    return criterion.value;
  }
  // label_of may hand back a view of criterion.value, so the result is copied into a string before
  // it is returned.
  if (subject == "childType") return std::string(label_of(CHILD_TYPE_LABELS, criterion.value));
  if (subject == "unionType") return std::string(label_of(UNION_TYPE_LABELS, criterion.value));
  if (subject == "unionStatus") return std::string(label_of(UNION_STATUS_LABELS, criterion.value));
  return std::string(kvr_core::unicode::trim(criterion.value));
}

}  // namespace

std::string person_label(Store& store, std::int64_t person_id) {
  const auto summary = store.person_summary(person_id);
  // A condition can outlive the person it names. It then still gets a text, so one missing person
  // does not stop the rest of the list from being described.
  if (!summary) return "(deleted person)";
  if (kvr_core::unicode::is_blank(summary->display_name)) return "(unnamed)";
  return summary->display_name;
}

std::string fact_type_label(Store& store, std::string_view tag) {
  // These two tags are answered before the database is asked, so a row for them in fact_type has
  // no effect on the label.
  if (tag == "SEX") return "Sex";
  if (tag == "NAME") return "Name";
  auto name = connection(store).query_optional<std::string>(
      "SELECT name FROM fact_type WHERE tag = ?1", {tag},
      [](const sqlite::Row& row) { return row.get_text(0); });
  // The first test covers a failed query and the second a tag without a row. Both fall through to
  // the built-in name, so this function reports no error to its caller.
  if (name && *name) return std::move(**name);
  return kvr_core::fact_types::default_name_for_tag(tag);
}

// Builds head, subject, condition and value in that order. An included "sex" criterion with
// "equals" and "f" becomes "In: Sex equals Female".
std::string describe_criterion(Store& store, bool include, const Criterion& criterion) {
  const std::string subject = subject_label(store, criterion);
  const std::string_view condition = label_of(CONDITION_LABELS, criterion.condition);
  const std::string value = value_text(criterion);
  const std::string_view head = include ? "In" : "Out";
  // A blank value gets its own format, because the longer one would leave a space at the end. An
  // excluded "sex" criterion with "notBlank" gives "Out: Sex is not blank".
  if (kvr_core::unicode::is_blank(value)) return fmt::format("{}: {} {}", head, subject, condition);
  return fmt::format("{}: {} {} {}", head, subject, condition, value);
}

// Picks the wording by the alternative the condition holds. The last branch takes whatever the
// earlier ones do not name, so a new alternative needs its own branch unless it too has an include
// flag and a criterion.
std::string describe(Store& store, const FilterCondition& condition) {
  using C = FilterCondition;
  return std::visit(
      [&](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Person>) {
          return fmt::format("{} {}", include_word(c.include), person_label(store, c.person_id));
        } else if constexpr (std::is_same_v<T, C::All>) {
          return fmt::format("{} all persons", include_word(c.include));
        } else if constexpr (std::is_same_v<T, C::Ancestors>) {
          // There is no "Include" here because this kind of condition only adds people. The
          // generation limits and the parent and spouse choices are left out of the text.
          return "Ancestors of " + person_label(store, c.person_id);
        } else if constexpr (std::is_same_v<T, C::Descendants>) {
          return "Descendants of " + person_label(store, c.person_id);
        } else {
          return describe_criterion(store, c.include, c.criterion);
        }
      },
      condition.value);
}

// Gives one text per condition in the same order, so text i belongs to condition i.
std::vector<std::string> describe_all(Store& store,
                                      const std::vector<FilterCondition>& conditions) {
  std::vector<std::string> texts;
  texts.reserve(conditions.size());
  for (const auto& condition : conditions) texts.push_back(describe(store, condition));
  return texts;
}

}  // namespace kvr_store::filters
