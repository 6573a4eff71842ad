/*
 * Checks the functions that find, image, move, count and delete the rows hanging from a record,
 * which name their owner by target_kind and target_id. A test writes such rows with plain inserts,
 * calls an attachments function on the store's connection, then counts rows by owner or compares
 * the returned image. A scope, the list of targets that belong to a person or couple, is usually
 * built first and handed on to the snapshot or purge. The table list passed along limits which
 * tables a call touches, and the kind of target narrows it further.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "facts/attachments_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using attachments::AttachmentCounts;
using attachments::AttachmentTable;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using test::ok;

// This list holds the six tables that attach_all fills. record_note is not among them, so tests
// that pass ALL say nothing about record notes.
constexpr auto ALL = attachments::ATTACHMENT_TABLES;

// GoogleTest builds a new fixture for each test, so ann and bo are created afresh every time.
// Their initialisers run after the base class is constructed, which is why they may already use
// its helpers.
class Attachments : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bo = add_person("Bo", "Lee");

  // Both columns have to match, because ids repeat across kinds: person 1 and fact 1 can exist
  // side by side. The names are pasted into the SQL, so pass only plain literals.
  std::int64_t rows_on(const std::string& table, const std::string& kind, std::int64_t id) {
    return count_of("SELECT COUNT(*) FROM " + table + " WHERE target_kind='" + kind +
                    "' AND target_id=" + std::to_string(id));
  }
  // One row in each of the six tables of people, couples and facts.
  void attach_all(const std::string& kind, std::int64_t id, std::int64_t tag, std::int64_t item,
                  std::int64_t citation) {
    // The last two arguments continue a column list and a value list, hence their leading commas.
    // They must name the same columns in the same order.
    attach("note", kind, id, ", text", ", 'n'");
    attach("citation_link", kind, id, ", citation_id", ", " + std::to_string(citation));
    attach("media_link", kind, id, ", media_item_id", ", " + std::to_string(item));
    attach("tag_link", kind, id, ", tag_id", ", " + std::to_string(tag));
    attach("task", kind, id, ", text", ", 't'");
    attach("web_link", kind, id, ", url", ", 'https://example.org'");
  }
  // Only the source is filled in, so calling this twice for one source gives two separate
  // citations of it.
  std::int64_t citation_of(std::int64_t source) {
    CitationInput input;
    input.master_source_id = source;
    return ok(store.create_citation(input));
  }
};

TEST_F(Attachments, ScopesListThePersonItsFactsThenEachCoupleAndItsFacts) {
  // With no facts or couples yet, the scope is the person alone, not an empty list.
  EXPECT_EQ(ok(attachments::person_scope(connection(store), ann)),
            (std::vector<LinkTarget>{{LinkTargetKind::Person, ann}}));
  const std::int64_t birth = add_fact(test::person_target(ann), "BIRT", "1900");
  const std::int64_t first = couple(ann, bo);
  const std::int64_t second = couple(bo, ann);
  const std::int64_t wedding = add_fact({LinkTargetKind::Relationship, second}, "MARR", "1920");
  child(ann, couple(bo, bo));  // a couple of her parents is not hers
  // Vector equality makes the order part of the check. Ann is named first in one couple and second
  // in the other, and both count as hers. The first couple has no fact, so the second follows it
  // directly, and the wedding comes right after the couple it belongs to.
  EXPECT_EQ(ok(attachments::person_scope(connection(store), ann)),
            (std::vector<LinkTarget>{{LinkTargetKind::Person, ann},
                                     {LinkTargetKind::Fact, birth},
                                     {LinkTargetKind::Relationship, first},
                                     {LinkTargetKind::Relationship, second},
                                     {LinkTargetKind::Fact, wedding}}));
  // The couple's scope leaves out its partners and their own facts, so Ann's birth is absent, as
  // is the wedding of the other couple.
  EXPECT_EQ(ok(attachments::relationship_scope(connection(store), first)),
            (std::vector<LinkTarget>{{LinkTargetKind::Relationship, first}}));
}

TEST_F(Attachments, TablesAcceptTheKindsOfTheirChecks) {
  // Only the kind is passed on below, so the id 1 need not belong to a real place.
  const LinkTarget place{LinkTargetKind::Place, 1};
  EXPECT_TRUE(attachments::table_applies(AttachmentTable::Task, place.kind));
  EXPECT_FALSE(attachments::table_applies(AttachmentTable::Note, place.kind));
  EXPECT_FALSE(attachments::table_applies(AttachmentTable::RecordNote, LinkTargetKind::Person));
  EXPECT_TRUE(attachments::table_applies(AttachmentTable::MediaLink, LinkTargetKind::Citation));
  EXPECT_FALSE(attachments::table_applies(AttachmentTable::MediaLink, LinkTargetKind::Repository));
  // An image of targets no table accepts lists every table, empty.
  const RowImages image = ok(attachments::snapshot_attached(connection(store), {}, ALL));
  EXPECT_EQ(image.size(), 6u);
  for (const auto& [table, rows] : image) EXPECT_TRUE(rows.empty()) << table;
}

// Bo gets the same rows as Ann, and a birth of his own, as a control: whatever the purge removes
// from him shows that it reached beyond the scope.
TEST_F(Attachments, PurgeDeletesWhatIsAttachedAndOnlyTheListedFacts) {
  const std::int64_t tag = exec_id("INSERT INTO tag(name) VALUES('t')");
  const std::int64_t item = media("a.jpg");
  const std::int64_t citation = citation_of(ok(store.create_master_source(test::titled("B"))));
  const std::int64_t birth = add_fact(test::person_target(ann), "BIRT", "1900");
  const std::int64_t kept = add_fact(test::person_target(bo), "BIRT", "1901");
  attach_all("person", ann, tag, item, citation);
  attach_all("fact", birth, tag, item, citation);
  attach_all("person", bo, tag, item, citation);
  const std::vector<LinkTarget> scope = ok(attachments::person_scope(connection(store), ann));

  // Two rows per table are one on Ann and one on her birth. Bo's row would make it three if the
  // image ignored the scope.
  const RowImages before = ok(attachments::snapshot_attached(connection(store), scope, ALL));
  for (const auto& [table, rows] : before) EXPECT_EQ(rows.size(), 2u) << table;

  // An empty scope must mean nothing rather than everything, so the three notes of Ann, her birth
  // and Bo are still there.
  ok(attachments::purge(connection(store), {}));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note"), 3);
  ok(attachments::purge(connection(store), scope));
  for (const char* table :
       {"note", "citation_link", "media_link", "tag_link", "task", "web_link"}) {
    // Counts cannot be negative, so a sum of 0 proves that both the person and the fact have lost
    // their rows.
    EXPECT_EQ(rows_on(table, "person", ann) + rows_on(table, "fact", birth), 0) << table;
    EXPECT_EQ(rows_on(table, "person", bo), 1) << table;
  }
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact"), 1);
  // This reads the id of the one remaining row, which is meaningful only because the line before
  // checks that a single fact is left.
  EXPECT_EQ(count_of("SELECT id FROM fact"), kept);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person"), 2);  // people are the caller's to delete
}

TEST_F(Attachments, RetargetingMovesOnlyRowsBothKindsAllow) {
  const std::int64_t tag = exec_id("INSERT INTO tag(name) VALUES('t')");
  const std::int64_t item = media("a.jpg");
  const std::int64_t source = ok(store.create_master_source(test::titled("B")));
  const std::int64_t citation = citation_of(source);
  const std::int64_t from = add_fact(test::person_target(ann), "BIRT", "1900");
  const std::int64_t to = add_fact(test::person_target(ann), "BAPM", "1900");
  attach_all("fact", from, tag, item, citation);
  // Source and destination are of the same kind, so no table is skipped and all six rows move.
  ok(attachments::retarget_attached(connection(store), {LinkTargetKind::Fact, from},
                                    {LinkTargetKind::Fact, to}, ALL));
  for (const char* table : {"note", "citation_link", "media_link", "tag_link", "task", "web_link"})
    EXPECT_EQ(rows_on(table, "fact", to), 1) << table;

  // From a person to a master source only media links, tasks and web links can follow.
  attach_all("person", bo, tag, item, citation);
  // Rows in tables that do not take a master source are no error: the call succeeds and leaves
  // them on Bo, as the second loop below checks.
  ok(attachments::retarget_attached(connection(store), {LinkTargetKind::Person, bo},
                                    {LinkTargetKind::MasterSource, source}, ALL));
  for (const char* table : {"media_link", "task", "web_link"})
    EXPECT_EQ(rows_on(table, "master_source", source), 1) << table;
  for (const char* table : {"note", "citation_link", "tag_link"})
    EXPECT_EQ(rows_on(table, "person", bo), 1) << table;

  // Places carry only tasks and web links.
  attach("task", "place", 1, ", text", ", 't'");
  // No web link is attached here, so the call also has to succeed when a listed table has nothing
  // to move.
  ok(attachments::retarget_attached(connection(store), {LinkTargetKind::Place, 1},
                                    {LinkTargetKind::Place, 2}, attachments::TASKS_AND_WEB_LINKS));
  EXPECT_EQ(rows_on("task", "place", 2), 1);
}

TEST_F(Attachments, TheIgnoringVariantLeavesDuplicatesBehindForDeletion) {
  // Ann and Bo cite the same citation, so moving Ann's link would give Bo a second, identical one.
  // Her note has no such counterpart and is free to move.
  const std::int64_t citation = citation_of(ok(store.create_master_source(test::titled("B"))));
  attach("citation_link", "person", ann, ", citation_id", ", " + std::to_string(citation));
  attach("citation_link", "person", bo, ", citation_id", ", " + std::to_string(citation));
  attach("note", "person", ann, ", text", ", 'n'");
  const LinkTarget from{LinkTargetKind::Person, ann};
  const LinkTarget to{LinkTargetKind::Person, bo};
  EXPECT_FALSE(attachments::retarget_attached(connection(store), from, to, ALL));
  EXPECT_EQ(rows_on("note", "person", ann), 1);  // the failed move left nothing half done
  // The note moves while the clashing link stays on Ann. The deletion has to come after this step,
  // or it would take the note as well.
  ok(attachments::retarget_attached_or_ignore(connection(store), from, to, ALL));
  EXPECT_EQ(rows_on("citation_link", "person", ann), 1);
  EXPECT_EQ(rows_on("note", "person", bo), 1);
  ok(attachments::delete_attached(connection(store), std::vector<LinkTarget>{from}, ALL));
  EXPECT_EQ(rows_on("citation_link", "person", ann), 0);
  // Bo still has the link he started with, so the citation survives the merge exactly once.
  EXPECT_EQ(rows_on("citation_link", "person", bo), 1);
}

// The id 4 is used under several kinds and a repository task sits on id 5, so a query that matched
// on id alone or on kind alone would pick up rows that must stay.
TEST_F(Attachments, RecordsOfEveryKindAreImagedAndDeletedByTheirOwnRows) {
  attach("task", "place", 4, ", text", ", 'place task'");
  attach("web_link", "master_source", 4, ", url", ", 'u'");
  attach("task", "person", 4, ", text", ", 'person task'");
  attach("task", "repository", 5, ", text", ", 'other repository'");
  const std::vector<LinkTarget> records = {{LinkTargetKind::Place, 4},
                                           {LinkTargetKind::MasterSource, 4},
                                           {LinkTargetKind::Repository, 4}};
  const RowImages image = ok(
      attachments::snapshot_attached(connection(store), records, attachments::TASKS_AND_WEB_LINKS));
  // These sizes are asserted, not just expected, because the lines below index into the image and
  // would fail badly on a missing table or an empty list.
  ASSERT_EQ(image.size(), 2u);
  ASSERT_EQ(image.at("task").size(), 1u);
  EXPECT_EQ(image.at("task")[0].at("text"), "place task");
  EXPECT_EQ(image.at("web_link").size(), 1u);
  ok(attachments::delete_attached(connection(store), records, attachments::TASKS_AND_WEB_LINKS));
  EXPECT_EQ(text_of("SELECT group_concat(text, '|') FROM task ORDER BY id"),
            "person task|other repository");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM web_link"), 0);
}

TEST_F(Attachments, ExchangeSnapshotImagesTheKeptGedcomOfEachTarget) {
  const std::int64_t first = couple(ann, bo);
  const std::int64_t wedding = add_fact({LinkTargetKind::Relationship, first}, "MARR", "1920");
  set_extra("relationship", first, "r");
  set_extra("fact", wedding, "f");
  set_extra("person", bo, "not in scope");
  const RowImages image = ok(attachments::exchange_snapshot(
      connection(store), ok(attachments::relationship_scope(connection(store), first))));
  // Bo's setting is left out because a couple's scope does not include its partners. The fact's
  // row comes first although the scope lists the couple first, which fits an order by setting
  // name.
  ASSERT_EQ(image.at("setting").size(), 2u);
  EXPECT_EQ(image.at("setting")[0].at("name"), "gedcom-extra:fact:" + std::to_string(wedding));
  EXPECT_EQ(image.at("setting")[1].at("name"),
            "gedcom-extra:relationship:" + std::to_string(first));
}

TEST_F(Attachments, CountsFollowTheKindOfRecord) {
  const std::int64_t source = ok(store.create_master_source(test::titled("B")));
  const std::int64_t citation = citation_of(source);
  // The second citation of the source, with its id unused, is there to make the source's last
  // count 2.
  citation_of(source);
  const std::int64_t item = media("a.jpg");
  attach("note", "person", ann, ", text", ", 'n'");
  attach("citation_link", "person", ann, ", citation_id", ", " + std::to_string(citation));
  attach("media_link", "person", ann, ", media_item_id", ", " + std::to_string(item));
  attach("task", "person", ann, ", text, complete", ", 'done', 1");
  attach("task", "person", ann, ", text", ", 'open'");
  attach("web_link", "person", ann, ", url", ", 'u'");
  attach("record_note", "master_source", source, ", text", ", 'n'");
  attach("media_link", "master_source", source, ", media_item_id", ", " + std::to_string(item));
  attach("task", "place", 4, ", text", ", 't'");
  attach("record_note", "repository", 9, ", text", ", 'n'");

  struct Case {
    LinkTarget target;
    // In the order of the values: notes, open tasks, all tasks, web links, media links, citations.
    // Ann's {1, 1, 2, 1, 1, 1} has one open task out of two. For a source or repository the first
    // number comes from record_note, and for a source the last counts its own citations. The
    // citation's zeros show that Ann's link to it is not counted as something attached to it.
    AttachmentCounts counts;
  } cases[] = {
      {{LinkTargetKind::Person, ann}, {1, 1, 2, 1, 1, 1}},
      {{LinkTargetKind::MasterSource, source}, {1, 0, 0, 0, 1, 2}},
      {{LinkTargetKind::Citation, citation}, {0, 0, 0, 0, 0, 0}},
      {{LinkTargetKind::Repository, 9}, {1, 0, 0, 0, 0, 0}},
      {{LinkTargetKind::Place, 4}, {0, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ok(attachments::attachment_counts(connection(store), c.target)), c.counts)
        << kvr_core::model::link_target_kind_code(c.target.kind);
}

}  // namespace
}  // namespace kvr_store
