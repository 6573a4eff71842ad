// Every edit command of people, couples, tasks, events, facts and notes leaves one undo entry
// and one "tree-changed", and undo and redo bring back every row as it was.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store/facts/historical.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using kivora_app::test_calls::EditTree;
using kvr_core::model::LinkTargetKind;
namespace editing = kvr_store::editing;

// The records every case may use, made straight in the store.
struct Family {
  // Ids of rows in the store, filled in by make_family; 0 means not made yet.
  std::int64_t father = 0, mother = 0, child = 0, other = 0, keep = 0, duplicate = 0;
  std::int64_t couple = 0, second_couple = 0, lone_couple = 0;
  std::int64_t fact = 0, second_fact = 0, note = 0, task = 0, event = 0;
  // Must match the id written out in the SQL of make_family.
  static constexpr std::int64_t MEDIA = 5;
};

// Builds the starting state for one case. Each record is there because some command needs
// something to change, so dropping one can leave a case with nothing to do.
Family make_family(EditTree& t) {
  Family f;
  f.father = t.person("Hans", "Berg");
  f.mother = t.person("Else", "Berg");
  f.child = t.person("Ida", "Berg");
  f.other = t.person("Ole", "Dahl");
  f.keep = t.person("Karl", "Hansen");
  // Same name as the person to keep. The couple and the birth fact added below give the merge more
  // to carry over than a bare person.
  f.duplicate = t.person("Karl", "Hansen");
  t.store([&](kvr_store::Store& s) {
    f.couple = *editing::set_parents(s, f.child, f.father, f.mother, "birth");
    // The father's second couple, without which set_spouse_order would have nothing to reorder.
    f.second_couple = *editing::link_spouse(s, f.father, f.duplicate, "married");
    // A couple with one partner only, for the command that deletes a relationship.
    f.lone_couple = *editing::link_spouse(s, f.other, std::nullopt, "");
    kvr_store::FactInput birth;
    birth.owner = {LinkTargetKind::Person, f.child};
    birth.tag = "BIRT";
    birth.date_text = "1900";
    f.fact = *editing::add_fact(s, birth);
    // The same input is used three times with one field changed each time. The child ends up with
    // births in 1900 and 1901, so there is a second one to make preferred, and the duplicate
    // person gets the 1901 birth.
    birth.date_text = "1901";
    f.second_fact = *editing::add_fact(s, birth);
    birth.owner.id = f.duplicate;
    ASSERT_TRUE(editing::add_fact(s, birth));
    f.note = *editing::add_note_with(s, {LinkTargetKind::Person, f.child}, "Confirmed", "", false,
                                     "plain");
    f.task = *kvr_store::tasks::create(s, "Find the will", std::nullopt, 2, std::nullopt, 0);
    f.event =
        *kvr_store::historical::save(s, std::nullopt, {"Great Fire", 1728, 1729, "", "", false});
    ASSERT_TRUE(connection(s).execute(
        "INSERT INTO media_item (id, file_name, guid) VALUES (5, 'face.jpg', 'g-5')"));
    // The fixed id 7 is the one the set_record_note payload names.
    ASSERT_TRUE(
        connection(s).execute("INSERT INTO master_source (id, title) VALUES (7, 'Census')"));
  });
  // Has to follow set_parents, because it updates and lists the child links that exist at that
  // moment.
  t.links_to_review();
  return f;
}

// Turns one database value into text, with an overload for each kind of value the variant can
// hold. Text is put in quotes so that the text 1 differs from the number 1, and the text NULL from
// a missing value. Blobs are shown by their length alone.
struct Cell {
  std::string operator()(std::nullptr_t) const { return "NULL"; }
  std::string operator()(std::int64_t v) const { return std::to_string(v); }
  std::string operator()(double v) const { return fmt::format("{}", v); }
  std::string operator()(const std::string& v) const { return "'" + v + "'"; }
  std::string operator()(const kvr_store::sqlite::Blob& v) const {
    return fmt::format("blob({})", v.bytes.size());
  }
};

