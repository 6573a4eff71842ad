// The privatized mode: what a living person shows through the views, which writes are refused
// and which pass, and that the objects come and go whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"

namespace kvr_store::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Each test starts from four people: two born in 1990 and 2001 with no death recorded, who count
// as living, and a man born in 1800 with his wife, who do not, though she has no dates of her own.
// The man is also coupled with the younger woman, which gives one couple with a living partner and
// one without.
class PrivacyTest : public EditTest {
 protected:
  std::int64_t young = 0, kid = 0, old = 0, old_partner = 0;
  std::int64_t young_couple = 0, old_couple = 0;

  void SetUp() override {
    young = add_person("Ann", "Young", Sex::Female);
    // The preferred name is put second, after an alternate, so a rule that simply took the first
    // row would show Nan.
    ok(store.replace_names(
        young, {name_of("Nan", "Alias", NameKind::Alternate),
                name_of("Ann", "Young", NameKind::Primary, true), name_of("Anne", "Young")}));
    add_fact(person_target(young), "BIRT", "1 JAN 1990", "Leeds");
    add_fact(person_target(young), "OCCU", std::nullopt, std::nullopt);
    // SEX is the one fact here that stays visible for a living person, in contrast to BIRT and
    // OCCU.
    exec_id("INSERT INTO fact(target_kind, target_id, tag, description) VALUES('person', " +
            std::to_string(young) + ", 'SEX', 'F')");
    kid = add_person("Cy", "Kid");
    add_fact(person_target(kid), "BIRT", "2001");
    old = add_person("Old", "Man", Sex::Male);
    add_fact(person_target(old), "BIRT", "1800");
    add_fact(person_target(old), "DEAT", "1870");
    old_partner = add_person("Old", "Wife", Sex::Female);
    young_couple = couple(old, young);
    old_couple = couple(old, old_partner);
    add_fact({LinkTargetKind::Relationship, young_couple}, "MARR", "2010");
    add_fact({LinkTargetKind::Relationship, old_couple}, "MARR", "1850");
  }
  std::vector<std::string> tags_of(const LinkTarget& target) {
    std::vector<std::string> tags;
    for (const auto& fact : ok(store.facts_for(target))) tags.push_back(fact.tag);
    return tags;
  }
  // Counts the temporary objects of the mode: those with the privatized_ prefix and the views that
  // take the names of real tables. SQLite looks in the temp schema first, so a plain read of
  // person goes through such a view while it exists.
  std::int64_t privacy_objects() {
    return count_of(
        "SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE 'privatized_%' OR (type = "
        "'view' AND name IN ('person', 'person_name', 'fact'))");
  }
  // Names no schema, so it reads the view while the mode is on and the table otherwise. A hidden
  // value comes back as an empty optional.
  std::optional<std::string> cached(const std::string& column, std::int64_t id) {
    return optional_text_of("SELECT CAST(" + column +
                            " AS TEXT) FROM person WHERE id = " + std::to_string(id));
  }
};

TEST_F(PrivacyTest, PrivacyIsNotAppliedOnAFreshConnection) {
  EXPECT_FALSE(store.privacy_applied());
  // The table is made by hand and left empty, so privacy_applied goes by the object being there,
  // not by the setting or by rows.
  ok(connection(store).execute_batch(
      "CREATE TEMP TABLE privatized_living(id INTEGER PRIMARY KEY)"));
  EXPECT_TRUE(store.privacy_applied());
}

