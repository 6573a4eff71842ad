// Every record operation of more than one statement is one unit: when its last statement
// fails, nothing it wrote before stays, whether or not the caller has a transaction open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::Sex;
using test::error_text;
using test::name_of;
using test::ok;
using test::person_target;

// The rows of the tables these operations write, as text, in row order.
std::string tables_text(sqlite::Connection& db) {
  // Gives a snapshot to compare before and after an operation. A row of 1, NULL and Anna becomes
  // "1|NULL|Anna|". Values that are neither integer, text nor NULL all become "?", so a change
  // from one such value to another does not show.
  std::string text;
  for (const char* table :
       {"person", "person_name", "fact", "place", "kvr_metadata", "change_log"}) {
    text += std::string("# ") + table + "\n";
    ok(db.query(std::string("SELECT * FROM ") + table + " ORDER BY rowid", {},
                [&](const sqlite::Row& row) -> Result<void> {
                  for (int i = 0; i < row.column_count(); ++i) {
                    const sqlite::Value value = row.value(i);
                    if (const auto* number = std::get_if<std::int64_t>(&value))
                      text += std::to_string(*number);
                    else if (const auto* string = std::get_if<std::string>(&value))
                      text += *string;
                    else
                      text += value.index() == 0 ? "NULL" : "?";
                    text += '|';
                  }
                  text += '\n';
                  return {};
                }));
  }
  return text;
}

// One operation together with the means to make it fail late. The name also becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct Case {
  const char* operation;
  // The trigger that refuses the operation's last statement whose failure it reports.
  const char* refuse_last;
  std::function<Result<void>(Store&, std::int64_t person, std::int64_t fact)> run;
  // A change of the test's own made before the operation, which it must keep.
  const char* prepare = nullptr;
};

// GoogleTest finds this by argument lookup and prints the operation's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.operation; }

FactInput birth_of(std::int64_t person, std::string date, std::string place, bool preferred) {
  FactInput input;
  input.owner = person_target(person);
  input.tag = "BIRT";
  input.date_text = std::move(date);
  input.place = std::move(place);
  input.preferred = preferred;
  return input;
}

// The person cache's last statement is the only one that sets the death year.
constexpr const char* REFUSE_CACHE =
    "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF death_year ON person "
    "BEGIN SELECT RAISE(ABORT, 'refused'); END;";

// RAISE(ABORT) undoes only the statement that fired the trigger and keeps earlier ones and the
// transaction, so whatever else disappears was rolled back by the operation itself. An UPDATE OF
// trigger fires when the column is named in SET, even if its value stays the same.
const Case CASES[] = {
    {"update_person", REFUSE_CACHE,
     [](Store& s, std::int64_t person, std::int64_t) -> Result<void> {
       // Name and sex differ from what the fixture gave, so a change left behind shows in the
       // snapshot.
       return s.update_person(person, {{name_of("Other", "Name")}, Sex::Female, true});
     }},
    {"replace_names",
     "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF preferred ON person_name "
     "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
     [](Store& s, std::int64_t person, std::int64_t) -> Result<void> {
       return s.replace_names(person, {name_of("Other", "Name"), name_of("Third", "Name")});
     }},
    {"refresh_person_cache", REFUSE_CACHE,
     [](Store& s, std::int64_t person, std::int64_t) { return s.refresh_person_cache(person); },
     "UPDATE person_name SET given='Changed'; UPDATE fact SET preferred=1"},
    {"upsert_fact", REFUSE_CACHE,
     [](Store& s, std::int64_t person, std::int64_t) -> Result<void> {
       KVR_TRY(s.upsert_fact(birth_of(person, "1 JAN 1801", "Newtown", true)));
       return {};
     }},
    {"update_fact_row",
     "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF place_id ON fact "
     "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
     [](Store& s, std::int64_t person, std::int64_t fact) -> Result<void> {
       // The fixture knows only Oldtown, so a place row for Newtown is needed before the fact can
       // point to it, and that row must vanish as well.
       return s.update_fact_row(fact, birth_of(person, "2 FEB 1802", "Newtown", true));
     }},
    {"refresh_after_fact_edit", REFUSE_CACHE,
     [](Store& s, std::int64_t person, std::int64_t fact) {
       // With the prepared change below, both births are marked preferred when the refresh begins.
       return s.refresh_after_fact_edit(person_target(person), fact);
     },
     "UPDATE fact SET preferred=1 WHERE id=2"},
    {"set_preferred_fact", REFUSE_CACHE,
     [](Store& s, std::int64_t, std::int64_t fact) { return s.set_preferred_fact(fact); }},
    {"init_kvr_metadata",
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON kvr_metadata WHEN NEW.key = 'app_version' "
     "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
     [](Store& s, std::int64_t, std::int64_t) { return s.init_kvr_metadata("Renamed"); }},
    {"touch_modified",
     "CREATE TEMP TRIGGER refuse BEFORE INSERT ON kvr_metadata WHEN NEW.key = 'app_version' "
     "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
     [](Store& s, std::int64_t, std::int64_t) { return s.touch_modified(); },
     "UPDATE kvr_metadata SET value='then' WHERE key='modified_at'"},
};

