/*
 * Checks that a tree from any older schema version reaches version 19 when opened, that its rows
 * are carried over as expected, and that opening supplies the built-in fact types and source
 * templates. Many tests build a file at an old version, change it over a raw connection, and then
 * open it through Store::open_kvr, which runs the missing versions. The raw connection lives in
 * its own block so that it is gone before the store opens the file. Results are read back with
 * SQL, as counts or as rows flattened to text.
 */
#include "db/migrations.hpp"

#include <gtest/gtest.h>

#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

namespace fs = std::filesystem;
using test::count;
using test::error_text;
using test::ok;

// Turns each row into one string with " | " between columns, so whole results compare as lists.
// Anything that is neither text nor an integer prints as NULL, reals and blobs included. Row order
// is that of the query, so give an ORDER BY when more than one row can come back.
std::vector<std::string> texts(sqlite::Connection& db, const std::string& sql) {
  std::vector<std::string> out;
  ok(db.query(sql, {}, [&](const sqlite::Row& row) -> Result<void> {
    std::string line;
    for (int i = 0; i < row.column_count(); ++i) {
      const sqlite::Value value = row.value(i);
      if (i > 0) line += " | ";
      if (const auto* text = std::get_if<std::string>(&value))
        line += *text;
      else if (const auto* number = std::get_if<std::int64_t>(&value))
        line += std::to_string(*number);
      else
        line += "NULL";
    }
    out.push_back(std::move(line));
    return {};
  }));
  return out;
}

// Every object of the schema with its SQL, which is the same for every road to version 19.
constexpr const char* SCHEMA_SQL =
    "SELECT type, name, COALESCE(sql, '') FROM sqlite_schema "
    "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY type, name";

TEST(Migrations, NewTreeGetsEveryVersionAndTheHistoricalEvents) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  std::vector<std::string> expected;
  // The recorded name follows from the number, as in "7 | migration_7".
  for (int v = 1; v <= 19; ++v)
    expected.push_back(std::to_string(v) + " | migration_" + std::to_string(v));
  EXPECT_EQ(texts(db, "SELECT version, name FROM schema_migrations ORDER BY version"), expected);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM historical_event"), 25);
  EXPECT_EQ(texts(db,
                  "SELECT id, name, start_year, end_year FROM historical_event "
                  "WHERE id IN (1, 2, 25) ORDER BY id"),
            (std::vector<std::string>{"1 | French Revolution | 1789 | 1799",
                                      "2 | Louisiana Purchase | 1803 | NULL",
                                      "25 | World Wide Web opens to the public | 1991 | NULL"}));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM historical_event WHERE hidden <> 0"), 0);
  // Store::open leaves the metadata table empty, so a tree opened this way has no name or id
  // stored.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM kvr_metadata"), 0);
  // Version 17 trees still have this table. It must be gone at the end, and
  // OnlyMissingVersionsRunAndReopeningChangesNothing checks that a name stored in it is carried
  // over.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'osmr_metadata'"), 0);
}

TEST(Migrations, EveryOlderVersionEndsWithTheSameSchema) {
  Store fresh = ok(Store::open(":memory:"));
  // The new tree is the reference. The stored SQL text itself is compared, so a table rebuilt with
  // other spacing or column order fails even if it behaves the same.
  const auto expected = texts(connection(fresh), SCHEMA_SQL);
  // 18 is the last version with something left to run. When a version is added, this bound and the
  // counts of 19 have to move with it.
  for (std::int64_t version = 1; version <= 18; ++version) {
    SCOPED_TRACE(version);
    // Each round gets its own folder, so the file name can be reused without meeting the previous
    // tree.
    kvr_test::TempDir dir;
    const fs::path path = dir.path() / "old.kvr";
    test::build_version(path, version);
    Store store = ok(Store::open_kvr(path));
    EXPECT_EQ(texts(connection(store), SCHEMA_SQL), expected);
    EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM schema_migrations"), 19);
  }
}