TEST_F(PrivacyTest, LivingPeopleAndTheirCouplesAreHiddenUntilTurnedOff) {
  ok(store.set_privatized(true));
  EXPECT_TRUE(store.privacy_applied());
  EXPECT_TRUE(ok(store.is_privatized()));
  EXPECT_THAT(ok(store.privatized_living_ids()), UnorderedElementsAre(young, kid));

  for (const char* column :
       {"birth_display", "birth_sort", "birth_year", "death_display", "death_sort", "death_year"})
    EXPECT_EQ(cached(column, young), std::nullopt) << column;
  EXPECT_EQ(cached("display_name", young), "Ann Young");
  EXPECT_EQ(cached("birth_year", old), "1800");

  const auto detail = ok(store.get_person(young));
  ASSERT_EQ(detail.names.size(), 1u);
  EXPECT_EQ(detail.names[0].given, kvr_core::OptionalText("Ann"));
  EXPECT_THAT(tags_of(person_target(young)), ElementsAre("SEX"));
  EXPECT_THAT(tags_of(person_target(old)), ElementsAre("BIRT", "DEAT"));
  // One living partner is enough to hide the facts of a couple, even though the other died in
  // 1870.
  EXPECT_THAT(tags_of({LinkTargetKind::Relationship, young_couple}), IsEmpty());
  EXPECT_THAT(tags_of({LinkTargetKind::Relationship, old_couple}), ElementsAre("MARR"));
  const auto listed = ok(store.list_persons_in("Young", 10, 0, false, std::nullopt));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].birth, std::nullopt);

  ok(store.set_privatized(false));
  EXPECT_FALSE(store.privacy_applied());
  EXPECT_FALSE(ok(store.is_privatized()));
  EXPECT_EQ(privacy_objects(), 0);
  // All three names are back, and the facts below with them, so the mode hides rows without
  // changing what is stored.
  EXPECT_EQ(ok(store.get_person(young)).names.size(), 3u);
  EXPECT_THAT(tags_of(person_target(young)), ElementsAre("BIRT", "OCCU", "SEX"));
  EXPECT_THAT(tags_of({LinkTargetKind::Relationship, young_couple}), ElementsAre("MARR"));
  EXPECT_TRUE(cached("birth_display", young).has_value());
}

TEST_F(PrivacyTest, EveryWriteIsRefusedAndLeavesNothing) {
  // Has to be written before the mode goes on, as writing it later is among the refusals below. It
  // is also the row renamed further down.
  ok(store.set_setting("references", "{}"));
  ok(store.set_privatized(true));
  const auto before = records_and_journal();
  FactInput occupation;
  // The owner is long dead, so the refusal depends on the mode and not on whose record is written.
  occupation.owner = person_target(old);
  occupation.tag = "OCCU";
  // Kept as functions so that each write runs inside the loop and a mismatch names the one
  // concerned.
  const std::vector<std::pair<const char*, std::function<std::string()>>> writes = {
      {"edit person",
       [&] {
         return error_text(
             editing::update_person(store, old, {{PersonName::simple("New", "Name")}}));
       }},
      {"add person",
       [&] { return error_text(editing::create_person(store, {{PersonName::simple("A", "B")}})); }},
      {"add fact", [&] { return error_text(store.upsert_fact(occupation)); }},
      {"add note",
       [&] {
         return error_text(
             store.add_note_formatted(person_target(old), "", "text", false, "plain"));
       }},
      {"add task",
       [&] {
         return error_text(
             tasks::create(store, "Look", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
       }},
      {"reference setting", [&] { return error_text(store.set_setting("references", "[]")); }},
      {"edit a name row",
       [&] { return error_text(connection(store).execute("UPDATE person_name SET given = 'X'")); }},
      {"delete a fact row",
       [&] { return error_text(connection(store).execute("DELETE FROM main.fact")); }},
  };
  // Raw SQL has to meet the same refusal as the editing calls, including the delete on main.fact,
  // which names the table past the view.
  for (const auto& [what, write] : writes) EXPECT_EQ(write(), PRIVATIZED_REFUSAL) << what;
  EXPECT_EQ(records_and_journal(), before);

  // Settings whose name starts with ui: stay writable, in capitals as well.
  ok(store.set_setting("ui:home_person", "1"));
  ok(store.set_setting("UI:Sidebar", "open"));
  // The rename passes because the new name starts with ui:, although references itself cannot be
  // written.
  ok(connection(store).execute("UPDATE setting SET name = 'ui:moved' WHERE name = 'references'"));
  ok(connection(store).execute("DELETE FROM setting WHERE name = 'ui:home_person'"));
  // UI:Sidebar and ui:moved remain, since LIKE ignores the case of ASCII letters and
  // ui:home_person was deleted.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM setting WHERE name LIKE 'ui:%'"), 2);
}

TEST_F(PrivacyTest, ApplyingAgainLeavesOneSetAndSkipsTheIndexTables) {
  ok(store.set_privatized(true));
  const auto objects = privacy_objects();
  // Applying must cope with objects that already exist: a second set would raise the count or fail
  // on a name in use.
  ok(store.apply_privacy());
  ok(store.apply_privacy());
  EXPECT_EQ(privacy_objects(), objects);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE '%person_fts%' "
                     "OR tbl_name LIKE '%person_fts%'"),
            0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM sqlite_temp_master WHERE tbl_name IN "
                     "('schema_migrations', 'kvr_metadata')"),
            0);
  // Keeps the zero counts above from passing merely because no triggers were made at all.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = "
                     "'privatized_main_fact_DELETE' AND type = 'trigger'"),
            1);
}

