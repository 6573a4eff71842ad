/*
 * The tests add notes to records through the store and read them back, or count rows by SQL on the
 * same connection. The first pins the order and the stored fields. The second pins that a refused
 * note leaves no row, whether the store turns it down or the database does.
 */
#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Note;
using test::error_text;
using test::ok;
using test::person_target;

using Notes = test::TreeTest;

TEST_F(Notes, AddedInOrderWithTheirFormat) {
  const auto id = add_person("Ann", "Lee");
  const auto owner = person_target(id);
  const auto first = ok(store.add_note_formatted(owner, "Research", "  keep  ", true, "plain"));
  const auto second = ok(store.add_note_formatted(owner, "", "", false, "markup"));
  const auto third = ok(store.add_note_formatted(owner, "", "x", false, "plain"));
  // Puts NULL where "x" was, so the read below shows that a NULL text comes back as an empty
  // string.
  ok(connection(store).execute("UPDATE note SET text = NULL WHERE id = ?1", {third}));

  EXPECT_EQ(ok(store.notes_for(owner)),
            (std::vector<Note>{{first, owner, "Research", "  keep  ", true, "plain"},
                               {second, owner, "", "", false, "markup"},
                               {third, owner, "", "", false, "plain"}}));
  // The same number under another kind finds nothing, so the kind is part of the lookup.
  EXPECT_TRUE(ok(store.notes_for({LinkTargetKind::Relationship, id})).empty());
}

TEST_F(Notes, RefusalsWriteNothing) {
  const auto id = add_person("Ann", "Lee");
  const auto fact = add_fact(person_target(id), "BIRT", "1900");
  const auto source = ok(store.create_master_source(test::titled("Census")));
  // Formats are matched exactly: a capital letter or a leading space is enough for a refusal.
  // Adding 100 to an id gives one that no row has.
  const struct {
    LinkTarget target;
    std::string format;
    std::string message;
  } cases[] = {
      {person_target(id), "Markup", "Unknown note format \u201cMarkup\u201d"},
      {person_target(id), " plain", "Unknown note format \u201c plain\u201d"},
      {person_target(id + 100), "plain", "The selected record no longer exists in this tree"},
      {{LinkTargetKind::Fact, fact + 100},
       "plain",
       "The selected record no longer exists in this tree"},
      {{LinkTargetKind::Relationship, 1},
       "plain",
       "The selected record no longer exists in this tree"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(store.add_note_formatted(c.target, "", "text", false, c.format)),
              c.message)
        << c.format;

  // This source exists and the format is known, so the refusal comes from the table's CHECK
  // constraint.
  const auto on_source =
      store.add_note_formatted({LinkTargetKind::MasterSource, source}, "", "t", false, "plain");
  ASSERT_FALSE(on_source);
  EXPECT_TRUE(on_source.error().message().starts_with("database: CHECK constraint failed"))
      << on_source.error().message();
  // Counted before the last call, which does add a note.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note"), 0);
  ok(store.add_note_formatted({LinkTargetKind::Fact, fact}, "", "t", false, "plain"));
}

}  // namespace
}  // namespace kvr_store