TEST(Migrations, OnlyMissingVersionsRunAndReopeningChangesNothing) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v17.kvr";
  test::build_version(path, 17);
  {
    auto db = test::raw_connection(path);
    // Leaves three marks: a name in the older metadata table, an old date on the 17 recorded
    // versions, and one historical event fewer. Running a finished version again could disturb the
    // date or bring the event back.
    ok(
        db.execute_batch("INSERT INTO osmr_metadata(key, value) VALUES('tree_name', 'Kept');"
                         "UPDATE schema_migrations SET applied_at = '2001-01-01 00:00:00';"
                         "DELETE FROM historical_event WHERE id = 25;"));
  }
  {
    Store store = ok(Store::open_kvr(path));
    EXPECT_EQ(ok(store.tree_name()), "Kept");
    // Exactly 17 rows keep the old date, so only versions 18 and 19 were recorded by this opening.
    EXPECT_EQ(count(connection(store),
                    "SELECT COUNT(*) FROM schema_migrations "
                    "WHERE applied_at = '2001-01-01 00:00:00'"),
              17);
    // The deleted event stays away: historical events come with a migration and are not refilled
    // on opening, unlike the built-in fact types tested further down.
    EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM historical_event"), 24);
    // Closing takes the store over by move. The file is opened once more below to show that a tree
    // already at version 19 is left alone.
    ok(Store::close_kvr(std::move(store)));
  }
  Store again = ok(Store::open_kvr(path));
  EXPECT_EQ(count(connection(again), "SELECT COUNT(*) FROM schema_migrations"), 19);
  EXPECT_EQ(count(connection(again), "SELECT COUNT(*) FROM historical_event"), 24);
}

// Editing or deleting a person indexed before the full-text index existed must keep working.
TEST(Migrations, PeopleOfAVersionOneTreeAreIndexed) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v1.kvr";
  test::build_version(path, 1);
  {
    auto db = test::raw_connection(path);
    // Ann is inserted first and so gets id 1, which the search below expects as the rowid of her
    // index entry.
    ok(db.execute_batch(
        "INSERT INTO person(guid, display_name, birth_display) VALUES('a', 'Ann Smith', '1850');"
        "INSERT INTO person(guid, display_name) VALUES('b', 'Bob Jones');"));
  }
  Store store = ok(Store::open_kvr(path));
  auto& db = connection(store);
  // Selects the rowid and not a count: the index entry must carry the id of the person it belongs
  // to.
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'ann'"), 1);
  ok(db.execute("UPDATE person SET display_name = 'Anna Smith' WHERE guid = 'a'"));
  ok(db.execute("DELETE FROM person WHERE guid = 'b'"));
  // This is an FTS5 command and adds no row. It makes SQLite check the full-text index and raises
  // an error if its structures disagree, which a plain search might not reveal.
  ok(db.execute_batch("INSERT INTO person_fts(person_fts) VALUES('integrity-check')"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'anna'"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'bob'"), 0);
  ok(store.verify_integrity());
}

// Tables rebuilt by the migrations never hand out the id of a row deleted before the upgrade.
TEST(Migrations, RebuiltTablesKeepTheirAutoincrementMarks) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v8.kvr";
  test::build_version(path, 8);
  {
    auto db = test::raw_connection(path);
    // The links get ids 1 to 3, the web links 1 and 2, the tasks 1 to 4, and the last ones are
    // deleted again. After that the highest remaining ids are 2, 1 and 2, while the highest ids
    // ever given are 3, 2 and 4.
    ok(db.execute_batch(
        "INSERT INTO media_item(file_name, guid) VALUES('a.jpg', 'm1');"
        "INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(1, 'person', 1);"
        "INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(1, 'person', 2);"
        "INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(1, 'person', 3);"
        "DELETE FROM media_link WHERE id = 3;"
        "INSERT INTO web_link(target_kind, target_id, url) VALUES('person', 1, 'https://a');"
        "INSERT INTO web_link(target_kind, target_id, url) VALUES('person', 1, 'https://b');"
        "DELETE FROM web_link WHERE id = 2;"
        "INSERT INTO task(text) VALUES('one'), ('two'), ('three'), ('four');"
        "DELETE FROM task WHERE id >= 3;"));
  }
  Store store = ok(Store::open_kvr(path));
  auto& db = connection(store);
  // Each expected id is one above the highest ever given. A rebuild that copied only the rows,
  // without the AUTOINCREMENT mark, would give 3, 2 and 3 instead.
  const struct {
    const char* insert;
    std::int64_t id;
  } cases[] = {
      {"INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(1, 'citation', 9)", 4},
      {"INSERT INTO web_link(target_kind, target_id, url) VALUES('place', 1, 'https://c')", 3},
      {"INSERT INTO task(text, target_kind, target_id) VALUES('five', 'media_item', 1)", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.insert);
    ok(db.execute(c.insert));
    EXPECT_EQ(db.last_insert_rowid(), c.id);
  }
  // The surviving row keeps its id through the rebuild, and the gap at 2 stays open.
  EXPECT_EQ(texts(db, "SELECT id, url FROM web_link ORDER BY id"),
            (std::vector<std::string>{"1 | https://a", "3 | https://c"}));
}

