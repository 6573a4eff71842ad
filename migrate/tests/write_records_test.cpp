#include "kvr_migrate/gedcom/write_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "import_fixture.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_migrate::gedcom {
namespace {

// The shared GEDCOM files the reader accepts, each read into records.
std::vector<std::pair<std::filesystem::path, kvr_gedcom::GedcomData>> shared_files(
    const std::filesystem::path& dir) {
  std::vector<std::pair<std::filesystem::path, kvr_gedcom::GedcomData>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "gedcom")) {
    std::string extension = entry.path().extension().string();
    std::ranges::transform(extension, extension.begin(), ::tolower);
    if (!entry.is_regular_file() || extension != ".ged") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto data = kvr_gedcom::read_gedcom(bytes, false);
    // Files the reader refuses are the reader's tests' concern.
    if (data) files.emplace_back(entry.path(), std::move(*data));
  }
  std::ranges::sort(files, {}, [](const auto& file) { return file.first; });
  return files;
}

std::string cell_text(const kvr_store::sqlite::Value& value) {
  return std::visit(
      [](const auto& cell) -> std::string {
        using T = std::decay_t<decltype(cell)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>)
          return "NULL";
        else if constexpr (std::is_same_v<T, std::string>)
          return "'" + cell + "'";
        else if constexpr (std::is_same_v<T, kvr_store::sqlite::Blob>)
          return "blob:" + std::to_string(cell.bytes.size());
        else
          return std::to_string(cell);
      },
      value);
}

// Every table of the tree (the search index's and the family order's own tables aside, which
// follow the person rows) and the schema, each as its rows' texts in order, with what differs
// between any two runs masked: random identifiers (UUIDs and the new cross-references of kept
// records) and clock times.
std::map<std::string, std::vector<std::string>> tree_contents(kvr_store::sqlite::Connection& db) {
  static const std::regex random(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|LX[0-9A-F]{32}|"
      "[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z?");
  std::map<std::string, std::vector<std::string>> contents;
  auto rows = [&](const std::string& name, const std::string& sql) {
    auto read =
        db.query(sql, {}, [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
          std::string line;
          for (int i = 0; i < row.column_count(); ++i) line += cell_text(row.value(i)) + "|";
          contents[name].push_back(std::regex_replace(line, random, "<masked>"));
          return {};
        });
    EXPECT_TRUE(read) << read.error().message();
  };
  rows("schema",
       "SELECT type, name, tbl_name, sql FROM sqlite_master "
       "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY type, name");
  std::vector<std::string> tables;
  auto listed = db.query(
      "SELECT name FROM sqlite_master WHERE type='table' AND "
      "name NOT LIKE 'sqlite_%' AND name NOT LIKE 'person_fts%' AND name <> 'person_family_key' "
      "ORDER BY name",
      {}, [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
        tables.push_back(KVR_TRY(row.get_text(0)));
        return {};
      });
  EXPECT_TRUE(listed) << listed.error().message();
  for (const std::string& table : tables) {
    rows(table, "SELECT * FROM " + kvr_store::sql_identifier(table) + " ORDER BY rowid");
  }
  // Rows whose keys are random (the kept-GEDCOM settings) land in an order of their own.
  for (auto& [name, lines] : contents) std::ranges::sort(lines);
  return contents;
}

class WriteRecordsTest : public ImportTest {
 protected:
  ImportSummary import_text(std::string_view body) {
    auto read = kvr_gedcom::read_records("0 HEAD\n" + std::string(body) + "0 TRLR\n", false);
    EXPECT_TRUE(read) << read.error().message();
    files_.push_back(read ? std::move(*read) : kvr_gedcom::GedcomData{});
    auto summary = write_records(store(), files_.back(), {});
    EXPECT_TRUE(summary) << summary.error().message();
    return summary.value_or(ImportSummary{});
  }

  std::int64_t person_id(const char* given) {
    return db()
        .query_int64("SELECT person_id FROM person_name WHERE given=?1 ORDER BY id LIMIT 1",
                     {given})
        .value_or(-1);
  }
};

