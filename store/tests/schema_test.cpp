// What the tree document's format enforces by itself: constraints, cascades and triggers.
#include <gtest/gtest.h>

#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using test::count;
using test::ok;

// Rows shared by the first three tests. Fixed ids let later statements name a row directly, and
// some rows fill a slot on purpose: person 1 already has a portrait and source 1 is already linked
// to template 100. Source 2 and template 101 are left without a link.
constexpr const char* BASE_ROWS = R"sql(
  INSERT INTO person(id, guid, display_name) VALUES (1, 'p1', 'Ann'), (2, 'p2', 'Bob'),
    (3, 'p3', 'Cid');
  INSERT INTO media_item(id, file_name, guid) VALUES (1, 'a.jpg', 'm1'), (2, 'b.jpg', 'm2');
  INSERT INTO media_link(media_item_id, target_kind, target_id, portrait)
    VALUES (1, 'person', 1, 1);
  INSERT INTO place(name) VALUES ('Springfield');
  INSERT INTO master_source(id, title) VALUES (1, 'Census'), (2, 'Bible');
  INSERT INTO source_template(id, template_id, name, bibliography_format)
    VALUES (100, 'mine', 'Mine', '{title}'), (101, 'other', 'Other', '{title}');
  INSERT INTO source_template_link(master_source_id, template_id) VALUES (1, 100);
)sql";

// Tries one statement at a time against the same base rows, inside a savepoint that is undone
// afterwards, so the outcome of a case does not depend on the cases before it.
TEST(Schema, ConstraintsAdmitAndRefuse) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(db.execute_batch(BASE_ROWS));
  // Several cases come in pairs that mark where a rule stops. Place names are compared with case,
  // so 'springfield' may sit beside 'Springfield'. A second portrait for person 1 is refused, yet
  // a portrait on citation 1 is accepted although the base rows hold no citation: target_id is not
  // tied to another table. An event may end in the year it starts (1900 to 1900) but not earlier
  // (1900 to 1899).
  const struct {
    const char* sql;
    const char* refusal;  // empty when the write is accepted
  } cases[] = {
      {"INSERT INTO place(name) VALUES ('Springfield')", "UNIQUE constraint failed: place.name"},
      {"INSERT INTO place(name) VALUES ('springfield')", ""},
      {"INSERT INTO media_link(media_item_id, target_kind, target_id, portrait) "
       "VALUES (2, 'person', 1, 1)",
       "UNIQUE constraint failed: media_link.target_id"},
      {"INSERT INTO media_link(media_item_id, target_kind, target_id, portrait) "
       "VALUES (2, 'citation', 1, 1)",
       ""},
      {"INSERT INTO fact(target_kind, target_id, tag) VALUES ('place', 1, 'RESI')",
       "CHECK constraint failed"},
      {"INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES (2, 'place', 1)",
       "CHECK constraint failed"},
      {"INSERT INTO media_link(media_item_id, target_kind, target_id) "
       "VALUES (2, 'repository', 1)",
       "CHECK constraint failed"},
      {"INSERT INTO record_note(target_kind, target_id, text) VALUES ('person', 1, 'x')",
       "CHECK constraint failed"},
      {"INSERT INTO task(text) VALUES ('free task')", ""},
      {"INSERT INTO task(text, target_kind, target_id) VALUES ('t', 'planet', 1)",
       "CHECK constraint failed"},
      {"INSERT INTO historical_event(name, start_year, end_year) VALUES ('x', 1900, 1899)",
       "CHECK constraint failed"},
      {"INSERT INTO historical_event(name, start_year, end_year) VALUES ('x', 1900, 1900)", ""},
      {"INSERT INTO note(target_kind, target_id, text, format) VALUES ('person', 1, 'x', 'html')",
       "CHECK constraint failed"},
      {"INSERT INTO source_template(template_id, name, bibliography_format) "
       "VALUES ('mine', 'Again', '')",
       "UNIQUE constraint failed: source_template.template_id"},
      {"INSERT INTO source_template_link(master_source_id, template_id) VALUES (1, 101)",
       "UNIQUE constraint failed: source_template_link.master_source_id"},
      {"INSERT INTO person_name(person_id, given) VALUES (99, 'Nobody')",
       "FOREIGN KEY constraint failed"},
      {"INSERT INTO person(guid) VALUES ('p1')", "UNIQUE constraint failed: person.guid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    ok(db.execute_batch("SAVEPOINT probe"));
    // The result is kept instead of being unwrapped with ok, because a refusal is the expected
    // outcome wherever the case carries a message.
    auto written = db.execute(c.sql);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(written.has_value()) << written.error().message();
    } else {
      // An ASSERT, since error() may only be read below when the write has failed; after an
      // unexpected success the test stops here.
      ASSERT_FALSE(written.has_value());
      // Compared as a part of the message, because SQLite adds the failing constraint after "CHECK
      // constraint failed" and the cases leave that detail out.
      EXPECT_NE(written.error().message().find(c.refusal), std::string::npos)
          << written.error().message();
    }
    // ROLLBACK TO undoes the write but leaves the savepoint open, so RELEASE is needed too;
    // without it each turn of the loop would nest one savepoint deeper.
    ok(db.execute_batch("ROLLBACK TO probe; RELEASE probe"));
  }
}