TEST(Migrations, FailedVersionRollsBackWholeAndIsRetried) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v11.kvr";
  test::build_version(path, 11);
  {
    auto db = test::raw_connection(path);
    // Occupies the name of a table that a later version has to create, with other columns, so that
    // the upgrade fails.
    ok(db.execute_batch("CREATE TABLE historical_event(id INTEGER PRIMARY KEY, title TEXT)"));
  }
  // rfind with position 0 can only match at the start, so this tests that the message begins with
  // the prefix.
  EXPECT_EQ(error_text(Store::open_kvr(path)).rfind("database: ", 0), 0u);
  {
    auto db = test::raw_connection(path);
    // The failed version is not recorded and its index is absent. If either had stayed, the next
    // opening would skip the version or trip over its remains.
    EXPECT_EQ(count(db, "SELECT MAX(version) FROM schema_migrations"), 11);
    EXPECT_EQ(
        count(db, "SELECT COUNT(*) FROM sqlite_schema WHERE name = 'ix_historical_event_year'"), 0);
    // With the obstacle gone, the next opening starts again after version 11 and has versions 12
    // to 19 to run.
    ok(db.execute_batch("DROP TABLE historical_event"));
  }
  Store store = ok(Store::open_kvr(path));
  // Exactly 25 events: the failed attempt left none behind to be doubled by the second.
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM historical_event"), 25);
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM schema_migrations"), 19);
}

TEST(Migrations, FirstPictureOfEachPersonBecomesThePortrait) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v12.kvr";
  test::build_version(path, 12);
  {
    auto db = test::raw_connection(path);
    // Person 3 has two pictures at link_order 1, in links 4 and 5. Link 4 wins by its lower link
    // id although its media id is the higher one. Person 2 has only a text file, and link 7
    // belongs to a fact, so neither gets a portrait.
    ok(db.execute_batch(
        "INSERT INTO person(id, guid) VALUES(1, 'p1'), (2, 'p2'), (3, 'p3');"
        "INSERT INTO media_item(id, file_name, guid) VALUES"
        "  (1, 'scan.pdf', 'a'), (2, 'photos/Wedding.JPG', 'b'), (3, 'x.png', 'c'),"
        "  (4, 'y.gif', 'd'), (5, 'notes.txt', 'e'), (6, 'late.webp', 'f');"
        "INSERT INTO media_link(id, media_item_id, target_kind, target_id, link_order) VALUES"
        "  (1, 1, 'person', 1, 0), (2, 2, 'person', 1, 5),"  // the picture wins over the PDF
        "  (3, 6, 'person', 3, 2), (4, 4, 'person', 3, 1), (5, 3, 'person', 3, 1),"
        "  (6, 5, 'person', 2, 0), (7, 3, 'fact', 1, 0);"));
  }
  Store store = ok(Store::open_kvr(path));
  // These are ids of links, not of media items: link 2 for person 1 and link 4 for person 3. The
  // `.JPG` in capitals counts as a picture.
  EXPECT_EQ(texts(connection(store), "SELECT id FROM media_link WHERE portrait = 1 ORDER BY id"),
            (std::vector<std::string>{"2", "4"}));
}

