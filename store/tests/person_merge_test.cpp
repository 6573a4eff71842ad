/*
 * Checks deleting a person, merging a duplicate into a kept person, and previewing such a merge.
 * The tests build a small family through the store, run the edit, and read the tables back with
 * short SQL queries. Successful edits are checked for what happens to links, facts, citations,
 * media, web links and names, and two of them run inside undoable. Refused edits are checked by
 * comparing a snapshot from records_and_journal taken before the call with one taken after it, so
 * a stray row or a stray journal entry would fail the test.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using editing::MergeResult;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;
using test::person_target;

// ann and bo are member initialisers that use the store, so the EditTest constructor must have
// made it usable first. GoogleTest builds a new fixture for each test, so both start without links
// or facts.
class PersonMerge : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bo = add_person("Bo", "Lee");

  // Lists a child's links as relationship:preferred in link id order, for example 4:1,7:0. The
  // inner query sets the order before the rows are joined. group_concat gives NULL for no rows,
  // which COALESCE turns into an empty string, so a child without links compares equal to "".
  std::string links_of(std::int64_t child_id) {
    return text_of(
        "SELECT COALESCE(group_concat(relationship_id || ':' || preferred), '') FROM "
        "(SELECT * FROM child_link WHERE child_id=" +
        std::to_string(child_id) + " ORDER BY id)");
  }
  std::int64_t cite(std::int64_t source, LinkTarget target) {
    return ok(store.create_citation({source, "p. 1", std::nullopt, std::nullopt, target, 1}));
  }
};

// Deleting ann takes her couple with bo away, along with its marriage and note. cy had only that
// couple and ends with no link. di also has a step link to the other couple, and that link must
// become the preferred one.
TEST_F(PersonMerge, DeletingAParentHandsEachChildItsNextLink) {
  const std::int64_t cy = add_person("Cy", "Lee");
  const std::int64_t di = add_person("Di", "Lee");
  const std::int64_t family = couple(ann, bo);
  const std::int64_t other = couple(bo, add_person("Eve", "Ray"));
  ok(store.add_child_to_relationship(family, cy, "birth"));
  ok(store.add_child_to_relationship(family, di, "birth"));
  ok(store.add_child_to_relationship(other, di, "step"));
  add_fact({LinkTargetKind::Relationship, family}, "MARR", "1920");
  attach("note", "relationship", family, ", text", ",'wed'");
  add_fact(person_target(ann), "BIRT", "1900");
  set_extra("person", ann, "1 _X y");

  undoable([&] { ok(editing::delete_person(store, ann)); });
  EXPECT_EQ(last_label(), "delete_person|Delete person|[" + std::to_string(ann) + "]");
  EXPECT_EQ(links_of(cy), "");
  EXPECT_EQ(links_of(di), std::to_string(other) + ":1");
  // Of the three tables only relationship starts with r, and one row must remain there: the couple
  // of bo and Eve. fact and note must be empty.
  for (const char* table : {"fact", "note", "relationship"})
    EXPECT_EQ(count_of(std::string("SELECT COUNT(*) FROM ") + table), table[0] == 'r' ? 1 : 0)
        << table;

  // The second delete finds nobody, and must add neither a row nor a journal entry.
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(editing::delete_person(store, ann)), "person not found");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(PersonMerge, MergingTwoFamiliesOfOneSpouseIsOneUndoableEdit) {
  // Ann and her duplicate Ann2 each have a family with Bo.
  const std::int64_t dup = add_person("Ann", "Lee");
  const std::int64_t kept_family = couple(ann, bo);
  // The partners are given in the opposite order from the kept family, so the merge has to
  // recognise the same couple whichever side bo is on.
  const std::int64_t dup_family = couple(bo, dup);
  const std::int64_t cy = add_person("Cy", "Lee");
  const std::int64_t di = add_person("Di", "Lee");
  ok(store.add_child_to_relationship(kept_family, cy, "birth"));
  ok(store.add_child_to_relationship(dup_family, cy, "birth"));
  ok(store.add_child_to_relationship(dup_family, di, "birth"));
  // cy is in both families, and his preferred link is moved to the one that will disappear. The
  // merge must carry that preference over to his link with the kept family.
  ok(store.update_child_link_row(cy, dup_family, std::nullopt, std::nullopt, std::nullopt, true));
  add_fact({LinkTargetKind::Relationship, dup_family}, "MARR", "1920");

  const std::int64_t source = ok(store.create_master_source(test::titled("Census")));
  const std::int64_t kept_birth = add_fact(person_target(ann), "BIRT", "1900", "Leeds");
  const std::int64_t dup_birth = add_fact(person_target(dup), "BIRT", "1900", "Leeds");
  add_fact(person_target(dup), "BIRT", "1901");
  cite(source, {LinkTargetKind::Fact, dup_birth});
  // Both occupations are added with true as the last argument, yet after the merge only the kept
  // person's is preferred.
  add_fact(person_target(ann), "OCCU", std::nullopt, std::nullopt, true);
  add_fact(person_target(dup), "OCCU", "1930", std::nullopt, true);
  const std::int64_t photo = media("dup.jpg");
  attach("media_link", "person", dup, ", media_item_id, portrait",
         "," + std::to_string(photo) + ",1");
  attach("web_link", "person", ann, ", url", ",'https://a.example'");
  attach("web_link", "person", dup, ", url", ",'https://a.example'");
  attach("web_link", "person", dup, ", url", ",'https://b.example'");

  MergeResult result;
  undoable([&] { result = ok(editing::merge_persons(store, ann, dup)); });
  EXPECT_EQ(last_label(),
            "merge_person|Merge person|[" + std::to_string(ann) + "," + std::to_string(dup) + "]");
  // The 1900 birth in Leeds matches a kept fact and is dropped. The 1901 birth and the 1930
  // occupation move, which makes two; the marriage changes its target too but is not in that
  // count. Only di counts as a moved child, since cy was already in the kept family. No spouse
  // link moves because the duplicate's couple is folded into the kept one.
  EXPECT_EQ(result.dropped_duplicate_facts, 1);
  EXPECT_EQ(result.moved_facts, 2);
  EXPECT_EQ(result.moved_children, 1);
  EXPECT_EQ(result.moved_media, 1);
  EXPECT_EQ(result.moved_names, 1);
  EXPECT_EQ(result.moved_spouse_links, 0);

  // The duplicate family is folded into the kept one: each child once, preferred where it was.
  EXPECT_EQ(links_of(cy), std::to_string(kept_family) + ":1");
  EXPECT_EQ(links_of(di), std::to_string(kept_family) + ":1");
  EXPECT_EQ(text_of("SELECT CAST(target_id AS TEXT) FROM fact WHERE tag='MARR'"),
            std::to_string(kept_family));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM relationship"), 1);
  // The identical birth is dropped, its citation moved to the kept one; one preferred each.
  EXPECT_EQ(text_of("SELECT CAST(target_id AS TEXT) FROM citation_link"),
            std::to_string(kept_birth));
  // In id order these are the kept birth, the 1901 birth, the kept occupation and the duplicate's
  // occupation.
  EXPECT_EQ(text_of("SELECT group_concat(tag || preferred) FROM (SELECT * FROM fact WHERE "
                    "target_kind='person' ORDER BY id)"),
            "BIRT1,BIRT0,OCCU1,OCCU0");
  EXPECT_EQ(count_of("SELECT portrait FROM media_link"), 1);
  EXPECT_EQ(text_of("SELECT group_concat(url) FROM (SELECT * FROM web_link ORDER BY url)"),
            "https://a.example,https://b.example");
  // The duplicate's name arrives as an alternate that is not preferred, even though its text
  // equals the kept name.
  EXPECT_EQ(text_of("SELECT group_concat(kind || preferred) FROM (SELECT * FROM person_name "
                    "WHERE person_id=" +
                    std::to_string(ann) + " ORDER BY id)"),
            "primary1,alternate0");
}

// Both persons have parents before the merge. The duplicate's link is copied to ann with preferred
// 0, because her own link already holds the 1 and a child should not end up with two preferred
// links.
TEST_F(PersonMerge, ACopiedParentLinkIsPreferredOnlyWhenTheKeptHasNone) {
  const std::int64_t dup = add_person("Ann", "Lee");
  const std::int64_t first = couple(bo, add_person("Eve", "Ray"));
  const std::int64_t second = couple(add_person("Fay", "Ray"), add_person("Gus", "Ray"));
  ok(store.add_child_to_relationship(first, ann, "birth"));
  ok(store.add_child_to_relationship(second, dup, "birth"));
  const auto result = ok(editing::merge_persons(store, ann, dup));
  EXPECT_EQ(result.moved_parent_links, 1);
  EXPECT_EQ(links_of(ann), std::to_string(first) + ":1," + std::to_string(second) + ":0");
}

TEST_F(PersonMerge, RefusedMergesWriteNothing) {
  const std::int64_t kid = add_person("Cy", "Lee");
  const std::int64_t grandchild = add_person("Di", "Lee");
  const std::int64_t family = couple(ann, bo);
  child(kid, family);
  child(grandchild, couple(kid, add_person("Eve", "Ray")));
  struct Case {
    std::int64_t keep;
    std::int64_t duplicate;
    std::string message;
  };
  // The ancestor check is tried over two generations, with ann as the duplicate, and over one,
  // with the descendant as the duplicate, so it must look in both directions and beyond direct
  // parents. The messages name the duplicate first and the kept person second.
  const Case cases[] = {
      {ann, ann, "cannot merge a person with themselves"},
      {ann, 999, "person not found"},
      {999, ann, "person not found"},
      {ann, bo,
       "Cannot merge Bo Lee into Ann Lee: they are partners in couple #" + std::to_string(family) +
           ". Remove that couple first."},
      {grandchild, ann,
       "Cannot merge Ann Lee into Di Lee: one is an ancestor of the other. "
       "Remove or correct the parent link first."},
      {kid, grandchild,
       "Cannot merge Di Lee into Cy Lee: one is an ancestor of the other. "
       "Remove or correct the parent link first."},
  };
  const std::string before = records_and_journal();
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(editing::merge_persons(store, c.keep, c.duplicate)), c.message);
    EXPECT_EQ(records_and_journal(), before) << c.message;
  }
  // A statement that fails part-way takes the whole merge back.
  const std::int64_t dup = add_person("Ann", "Lee");
  add_fact(person_target(dup), "BIRT", "1900");
  // Taken after the new person and fact are added, so the comparison covers the merge alone. The
  // merge must update person_name to move the duplicate's name, and the refusal set up next makes
  // that fail.
  const std::string ready = records_and_journal();
  refuse_writes("person_name", "UPDATE");
  EXPECT_FALSE(editing::merge_persons(store, ann, dup));
  EXPECT_EQ(records_and_journal(), ready);
}

// The duplicate counts describe bo alone: one fact, one couple, one child. The fact warning
// depends on both persons having facts, not on equal ones: 1900 and 1901 differ and it still
// appears. The first preview has no conflicts because neither person has a fact or a couple yet.
TEST_F(PersonMerge, ThePreviewCountsBothAndWarnsOfWhatTheyShare) {
  EXPECT_EQ(error_text(editing::merge_preview(store, ann, ann)),
            "cannot merge a person with themselves");
  auto preview = ok(editing::merge_preview(store, ann, bo));
  EXPECT_TRUE(preview.conflicts.empty());
  add_fact(person_target(ann), "BIRT", "1900");
  add_fact(person_target(bo), "BIRT", "1901");
  const std::int64_t cy = add_person("Cy", "Ray");
  child(add_person("Ed", "Ray"), couple(bo, cy));
  couple(ann, add_person("Di", "Ray"));
  preview = ok(editing::merge_preview(store, ann, bo));
  EXPECT_EQ(preview.keep.display_name, "Ann Lee");
  EXPECT_EQ(preview.duplicate_facts, 1);
  EXPECT_EQ(preview.duplicate_spouse_links, 1);
  EXPECT_EQ(preview.duplicate_children, 1);
  EXPECT_EQ(preview.conflicts,
            (std::vector<std::string>{
                "both persons have spouse links; shared relationships may already exist",
                "both persons have facts; identical facts will be dropped from the duplicate"}));
}

}  // namespace
}  // namespace kvr_store