// Deletes a person, a source and a template in turn from one store and counts what goes with each.
// The later counts build on the earlier deletes, so the order of the three steps matters.
TEST(Schema, DeletingRecordsCascadesOnlyThroughForeignKeys) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(db.execute_batch(BASE_ROWS));
  // Relationship 1 joins persons 1 and 2, relationship 2 joins 2 and 3. Child link (3, 1) depends
  // on person 1 only through relationship 1, while (1, 2) names person 1 as the child, so the two
  // links cover both routes of the cascade.
  ok(db.execute_batch(R"sql(
    INSERT INTO person_name(person_id, given) VALUES (1, 'Ann');
    INSERT INTO relationship(id, person1_id, person2_id) VALUES (1, 1, 2), (2, 2, 3);
    INSERT INTO child_link(child_id, relationship_id) VALUES (3, 1), (1, 2);
    INSERT INTO fact(target_kind, target_id, tag) VALUES ('person', 1, 'BIRT');
    INSERT INTO templated_citation(master_source_id, template_id) VALUES (1, 100), (2, 101);
    INSERT INTO source_template_field(template_id, field_key, label) VALUES (101, 'k', 'K');
    INSERT INTO source_template_legacy(master_source_id, origin, payload) VALUES (1, 'o', 'p');
    INSERT INTO source_template_conflict(master_source_id, message) VALUES (1, 'm');
  )sql"));
  // Relationship 1 goes with its partner and takes child link (3, 1) along; link (1, 2) goes with
  // its child. Relationship 2 keeps both partners, which leaves one relationship and no child
  // link.
  ok(db.execute("DELETE FROM person WHERE id = 1"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_name"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM relationship"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM child_link"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM fact"), 1);  // left for the deleting operation

  // The template link and the citation of source 1 follow it, while the legacy and conflict rows
  // stay although they name the same source.
  ok(db.execute("DELETE FROM master_source WHERE id = 1"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_link"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM templated_citation WHERE master_source_id = 1"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_legacy"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_conflict"), 1);

  // Citation (2, 101) survived the previous delete and now goes with its template, so the count
  // over the whole table drops to zero.
  ok(db.execute("DELETE FROM source_template WHERE id = 101"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_field WHERE template_id = 101"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM templated_citation"), 0);
}

// Person ids behave as with SQLite's AUTOINCREMENT: a used id is not given out again, even after
// the row with the largest id is deleted. Historical events take the largest remaining id plus
// one.
TEST(Schema, IdsAreNeverHandedOutTwiceExceptForHistoricalEvents) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(db.execute_batch(BASE_ROWS));
  ok(db.execute("DELETE FROM person WHERE id = 3"));
  ok(db.execute("INSERT INTO person(guid) VALUES ('p4')"));
  // Id 3 was the largest and is free again, yet the new person gets 4.
  EXPECT_EQ(db.last_insert_rowid(), 4);
  ok(db.execute("DELETE FROM historical_event WHERE id = 25"));
  ok(db.execute("INSERT INTO historical_event(name, start_year) VALUES ('Again', 2000)"));
  // With 25 gone the largest id left is 24, so 25 comes back. The events come with a new store;
  // the test inserts none before this.
  EXPECT_EQ(db.last_insert_rowid(), 25);
}