// Older template data of sources is taken over where it agrees and left for review where not.
TEST(Migrations, LegacyTemplateDataIsTakenOverOrLeftForReview) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "v13.kvr";
  test::build_version(path, 13);
  {
    auto db = test::raw_connection(path);
    // Legacy data sits in two places: settings named `citation-template:` or `citation-extra:`
    // plus a citation id, and rows of templated_citation. The citations of source 1 agree, those
    // of source 2 name different templates, and those of source 3 differ in the title. Source 4
    // has unreadable JSON and source 5 names a template that does not exist. Setting 99 belongs to
    // no citation.
    ok(db.execute_batch(R"sql(
      INSERT INTO source_template(id, template_id, name, bibliography_format)
        VALUES (1, 'tpl-a', 'A', '{volume}'), (2, 'tpl-b', 'B', '{title}');
      INSERT INTO source_template_field(template_id, field_key, label, field_type) VALUES
        (1, 'volume', 'Volume', 'volume'), (1, 'link', 'Link', 'url'), (1, 'detail', 'Detail', 'text');
      INSERT INTO master_source(id, title, author) VALUES
        (1, 'Census', '  '), (2, 'Register', NULL), (3, ' ', NULL), (4, 'Broken', NULL),
        (5, 'Lost', NULL);
      INSERT INTO citation(id, master_source_id, footnote) VALUES
        (1, 1, 'F1'), (2, 1, NULL), (3, 2, NULL), (4, 2, NULL), (5, 3, NULL), (6, 3, NULL),
        (7, 1, 'Full note'), (8, 5, NULL), (9, 1, 'Second'), (10, 1, 'Third');
      INSERT INTO setting(name, value) VALUES
        ('citation-template:1', '{"template_id":"tpl-a","field_values":{"volume":"3","page":"12","author":"J. Doe","repository":"State Archive","link":"http://x"}}'),
        ('citation-template:2', '{"template_id":"tpl-a","field_values":{"volume":"3","author":"J. Doe","repository":"State Archive"}}'),
        ('citation-template:3', '{"template_id":"tpl-a","field_values":{"volume":"1"}}'),
        ('citation-template:4', '{"template_id":"tpl-b","field_values":{"volume":"2"}}'),
        ('citation-template:5', '{"template_id":"tpl-b","field_values":{"title":"Book One"}}'),
        ('citation-template:6', '{"template_id":"tpl-b","field_values":{"title":"Book Two"}}'),
        ('citation-template:8', '{"template_id":"tpl-missing","field_values":{}}'),
        ('citation-template:99', '{"template_id":"tpl-a","field_values":{"volume":"9"}}'),
        ('citation-extra:9', '{"reference_note":null,"website":"w"}'),
        ('citation-extra:10', 'not json');
      INSERT INTO templated_citation(master_source_id, template_id, field_values,
                                     bibliography_text, short_text) VALUES
        (1, 1, '{"volume":"3","page":"7","text":"entry"}', 'Bib', 'Short'),
        (4, 2, 'not json', NULL, NULL);
    )sql"));
  }
  Store store = ok(Store::open_kvr(path));
  auto& db = connection(store);
  // Ordering by id also fixes the order of the checks: templates first (sources 2 and 5), then
  // shared fields (2 and 3), then titles (3), and staged rows last (4). One source can collect
  // several conflicts, and all of them start unresolved.
  EXPECT_EQ(
      texts(db,
            "SELECT master_source_id, message, resolved FROM source_template_conflict ORDER BY id"),
      (std::vector<std::string>{
          "2 | Legacy citations disagree about the source template; all original assignments "
          "and values are retained. | 0",
          "5 | A legacy template is unavailable; the original payload is retained for review. | 0",
          "2 | Legacy citations disagree about shared field \"volume\"; original values are "
          "retained for review. | 0",
          "3 | Legacy citations disagree about shared field \"title\"; original values are "
          "retained for review. | 0",
          "3 | Legacy citations disagree about the title of this source; the title is left "
          "unchanged for review. | 0",
          "4 | Invalid legacy template field JSON is preserved in the staging table for review. | "
          "0",
      }));
  // Source 1 keeps only the volume, on which its data agree; page, author, repository and web
  // address are left out. Source 3 is linked because both citations name tpl-b, but the disputed
  // title is dropped, leaving {}. Sources 2, 4 and 5 get no link.
  EXPECT_EQ(texts(db,
                  "SELECT l.master_source_id, t.template_id, l.field_values "
                  "FROM source_template_link l JOIN source_template t ON t.id = l.template_id "
                  "ORDER BY l.master_source_id"),
            (std::vector<std::string>{"1 | tpl-a | {\"volume\":\"3\"}", "3 | tpl-b | {}"}));
  // Only gaps are filled. The author of source 1 was just blanks and is replaced, while its title
  // stays. Source 3 keeps its title of a single blank, since "Book One" and "Book Two" disagree.
  EXPECT_EQ(texts(db,
                  "SELECT m.id, m.title, COALESCE(m.author, 'NULL'), COALESCE(r.name, '-') "
                  "FROM master_source m LEFT JOIN repository r ON r.id = m.repository_id "
                  "WHERE m.id IN (1, 3) ORDER BY m.id"),
            (std::vector<std::string>{"1 | Census | J. Doe | State Archive", "3 |   | NULL | -"}));
  // The staged row of source 1 becomes a new citation with the next id after 10. Its page and text
  // move into page_number and comment, its two prepared texts become footnote and abbreviated, and
  // the whole JSON is kept in template_values.
  EXPECT_EQ(
      texts(db,
            "SELECT id, COALESCE(page_number, ''), COALESCE(comment, ''), footnote, "
            "abbreviated, template_values FROM citation WHERE id = 11"),
      (std::vector<std::string>{
          "11 | 7 | entry | Bib | Short | {\"volume\":\"3\",\"page\":\"7\",\"text\":\"entry\"}"}));
  // Citation 1 had template data, so its texts are recorded together with the template they belong
  // to. Citation 7 has a footnote but no template, so nothing is recorded for it.
  EXPECT_EQ(
      texts(db,
            "SELECT id, COALESCE(template_generated, 'NULL') FROM citation "
            "WHERE id IN (1, 7) ORDER BY id"),
      (std::vector<std::string>{
          "1 | {\"template_id\":\"tpl-a\",\"footnote\":\"F1\",\"abbreviated\":null}", "7 | NULL"}));
  // A footnote without a template becomes the reference note. Citation 7 gets a new setting, and
  // citation 9 has its null note filled while keeping the website. The unreadable setting of
  // citation 10 is left as it is, even though that citation has a footnote. Names sort as text, so
  // 10 and 11 come before 7.
  EXPECT_EQ(texts(db,
                  "SELECT name, value FROM setting WHERE name LIKE 'citation-extra:%' "
                  "ORDER BY name"),
            (std::vector<std::string>{
                "citation-extra:10 | not json", "citation-extra:11 | {\"reference_note\":\"Bib\"}",
                "citation-extra:7 | {\"reference_note\":\"Full note\"}",
                "citation-extra:9 | {\"reference_note\":\"Second\",\"website\":\"w\"}"}));
  // Eight is the number of `citation-template:` settings, 99 included, so even data without a
  // citation is retained. The staging rows also remain, the converted one among them.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_legacy"), 8);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM templated_citation"), 2);
}

}  // namespace
}  // namespace kvr_store