TEST_F(WriteRecordsTest, PeopleWithNamesFactsAndNotes) {
  const ImportSummary summary = import_text(
      "0 @I7@ INDI\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1900\n1 BIRT\n2 DATE 2 JAN 1900\n"
      "1 DEAT\n2 DATE 1950\n1 EVEN\n2 TYPE Graduation\n1 EVEN\n1 NOTE @N1@\n1 NOTE @N9@\n"
      "0 @I8@ INDI\n1 NAME Ann /Lee/\n1 NOTE @N1@\n1 NOTE inline\n"
      "1 RESI\n2 NOTE first\n2 NOTE second\n2 NOTE third\n"
      "0 @N1@ NOTE shared text\n"
      "0 @I9@ INDI\n1 NAME   //\n");
  EXPECT_EQ(summary.individuals, 3u);
  EXPECT_EQ(summary.errors, (std::vector<std::string>{"dangling note reference @N9@"}));
  // The shared note once per reference, the inline one, and each of the fact's three.
  EXPECT_EQ(summary.notes, 6u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note WHERE text='shared text'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note n JOIN fact f ON n.target_kind='fact' AND "
                  "n.target_id=f.id WHERE f.tag='RESI'"),
            3);
  // A person with no NAME line, or only blank ones, is named after the record.
  EXPECT_EQ(text("SELECT group_concat(nickname || '|' || preferred || '|' || kind, ',') FROM "
                 "(SELECT * FROM person_name WHERE nickname IS NOT NULL ORDER BY id)"),
            "II7|1|primary,II9|1|primary");
  EXPECT_EQ(text("SELECT group_concat(tag || ':' || preferred, ',') FROM (SELECT tag, preferred "
                 "FROM fact WHERE target_kind='person' ORDER BY id)"),
            "BIRT:1,BIRT:0,DEAT:1,GRAD:0,EVEN:0,RESI:0");
}