// Every row of every table an edit can touch, in rowid order. Left out: the journal itself, the
// change log, the id counters (undo does not hand ids back), the full-text index's own storage
// (its rows are read through the index) and the family order's key (it follows the person
// rows), the modified time that every change stamps, and the
// places: a place typed into a fact is kept in the place list when the fact is undone.
std::string tree_rows(EditTree& t) {
  std::string rows;
  t.store([&](kvr_store::Store& s) {
    std::vector<std::string> tables;
    // The table names come from the database itself, so a table added to the store later is
    // compared without a change here.
    ASSERT_TRUE(connection(s).query(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND "
        "name NOT IN ('op_history','change_log','place','person_family_key') AND name NOT LIKE "
        "'person_fts_%' ORDER BY name",
        {}, [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
          tables.push_back(*row.get_text(0));
          return {};
        }));
    for (const auto& table : tables) {
      rows += table + ":\n";
      // These two metadata keys are left out row by row, so that the other metadata is still
      // compared.
      const std::string where =
          table == "kvr_metadata" ? " WHERE key NOT IN ('modified_at','app_version')" : "";
      // Sorting by rowid makes two snapshots comparable as plain text. SQLite has no rowid for
      // tables declared WITHOUT ROWID, so such a table would make this query fail and has to be on
      // the list of names left out. An assertion here leaves only the lambda: the test is marked
      // as failed, but tree_rows still returns what it has gathered.
      ASSERT_TRUE(connection(s).query(
          fmt::format("SELECT * FROM \"{}\"{} ORDER BY rowid", table, where), {},
          [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
            for (int c = 0; c < row.column_count(); ++c) {
              rows += std::visit(Cell{}, row.value(c));
              rows += '|';
            }
            rows += '\n';
            return {};
          }))
          << table;
    }
  });
  return rows;
}

// The payload is a function because the ids in it are known only once the family of that test has
// been made.
struct Case {
  const char* command;
  std::function<std::string(const Family&)> payload;
};

std::string person_target(std::int64_t id) {
  return fmt::format(R"({{"kind":"person","id":{}}})", id);
}

// A local static, so the list is built on the first call, whether that comes from registering the
// tests or from running one. Tests refer to a case by its position.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"create_person",
       [](const Family&) {
         // One call that makes a person with birth, death, place and note; all of it must form a
         // single undo entry.
         return R"({"given":"Eva","surname":"Holm","sex":"F","birthDate":"1900",)"
                R"("deathDate":"1970","deathPlace":"Oslo","note":"From the census"})";
       }},
      {"create_person_quick",
       [](const Family&) { return R"({"given":"","surname":"","sex":"U"})"; }},
      {"save_person",
       [](const Family&) {
         // Without an id the command makes a new person; the next case passes an id and changes an
         // existing one.
         return R"({"input":{"names":[{"given":"Eva","surname":"Holm"}],"sex":"Female"}})";
       }},
      {"save_person",
       [](const Family& f) {
         return fmt::format(R"({{"id":{},"input":{{"names":[{{"given":"Ide"}}],"sex":"Female"}}}})",
                            f.child);
       }},
      {"delete_person", [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.child); }},
      {"force_delete_person",
       [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.father); }},
      {"merge_persons",
       [](const Family& f) {
         return fmt::format(R"({{"keep":{},"duplicate":{}}})", f.keep, f.duplicate);
       }},
      {"attach_relative",
       [](const Family& f) {
         // Makes a new person and links them to the couple in one call, so undo has to remove both
         // the person and the link.
         return fmt::format(
             R"({{"request":{{"person_id":{},"role":"child","relationship_id":{},)"
             R"("first":{{"name":"Per Berg","sex":"M"}},"nature":"birth","status":""}}}})",
             f.father, f.couple);
       }},
      {"set_person_portrait",
       [](const Family& f) {
         return fmt::format(R"({{"personId":{},"mediaId":{}}})", f.child, Family::MEDIA);
       }},
      {"set_parents",
       [](const Family& f) {
         return fmt::format(R"({{"childId":{},"fatherId":{},"motherId":{}}})", f.other, f.father,
                            f.mother);
       }},
      {"link_spouse",
       [](const Family& f) {
         return fmt::format(R"({{"personId":{},"spouseId":{},"status":"married"}})", f.other,
                            f.keep);
       }},
      {"update_relationship",
       [](const Family& f) {
         return fmt::format(R"({{"id":{},"status":"divorced","nature":"partner"}})", f.couple);
       }},
      {"delete_relationship",
       [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.lone_couple); }},
      {"add_child_to_relationship",
       [](const Family& f) {
         return fmt::format(R"({{"relationshipId":{},"childId":{}}})", f.couple, f.other);
       }},
      {"remove_child_link",
       [](const Family& f) {
         return fmt::format(R"({{"childId":{},"relationshipId":{}}})", f.child, f.couple);
       }},
      {"update_child_link",
       [](const Family& f) {
         return fmt::format(R"({{"childId":{},"relationshipId":{},"fatherNature":"step",)"
                            R"("childOrder":3,"preferred":false}})",
                            f.child, f.couple);
       }},
      {"mark_parent_nature_reviewed",
       [](const Family& f) {
         // The link is on the review list that links_to_review stored, so there is something to
         // mark.
         return fmt::format(R"({{"childId":{},"relationshipId":{}}})", f.child, f.couple);
       }},
      {"set_spouse_order",
       [](const Family& f) {
         // The reverse of the order in which the couples were made, so the call really changes the
         // order.
         return fmt::format(R"({{"personId":{},"relationshipIds":[{},{}]}})", f.father,
                            f.second_couple, f.couple);
       }},
      {"manage_relationships_apply",
       [](const Family& f) {
         // The mother's nature was set to "adopted" by links_to_review, so "step" is a real
         // change.
         return fmt::format(R"({{"keys":[{{"kind":"parent_child","relationship_id":{},)"
                            R"("child_id":{},"side":"mother"}}],"relType":"step"}})",
                            f.couple, f.child);
       }},
      {"create_task",
       [](const Family& f) {
         return fmt::format(R"({{"text":"Census","target":{},"dueDate":"2027"}})",
                            person_target(f.child));
       }},
      {"update_task",
       [](const Family& f) {
         // The task was made without a target, so completing it and giving it a person are both
         // changes.
         return fmt::format(R"({{"id":{},"complete":true,"target":{}}})", f.task,
                            person_target(f.child));
       }},
      {"delete_task", [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.task); }},
      {"save_historical_event",
       [](const Family&) { return R"({"input":{"name":"Moon landing","start_year":1969}})"; }},
      {"save_historical_event",
       [](const Family& f) {
         return fmt::format(R"({{"id":{},"input":{{"name":"Fire","start_year":1728,)"
                            R"("hidden":true}}}})",
                            f.event);
       }},
      {"delete_historical_event",
       [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.event); }},
      {"add_fact",
       [](const Family& f) {
         // No fact from make_family has a place, so this case brings a typed place into the tree,
         // which is why tree_rows has to leave the place table out.
         return fmt::format(R"({{"input":{{"owner":{},"tag":"RESI","place":" Bergen ,Norway "}}}})",
                            person_target(f.child));
       }},
      {"update_fact",
       [](const Family& f) {
         // The fact had no place before, so the new place alone already makes its row differ.
         return fmt::format(R"({{"id":{},"input":{{"owner":{},"tag":"BIRT","date_text":"x",)"
                            R"("place":"Oslo"}},"preserveDate":true}})",
                            f.fact, person_target(f.child));
       }},
      {"delete_fact", [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.fact); }},
      {"set_preferred_fact",
       [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.second_fact); }},
      {"save_death_fact",
       [](const Family& f) {
         // The father has no facts yet, so this adds his death rather than changing one.
         return fmt::format(R"({{"input":{{"owner":{},"tag":"DEAT","date_text":"1950"}}}})",
                            person_target(f.father));
       }},
      {"add_note",
       [](const Family& f) {
         return fmt::format(R"({{"target":{},"text":"Emigrated","format":"markup"}})",
                            person_target(f.child));
       }},
      {"delete_note", [](const Family& f) { return fmt::format(R"({{"id":{}}})", f.note); }},
      {"set_record_note",
       [](const Family&) { return R"({"kind":"master_source","id":7,"text":"Film 12"})"; }},
  };
  return all;
}

