/*
 * Tests helpers that go from a record kind to its stored rows: checking that a target exists,
 * naming the table for notes, and imaging the settings kept for a record. The tests make the rows
 * they need through the fixture or the store, then call the helper, on the store's connection
 * where it takes one.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;

class Workflows : public test::EditTest {};

TEST_F(Workflows, ValidateTargetLooksInTheTableOfEachKind) {
  const std::int64_t person = add_person("Ann", "Lee");
  const std::int64_t fact = add_fact(test::person_target(person), "BIRT", "1900");
  const std::int64_t source = ok(store.create_master_source(test::titled("Book")));
  const std::int64_t item = media("a.jpg");
  const std::int64_t place = ok(store.find_or_create_place("Leeds")).value();
  // The same person on both sides will do, since only the existence of the relationship row
  // matters here.
  const std::int64_t relationship = couple(person, person);
  for (const LinkTarget target : {LinkTarget{LinkTargetKind::Person, person},
                                  {LinkTargetKind::Fact, fact},
                                  {LinkTargetKind::MasterSource, source},
                                  {LinkTargetKind::MediaItem, item},
                                  {LinkTargetKind::Place, place},
                                  {LinkTargetKind::Relationship, relationship}}) {
    EXPECT_TRUE(workflows::validate_target(connection(store), target));
    // Adding 100 must reach an id without a row in that kind's table, which holds while the tables
    // have few rows.
    EXPECT_EQ(
        error_text(workflows::validate_target(connection(store), {target.kind, target.id + 100})),
        "The selected record no longer exists in this tree");
  }
  // Ids of other tables do not count: media item 1 exists, repository 1 does not.
  EXPECT_FALSE(workflows::validate_target(connection(store), {LinkTargetKind::Repository, item}));
}

TEST_F(Workflows, NoteTablesAreTheFourRecordKindsExactlyAsWritten) {
  for (const char* code : {"citation", "repository", "media_item", "master_source"})
    EXPECT_EQ(ok(workflows::note_table(code)), code);
  // Matching is case-sensitive, so "Citation" is refused. The code goes into the message as given,
  // and the empty one leaves two spaces before "records".
  for (const char* code : {"person", "relationship", "fact", "place", "Citation", ""})
    EXPECT_EQ(error_text(workflows::note_table(code)),
              std::string("Notes cannot be attached to ") + code + " records");
}

TEST_F(Workflows, EnsureRecordExistsNamesTheRecord) {
  const std::int64_t source = ok(store.create_master_source(test::titled("Book")));
  EXPECT_TRUE(workflows::ensure_record_exists(connection(store), LinkTargetKind::MasterSource,
                                              source, "Source"));
  // The last argument opens the message, and source + 1 is free because this test makes a single
  // source.
  EXPECT_EQ(error_text(workflows::ensure_record_exists(
                connection(store), LinkTargetKind::MasterSource, source + 1, "Replacement source")),
            "Replacement source no longer exists");
}

TEST_F(Workflows, ExchangeSnapshotImagesOnlyTheRecordsKeptGedcom) {
  // No fact is created in this test, so the image holds the setting table alone, with the row
  // named for fact 7 and not the one for fact 8.
  set_extra("fact", 7, "kept");
  set_extra("fact", 8, "other");
  const RowImages image =
      ok(workflows::exchange_snapshot(connection(store), LinkTargetKind::Fact, 7));
  ASSERT_EQ(image.size(), 1u);
  ASSERT_EQ(image.at("setting").size(), 1u);
  EXPECT_EQ(image.at("setting")[0].at("name"), "gedcom-extra:fact:7");
  // Same id, other kind: the setting key is still there with an empty list, so at() does not
  // throw.
  EXPECT_EQ(
      ok(workflows::exchange_snapshot(connection(store), LinkTargetKind::Person, 7)).at("setting"),
      std::vector<RowImage>{});
}

}  // namespace
}  // namespace kvr_store
