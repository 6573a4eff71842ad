/*
 * Checks the edits on place records: saving, creating, listing usages and deleting. Rows are often
 * prepared with direct SQL, then passed through the workflow and places functions, and read back
 * column by column or as whole snapshots. A refused edit must leave both records and journal as
 * they were, while undo must bring the records back exactly. Saving also decides whether an
 * earlier resolution of the place, its standardized name and verified flag, still holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/records_db.hpp"
#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "places/places_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Place;
using test::error_text;
using test::ok;

// The escapes are the minus sign U+2212 and the ellipsis U+2026. A hyphen or three full stops in
// the message would not match.
constexpr const char* RANGE = "Latitude must be \u221290\u202690; longitude \u2212180\u2026180";

class PlaceEdits : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");
  // The name is pasted into the SQL text, so it must not contain a single quote.
  std::int64_t place(const std::string& name) {
    return exec_id("INSERT INTO place(name) VALUES('" + name + "')");
  }
  // Goes through row_to_place, so the hierarchy comes back as a parsed list and not as the stored
  // JSON text.
  Place record(std::int64_t id) {
    return ok(connection(store).query_row<Place>(
        "SELECT id,name,display_name,latitude,longitude,hierarchy_json,country_code,"
        "alternate_names_json FROM place WHERE id=?1",
        {id}, [](const sqlite::Row& row) -> Result<Place> { return row_to_place(row); }));
  }
  // Returns the stored value as text, with NULL shown as <null>, so that a missing value can be
  // told apart from an empty string. The column name is spliced into the query and must be a real
  // one.
  std::string column(std::int64_t id, const std::string& name) {
    return text_of("SELECT COALESCE(CAST(" + name +
                   " AS TEXT),'<null>') FROM place WHERE id=" + std::to_string(id));
  }
  // A resolved place: verified with a standardized name, coordinates and a country.
  std::int64_t verified(const std::string& name) {
    const std::int64_t id = place(name);
    ok(connection(store).execute_batch(
        "UPDATE place SET standardized_name='Copenhagen, Denmark', locality_verified=1, "
        "latitude=55.5, longitude=12.5, country_code='DK', "
        "hierarchy_json='[\"Copenhagen, Denmark\"]' WHERE id=" +
        std::to_string(id)));
    return id;
  }
};

TEST_F(PlaceEdits, SaveRefusesBadRecordsBeforeWriting) {
  const std::int64_t id = place("Oslo");
  const std::string before = records_and_journal();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    std::optional<double> latitude, longitude;
    std::string message;
  };
  // The row with latitude 90.0001 and no longitude shows the order of the checks: the range
  // message wins over the one about blank coordinates. NaN and infinity count as out of range too.
  for (const Case& c : std::vector<Case>{
           {" \t ", std::nullopt, std::nullopt, "Place name is required"},
           {"Oslo", 90.0001, 0.0, RANGE},
           {"Oslo", 90.0001, std::nullopt, RANGE},
           {"Oslo", nan, 1.0, RANGE},
           {"Oslo", 1.0, inf, RANGE},
           {"Oslo", 1.0, std::nullopt, "Enter both coordinates, or leave both blank"}}) {
    Place p{id, c.name, {}, c.latitude, c.longitude, {}, {}, {}};
    EXPECT_EQ(error_text(workflows::save_place(store, p)), c.message) << c.name;
  }
  Place gone{9999, "Nowhere", {}, {}, {}, {}, {}, {}};
  EXPECT_EQ(error_text(workflows::save_place(store, gone)), "Place no longer exists");
  // The name Oslo is already taken, so this refusal comes from the database and not from the
  // checks above. Only the prefix is compared, since the rest is the database's own wording.
  const std::int64_t other = place("Bergen");
  Place clash{other, "Oslo", {}, {}, {}, {}, {}, {}};
  EXPECT_TRUE(error_text(workflows::save_place(store, clash)).starts_with("database: "));
  // Removes the helper row, which was added after the snapshot, so that the comparison below sees
  // only what the saves did.
  ok(connection(store).execute("DELETE FROM place WHERE id=?1", {other}));
  EXPECT_EQ(records_and_journal(), before);
}

// A new name, even one that differs only in letter case, clears both the standardized name and the
// verified flag. Changed coordinates, country or hierarchy clear only the flag. Regrouping the
// hierarchy counts as no change: " Copenhagen" and "Denmark " trim and join to the stored
// "Copenhagen, Denmark".
TEST_F(PlaceEdits, SaveKeepsResolutionOnlyWhileItStillFits) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> hierarchy;
    std::optional<double> latitude;
    std::string country;
    const char* standardized;
    const char* verified_flag;
  };
  for (const Case& c : std::vector<Case>{
           {"display name only",
            "Kobenhavn",
            {"Copenhagen, Denmark"},
            55.5,
            "DK",
            "Copenhagen, Denmark",
            "1"},
           {"pieces regrouped",
            "Kobenhavn",
            {" Copenhagen", "Denmark "},
            55.5,
            "DK",
            "Copenhagen, Denmark",
            "1"},
           {"case of the name", "KOBENHAVN", {"Copenhagen, Denmark"}, 55.5, "DK", "<null>", "0"},
           {"coordinates",
            "Kobenhavn",
            {"Copenhagen, Denmark"},
            55.0,
            "DK",
            "Copenhagen, Denmark",
            "0"},
           {"country",
            "Kobenhavn",
            {"Copenhagen, Denmark"},
            55.5,
            "SE",
            "Copenhagen, Denmark",
            "0"},
           {"hierarchy", "Kobenhavn", {"Copenhagen"}, 55.5, "DK", "Copenhagen, Denmark", "0"}}) {
    const std::int64_t id = verified("Kobenhavn");
    // The padding around the name must be trimmed before it is compared and stored, or even the
    // first case would lose its resolution. The longitude stays at the stored 12.5, so latitude
    // alone tests the coordinates.
    Place p{id, "  " + c.name + " ", "Cph", c.latitude, 12.5, c.hierarchy, c.country, {}};
    EXPECT_EQ(ok(workflows::save_place(store, p)), id);
    EXPECT_EQ(column(id, "standardized_name"), c.standardized) << c.what;
    EXPECT_EQ(column(id, "locality_verified"), c.verified_flag) << c.what;
    EXPECT_EQ(column(id, "name"), c.name);
    EXPECT_EQ(column(id, "alternate_names_json"), "[]");
    // The hierarchy is stored as given, inner spaces included; tidying serves only the comparison.
    EXPECT_EQ(record(id).hierarchy, c.hierarchy);
    // The next round inserts Kobenhavn again, and two places cannot share a name.
    ok(connection(store).execute("DELETE FROM place WHERE id=?1", {id}));
  }
}

TEST_F(PlaceEdits, SaveAcceptsTheRangeEdgesAndUndoesExactly) {
  const std::int64_t id = verified("Kobenhavn");
  ok(connection(store).execute_batch("UPDATE place SET hierarchy_json='not json' WHERE id=" +
                                     std::to_string(id)));
  // Holds the unreadable hierarchy text as it stands, so undo must restore the stored text itself
  // and not a parsed and rewritten form.
  const std::string before = records();
  Place p{id, "Kobenhavn", std::string(), 90.0, -180.0, {"Copenhagen"}, "DK", {"Hafnia"}};
  ok(workflows::save_place(store, p));
  EXPECT_EQ(column(id, "locality_verified"), "0");  // unreadable stored hierarchy counts empty
  // An empty display name is kept as an empty string; NULL would read as <null> here.
  EXPECT_EQ(column(id, "display_name"), "");
  EXPECT_EQ(entries(), 1);
  const std::string after = records();
  EXPECT_EQ(ok(editing::undo(store))->label, "Save place");
  EXPECT_EQ(records(), before);
  ok(editing::redo(store));
  EXPECT_EQ(records(), after);
}

// The spaces around the comma are tidied, and the country code DK is derived from the name. The
// second spelling tidies to the same name, so it returns the same id and adds no journal entry. A
// name of digits alone is refused without a write.
TEST_F(PlaceEdits, CreateFindsTheTidiedNameOrAddsOnePlace) {
  const std::int64_t id = ok(workflows::create_place(store, "Aarhus ,  Denmark"));
  EXPECT_EQ(column(id, "name"), "Aarhus, Denmark");
  EXPECT_EQ(column(id, "country_code"), "DK");
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(ok(workflows::create_place(store, "Aarhus,Denmark")), id);
  EXPECT_EQ(entries(), 1);
  const std::string before = records_and_journal();
  EXPECT_FALSE(workflows::create_place(store, "1234").has_value());
  EXPECT_EQ(records_and_journal(), before);
  EXPECT_EQ(ok(editing::undo(store))->label, "Add place");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM place"), 0);
}

TEST_F(PlaceEdits, UsagesListEveryPersonOfEachFactAcrossPlaces) {
  // Without place ids there are no rows, and it is not an error.
  EXPECT_TRUE(ok(places::usages(store, {})).empty());
  const std::int64_t bob = add_person("Bob", "Ash");
  add_fact({LinkTargetKind::Person, ann}, "BIRT", "1900", "York");
  add_fact({LinkTargetKind::Person, bob}, "DEAT", "1950", "Leeds");
  const std::int64_t marriage = couple(ann, bob);
  const std::int64_t marr =
      add_fact({LinkTargetKind::Relationship, marriage}, "MARR", "1920", "York");
  const std::int64_t york = ok(store.find_or_create_place("York")).value();
  const std::int64_t leeds = ok(store.find_or_create_place("Leeds")).value();
  std::vector<std::string> listed;
  for (const auto& row : ok(places::usages(store, std::vector{york, leeds}))) {
    EXPECT_EQ(row.kind, "fact");
    // The last figure is 1 when the row belongs to the marriage fact. Both partners get a row with
    // that same fact id, so two York facts give three York rows.
    listed.push_back(row.person_name.value_or("-") + " " + row.fact_name.value_or("-") + " " +
                     row.fact_place.value_or("-") + " " + std::to_string(row.id == marr));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Ann Lee Birth York 0", "Ann Lee Marriage York 1",
                                              "Bob Ash Marriage York 1", "Bob Ash Death Leeds 0"}));
}

TEST_F(PlaceEdits, DeleteTakesTasksAndWebLinksAndUndoBringsThemBack) {
  const std::int64_t id = place("Ripon");
  attach("task", "place", id, ", text", ", 'visit'");
  attach("web_link", "place", id, ", url", ", 'https://ripon.example'");
  const std::string before = records();
  ok(places::delete_place_edit(store, "Delete place", id));
  // Adds the counts of both tables, so a single 0 shows that the task and the web link went with
  // the place.
  EXPECT_EQ(count_of("SELECT (SELECT COUNT(*) FROM task)+(SELECT COUNT(*) FROM web_link)"), 0);
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);

  // The fact names the restored place, which is now in use and can no longer be deleted. The
  // snapshot is taken after the fact is added, so it covers just the two refused deletes.
  add_fact({LinkTargetKind::Person, ann}, "BIRT", std::nullopt, "Ripon");
  const std::string used = records_and_journal();
  EXPECT_EQ(error_text(places::delete_place_edit(store, "Delete place", id)),
            "This place is in use. Move its facts to another place before deleting it.");
  EXPECT_EQ(error_text(places::delete_place_edit(store, "Delete place", 9999)),
            "Place no longer exists");
  EXPECT_EQ(records_and_journal(), used);
}

}  // namespace
}  // namespace kvr_store