// The statements touch only op_history, so the log rows come from its triggers. An insert logs the
// entry's kind, a change of applied from 1 to 0 logs undo, and one from 0 to 1 logs redo. Setting
// applied to the value it already has, as for entry 1, adds nothing, and neither does deleting an
// entry.
TEST(Schema, HistoryEntriesWriteTheChangeLog) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(db.execute_batch(R"sql(
    INSERT INTO op_history(kind, label, affected) VALUES ('workspace', 'Edit source', '[]');
    INSERT INTO op_history(kind, label, affected) VALUES ('edit_person', 'Edit Ann', '[12, 7]');
    UPDATE op_history SET applied = 0 WHERE seq = 2;
    UPDATE op_history SET applied = 1 WHERE seq = 2;
    UPDATE op_history SET applied = 1 WHERE seq = 1;
    DELETE FROM op_history WHERE seq = 1;
  )sql"));
  // The entity id is the first number in affected, so '[12, 7]' gives 12 and '[]' gives NULL.
  // COALESCE keeps the second kind of row visible, since joining text with NULL yields NULL and
  // group_concat skips NULLs.
  EXPECT_EQ(ok(db.query_text(
                "SELECT group_concat(entity || ',' || COALESCE(entity_id, 'NULL') || ',' || "
                "action || ',' || detail, ';') FROM (SELECT * FROM change_log ORDER BY id)")),
            "edit,NULL,workspace,Edit source;edit,12,edit_person,Edit Ann;"
            "edit,12,undo,Edit Ann;edit,12,redo,Edit Ann");
}

// The ids are chosen to collide: "person:5" is a prefix of "person:50", and fact 5 has the same
// number under another kind. Deleting person 5 must remove exactly one of the three keys.
TEST(Schema, DeletingARecordRemovesItsKeptGedcomData) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(db.execute_batch(R"sql(
    INSERT INTO person(id, guid) VALUES (5, 'a'), (50, 'b');
    INSERT INTO fact(id, target_kind, target_id, tag) VALUES (5, 'person', 50, 'BIRT');
    INSERT INTO setting(name, value) VALUES ('gedcom-extra:person:5', 'x'),
      ('gedcom-extra:person:50', 'x'), ('gedcom-extra:fact:5', 'x');
  )sql"));
  ok(db.execute("DELETE FROM person WHERE id = 5"));
  EXPECT_EQ(ok(db.query_text(
                "SELECT group_concat(name, ' ') FROM "
                "(SELECT name FROM setting WHERE name LIKE 'gedcom-extra:%' ORDER BY name)")),
            "gedcom-extra:fact:5 gedcom-extra:person:50");
  // Facts have the same cleanup as people, so the key that was kept above goes now.
  ok(db.execute("DELETE FROM fact WHERE id = 5"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM setting WHERE name = 'gedcom-extra:fact:5'"), 0);
}

TEST(Schema, FullTextIndexFollowsThePeople) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  ok(
      db.execute("INSERT INTO person(id, guid, display_name, birth_display) "
                 "VALUES (1, 'a', 'Ann Smith', '12 Mar 1850')"));
  // The query is pasted between single quotes, so it must not contain one itself.
  const auto matches = [&](const char* query) {
    return count(
        db, std::string("SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH '") + query + "'");
  };
  EXPECT_EQ(matches("smith"), 1);
  EXPECT_EQ(matches("1850"), 1);
  // A rename has to take the old words out of the index as well as put the new ones in, so both
  // sides are checked.
  ok(db.execute("UPDATE person SET display_name = 'Ann Jones' WHERE id = 1"));
  EXPECT_EQ(matches("smith"), 0);
  EXPECT_EQ(matches("jones"), 1);
  ok(db.execute("DELETE FROM person WHERE id = 1"));
  EXPECT_EQ(matches("jones"), 0);
  // Inserting into the column named after the table runs a full-text command instead of adding a
  // row. This one returns an error when it finds the index inconsistent.
  ok(db.execute_batch("INSERT INTO person_fts(person_fts) VALUES('integrity-check')"));
}

}  // namespace
}  // namespace kvr_store