namespace kvr_store {
namespace {

using test::count;
using test::ok;

TEST(Seeding, NewTreeHasEveryBuiltInRow) {
  Store store = ok(Store::open(":memory:"));
  auto& db = connection(store);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM fact_type WHERE custom = 0"), 65);
  // Ids 1 and 65 are the two ends of the 65 built-in rows, so this fixes their order as well as
  // their number.
  EXPECT_EQ(texts(db, "SELECT tag, class FROM fact_type WHERE id IN (1, 65) ORDER BY id"),
            (std::vector<std::string>{"BIRT | person_event", "SLGS | relationship_lds"}));
  // Built-in templates keep their fields as rows of source_template_field, so the JSON column must
  // stay an empty list.
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) FROM source_template WHERE is_builtin = 1 "
                  "AND full_format IS NULL AND field_definitions = '[]'"),
            14);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_field"), 123);
  EXPECT_EQ(texts(db, "SELECT template_id FROM source_template WHERE id IN (1, 14) ORDER BY id"),
            (std::vector<std::string>{"birth-certificate", "online-database"}));
  // Fields are numbered from 0 in their order within each template.
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) FROM (SELECT template_id, MIN(sort_order) AS lo, "
                  "MAX(sort_order) AS hi, COUNT(*) AS n FROM source_template_field "
                  "GROUP BY template_id) WHERE lo <> 0 OR hi <> n - 1"),
            0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM source_template_field WHERE default_value IS NOT NULL"),
            0);
}

