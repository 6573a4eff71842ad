/*
 * Exports real stores to GEDCOM files and checks the text, the returned summary and the refusal
 * messages. The fixture creates a new tree in a temporary folder, fills it through the store's own
 * calls and reads back the written file. Besides the one-step export, the tests cover the split
 * path, in which records are prepared once, made ready for a destination and then written, and
 * expect the same bytes from both. Destinations must not exist beforehand, so every successful
 * export here goes to a new name.
 */
#include "kvr_migrate/gedcom/export_gedcom.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "kvr_migrate/gedcom/export_preparation.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// The values of the text's lines with this level and tag, in order.
std::vector<std::string> values(const std::string& text, std::string_view level_and_tag) {
  // The prefix ends in a space, so the tag must match in full and a line without a value is not
  // found: `1 NAME Kivora` yields `Kivora` for `1 NAME`.
  std::vector<std::string> found;
  std::istringstream lines(text);
  const std::string prefix = std::string(level_and_tag) + " ";
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
  return found;
}

// Gives a test its own temporary folder with the store under `tree` and an empty `out` beside it.
// Keeping the two apart matters because media names in an export depend on whether the file lies
// in the tree's folder.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder());
    fs::create_directories(dir_.path() / "out");
    auto opened = kvr_store::Store::create_kvr(tree(), "Test");
    // Stops the setup before the move below, which needs a result that holds a store.
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
  }

  fs::path folder() const { return dir_.path() / "tree"; }
  fs::path tree() const { return folder() / "tree.kvr"; }
  kvr_store::Store& store() { return *store_; }

  // Unwraps a store or export result. The parameter is a copy or a moved-in temporary, so its
  // value can be moved out; a result with a void value returns nothing. EXPECT is used because the
  // ASSERT macros cannot appear in a function that returns a value.
  template <typename R>
  auto ok(R result) {
    EXPECT_TRUE(result) << result.error().message();
    if constexpr (!std::is_void_v<typename R::value_type>) return std::move(*result);
  }

  void fact(std::int64_t person_id, const char* tag, const char* date) {
    kvr_store::FactInput fact;
    fact.owner = LinkTarget{LinkTargetKind::Person, person_id};
    fact.tag = tag;
    fact.date_text = date;
    ok(store().upsert_fact(fact));
  }

  // Without a birth date the person gets no BIRT fact at all, rather than an undated one.
  std::int64_t person(const char* given, const char* surname, const char* birth = nullptr) {
    kvr_store::PersonInput input;
    input.names = {kvr_core::model::PersonName::simple(given, surname)};
    const auto id = ok(store().create_person(input));
    if (birth) fact(id, "BIRT", birth);
    return id;
  }

  // Exports into `folder` (the out folder by default) and returns the file's text.
  std::string exported(const ExportOptions& options, bool gedcom7 = false,
                       std::optional<fs::path> into = std::nullopt) {
    // The counter gives a new name to every call, since an export onto an existing file is
    // refused. The name has no extension.
    const fs::path out = into.value_or(dir_.path() / "out") / ("export" + std::to_string(++n_));
    auto summary = export_gedcom_with(store(), out.string(), gedcom7, options);
    EXPECT_TRUE(summary) << summary.error().message();
    if (summary) {
      EXPECT_EQ(summary->path, out.string());
    }
    return kvr_test::read_file(out);
  }

  // A person with two facts and a media file: the tree's export as 5.5.1 and as 7.0.
  std::array<std::string, 2> exported_both_versions() {
    const std::int64_t ann = person("Ann", "Lee", "1 JAN 1900");
    fact(ann, "DEAT", "ABT 1970");
    ok(store().add_media_file("photos/a.jpg", std::nullopt));
    // Elements in a braced list are evaluated left to right, so index 0 is the 5.5.1 text and
    // index 1 the 7.0 text.
    return {exported({}), exported({}, true)};
  }

  // Returns the error text of an export that must fail. Should the export succeed, the check here
  // fails and the empty string makes the caller's comparison fail too.
  std::string refusal(const std::string& destination) {
    auto summary = export_gedcom(store(), destination, false);
    EXPECT_FALSE(summary);
    return summary ? "" : summary.error().message();
  }

  // Declared before the store, and so destroyed after it: the store is gone before its folder
  // object is.
  kvr_test::TempDir dir_;
  std::optional<kvr_store::Store> store_;
  int n_ = 0;
};