TEST_F(WriteRecordsTest, NamesPastTheThirtySecondAreReported) {
  std::string body = "0 @I1@ INDI\n";
  for (int i = 0; i < 34; ++i) body += "1 NAME N" + std::to_string(i) + " /X/\n";
  const ImportSummary summary = import_text(body);
  EXPECT_EQ(
      summary.errors,
      (std::vector<std::string>{"individual @I1@ has 34 names; only the first 32 were imported"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM person_name"), 32);
}

TEST_F(WriteRecordsTest, FamilyStatusAndChildNatures) {
  const ImportSummary summary = import_text(
      "0 @H@ INDI\n1 NAME Hal /A/\n1 FAMS @F1@\n1 FAMS @F2@\n1 FAMS @F3@\n1 FAMS @F4@\n"
      "0 @W@ INDI\n1 NAME Wyn /B/\n"
      "0 @C1@ INDI\n1 NAME Cy /A/\n1 FAMC @F1@\n2 PEDI ADOPTIVE\n"
      "0 @C2@ INDI\n1 NAME Di /A/\n1 FAMC @F1@\n2 PEDI step\n"
      "0 @C3@ INDI\n1 NAME Ed /A/\n1 FAMC @F1@\n2 PEDI Foster\n"
      "0 @C4@ INDI\n1 NAME Flo /A/\n1 FAMC @F1@\n2 PEDI sealing\n"
      "0 @C5@ INDI\n1 NAME Gus /A/\n"
      "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n1 MARR\n1 DIV\n"
      "1 CHIL @C1@\n1 CHIL @C2@\n1 CHIL @C3@\n1 CHIL @C4@\n1 CHIL @C5@\n1 CHIL @X9@\n"
      "0 @F2@ FAM\n1 HUSB @H@\n1 WIFE @Q@\n1 ANUL\n1 DIV\n"
      "0 @F3@ FAM\n1 HUSB @H@\n1 ENGA\n"
      "0 @F4@ FAM\n1 HUSB @H@\n1 MARR\n");
  EXPECT_EQ(summary.families, 4u);
  EXPECT_EQ(summary.errors, (std::vector<std::string>{
                                "family F1 references unknown child @X9@",
                                "family F2 references unknown parent @Q@",
                            }));
  EXPECT_EQ(text("SELECT group_concat(status, ',') FROM (SELECT status FROM relationship ORDER "
                 "BY id)"),
            "divorced,annulled,,married");
  EXPECT_EQ(text("SELECT group_concat(father_nature || '/' || mother_nature, ',') FROM (SELECT "
                 "* FROM child_link ORDER BY child_order)"),
            "adopted/adopted,birth/birth,foster/foster,sealed/sealed,birth/birth");
}

TEST_F(WriteRecordsTest, AnEventOfValueNGivesNoStatus) {
  // "1 DIV N" says the couple was not divorced; the fact is still kept.
  import_text(
      "0 @H@ INDI\n1 NAME Hal /A/\n0 @W@ INDI\n1 NAME Wyn /B/\n0 @V@ INDI\n1 NAME Vi /C/\n"
      "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n1 MARR\n1 DIV N\n"
      "0 @F2@ FAM\n1 HUSB @H@\n1 WIFE @V@\n1 ANUL n\n1 DIV Y\n");
  EXPECT_EQ(text("SELECT group_concat(status, ',') FROM (SELECT status FROM relationship ORDER "
                 "BY id)"),
            "married,divorced");
  EXPECT_EQ(count("SELECT COUNT(*) FROM fact WHERE tag = 'DIV'"), 2);
}

TEST_F(WriteRecordsTest, AFamilyWithoutBothPartnersMakesItsOwnCouple) {
  // The tree already holds a couple without partners; the file's partnerless family and the
  // two families of one single father must not join it or each other.
  ok(store().create_relationship(std::nullopt, std::nullopt));
  const ImportSummary summary = import_text(
      "0 @H@ INDI\n1 NAME Hal /A/\n0 @C1@ INDI\n1 NAME Cy /A/\n0 @C2@ INDI\n1 NAME Di /A/\n"
      "0 @F1@ FAM\n1 CHIL @C1@\n"
      "0 @F2@ FAM\n1 HUSB @H@\n1 CHIL @C1@\n"
      "0 @F3@ FAM\n1 HUSB @H@\n1 CHIL @C2@\n");
  EXPECT_TRUE(summary.errors.empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM relationship"), 4);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT relationship_id) FROM child_link"), 3);
  EXPECT_EQ(text("SELECT group_concat(order1, ',') FROM (SELECT order1 FROM relationship WHERE "
                 "person1_id IS NOT NULL ORDER BY id)"),
            "1,2");
}

TEST_F(WriteRecordsTest, PartnersOfUnknownSexKeepTheirRoles) {
  // The wife's record comes first, so she has the lower row id.
  import_text(
      "0 @W@ INDI\n1 NAME Wyn /B/\n0 @H@ INDI\n1 NAME Hal /A/\n"
      "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n0 @F2@ FAM\n1 WIFE @W@\n1 HUSB @H@\n");
  EXPECT_EQ(count("SELECT COUNT(*) FROM relationship"), 1);
  EXPECT_EQ(count("SELECT person1_id FROM relationship"), person_id("Hal"));
  EXPECT_EQ(count("SELECT person2_id FROM relationship"), person_id("Wyn"));
}

TEST_F(WriteRecordsTest, DuplicateChildLinksKeepTheFirst) {
  const ImportSummary summary = import_text(
      "0 @H@ INDI\n1 NAME Hal /A/\n0 @W@ INDI\n1 NAME Wyn /B/\n"
      "0 @C@ INDI\n1 NAME Cy /A/\n1 FAMC @F1@\n1 FAMC @F2@\n2 PEDI adopted\n"
      "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n1 CHIL @C@\n1 CHIL @C@\n1 _X one\n"
      "0 @F2@ FAM\n1 WIFE @W@\n1 HUSB @H@\n1 CHIL @C@\n1 _X two\n");
  // The two records of one couple are one family of the tree.
  EXPECT_EQ(summary.families, 1u);
  EXPECT_EQ(summary.errors,
            (std::vector<std::string>{
                "Cy A, child of Hal A and Wyn B (@C@ in @F1@): duplicate attachment; kept the "
                "first link (parent type birth); the duplicate's default parent type birth (no "
                "PEDI) matched it, so nothing was lost",
                "families @F1@ and @F2@ have the same partners and were joined into one family; "
                "the events and children of both are kept",
                "Cy A, child of Hal A and Wyn B (@C@ in @F2@): duplicate attachment; kept the "
                "first link (parent type birth); the duplicate's PEDI adopted (parent type "
                "adopted) was not applied; it is kept in the tree's import metadata",
            }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM relationship"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM child_link"), 1);
  const std::int64_t couple = count("SELECT id FROM relationship");
  const std::int64_t child = person_id("Cy");
  EXPECT_EQ(setting("gedcom:duplicate-parentage:" + std::to_string(couple) + ":" +
                    std::to_string(child) + ":F2:C"),
            R"({"child_xref":"C","family_xref":"F2","nature":"adopted","pedi":"adopted"})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM setting WHERE name LIKE 'gedcom:duplicate-parentage:%'"),
            1);
  // Both families' kept lines are in the couple's extras.
  const std::string extras = setting("gedcom-extra:relationship:" + std::to_string(couple));
  EXPECT_NE(extras.find("one"), std::string::npos) << extras;
  EXPECT_NE(extras.find("two"), std::string::npos) << extras;
}

// The orders hold whether a couple's row waited for them or went in before (a family's note
// needs its row), in a tree that already has couples.
TEST_F(WriteRecordsTest, SpouseOrderFollowsTheFile) {
  for (const char* first_note : {"", "1 NOTE early\n"}) {
    SCOPED_TRACE(first_note);
    const std::int64_t before = count("SELECT COALESCE(MAX(id), 0) FROM relationship");
    import_text(
        "0 @H@ INDI\n1 NAME Hal /A/\n1 FAMS @F1@\n2 _KVR_SPOUSE_ORDER 5\n1 FAMS @F2@\n"
        "2 _KVR_SPOUSE_ORDER 2\n"
        "0 @W@ INDI\n1 NAME Wyn /B/\n0 @V@ INDI\n1 NAME Val /C/\n"
        "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n" +
        std::string(first_note) + "0 @F2@ FAM\n1 HUSB @H@\n1 WIFE @V@\n");
    EXPECT_EQ(text("SELECT group_concat(order1 || '/' || order2, ',') FROM (SELECT * FROM "
                   "relationship WHERE id > ?1 ORDER BY id)",
                   {before}),
              "2/1,1/1");
  }
}

TEST_F(WriteRecordsTest, CyclesOfTheFileAreReported) {
  const ImportSummary summary = import_text(
      "0 @A@ INDI\n1 NAME Ann /A/\n0 @B@ INDI\n1 NAME Bob /B/\n"
      "0 @F1@ FAM\n1 HUSB @A@\n1 CHIL @B@\n0 @F2@ FAM\n1 HUSB @B@\n1 CHIL @A@\n");
  EXPECT_EQ(summary.errors,
            (std::vector<std::string>{"Ann A, child of Bob B (@A@ in @F2@): ancestor cycle "
                                      "detected; source link retained for review"}));
}

TEST_F(WriteRecordsTest, ProgressIsThinnedAndEndsEachPhase) {
  std::string body;
  for (int i = 0; i < 250; ++i) body += "0 @I" + std::to_string(i) + "@ INDI\n";
  auto read = kvr_gedcom::read_records("0 HEAD\n" + body + "0 TRLR\n", false);
  ASSERT_TRUE(read);
  std::vector<std::uint64_t> done;
  const Progress progress = [&](std::string_view phase, std::uint64_t n, std::uint64_t total) {
    EXPECT_EQ(phase, "individuals");
    EXPECT_EQ(total, 250u);
    done.push_back(n);
  };
  ok(write_records(store(), *read, {}, &progress));
  EXPECT_LE(done.size(), 100u);
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), 250u);
}

