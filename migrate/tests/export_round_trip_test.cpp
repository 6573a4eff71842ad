// Real GEDCOM files imported, exported and imported again: the second tree exports as the first
// did, up to the names of pointers (new rows get new ids).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_store/people/editing.hpp"
#include "round_trip.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;

// Pointers renamed by their first appearance; calendar escapes ("@#DJULIAN@") and text that
// merely starts with an at sign ("@@I1@") are no pointers.
std::string renamed(const std::string& text) {
  static const std::regex pointer("@@[A-Za-z0-9_]+@|@[A-Za-z0-9_]+@");
  std::map<std::string, std::string> names;
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), pointer), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    last = (*it)[0].second;
    if (it->str().starts_with("@@")) {
      out += it->str();
      continue;
    }
    auto [name, added] = names.try_emplace(it->str(), "@P" + std::to_string(names.size()) + "@");
    out += name->second;
  }
  out.append(last, text.cend());
  return out;
}

std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool more_left = static_cast<bool>(std::getline(left, l));
    const bool more_right = static_cast<bool>(std::getline(right, r));
    if (!more_left && !more_right) return "";
    if (l != r || more_left != more_right)
      return "line " + std::to_string(line) + ": \"" + l + "\" then \"" + r + "\"";
  }
}

// The file names of a record's media, in the order its OBJE lines name them.
std::vector<std::string> media_files(const kvr_gedcom::GedcomData& data,
                                     const std::vector<kvr_gedcom::GMedia>& references) {
  std::vector<std::string> names;
  for (const kvr_gedcom::GMedia& reference : references) {
    const auto record = std::ranges::find(data.media, reference.xref, &kvr_gedcom::GMedia::xref);
    const auto& files =
        reference.files.empty() && record != data.media.end() ? record->files : reference.files;
    for (const auto& file : files) names.push_back(fs::path(file.file.view()).filename().string());
  }
  return names;
}

TEST(ExportRoundTrip, ARecordsMediaKeepTheFilesOrder) {
  // The records name the media in another order than the media records stand in, and than
  // the order in which the import first meets them; the person names one item twice.
  kvr_test::TempDir dir;
  const fs::path file = dir.path() / "media.ged";
  std::ofstream(file) << "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 OBJE @M3@\n1 OBJE @M1@\n1 OBJE @M3@\n1 OBJE @M2@\n"
                         "0 @I2@ INDI\n1 OBJE @M2@\n1 OBJE @M1@\n1 OBJE @M3@\n"
                         "0 @F1@ FAM\n1 HUSB @I1@\n1 OBJE @M2@\n1 OBJE @M3@\n"
                         "0 @M1@ OBJE\n1 FILE one.jpg\n0 @M2@ OBJE\n1 FILE two.jpg\n"
                         "0 @M3@ OBJE\n1 FILE three.jpg\n0 TRLR\n";
  auto tree = imported(file, dir.path() / "tree.kvr");
  ASSERT_TRUE(tree);
  for (const bool gedcom7 : {false, true}) {
    SCOPED_TRACE(gedcom7 ? "as 7.0" : "as 5.5.1");
    const auto out = kvr_gedcom::read_gedcom(
        exported(*tree, dir.path() / (gedcom7 ? "7.ged" : "5.ged"), gedcom7), false);
    ASSERT_TRUE(out) << out.error().message();
    ASSERT_EQ(out->individuals.size(), 2u);
    ASSERT_EQ(out->families.size(), 1u);
    EXPECT_EQ(media_files(*out, *out->individuals[0].media),
              (std::vector<std::string>{"three.jpg", "one.jpg", "two.jpg"}));
    EXPECT_EQ(media_files(*out, *out->individuals[1].media),
              (std::vector<std::string>{"two.jpg", "one.jpg", "three.jpg"}));
    EXPECT_EQ(media_files(*out, *out->families[0].media),
              (std::vector<std::string>{"two.jpg", "three.jpg"}));
  }
}

// The kept lines of the file's first person as "TAG value" (its record pointers as "TAG ->"
// and the tag of the record they point to), with the pointed record's kept sub-lines.
std::vector<std::string> kept_links(const kvr_gedcom::GedcomData& data) {
  std::map<std::string, std::string> records;
  for (const auto& person : data.individuals) records["@" + person.xref.str() + "@"] = "INDI";
  for (const auto& record : data.unknown_records) records[record.xref.value_or("")] = record.tag;
  std::vector<std::string> lines;
  for (const kvr_gedcom::Node& line : data.individuals.at(0).extras->unknown) {
    const auto record = records.find(line.value.value_or(""));
    lines.push_back(line.tag + (record != records.end() ? " -> " + record->second
                                                        : " " + line.value.value_or("")));
    for (const auto& below : line.children) lines.push_back("  " + below.tag + " " + *below.value);
  }
  return lines;
}