TEST_F(ExportTest, AnEmptyTreeGivesTheBareFile) {
  EXPECT_EQ(exported({}),
            "0 HEAD\n1 SOUR KIVORA\n2 NAME Kivora\n2 VERS 0.4.2\n1 GEDC\n2 VERS 5.5.1\n"
            "2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME Kivora\n"
            "0 TRLR\n");
  const std::string seven = exported({}, true);
  // Compared with 5.5.1, the 7.0 header has no FORM or CHAR line and gains a SCHMA block that
  // declares the extension tags.
  EXPECT_TRUE(
      seven.starts_with("0 HEAD\n1 SOUR KIVORA\n2 NAME Kivora\n2 VERS 0.4.2\n1 GEDC\n"
                        "2 VERS 7.0\n1 SUBM @U1@\n1 SCHMA\n2 TAG _KVR_CITATION "))
      << seven;
  EXPECT_TRUE(seven.ends_with("\n0 @U1@ SUBM\n1 NAME Kivora\n0 TRLR\n")) << seven;
  // Counts the declared tags, with `_KVR_CITATION` first and `_WWW` last; adding or removing a
  // declaration changes this number.
  EXPECT_EQ(values(seven, "2 TAG").size(), 17u);
  EXPECT_TRUE(values(seven, "2 TAG").back().starts_with("_WWW "));
}

TEST_F(ExportTest, RefusedDestinationsLeaveEverythingAsItWas) {
  // Done before the file is read, so that the byte comparison further down concerns the refused
  // exports and not writes the store still had pending.
  ok(store().checkpoint());
  const std::string before = kvr_test::read_file(tree());
  const fs::path link = dir_.path() / "link.ged";
  fs::create_symlink(tree(), link);
  const auto own = [](const std::string& path) {
    return "cannot write to " + path + ": it is the file being exported; choose a new path";
  };
  // The tree's own file must be recognised however it is spelled: directly, through a symbolic
  // link, as a bare relative name or by way of `..`. The message repeats the path as the caller
  // gave it, not a resolved one.
  EXPECT_EQ(refusal(tree().string()), own(tree().string()));
  EXPECT_EQ(refusal(link.string()), own(link.string()));
  const fs::path cwd = fs::current_path();
  fs::current_path(folder());
  EXPECT_EQ(refusal("tree.kvr"), own("tree.kvr"));
  EXPECT_EQ(refusal("./../tree/tree.kvr"), own("./../tree/tree.kvr"));
  // The working directory belongs to the whole process, so it is put back before the remaining
  // checks and tests.
  fs::current_path(cwd);

  const fs::path other = dir_.path() / "other.ged";
  std::ofstream(other) << "keep";
  EXPECT_EQ(refusal(other.string()),
            "cannot create " + other.string() +
                ": a file with that name already exists; choose a new path");
  EXPECT_EQ(kvr_test::read_file(other), "keep");
  EXPECT_EQ(kvr_test::read_file(tree()), before);

  // Not even root may create a file here.
  EXPECT_TRUE(refusal("/proc/out.ged").starts_with("cannot write in /proc: "));
  EXPECT_FALSE(fs::exists("/proc/out.ged"));
  // With a missing parent folder the system's own error is passed on, in the same wording the
  // store uses for I/O errors.
  EXPECT_EQ(
      refusal((dir_.path() / "missing" / "out.ged").string()),
      kvr_store::StoreError::from_io(std::make_error_code(std::errc::no_such_file_or_directory))
          .message());
  // No temporary `.partial` file may remain in the tree's folder after the refusals.
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_FALSE(entry.path().extension() == ".partial") << entry.path();
}

