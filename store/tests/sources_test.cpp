/*
 * Covers citations, master sources, repositories and media files as the store creates and lists
 * them. Tests write through the store, then check either what it returns or the rows and
 * change_log entries read with SQL on its own connection. That connection also serves to set up
 * states directly, such as a second link to one citation or a source that is gone. Creating a
 * citation or media item can touch the record, its link and the log, and the failure tests require
 * that all of these are absent after a refusal.
 */
#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::Citation;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::MasterSource;
using kvr_core::model::Repository;
using test::error_text;
using test::ok;
using test::person_target;

using Sources = test::TreeTest;

TEST_F(Sources, CitationsOfARecord) {
  const auto ann = add_person("Ann", "Lee");
  const auto bob = add_person("Bob", "Lee");
  const auto source = ok(store.create_master_source(test::titled("Census 1900")));
  EXPECT_TRUE(ok(store.citations_for(person_target(ann))).empty());

  // The last value is the certainty, which is kept on the link and not on the citation itself.
  CitationInput input{source, "p. 4", "seen", true, person_target(ann), 2};
  const auto shared = ok(store.create_citation(input));
  // A second link written by SQL makes one citation serve both people, so Bob's list must give the
  // same citation as Ann's first entry.
  ok(
      connection(store).execute("INSERT INTO citation_link(citation_id, target_kind, target_id) "
                                "VALUES(?1, 'person', ?2)",
                                {shared, bob}));
  const auto plain = ok(store.create_citation({source, {}, {}, {}, person_target(ann), {}}));

  const Citation expected{shared, source, "Census 1900", "p. 4", "seen", {}, {}, true};
  EXPECT_EQ(ok(store.citations_for(person_target(bob))), std::vector{expected});
  const auto of_ann = ok(store.citations_for(person_target(ann)));
  ASSERT_EQ(of_ann.size(), 2u);
  EXPECT_EQ(of_ann[0], expected);
  // Ann's list comes in the order of creation here: shared, then plain. Parts left out on input
  // come back empty.
  EXPECT_EQ(of_ann[1], (Citation{plain, source, "Census 1900", {}, {}, {}, {}, false}));
  // Two citations give two entries; the link added by SQL doesn't count as another creation.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'citation' AND "
                     "action = 'create' AND detail = ''"),
            2);

  // Foreign keys must be off, or the update to the absent source 999 would be rejected. The
  // citation has to stay in the list with no title; a lookup that demanded a matching source would
  // drop it.
  ok(connection(store).execute_batch("PRAGMA foreign_keys = OFF"));
  ok(connection(store).execute("UPDATE citation SET master_source_id = 999 WHERE id = ?1",
                               {plain}));
  EXPECT_EQ(ok(store.citations_for(person_target(ann)))[1].master_source_title, std::nullopt);
}

TEST_F(Sources, CertaintyIsClampedAndNoTargetMeansNoLink) {
  const auto ann = add_person("Ann", "Lee");
  const auto source = ok(store.create_master_source(test::titled("Census")));
  // The stored range is 0 to 3: 7 comes down to 3, -2 goes up to 0, a missing value becomes 0, and
  // 1 and 3 pass unchanged.
  const struct {
    std::optional<std::int64_t> given;
    std::int64_t stored;
  } cases[] = {{7, 3}, {-2, 0}, {std::nullopt, 0}, {1, 1}, {3, 3}};
  for (const auto& c : cases) {
    const auto id = ok(store.create_citation({source, {}, {}, {}, person_target(ann), c.given}));
    EXPECT_EQ(
        count_of("SELECT certainty FROM citation_link WHERE citation_id = " + std::to_string(id)),
        c.stored);
  }
  // A certainty of 2 is given here without a target. It has no link row to live in, so it is
  // accepted and not stored.
  const auto unlinked = ok(store.create_citation({source, {}, {}, {}, {}, 2}));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM citation_link WHERE citation_id = " +
                     std::to_string(unlinked)),
            0);
  // The unset flag is stored as 0, not as NULL, since the listing returns a plain false for it.
  EXPECT_EQ(count_of("SELECT include_comment FROM citation WHERE id = " + std::to_string(unlinked)),
            0);
}

// The mend: a citation and its link are one unit, and a target kind the link refuses is
// refused before anything is written.
TEST_F(Sources, AFailedCitationLeavesNoRowBehind) {
  const auto source = ok(store.create_master_source(test::titled("Census")));
  // Each kind in this loop is turned down with its own code in the message. The row counts at the
  // end of the test cover these refusals as well as the failed insert below.
  for (auto kind : {LinkTargetKind::MasterSource, LinkTargetKind::Citation,
                    LinkTargetKind::Repository, LinkTargetKind::MediaItem, LinkTargetKind::Place})
    EXPECT_EQ(error_text(store.create_citation({source, {}, {}, {}, LinkTarget{kind, 1}, {}})),
              "Citations cannot be attached to " +
                  std::string(kvr_core::model::link_target_kind_code(kind)) + " records");

  // Here the kind is allowed and the database itself rejects the link. A link needs the id of its
  // citation, so the citation row has to be taken back along with its log entry.
  refuse_writes("citation_link");
  EXPECT_EQ(error_text(store.create_citation({source, {}, {}, {}, person_target(1), {}})),
            "database: refused");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM citation"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'citation'"), 0);
}