// A statement that fails on the writer thread (a batch of facts, a new place, a citation's
// link, a kept-extras row) fails the import with SQLite's text, and rolling back leaves nothing.
TEST_F(WriteRecordsTest, AFailedWriteOnTheWriterThreadFailsTheImport) {
  std::string body = "0 @S1@ SOUR\n1 TITL Register\n";
  for (int i = 0; i < 200; ++i) {
    body += fmt::format(
        "0 @I{0}@ INDI\n1 NAME P{0} /Lee/\n1 BIRT\n2 PLAC Town {0}\n2 SOUR @S1@\n"
        "1 _SEE @S1@\n",  // a kept line, so that the person has a kept-extras row
        i);
  }
  auto data = kvr_gedcom::read_records("0 HEAD\n" + body + "0 TRLR\n", false);
  ASSERT_TRUE(data);
  for (const char* table : {"fact", "place", "citation_link", "setting"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(db().execute_batch(fmt::format(
        "SAVEPOINT t; CREATE TEMP TRIGGER fail BEFORE INSERT ON main.{} WHEN "
        "(SELECT COUNT(*) FROM main.person) > 100 BEGIN SELECT RAISE(ABORT, 'injected'); END",
        table)));
    auto summary = write_records(store(), *data, {});
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().message(), "database: injected");
    ASSERT_TRUE(db().execute_batch("ROLLBACK TO t; RELEASE t; DROP TRIGGER IF EXISTS temp.fail"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM person"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM place"), 0);
  }
  ASSERT_TRUE(write_records(store(), *data, {}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM citation_link"), 200);
}

// Every shared file imports with one row per record, and the people's cached columns and the
// search index end as the store's own calls would leave them.
TEST_F(WriteRecordsTest, EverySharedFileImports) {
  KVR_REQUIRE_TESTDATA(dir);
  const auto files = shared_files(dir);
  EXPECT_GT(files.size(), 10u);
  for (const auto& [path, data] : files) {
    SCOPED_TRACE(path.string());
    const std::int64_t people_before = count("SELECT COUNT(*) FROM person");
    const std::int64_t couples_before = count("SELECT COUNT(*) FROM relationship");
    auto summary = write_records(store(), data, path.parent_path());
    ASSERT_TRUE(summary) << summary.error().message();
    EXPECT_EQ(summary->individuals, data.individuals.size());
    // Families of one couple are joined: the count is of the tree's new couples.
    EXPECT_EQ(static_cast<std::int64_t>(summary->families),
              count("SELECT COUNT(*) FROM relationship") - couples_before);
    EXPECT_LE(summary->families, data.families.size());
    EXPECT_EQ(summary->sources, data.sources.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM person") - people_before,
              static_cast<std::int64_t>(data.individuals.size()));
  }
  ok(db().query("SELECT id FROM person", {},
                [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
                  const auto id = KVR_TRY(row.get_int64(0));
                  auto current = store().person_cache_current(id);
                  EXPECT_TRUE(current && *current) << "person " << id;
                  return {};
                }));
  ok(db().execute("INSERT INTO person_fts(person_fts, rank) VALUES('integrity-check', 1)"));
}

// A new tree loaded in bulk ends, table by table, as the row-by-row import leaves it, with its
// indexes, triggers and search index whole and the file back in its usual mode.
TEST(BulkLoadTest, EverySharedFileLoadsAsRowByRow) {
  KVR_REQUIRE_TESTDATA(dir);
  kvr_test::TempDir scratch;
  int n = 0;
  for (const auto& [path, data] : shared_files(dir)) {
    SCOPED_TRACE(path.string());
    auto import = [&](bool bulk) -> std::map<std::string, std::vector<std::string>> {
      auto made = kvr_store::Store::create_kvr(scratch.path() / fmt::format("{}.kvr", n++), "T");
      EXPECT_TRUE(made) << made.error().message();
      if (!made) return {};
      kvr_store::Store& store = *made;
      auto step = [](const auto& result) {
        EXPECT_TRUE(result) << result.error().message();
        return result.has_value();
      };
      if (bulk && !step(kvr_store::begin_bulk_load(store))) return {};
      if (!step(connection(store).execute("BEGIN IMMEDIATE")) ||
          !step(write_records(store, data, path.parent_path())) ||
          !step(connection(store).execute("COMMIT")))
        return {};
      if (bulk && !step(kvr_store::finish_bulk_load(store))) return {};
      EXPECT_EQ(connection(store).query_text("PRAGMA journal_mode").value_or(""), "wal");
      EXPECT_EQ(connection(store).query_int64("PRAGMA foreign_keys").value_or(0), 1);
      step(connection(store).execute(
          "INSERT INTO person_fts(person_fts, rank) VALUES('integrity-check', 1)"));
      step(store.verify_integrity());
      return tree_contents(connection(store));
    };
    const auto by_rows = import(false);
    const auto in_bulk = import(true);
    ASSERT_FALSE(by_rows.empty());
    for (const auto& [table, rows] : by_rows) {
      auto other = in_bulk.find(table);
      ASSERT_NE(other, in_bulk.end()) << table;
      EXPECT_EQ(rows, other->second) << table;
    }
    EXPECT_EQ(by_rows.size(), in_bulk.size());
  }
}

// Records handed over lose their people and families as the writer is done with them, and the
// tree is the same as from records it only reads; every other kind of record stays whole.
TEST(WriteRecordsRelease, HandedOverRecordsWriteTheSameTree) {
  KVR_REQUIRE_TESTDATA(dir);
  kvr_test::TempDir scratch;
  int n = 0;
  for (const auto& [path, data] : shared_files(dir)) {
    SCOPED_TRACE(path.string());
    kvr_gedcom::GedcomData handed = data;
    auto import = [&](bool release) -> std::map<std::string, std::vector<std::string>> {
      auto made = kvr_store::Store::create_kvr(scratch.path() / fmt::format("{}.kvr", n++), "T");
      EXPECT_TRUE(made) << made.error().message();
      if (!made) return {};
      kvr_store::Store& store = *made;
      EXPECT_TRUE(connection(store).execute("BEGIN IMMEDIATE"));
      auto written = release ? write_and_release_records(store, handed, path.parent_path())
                             : write_records(store, data, path.parent_path());
      EXPECT_TRUE(written) << written.error().message();
      EXPECT_TRUE(connection(store).execute("COMMIT"));
      return tree_contents(connection(store));
    };
    const auto read_only = import(false);
    ASSERT_FALSE(read_only.empty());
    EXPECT_EQ(read_only, import(true));
    EXPECT_TRUE(handed.individuals.empty() && handed.families.empty());
    handed.individuals = data.individuals;
    handed.families = data.families;
    EXPECT_EQ(handed, data);
  }
}

}  // namespace
}  // namespace kvr_migrate::gedcom