class RecordUnits : public test::TreeTest,
                    public ::testing::WithParamInterface<std::tuple<Case, bool>> {
 protected:
  std::int64_t person = 0;
  std::int64_t fact = 0;  // a second birth, not preferred
  void SetUp() override {
    person = add_person("Anna", "Berg");
    add_fact(person_target(person), "BIRT", "1800", "Oldtown", true);
    fact = add_fact(person_target(person), "BIRT", "ABT 1799", std::nullopt, false);
    // The prepared SQL of refresh_after_fact_edit names the row as id=2.
    ASSERT_EQ(fact, 2);
  }
};

// The refusal is reported, so the case reached its last statement, and nothing it wrote stays.
TEST_P(RecordUnits, AFailingLastStatementLeavesNothingOfTheOperation) {
  const auto& [c, in_transaction] = GetParam();
  if (in_transaction) ok(connection(store).execute_batch("BEGIN"));
  if (c.prepare != nullptr) ok(connection(store).execute_batch(c.prepare));
  // Taken after the prepared change, so that change has to survive: rolling back the caller's
  // whole transaction would lose it and fail the comparison.
  const std::string before = tables_text(connection(store));
  // Created only now, so that it cannot refuse the prepared change.
  ok(connection(store).execute_batch(c.refuse_last));
  EXPECT_EQ(error_text(c.run(store, person, fact)), "database: refused");
  ok(connection(store).execute_batch("DROP TRIGGER temp.refuse"));
  EXPECT_EQ(tables_text(connection(store)), before);
  // Autocommit is off while a transaction or an outermost savepoint is open. This catches both a
  // savepoint left behind and a caller's transaction that was ended.
  EXPECT_EQ(connection(store).is_autocommit(), !in_transaction);
  if (in_transaction) ok(connection(store).execute_batch("COMMIT"));
}

// Nine operations, each with and without an open transaction, make 18 tests, named for example
// upsert_fact and upsert_fact_InATransaction.
INSTANTIATE_TEST_SUITE_P(EveryOperation, RecordUnits,
                         ::testing::Combine(::testing::ValuesIn(CASES), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).operation) +
                                  (std::get<1>(test.param) ? "_InATransaction" : "");
                         });

TEST(Savepoints, OnlyFixedNamesAreAccepted) {
  auto db = ok(sqlite::Connection::open_in_memory());
  // SQL cannot bind a savepoint's name as a parameter, so it becomes part of the statement and is
  // checked first.
  EXPECT_EQ(error_text(db.savepoint("x; DROP TABLE y")),
            "database: \"x; DROP TABLE y\" is not a savepoint name");
  ok(db.savepoint("outer"));
  ok(db.savepoint("outer"));  // nested under the same name
  // SQLite takes the innermost savepoint of a name, so this ends the nested one and leaves the
  // first open.
  ok(db.release("outer"));
  // A plain ROLLBACK TO keeps its savepoint open. Autocommit is expected back afterwards, so
  // rollback_to has to release it as well.
  ok(db.rollback_to("outer"));
  EXPECT_TRUE(db.is_autocommit());
}

}  // namespace
}  // namespace kvr_store