// The parameter is a position in cases().
class EditUndo : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EditUndo, OneEntryThatUndoAndRedoReplay) {
  const auto& c = cases()[GetParam()];
  // Every case gets a new tree and family, so cases cannot influence one another and may run in
  // any order.
  EditTree t;
  const auto family = make_family(t);
  // Events from the setup are dropped here, and the undo depth is read after the setup, so both
  // checks below measure the command alone.
  t.app.clear();
  const auto depth = t.undoable();
  const auto before = tree_rows(t);

  const auto answer = t.run("main", c.command, c.payload(family));
  ASSERT_TRUE(answer.ok) << answer.text;
  const auto after = tree_rows(t);
  // Catches a command that answers with success but does nothing; for such a case the undo and
  // redo comparisons would prove little.
  EXPECT_NE(after, before) << "nothing changed";
  // Exactly one entry: with none, the undo below would take back something from the setup, and
  // with two it would take back only half of the edit.
  EXPECT_EQ(t.undoable(), depth + 1);
  // Counted before undo and redo run, so events from those two cannot enter the count.
  EXPECT_EQ(t.tree_changes(), 1u);

  // Undo must give the very text taken before the command, and redo the one taken after it.
  // Comparing whole snapshots also catches changes in tables the command was not expected to
  // touch.
  ASSERT_TRUE(t.run("main", "undo").ok);
  EXPECT_EQ(tree_rows(t), before);
  ASSERT_TRUE(t.run("main", "redo").ok);
  EXPECT_EQ(tree_rows(t), after);
}

INSTANTIATE_TEST_SUITE_P(EveryEditCommand, EditUndo,
                         ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           // The position is part of the name because some commands, such as
                           // save_person, have more than one case and GoogleTest needs unique
                           // names.
                           return fmt::format("{}_{}", cases()[param.param].command, param.param);
                         });

}  // namespace
