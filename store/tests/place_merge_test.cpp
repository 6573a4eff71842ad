/*
 * Exercises merging two place rows into one, the journal entry this leaves, and the later unmerge.
 * Tests insert places by SQL, merge through workflows::merge_places, then read the rows and
 * op_history back. The highest seq read straight after a merge is the handle that unmerge takes.
 * Undo steps back through the editing calls, while unmerge can reach past a later edit if the rows
 * it depends on are unchanged.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "places/places_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;

// Unmerge gives this one message both for a merge already unmerged and for a kept place edited
// since.
constexpr const char* CHANGED =
    "Merged places or facts changed; undo later edits before unmerging.";

class PlaceMerge : public test::EditTest {
 protected:
  // Facts need an owner. The initializer runs anew for each test, after the EditTest base is
  // built.
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t place(const std::string& name, const std::string& columns = "",
                     const std::string& values = "") {
    // Both extra strings are spliced in as they are, so each must be empty or start with a comma:
    // ", latitude" with ", 10.0" gives place(name, latitude) VALUES('Uppsala', 10.0).
    return exec_id("INSERT INTO place(name" + columns + ") VALUES('" + name + "'" + values + ")");
  }
  std::string column(std::int64_t id, const std::string& name) {
    // The cast comes before COALESCE so that numbers and the marker are both text: 10.0 reads as
    // "10.0" and NULL as "<null>", which stays distinct from an empty string.
    return text_of("SELECT COALESCE(CAST(" + name +
                   " AS TEXT),'<null>') FROM place WHERE id=" + std::to_string(id));
  }
  std::int64_t fact_at(const std::string& place_name) {
    return add_fact({LinkTargetKind::Person, ann}, "RESI", std::nullopt, place_name, false);
  }
  std::int64_t place_of(std::int64_t fact) {
    // A fact without a place reads as 0, so a cleared link shows as a plain mismatch with the
    // expected id.
    return count_of("SELECT COALESCE(place_id,0) FROM fact WHERE id=" + std::to_string(fact));
  }
  // Gives the newest entry, so it has to be read after the merge and before another edit is
  // journalled.
  std::int64_t last_seq() { return count_of("SELECT MAX(seq) FROM op_history"); }
};

TEST_F(PlaceMerge, RefusalsComeBeforeAnything) {
  const std::int64_t york = place("York");
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(workflows::merge_places(store, york, york)), "Select two different places");
  EXPECT_EQ(error_text(workflows::merge_places(store, york, 9999)), "Both places must exist");
  EXPECT_EQ(records_and_journal(), before);
  EXPECT_EQ(error_text(places::unmerge(store, 9999)), "database: Query returned no rows");
}

TEST_F(PlaceMerge, KeptPlaceInheritsWhatItLacks) {
  struct Case {
    std::string keep_columns, keep_values, dup_columns, dup_values;
    const char* latitude;
    const char* longitude;
    const char* country;
  };
  // The rows in turn: an empty place takes everything; a stored latitude stays; a blank country
  // code ends as NULL; a full place keeps its own values; a latitude of 91.0, beyond 90, makes the
  // kept pair give way to 59.8 and 17.6 together, its 2.0 included.
  for (const Case& c : std::vector<Case>{
           {"", "", ", latitude, longitude, country_code", ", 59.8, 17.6, 'SE'", "59.8", "17.6",
            "SE"},
           {", latitude", ", 10.0", "", "", "10.0", "<null>", "<null>"},
           {", country_code", ", '  '", "", "", "<null>", "<null>", "<null>"},
           {", latitude, longitude, country_code", ", 1.0, 2.0, 'NO'",
            ", latitude, longitude, country_code", ", 59.8, 17.6, 'SE'", "1.0", "2.0", "NO"},
           {", latitude, longitude", ", 91.0, 2.0", ", latitude, longitude", ", 59.8, 17.6", "59.8",
            "17.6", "<null>"}}) {
    const std::int64_t keep = place("Uppsala", c.keep_columns, c.keep_values);
    const std::int64_t dup = place("Uppsala, Sweden", c.dup_columns, c.dup_values);
    ok(workflows::merge_places(store, keep, dup));
    EXPECT_EQ(column(keep, "latitude"), c.latitude) << c.keep_values << c.dup_values;
    EXPECT_EQ(column(keep, "longitude"), c.longitude);
    EXPECT_EQ(column(keep, "country_code"), c.country);
    // The merge has already removed the duplicate, so deleting the kept row lets the next case
    // insert the same two names afresh.
    ok(connection(store).execute("DELETE FROM place WHERE id=?1", {keep}));
  }
}

TEST_F(PlaceMerge, MergeMovesEverythingAndUndoesExactly) {
  const std::int64_t keep = place("Uppsala", ", alternate_names_json", ", '[\"Upsala\"]'");
  const std::int64_t dup =
      place("Uppsala, Sweden", ", alternate_names_json", ", '[\"Upsalia\",\"Upsala\"]'");
  const std::int64_t fact = fact_at("Uppsala, Sweden");
  const std::int64_t task = attach("task", "place", dup, ", text", ", 'visit'");
  const std::int64_t link = attach("web_link", "place", dup, ", url", ", 'https://u.example'");
  const std::string before = records();
  ok(workflows::merge_places(store, keep, dup));
  // The duplicate's own name comes first, then the kept place's alternates, then those of the
  // duplicate not yet listed. Upsala is in both lists and appears once.
  EXPECT_EQ(column(keep, "alternate_names_json"), R"(["Uppsala, Sweden","Upsala","Upsalia"])");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM place WHERE id=" + std::to_string(dup)), 0);
  EXPECT_EQ(place_of(fact), keep);
  EXPECT_EQ(count_of("SELECT target_id FROM task WHERE id=" + std::to_string(task)), keep);
  EXPECT_EQ(count_of("SELECT target_id FROM web_link WHERE id=" + std::to_string(link)), keep);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Merge places");
  const std::string after = records();
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);
  ok(editing::redo(store));
  EXPECT_EQ(records(), after);
}

TEST_F(PlaceMerge, UnmergeKeepsFactsAddedToTheKeptPlace) {
  const std::int64_t keep = place("York");
  const std::int64_t dup = place("York, England");
  const std::int64_t moved = fact_at("York, England");
  const std::int64_t task = attach("task", "place", dup, ", text", ", 'visit'");
  const std::int64_t link = attach("web_link", "place", dup, ", url", ", 'https://y.example'");
  ok(workflows::merge_places(store, keep, dup));
  const std::int64_t seq = last_seq();
  const std::int64_t added = fact_at("York");  // a later, unrelated edit
  EXPECT_EQ(place_of(added), keep);

  const auto merges = ok(places::available_merges(store));
  ASSERT_EQ(merges.size(), 1u);
  // The label joins the kept and the merged name, and an empty third field means that nothing
  // blocks the unmerge.
  EXPECT_EQ(merges[0], (places::Merge{seq, "York / York, England", std::nullopt}));

  // Both facts point at the kept place by now, so unmerge has to tell the moved one from the added
  // one and send back the first alone.
  ok(places::unmerge(store, seq));
  EXPECT_EQ(place_of(moved), dup);
  EXPECT_EQ(place_of(added), keep);  // the fault this guards: replay used to clear it
  EXPECT_EQ(count_of("SELECT target_id FROM task WHERE id=" + std::to_string(task)), dup);
  EXPECT_EQ(count_of("SELECT target_id FROM web_link WHERE id=" + std::to_string(link)), dup);
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1"), "Unmerge places");
  EXPECT_TRUE(ok(places::available_merges(store)).empty());
  EXPECT_EQ(error_text(places::unmerge(store, seq)), CHANGED);

  ok(editing::undo(store));  // undoing the unmerge gives the merged state back
  EXPECT_EQ(place_of(moved), keep);
  EXPECT_EQ(ok(places::available_merges(store)).size(), 1u);
}

TEST_F(PlaceMerge, ChangesSinceTheMergeWithdrawIt) {
  const std::int64_t keep = place("Leeds");
  const std::int64_t dup = place("Leeds, England");
  fact_at("Leeds, England");
  ok(workflows::merge_places(store, keep, dup));
  const std::int64_t seq = last_seq();
  // Unlike a fact added later, a change to the kept row itself takes the merge off the list and
  // makes unmerge fail without a write.
  ok(connection(store).execute("UPDATE place SET latitude=1, longitude=2 WHERE id=?1", {keep}));
  EXPECT_TRUE(ok(places::available_merges(store)).empty());
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(places::unmerge(store, seq)), CHANGED);
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(PlaceMerge, ANameEnteredAgainBlocksUnmergeUntilRenamed) {
  const std::int64_t keep = place("Ripon");
  const std::int64_t dup = place("Ripon, Yorkshire");
  ok(workflows::merge_places(store, keep, dup));  // no facts, tasks or web links
  // With nothing moved, the entry holds an empty fact array but no task key at all. json_type
  // gives NULL for a missing path, so the next check reads 1.
  EXPECT_EQ(count_of("SELECT json_array_length(before_json,'$.fact') FROM op_history"), 0);
  EXPECT_EQ(count_of("SELECT json_type(before_json,'$.task') IS NULL FROM op_history"), 1);
  const std::int64_t seq = last_seq();
  // The merge freed this name, so a new row can take it, and the old row could then only return to
  // a name in use.
  const std::int64_t again = place("Ripon, Yorkshire");
  const std::string clash =
      "\u201cRipon, Yorkshire\u201d has been entered again as a new place since the merge. Rename "
      "the new place to an unused name, then unmerge. Its facts will remain with the renamed "
      "place.";
  const auto merges = ok(places::available_merges(store));
  ASSERT_EQ(merges.size(), 1u);
  // A blocked merge stays on the list with its reason, and unmerge returns the same text as its
  // error.
  EXPECT_EQ(merges[0].blocked, clash);
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(places::unmerge(store, seq)), clash);
  EXPECT_EQ(records_and_journal(), before);
  ok(connection(store).execute("UPDATE place SET name='Ripon (new)' WHERE id=?1", {again}));
  ok(places::unmerge(store, seq));
  EXPECT_EQ(column(dup, "name"), "Ripon, Yorkshire");
}

TEST_F(PlaceMerge, AFailedEntryLeavesBothPlacesAsTheyWere) {
  const std::int64_t keep = place("Bath");
  const std::int64_t dup = place("Bath, Somerset");
  fact_at("Bath, Somerset");
  // From here writes to op_history fail, so the merge cannot record its entry, and no change to
  // the places or facts may remain without one.
  refuse_writes("op_history");
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(workflows::merge_places(store, keep, dup)), "database: refused");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(PlaceMerge, AnUnreadableMergeEntryIsReported) {
  const std::int64_t keep = place("Hull");
  ok(workflows::merge_places(store, keep, place("Hull, England")));
  // The stored text {"place": is nine characters long and stops where a value should begin, which
  // is why the error points at column 9.
  ok(connection(store).execute_batch("UPDATE op_history SET before_json='{\"place\":'"));
  EXPECT_EQ(error_text(places::available_merges(store)),
            "EOF while parsing a value at line 1 column 9");
}

}  // namespace
}  // namespace kvr_store