TEST(Seeding, UserChangesSurviveAndMissingRowsReturn) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  {
    Store store = ok(Store::create_kvr(path, "Tree"));
    // Mixes changes that must survive with deletions: a renamed fact type, a deleted one, a
    // relabelled field, a deleted field and a deleted template.
    ok(connection(store).execute_batch(
        "UPDATE fact_type SET name = 'Born' WHERE tag = 'BIRT';"
        "DELETE FROM fact_type WHERE tag = 'DEAT';"
        "UPDATE source_template_field SET label = 'Mine' WHERE sort_order = 0 AND template_id = 1;"
        "DELETE FROM source_template_field WHERE template_id = 1 AND sort_order = 1;"
        "DELETE FROM source_template WHERE template_id = 'online-database';"));
    ok(Store::close_kvr(std::move(store)));
  }
  Store store = ok(Store::open_kvr(path));
  auto& db = connection(store);
  EXPECT_EQ(ok(db.query_text("SELECT name FROM fact_type WHERE tag = 'BIRT'")), "Born");
  // A deleted built-in fact type returns on the next opening, and it returns as built-in, not as
  // custom.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM fact_type WHERE tag = 'DEAT' AND custom = 0"), 1);
  EXPECT_EQ(ok(db.query_text("SELECT label FROM source_template_field "
                             "WHERE template_id = 1 AND sort_order = 0")),
            "Mine");
  // A single deleted field stays deleted while its template exists. Fields are restored only along
  // with a missing template.
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) FROM source_template_field "
                  "WHERE template_id = 1 AND sort_order = 1"),
            0);
  // The whole template is back with its full set of fields. back() works here because
  // online-database is the last template in the seed list, so the two have to stay in step.
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) FROM source_template_field f JOIN source_template t "
            "ON t.id = f.template_id WHERE t.template_id = 'online-database'"),
      static_cast<std::int64_t>(kvr_core::source_templates::seed_templates().back().fields.size()));
}

// A template whose fields cannot be written is not left behind without them.
TEST(Seeding, TemplateIsWrittenWholeOrNotAtAll) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "tree.kvr";
  test::build_version(path, 18);
  {
    auto db = test::raw_connection(path);
    // The trigger lets the template row itself be written and fails only at one of its fields, so
    // the failure comes halfway through a template.
    ok(db.execute_batch(
        "CREATE TRIGGER refuse_field BEFORE INSERT ON source_template_field "
        "WHEN NEW.field_key = 'registration_number' BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  }
  EXPECT_EQ(test::error_text(Store::open_kvr(path)), "database: disk full");
  {
    auto db = test::raw_connection(path);
    // The template row must vanish with its refused field. If it stayed, later openings would find
    // the template present and never add the fields.
    EXPECT_EQ(
        count(db, "SELECT COUNT(*) FROM source_template WHERE template_id = 'birth-certificate'"),
        0);
    // The fact types are in place despite the failure, so they don't share the fate of the
    // template.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM fact_type"), 65);
    ok(db.execute_batch("DROP TRIGGER refuse_field"));
  }
  Store store = ok(Store::open_kvr(path));
  // Once the trigger is gone, opening again completes the set without repair by hand, and no
  // template or field is doubled.
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM source_template"), 14);
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM source_template_field"), 123);
}

}  // namespace
}  // namespace kvr_store