TEST_F(PrivacyTest, OnlyTheExactValueOnePrivatizes) {
  // The value is compared as it stands, without trimming, so a space before or after the 1 leaves
  // the mode off.
  for (const char* value : {"true", " 1", "1 "}) {
    ok(store.set_setting("privatized", value));
    ok(store.apply_privacy());
    EXPECT_FALSE(ok(store.is_privatized())) << value;
    EXPECT_FALSE(store.privacy_applied()) << value;
    // A write under a name without the ui: prefix shows that nothing is being refused.
    ok(store.set_setting("notes", value));
  }
  // is_privatized follows the stored setting at once, while the views and triggers wait for
  // apply_privacy.
  ok(store.set_setting("privatized", "1"));
  EXPECT_TRUE(ok(store.is_privatized()));
  EXPECT_THAT(ok(store.privatized_living_ids()), IsEmpty());  // not applied yet
}

TEST_F(PrivacyTest, LivingPersonShowsTheChosenNameRow) {
  // Preferred first; with none preferred, the first primary row by id.
  ok(store.set_privatized(true));
  EXPECT_EQ(text_of("SELECT given FROM person_name WHERE person_id = " + std::to_string(young)),
            "Ann");
  // The mode goes off for the update, which would be refused while it is on.
  ok(store.set_privatized(false));
  ok(connection(store).execute("UPDATE person_name SET preferred = 0"));
  ok(store.set_privatized(true));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name WHERE person_id = " + std::to_string(young)),
            1);
  // Nan was entered before Ann but is an alternate, so the choice still falls on Ann.
  EXPECT_EQ(text_of("SELECT given FROM person_name WHERE person_id = " + std::to_string(young)),
            "Ann");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_name WHERE person_id = " + std::to_string(old)),
            1);
}

TEST_F(PrivacyTest, ALaterBirthColumnIsHiddenToo) {
  // The column is added before the mode goes on, so it is in the table when the view is built.
  ok(connection(store).execute_batch(
      "ALTER TABLE person ADD COLUMN birth_note TEXT; UPDATE person SET "
      "birth_note = 'noted'"));
  ok(store.set_privatized(true));
  EXPECT_EQ(cached("birth_note", young), std::nullopt);
  EXPECT_EQ(cached("birth_note", old), "noted");
}

TEST_F(PrivacyTest, AFailedApplyLeavesNoObjectsAndWritesPass) {
  // A temporary table in the way of the name view makes the build fail after its first objects.
  ok(connection(store).execute_batch("CREATE TEMP TABLE person_name(x)"));
  ok(store.set_setting("privatized", "1"));
  EXPECT_FALSE(store.apply_privacy().has_value());
  EXPECT_FALSE(store.privacy_applied());
  // The blocking person_name is a table and not a view, so it is not counted here. What was built
  // before the failure must be gone.
  EXPECT_EQ(privacy_objects(), 0);
  // The setting was put to 1, yet the write passes, because refusals come from the objects and
  // none were left behind.
  ok(store.set_setting("references", "{}"));
}

TEST_F(PrivacyTest, ReferenceNumbersReadAsStoredWhilePrivatized) {
  ok(references::set_options(store, {{true, references::RefFormat::Number, ""}, {}}));
  // Added by SQL after numbering was set up, this person has no number, and reading must not make
  // one up.
  const auto unnumbered = exec_id("INSERT INTO person(guid) VALUES('late')");
  ok(store.set_privatized(true));
  EXPECT_EQ(ok(store.get_person(unnumbered)).auto_reference, std::nullopt);
  EXPECT_EQ(ok(store.get_person(old)).auto_reference, std::to_string(old));
  // The four people from SetUp have numbers; the fifth has none and is left out.
  EXPECT_EQ(ok(references::auto_references(store, LinkTargetKind::Person)).size(), 4u);
}

}  // namespace
}  // namespace kvr_store::test
