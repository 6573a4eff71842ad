// The titles shown for the records that attachment rows point at.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "facts/attachments_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::test {
namespace {

using attachments::resolve_target;
using attachments::ResolvedTarget;

// Rows are inserted with plain SQL where a test needs blank names, missing partners or dangling
// targets.
class LinkTargetsTest : public EditTest {
 protected:
  std::int64_t insert(const std::string& sql) { return exec_id(sql); }
  ResolvedTarget resolved(LinkTargetKind kind, std::int64_t id) {
    return ok(resolve_target(store, {kind, id}));
  }
};

TEST_F(LinkTargetsTest, ExistingRecordsPerKindWithTheirFallbacks) {
  const auto ann = add_person("Ann", "Young");
  const auto bob = add_person("Bob", "Old");
  // A name of spaces must be treated like a missing one, so several records below use blanks
  // instead of NULL.
  const auto blank = insert("INSERT INTO person(guid, display_name) VALUES('b', '   ')");
  const auto both = couple(ann, bob);
  // With neither partner present there is no name to build from, and the label falls back to the
  // bare word "Relationship".
  const auto nobody = insert("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL, NULL)");
  const auto second_only =
      insert("INSERT INTO relationship(person2_id) VALUES(" + std::to_string(bob) + ")");
  // The two facts compare a person's event with a couple's: the label is the type name, a colon
  // and the label of the owner.
  const auto birth = add_fact(person_target(ann), "BIRT", "1990");
  const auto marriage = add_fact({LinkTargetKind::Relationship, both}, "MARR", "2010");
  // Person 999 does not exist, so the fact is present while its owner is not. The lower-case tag
  // must still be shown as "Death".
  const auto orphan_fact =
      insert("INSERT INTO fact(target_kind, target_id, tag) VALUES('person', 999, 'deat')");
  // No fact type is added for _ZZZ, so the tag itself stands in for the type name.
  const auto untyped = insert("INSERT INTO fact(target_kind, target_id, tag) VALUES('person', " +
                              std::to_string(blank) + ", '_ZZZ')");
  // Here the type has a row but its name is blank, which must also lead back to the tag.
  insert("INSERT INTO fact_type(tag, name, class) VALUES('_BLANK', '  ', 'person_event')");
  const auto blank_type = insert("INSERT INTO fact(target_kind, target_id, tag) VALUES('person', " +
                                 std::to_string(ann) + ", '_BLANK')");
  const auto census = ok(store.create_master_source(titled("Census")));
  const auto untitled = insert("INSERT INTO master_source(title) VALUES('  ')");
  // The page is appended to the source title after a comma; the blank page of the next citation
  // must leave no trailing comma.
  const auto paged = insert("INSERT INTO citation(master_source_id, page_number) VALUES(" +
                            std::to_string(census) + ", 'p. 4')");
  const auto unpaged = insert("INSERT INTO citation(master_source_id, page_number) VALUES(" +
                              std::to_string(census) + ", ' ')");
  const auto of_untitled =
      insert("INSERT INTO citation(master_source_id) VALUES(" + std::to_string(untitled) + ")");
  const auto archive = insert("INSERT INTO repository(name) VALUES('Archive')");
  const auto no_name = insert("INSERT INTO repository(name) VALUES('')");
  // A blank caption gives way to the file name; the next item has both blank and gets the generic
  // label.
  const auto photo = insert(
      "INSERT INTO media_item(file_name, caption, guid) VALUES('a.jpg', "
      "' ', 'm1')");
  const auto bare = insert("INSERT INTO media_item(file_name, guid) VALUES(' ', 'm2')");
  // The place's own name is blank, so the label has to come from display_name.
  const auto leeds = insert("INSERT INTO place(name, display_name) VALUES(' ', 'Leeds, England')");
  const auto nowhere = insert("INSERT INTO place(name) VALUES('')");

  using K = LinkTargetKind;
  // `person` and `source` are the ids expected in the result beside the label. For a couple,
  // `person` is the first partner present: ann for `both`, bob for `second_only`, none for
  // `nobody`. `source` is set for citations, whereas a master source leaves it empty.
  struct Case {
    K kind;
    std::int64_t id;
    std::string label;
    std::optional<std::int64_t> person;
    std::optional<std::int64_t> source;
    std::string_view workspace;
  };
  const std::vector<Case> cases = {
      {K::Person, ann, "Ann Young", ann, {}, "people"},
      {K::Person, blank, "Unnamed person", blank, {}, "people"},
      {K::Relationship, both, "Ann Young & Bob Old", ann, {}, "people"},
      {K::Relationship, nobody, "Relationship", {}, {}, "people"},
      {K::Relationship, second_only, "Bob Old", bob, {}, "people"},
      {K::Fact, birth, "Birth: Ann Young", ann, {}, "people"},
      {K::Fact, marriage, "Marriage: Ann Young & Bob Old", ann, {}, "people"},
      {K::Fact, orphan_fact, "Death: an unknown record", {}, {}, "people"},
      {K::Fact, untyped, "_ZZZ: Unnamed person", blank, {}, "people"},
      {K::Fact, blank_type, "_BLANK: Ann Young", ann, {}, "people"},
      {K::MasterSource, census, "Census", {}, {}, "sources"},
      {K::MasterSource, untitled, "Untitled source", {}, {}, "sources"},
      {K::Citation, paged, "Census, p. 4", {}, census, "sources"},
      {K::Citation, unpaged, "Census", {}, census, "sources"},
      {K::Citation, of_untitled, "Untitled source", {}, untitled, "sources"},
      {K::Repository, archive, "Archive", {}, {}, "sources"},
      {K::Repository, no_name, "Unnamed repository", {}, {}, "sources"},
      {K::MediaItem, photo, "a.jpg", {}, {}, "media"},
      {K::MediaItem, bare, "Untitled media item", {}, {}, "media"},
      {K::Place, leeds, "Leeds, England", {}, {}, "places"},
      {K::Place, nowhere, "Unnamed place", {}, {}, "places"},
  };
  for (const auto& c : cases) {
    // The whole result is compared, including the echoed target; the closing `true` is the exists
    // flag.
    EXPECT_EQ(resolved(c.kind, c.id),
              (ResolvedTarget{{c.kind, c.id}, c.label, c.person, c.source, c.workspace, true}))
        << c.label;
  }
}

TEST_F(LinkTargetsTest, DeletedRecordsAreLabelledWithKindAndId) {
  using K = LinkTargetKind;
  // The test creates no records, so id 41 is absent for each kind. Absence alone yields the
  // "(deleted)" label, and the read still succeeds.
  const std::pair<K, std::string> cases[] = {
      {K::Person, "Person #41 (deleted)"},
      {K::Relationship, "Relationship #41 (deleted)"},
      {K::Fact, "Fact #41 (deleted)"},
      {K::MasterSource, "Source #41 (deleted)"},
      {K::Citation, "Citation #41 (deleted)"},
      {K::Repository, "Repository #41 (deleted)"},
      {K::MediaItem, "Media item #41 (deleted)"},
      {K::Place, "Place #41 (deleted)"},
  };
  for (const auto& [kind, label] : cases) {
    const auto r = resolved(kind, 41);
    EXPECT_EQ(r.label, label);
    EXPECT_FALSE(r.exists);
    // A missing record gives no person or source to go to, even when the missing record is itself
    // a person.
    EXPECT_FALSE(r.person_id || r.source_id) << label;
  }
}

TEST_F(LinkTargetsTest, ReadFailuresAreReturned) {
  // A temporary table shadowing `repository` without its columns makes the label read fail.
  const auto archive = exec_id("INSERT INTO repository(name) VALUES('Archive')");
  // Unqualified names find the temporary table first. Its row reuses the archive's id, so a lookup
  // by id alone would still find a record.
  ok(connection(store).execute_batch(
      "CREATE TEMP TABLE repository(id INTEGER PRIMARY KEY); INSERT "
      "INTO temp.repository(id) VALUES(" +
      std::to_string(archive) + ")"));
  // The failure must come back as an error and not be turned into a "(deleted)" label.
  EXPECT_FALSE(resolve_target(store, {LinkTargetKind::Repository, archive}).has_value());
}

}  // namespace
}  // namespace kvr_store::test