TEST_F(Sources, MasterSources) {
  // A title of nothing but spaces counts as missing, although a real title is not trimmed, as the
  // next source shows.
  EXPECT_EQ(error_text(store.create_master_source(test::titled("   "))), "source title required");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM master_source"), 0);

  // The repository has to exist before the source refers to it. The row id is read on the same
  // connection straight after the insert, before another insert can change it.
  const auto repository = [&] {
    ok(connection(store).execute("INSERT INTO repository(name) VALUES('Archive')"));
    return connection(store).last_insert_rowid();
  }();
  MasterSourceInput full{" Parish  book ", "Author",   "Publisher", "Place",
                         "1901",           repository, "C-1",       "Notes"};
  // Outer and doubled spaces are kept exactly, in the record and in the log detail alike.
  const auto spaced = ok(store.create_master_source(full));
  EXPECT_EQ(text_of("SELECT detail FROM change_log WHERE entity = 'master_source' AND "
                    "entity_id = " +
                    std::to_string(spaced)),
            " Parish  book ");
  const auto b = ok(store.create_master_source(test::titled("b")));
  const auto upper = ok(store.create_master_source(test::titled("A")));
  const auto lower = ok(store.create_master_source(test::titled("a")));

  // The leading space sorts " Parish  book " first and "b" comes last. The order between "A" and
  // "a" is left open, hence the comparison as a set.
  const auto sources = ok(store.list_master_sources());
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0], (MasterSource{spaced, " Parish  book ", "Author", "Publisher", "Place",
                                      "1901", repository, "C-1", "Notes", 0, std::nullopt}));
  EXPECT_EQ((std::set{sources[1].id, sources[2].id}), (std::set{upper, lower}));
  EXPECT_EQ(sources[3].id, b);
  EXPECT_EQ(sources[3], (MasterSource{b, "b", {}, {}, {}, {}, {}, {}, {}, 0, {}}));
}

TEST_F(Sources, RepositoriesByName) {
  // "beta" goes in first and takes id 1, so finding "Alpha" at the front shows that the list
  // follows names and not ids.
  ok(
      connection(store).execute("INSERT INTO repository(name, email) VALUES('beta', 'b@x.org'), "
                                "('Alpha', NULL)"));
  const auto repositories = ok(store.list_repositories());
  ASSERT_EQ(repositories.size(), 2u);
  EXPECT_EQ(repositories[0].name, "Alpha");
  EXPECT_EQ(repositories[1], (Repository{1, "beta", {}, {}, {}, "b@x.org"}));
}

TEST_F(Sources, MediaFiles) {
  const auto ann = add_person("Ann", "Lee");
  // The file name is no key: adding "scan.png" twice makes two items, each with its own
  // 36-character guid.
  const auto first = ok(store.add_media_file("scan.png", person_target(ann)));
  const auto second = ok(store.add_media_file("scan.png", std::nullopt));
  EXPECT_EQ(count_of("SELECT COUNT(DISTINCT guid) FROM media_item WHERE length(guid) = 36"), 2);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_link WHERE media_item_id = " +
                     std::to_string(first) + " AND target_kind = 'person'"),
            1);
  // Without a target the item stands alone with no link row, but its creation is still logged like
  // the first.
  EXPECT_EQ(
      count_of("SELECT COUNT(*) FROM media_link WHERE media_item_id = " + std::to_string(second)),
      0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'media_item' AND "
                     "detail = 'scan.png'"),
            2);
}

// A media item and its first link are one unit: a failed link leaves no item behind.
TEST_F(Sources, AFailedMediaLinkLeavesNoItemBehind) {
  // This loop is shorter than the one for citations: it does not try MasterSource or Citation,
  // which a citation's link refuses.
  const auto ann = add_person("Ann", "Lee");
  // The link's kind check would be skipped silently by INSERT OR IGNORE, leaving an unlinked
  // item reported as linked; such kinds are refused before anything is written.
  for (auto kind : {LinkTargetKind::Repository, LinkTargetKind::MediaItem, LinkTargetKind::Place})
    EXPECT_EQ(error_text(store.add_media_file("scan.png", LinkTarget{kind, 1})),
              "Media cannot be attached to " +
                  std::string(kvr_core::model::link_target_kind_code(kind)) + " records");
  // Counted before refuse_writes so that this zero speaks for the kind check alone.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_item"), 0);
  refuse_writes("media_link");
  EXPECT_EQ(error_text(store.add_media_file("scan.png", person_target(ann))), "database: refused");
  // The person is a permitted target, so this time the link insert fails in the database, and both
  // the item and its log entry must be undone.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_item"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity = 'media_item'"), 0);
}

}  // namespace
}  // namespace kvr_store