TEST_F(ExportTest, MediaNamesWorkBesideTheExportedFile) {
  // Resolved first because the expected names below are compared as plain text and contain this
  // folder's real path.
  const fs::path tree_folder = fs::canonical(folder());
  // Covers a relative name, a web address, an absolute path inside the tree's folder and a name
  // with a backslash.
  const std::string names[] = {"photos/a.jpg", "https://example.org/b.jpg",
                               (tree_folder / "inside" / "c.jpg").string(), "dir\\d.jpg"};
  for (const auto& name : names) ok(store().add_media_file(name, std::nullopt));
  auto files = [&](std::optional<fs::path> into) {
    auto found = values(exported({}, false, into), "1 FILE");
    // Sorting leaves the order of the media records out of the comparison; the expected lists are
    // written in sorted order.
    std::ranges::sort(found);
    return found;
  };
  std::vector<std::string> beside = {"dir/d.jpg", "https://example.org/b.jpg", "inside/c.jpg",
                                     "photos/a.jpg"};
  // Next to the tree, names stay relative: the absolute path shrinks to `inside/c.jpg` and
  // `dir\d.jpg` gets a forward slash.
  EXPECT_EQ(files(folder()), beside);
  const std::string t = tree_folder.string();
  std::vector<std::string> elsewhere = {t + "/dir/d.jpg", t + "/inside/c.jpg", t + "/photos/a.jpg",
                                        "https://example.org/b.jpg"};
  // From another folder, relative names are joined to the tree's folder, so `photos/a.jpg` becomes
  // an absolute path; the web address is the same in both places.
  EXPECT_EQ(files(std::nullopt), elsewhere);
}

// One reading of the tree written as both versions gives the files two exports give, media
// names made to work beside each; the tree's own file is still refused.
TEST_F(ExportTest, RecordsPreparedOnceWriteBothVersions) {
  const auto [first, seven] = exported_both_versions();
  const auto prepared = ok(prepare_export(store(), {}));
  for (const bool gedcom7 : {false, true}) {
    const fs::path out = dir_.path() / "out" / ("prepared" + std::to_string(gedcom7));
    const auto summary = ok(export_prepared(store(), prepared, out.string(), gedcom7));
    EXPECT_EQ(summary.path, out.string());
    EXPECT_EQ(summary.individuals, 1u);
    // The texts can be equal because all these files lie in the `out` folder, so media names are
    // worked out from the same place.
    EXPECT_EQ(kvr_test::read_file(out), gedcom7 ? seven : first);
  }
  EXPECT_FALSE(export_prepared(store(), prepared, tree().string(), false));
}

