/*
 * Checks how saved filters travel between a typed list and the JSON text in the "smart_filters"
 * setting. Reading parses that text and reports the first failure with its position; saving
 * validates the list, assigns ids, writes the setting and adds an entry to op_history that can be
 * undone. The fixture's helpers look at the setting and at the number of history entries, the two
 * places where a save leaves traces, so a refused or needless save shows as no change in either.
 * The last test also evaluates a filter's conditions against people, with and without privatized
 * mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_db.hpp"
#include "kvr_store/filters/filters.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using filters::FilterCondition;
using filters::SmartFilter;
using test::error_text;
using test::ok;

// Stands before each parser message. Being a string_view, it is turned into a std::string before
// anything is appended.
constexpr std::string_view UNREADABLE = "Saved filters are unreadable: ";

class SmartFilters : public test::TreeTest {
 protected:
  // Stores the text directly through set_setting, past the checks of set_smart_filters, so that
  // the reader meets text a normal save would refuse.
  std::string refusal(const std::string& stored) {
    ok(store.set_setting("smart_filters", stored));
    return error_text(filters::smart_filters(store));
  }
  // Gives nullopt when the setting has no row, which is different from a row holding an empty
  // list.
  std::optional<std::string> stored() { return ok(store.get_setting("smart_filters")); }
  // Tests compare this count before and after a save to tell whether it was recorded.
  std::int64_t entries() { return count_of("SELECT COUNT(*) FROM op_history"); }
};

TEST_F(SmartFilters, NoSettingReadsAsAnEmptyList) {
  EXPECT_TRUE(ok(filters::smart_filters(store)).empty());
}

TEST_F(SmartFilters, AListReadAndWrittenBackHasEveryKeyInOrder) {
  // Conditions may be objects with their keys in any order, or arrays that start with the kind and
  // give the members by position: ["ancestors",3,2,true,false,0] means person 3, 2 generations,
  // both preference flags, then 0 descendant generations. Unknown keys such as "x", "extra" and
  // "Kind" are skipped. Filter "A" has only its name and takes defaults for the rest.
  const std::string stored_text =
      R"([{"name":"A"},{"conditions":[{"personId":7,"kind":"ancestors"},)"
      R"(["criteria",false,{"condition":"before","subject":"fact:BIRT","x":1}],)"
      R"({"include":true,"kind":"all"},["person",true,5],)"
      R"({"kind":"descendants","Kind":"x","personId":2,"extra":[1,{"a":2}]},)"
      R"(["ancestors",3,2,true,false,0],["ancestors",6],)"
      R"({"kind":"ancestors","personId":8,"descendantGenerations":null}],)"
      R"("color":"red","name":"B","id":4}])";
  ok(store.set_setting("smart_filters", stored_text));
  const auto read = ok(filters::smart_filters(store));
  // Writing fills in each default: an ancestors condition without generations gets 999, and absent
  // descendantGenerations becomes null. An explicit 0 stays 0, so it is not confused with null.
  // Skipped keys do not come back.
  EXPECT_EQ(filters::smart_filters_json(read),
            R"([{"id":0,"name":"A","color":null,"conditions":[]},)"
            R"({"id":4,"name":"B","color":"red","conditions":[)"
            R"({"kind":"ancestors","personId":7,"generations":999,"preferredParents":false,)"
            R"("preferredSpouses":false,"descendantGenerations":null},)"
            R"({"kind":"criteria","include":false,"criterion":{"subject":"fact:BIRT",)"
            R"("field":null,"condition":"before","value":"","matchAll":true,"alternate":false}},)"
            R"({"kind":"all","include":true},{"kind":"person","include":true,"personId":5},)"
            R"({"kind":"descendants","personId":2},)"
            R"({"kind":"ancestors","personId":3,"generations":2,"preferredParents":true,)"
            R"("preferredSpouses":false,"descendantGenerations":0},)"
            R"({"kind":"ancestors","personId":6,"generations":999,"preferredParents":false,)"
            R"("preferredSpouses":false,"descendantGenerations":null},)"
            R"({"kind":"ancestors","personId":8,"generations":999,"preferredParents":false,)"
            R"("preferredSpouses":false,"descendantGenerations":null}]}])");
}

// Failures in a condition's members are reported at the condition's closing bracket.
TEST_F(SmartFilters, MemberFailuresOfAConditionNameTheConditionsEnd) {
  struct Case {
    std::string condition;
    std::string error;
  };
  // The large numbers lie one past their type's range: 4294967296 for u32 and 9223372036854775808
  // for i64. For arrays, the length in the message leaves out the kind, so ["person",true] counts
  // as 1. In ["name"] the subject is present and the optional field takes its default, so the
  // missing condition at index 2 gives "invalid length 2".
  const std::vector<Case> cases = {
      {R"({"kind":"person","include":1,"personId":3})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"kind":"person"})", "missing field `include`"},
      {R"({"personId":1,"kind":"person","personId":2,"include":true})",
       "duplicate field `personId`"},
      {R"({"kind":"person","include":true,"personId":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"kind":"descendants","personId":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"kind":"ancestors","personId":1,"generations":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"ancestors","personId":1,"generations":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"ancestors","personId":1,"descendantGenerations":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"criteria","include":true,"criterion":"x"})",
       R"(invalid type: string "x", expected struct Criterion)"},
      {R"({"kind":"criteria","include":true,"criterion":{"subject":"name","condition":"equals",)"
       R"("value":null}})",
       "invalid type: unit value, expected a string"},
      {R"({"kind":"criteria","criterion":{"subject":"name"},"include":true})",
       "missing field `condition`"},
      {R"(["person",true])",
       "invalid length 1, expected struct variant FilterCondition::Person with 2 elements"},
      {R"(["all",true,false])", "invalid length 2, expected 1 element in sequence"},
      {R"(["criteria",true,["name"]])",
       "invalid length 2, expected struct Criterion with 6 elements"},
  };
  const std::string head = R"([{"name":"F","conditions":[)";
  for (const auto& c : cases) {
    // Columns count from 1, so the sum is the column of the condition's last character. The head
    // has 27 characters and {"kind":"person"} has 17, which gives column 44.
    const std::string column = std::to_string(head.size() + c.condition.size());
    EXPECT_EQ(refusal(head + c.condition + "]}]"),
              std::string(UNREADABLE) + c.error + " at line 1 column " + column)
        << c.condition;
  }
}

// Every failure of the kind comes before any failure of the members.
TEST_F(SmartFilters, KindFailuresComeFirst) {
  struct Case {
    std::string condition;
    std::string error;
  };
  // Some conditions also carry "include":1, which would be refused as a boolean. It stands before
  // the kind in the text, yet the message is about the kind, so the kind is settled first. Key and
  // value are both case-sensitive: "Kind" does not count as the kind, and "Person" is an unknown
  // variant.
  const std::vector<Case> cases = {
      {R"({"Kind":"person","include":true,"personId":1})", "missing field `kind`"},
      {R"({"kind":"all","include":true,"kind":"all"})", "duplicate field `kind`"},
      {R"({"include":1,"kind":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"include":1,"kind":"Person"})",
       "unknown variant `Person`, expected one of `person`, `all`, `ancestors`, `descendants`, "
       "`criteria`"},
      {"[]", "missing field `kind`"},
      {R"("all")",
       R"(invalid type: string "all", expected internally tagged enum FilterCondition)"},
  };
  for (const auto& c : cases) {
    const std::string text = refusal(R"([{"name":"F","conditions":[)" + c.condition + "]}]");
    // Only the start of the message is compared, so the position is left open for these cases.
    EXPECT_TRUE(text.starts_with(std::string(UNREADABLE) + c.error + " at line "))
        << c.condition << " gave " << text;
  }
}

// Positions depend on when a failure can be known. A missing name shows only at the object's
// closing brace, column 9, while a repeated one shows at the end of the second key, column 19. A
// top-level value of the wrong type is reported at column 0.
TEST_F(SmartFilters, FilterFailuresAndMalformedText) {
  EXPECT_EQ(refusal(R"([{"id":1}])"),
            std::string(UNREADABLE) + "missing field `name` at line 1 column 9");
  EXPECT_EQ(refusal(R"([{"name":"a","name":"b"}])"),
            std::string(UNREADABLE) + "duplicate field `name` at line 1 column 19");
  EXPECT_EQ(refusal(R"({"name":"a"})"),
            std::string(UNREADABLE) + "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_TRUE(refusal("[{\"name\":").starts_with(std::string(UNREADABLE) + "EOF while parsing"));
}

// The default id of 0 asks the save to assign one.
SmartFilter named(std::string name, std::int64_t id = 0) {
  SmartFilter filter;
  filter.id = id;
  filter.name = std::move(name);
  return filter;
}

// Builds a filter with one criterion that includes its matches. The subject and condition are free
// text here, so tests can pass values the save must refuse.
SmartFilter with_criterion(std::string name, std::string subject, std::string condition,
                           std::string value) {
  SmartFilter filter = named(std::move(name));
  filters::Criterion criterion;
  criterion.subject = std::move(subject);
  criterion.condition = std::move(condition);
  criterion.value = std::move(value);
  filter.conditions.push_back({FilterCondition::Criteria{true, criterion}});
  return filter;
}

std::vector<std::int64_t> ids_of(const std::vector<SmartFilter>& list) {
  std::vector<std::int64_t> ids;
  for (const auto& filter : list) ids.push_back(filter.id);
  return ids;
}

TEST_F(SmartFilters, SavingHandsOutIdsAboveTheLargestSent) {
  // The largest id sent is 7, so new ids start at 8. The first filter has none and gets 8, the
  // first 7 is kept, and the second 7 is a duplicate and gets 9. List order stays as sent, and the
  // name loses its outer spaces.
  const auto saved =
      ok(filters::set_smart_filters(store, {named(" a ", 0), named("b", 7), named("c", 7)}, ""));
  EXPECT_EQ(ids_of(saved), (std::vector<std::int64_t>{8, 7, 9}));
  EXPECT_EQ(saved[0].name, "a");
  // The returned list must equal what is read back, including the new ids and the trimmed name.
  EXPECT_EQ(ok(filters::smart_filters(store)), saved);
  // Zero and negative ids both count as unassigned. The store still holds ids up to 9 from the
  // first save, yet numbering begins at 1, so only the list being sent is considered.
  const auto renumbered =
      ok(filters::set_smart_filters(store, {named("a", 0), named("b", -3), named("c", 0)}, ""));
  EXPECT_EQ(ids_of(renumbered), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(SmartFilters, SavingRefusesBadFiltersAndWritesNothing) {
  SmartFilter purple = named("P");
  purple.color = "Purple";
  struct Case {
    std::vector<SmartFilter> list;
    std::string error;
  };
  // Names are trimmed and compared without case, so " Family " and "family" clash, and the message
  // quotes the later one. Colors are compared with case. "before" suits a fact subject, given a
  // readable date, but is unknown for a name. In the first case a valid filter comes ahead of the
  // bad one, which shows that no part of the list is saved.
  const std::vector<Case> cases = {
      {{named("ok"), named(" \t")}, "A smart filter needs a name."},
      {{named(" Family "), named("family")}, "A smart filter with the name family already exists."},
      {{purple}, "Unknown filter color: Purple"},
      {{with_criterion("d", "fact:BIRT", "before", "soon")},
       "The date is incorrect. Check the format of the date and try again."},
      {{with_criterion("s", "nickname", "blank", "")}, "Unknown filter subject: nickname"},
      {{with_criterion("f", "name", "before", "x")}, "Unknown filter condition: before"},
  };
  // The cases share one store, so a write let through by one of them would also show in the checks
  // of those that follow.
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(filters::set_smart_filters(store, c.list, "Save")), c.error);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(entries(), 0);
  }
  // The same filter is accepted once its color is in lower case, so the earlier refusal was about
  // the color alone.
  purple.color = "purple";
  EXPECT_EQ(ok(filters::set_smart_filters(store, {purple}, "Save"))[0].color, "purple");
}

TEST_F(SmartFilters, SavingIsOneUndoableEditRecordedOnlyWhenTheRowChanges) {
  const std::vector<SmartFilter> list = {named("a", 1)};
  // A label of only spaces is replaced by the default, "Edit Smart Filters".
  ok(filters::set_smart_filters(store, list, "  "));
  const auto first = stored();
  ASSERT_TRUE(first);
  // The same list gives the same stored text, so nothing is recorded. The count stays at 1, and
  // the label is still the one from the first save.
  ok(filters::set_smart_filters(store, list, "Again"));
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Edit Smart Filters");

  ok(filters::set_smart_filters(store, {named("b", 1)}, "Rename"));
  // The outer ASSERT_TRUE matters as well as ok: the call must succeed and also report that
  // something was undone. The stored text then has to match the first save exactly.
  ASSERT_TRUE(ok(history::undo(connection(store))));
  EXPECT_EQ(stored(), first);

  // An empty list removes the row instead of storing an empty array, and undo has to bring the row
  // back.
  ok(filters::set_smart_filters(store, {}, "Clear"));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_TRUE(ok(filters::smart_filters(store)).empty());
  ASSERT_TRUE(ok(history::undo(connection(store))));
  EXPECT_EQ(stored(), first);
  // Clears once more, because the undo restored the row. From here a further clear finds no row to
  // remove and must not add an entry.
  ok(filters::set_smart_filters(store, {}, "Clear"));
  const auto journal = entries();
  ok(filters::set_smart_filters(store, {}, "Clear again"));
  EXPECT_EQ(entries(), journal);
}

// Makes writes to the setting table fail in the middle of a save. The history entry must not
// remain without the change it describes, so both are checked.
TEST_F(SmartFilters, AFailedWriteLeavesNoEntry) {
  refuse_writes("setting");
  EXPECT_EQ(error_text(filters::set_smart_filters(store, {named("a")}, "Save")),
            "database: refused");
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(stored(), std::nullopt);
}

// The criteria read through the privatized tree's views; the save is refused like every write.
TEST_F(SmartFilters, APrivatizedTreeHidesLivingPeopleAndRefusesTheSave) {
  // Ann has a birth in 1990 and no death, so she counts as living; the other person has a death
  // recorded.
  const auto young = add_person("Ann", "Young");
  add_fact(test::person_target(young), "BIRT", "1 JAN 1990");
  const auto old = add_person("Old", "Man");
  add_fact(test::person_target(old), "BIRT", "1800");
  add_fact(test::person_target(old), "DEAT", "1870");
  const SmartFilter born = with_criterion("born", "fact:BIRT", "exists", "");
  // Before privatizing, "exists" matches both people, which shows that the later, shorter list
  // comes from the mode and not from the filter.
  EXPECT_EQ(ok(filters::evaluate(store, born.conditions)).ids,
            (std::vector<std::int64_t>{young, old}));
  ok(store.set_privatized(true));
  EXPECT_EQ(ok(filters::evaluate(store, born.conditions)).ids, std::vector<std::int64_t>{old});
  // Counted just before the save, so entries made while setting up the people do not matter.
  const auto journal = entries();
  EXPECT_EQ(error_text(filters::set_smart_filters(store, {born}, "Save")), PRIVATIZED_REFUSAL);
  EXPECT_EQ(entries(), journal);
  EXPECT_EQ(stored(), std::nullopt);
}

}  // namespace
}  // namespace kvr_store