TEST(ExportRoundTrip, LinesPointingToRecordsKeepTheirLinks) {
  kvr_test::TempDir dir;
  fs::path file = dir.path() / "links.ged";
  std::ofstream(file) << "0 HEAD\n1 GEDC\n2 VERS 7.0\n"
                         "0 @I1@ INDI\n1 _CREATOR @U1@\n1 ASSO @I2@\n2 ROLE GODP\n"
                         "1 _EXT1 @R1@\n1 _CREATOR @GONE@\n1 _CREATOR her aunt\n"
                         "0 @I2@ INDI\n0 @U1@ _USER\n1 NAME Aliased\n0 @R1@ _RECORD\n0 TRLR\n";
  const std::vector<std::string> expected = {"_CREATOR -> _USER", "ASSO -> INDI", "  ROLE GODP",
                                             "_EXT1 -> _RECORD"};
  // Twice through, so that the links also outlive the pointers the first import made.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    auto tree = imported(file, dir.path() / ("tree" + std::to_string(pass) + ".kvr"));
    ASSERT_TRUE(tree);
    file = dir.path() / ("out" + std::to_string(pass) + ".ged");
    const auto out = kvr_gedcom::read_gedcom(exported(*tree, file, true), false);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(kept_links(*out), expected);
    // The line with words stays a fact; the pointer to no record is gone.
    ASSERT_EQ(out->individuals[0].facts.size(), 1u);
    EXPECT_EQ(out->individuals[0].facts[0].value, "her aunt");
  }
}

// The shared GEDCOM files, in name order.
std::vector<fs::path> shared_files(const fs::path& testdata) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(testdata / "gedcom")) {
    const auto extension = entry.path().extension();
    if (extension == ".ged" || extension == ".GED") files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

TEST(ExportRoundTrip, SharedFilesComeBackAsTheyWent) {
  KVR_REQUIRE_TESTDATA(testdata);
  const std::vector<fs::path> files = shared_files(testdata);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    for (const bool gedcom7 : {false, true}) {
      SCOPED_TRACE(file.string() + (gedcom7 ? " as 7.0" : " as 5.5.1"));
      kvr_test::TempDir dir;
      auto first = imported(file, dir.path() / "first.kvr");
      if (!first) continue;
      const std::string once = exported(*first, dir.path() / "once.ged", gedcom7);
      auto second = imported(dir.path() / "once.ged", dir.path() / "second.kvr");
      if (!second) continue;
      const std::string twice = exported(*second, dir.path() / "twice.ged", gedcom7);
      EXPECT_EQ(first_difference(renamed(once), renamed(twice)), "");
    }
  }
}

// A record that keeps nothing has no kept-extras row; trees imported before hold the empty row
// for it, and export byte for byte as the same file imported now does.
TEST(ExportRoundTrip, EmptyExtrasRowsExportAsNoRows) {
  KVR_REQUIRE_TESTDATA(testdata);
  const std::vector<fs::path> files = shared_files(testdata);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    kvr_test::TempDir dir;
    auto tree = imported(file, dir.path() / "tree.kvr");
    if (!tree) continue;
    const std::string now[] = {exported(*tree, dir.path() / "now5.ged", false),
                               exported(*tree, dir.path() / "now7.ged", true)};
    add_empty_extras_rows(*tree);
    EXPECT_EQ(first_difference(now[0], exported(*tree, dir.path() / "rows5.ged", false)), "");
    EXPECT_EQ(first_difference(now[1], exported(*tree, dir.path() / "rows7.ged", true)), "");
  }
}

std::int64_t count_of(kvr_store::Store& store, const char* sql) {
  auto n = connection(store).query_int64(sql);
  EXPECT_TRUE(n) << n.error().message();
  return n.value_or(-1);
}

// A tree whose records hold the empty rows opens, takes an edit and its undo, and a second
// import, and exports as before.
TEST(ExportRoundTrip, ATreeWithEmptyExtrasRowsEditsAndUndoes) {
  kvr_test::TempDir dir;
  const fs::path file = dir.path() / "family.ged";
  std::ofstream(file) << "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n"
                         "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 _SEE @I1@\n1 FAMS @F1@\n"
                         "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n1 MARR\n"
                         "0 @S1@ SOUR\n1 TITL Register\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Hall\n"
                         "0 TRLR\n";
  const fs::path path = dir.path() / "tree.kvr";
  {
    auto tree = imported(file, path);
    ASSERT_TRUE(tree);
    add_empty_extras_rows(*tree);
    ASSERT_TRUE(kvr_store::Store::close_kvr(std::move(*tree)));
  }
  auto opened = kvr_store::Store::open_kvr(path);
  ASSERT_TRUE(opened) << opened.error().message();
  kvr_store::Store& store = *opened;
  const char* rows = "SELECT COUNT(*) FROM setting WHERE name LIKE 'gedcom-extra:%'";
  const std::int64_t before = count_of(store, rows);
  EXPECT_GT(before, 6);
  const std::string first = exported(store, dir.path() / "first.ged", false);

  // Deleting the first person takes its row and those of its facts along; undo brings them.
  ASSERT_TRUE(kvr_store::editing::delete_person(store, 1));
  EXPECT_LT(count_of(store, rows), before);
  EXPECT_NE(exported(store, dir.path() / "deleted.ged", false), first);
  auto undone = kvr_store::editing::undo(store);
  ASSERT_TRUE(undone && *undone);
  EXPECT_EQ(count_of(store, rows), before);
  EXPECT_EQ(first_difference(exported(store, dir.path() / "undone.ged", false), first), "");

  // A second import writes rows only for what its records keep, and leaves the old rows.
  auto second = import_gedcom(store, file);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(count_of(store, rows), before + 1);
  const auto records = [](const std::string& text) {
    auto people = kvr_gedcom::read_gedcom(text, false);
    EXPECT_TRUE(people) << people.error().message();
    return people ? people->individuals.size() + people->families.size() : 0u;
  };
  EXPECT_EQ(records(exported(store, dir.path() / "both.ged", false)), 2 * records(first));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