// Exports made ready one after the other and written side by side give the files one export
// at a time gives, each result in its place; one that cannot be written fails alone.
TEST_F(ExportTest, ReadyExportsWrittenSideBySide) {
  const auto [first, seven] = exported_both_versions();
  const auto prepared = ok(prepare_export(store(), {}));
  const fs::path gone = dir_.path() / "gone";
  fs::create_directories(gone);
  const std::vector<fs::path> outs = {dir_.path() / "out" / "side-5", gone / "side-5",
                                      dir_.path() / "out" / "side-7"};
  std::vector<ReadyExport> ready;
  for (std::size_t i = 0; i < outs.size(); ++i) {
    // The folder `gone` must still exist at this step, since making an export ready has to succeed
    // for all three; index 2 is the 7.0 file.
    ready.push_back(ok(ready_export(store(), prepared, outs[i].string(), i == 2)));
  }
  // Takes away the second destination between the two steps, so its failure comes from the
  // writing. `fs::remove` throws on a folder that is not empty, so this also shows that no file
  // has been placed there yet.
  fs::remove(gone);
  const auto written = write_side_by_side(ready);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(ok(written[0]).path, outs[0].string());
  EXPECT_FALSE(written[1]);
  EXPECT_EQ(ok(written[2]).path, outs[2].string());
  EXPECT_EQ(kvr_test::read_file(outs[0]), first);
  EXPECT_EQ(kvr_test::read_file(outs[2]), seven);
  // The failed write must not create the missing folder again.
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(ExportTest, SubmitterFromTheUsersDetails) {
  // The spaces around the name are trimmed in the export.
  ok(store().set_setting("ui:user.info", R"({"name":" Ann Lee ","email":"ann@example.org"})"));
  const std::string text = exported({});
  EXPECT_EQ(values(text, "1 NAME"), std::vector<std::string>{"Ann Lee"});
  EXPECT_EQ(values(text, "1 EMAIL"), std::vector<std::string>{"ann@example.org"});
  // An array, a name of the wrong type and text that is not JSON do not make the export fail; the
  // submitter falls back to the default name.
  for (const char* unreadable : {"[1]", "{\"name\":5}", "not json"}) {
    ok(store().set_setting("ui:user.info", unreadable));
    EXPECT_EQ(values(exported({}), "1 NAME"), std::vector<std::string>{"Kivora"}) << unreadable;
  }
}

TEST_F(ExportTest, APrivatizedTreeHidesItsLivingPeopleWhole) {
  // Born in 1990 with no death fact, this person counts as living; the other has a DEAT fact and
  // does not.
  const auto young = person("Young", "Roe", "1990");
  const auto old = person("Old", "Roe", "1800");
  fact(old, "DEAT", "1870");
  kvr_store::MasterSourceInput book;
  book.title = "Parish book";
  const auto source = ok(store().create_master_source(book));
  for (const auto id : {young, old}) {
    const LinkTarget target{LinkTargetKind::Person, id};
    ok(store().add_note_formatted(target, "", "note of " + std::to_string(id), false, "plain"));
    kvr_store::CitationInput citation;
    citation.master_source_id = source;
    citation.target = target;
    ok(store().create_citation(citation));
    ok(store().add_media_file("photo" + std::to_string(id) + ".jpg", target));
  }
  // One living partner is enough to hide the couple's note.
  const auto marriage = ok(store().create_relationship(young, old));
  ok(store().add_note_formatted({LinkTargetKind::Relationship, marriage}, "", "couple note", false,
                                "plain"));
  ok(store().set_privatized(true));

  // The options are the defaults, so the hiding comes from the flag stored in the tree.
  const std::string text = exported({});
  const auto names = values(text, "1 NAME");
  EXPECT_NE(std::ranges::find(names, "Living /Roe/"), names.end()) << text;
  EXPECT_EQ(text.find("note of " + std::to_string(young)), std::string::npos) << text;
  EXPECT_EQ(text.find("photo" + std::to_string(young)), std::string::npos) << text;
  EXPECT_EQ(text.find("couple note"), std::string::npos) << text;
  EXPECT_NE(text.find("note of " + std::to_string(old)), std::string::npos) << text;
  // The header's source line, then only the dead person's citation.
  EXPECT_EQ(values(text, "1 SOUR"),
            (std::vector<std::string>{"KIVORA", "@S" + std::to_string(source) + "@"}));
}

TEST_F(ExportTest, PreviewTellsWhatTheExportWrites) {
  const auto a = person("Ann", "Lee", "1990"), b = person("Bob", "Lee", "1850");
  ok(store().create_relationship(a, b));
  person("Cid", "Moe");
  ExportOptions options;
  // The scope names Ann alone, and `spouses` brings in Bob through the relationship. Cid stays
  // out, which gives two individuals and one family.
  options.scope.people = {a};
  options.scope.spouses = true;
  options.privatize_living = true;
  options.current_year = 1950;
  const auto preview = ok(preview_export(store(), options));
  EXPECT_EQ(preview.path, "");
  EXPECT_EQ(preview.individuals, 2u);
  EXPECT_EQ(preview.families, 1u);
  const auto out = (dir_.path() / "out" / "scoped.ged").string();
  auto summary = ok(export_gedcom_with(store(), out, false, options));
  // A preview has no destination, so the path is cleared before the two summaries are compared as
  // a whole.
  summary.path.clear();
  EXPECT_EQ(summary, preview);
  // In 1950 Ann (born 1990) counts as living and Bob (born 1850) does not.
  const auto names = values(kvr_test::read_file(out), "1 NAME");
  EXPECT_NE(std::ranges::find(names, "Living /Lee/"), names.end());
  EXPECT_NE(std::ranges::find(names, "Bob /Lee/"), names.end());
}

}  // namespace
}  // namespace kvr_migrate::gedcom
