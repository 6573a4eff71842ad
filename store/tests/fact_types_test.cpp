/*
 * Saving, listing, deleting and ensuring fact types are exercised against a real store, with
 * outcomes read back through plain SQL. User edits go through tools::save_fact_type, where an
 * absent tag means add and a given tag means edit, and through delete_fact_type; both leave a
 * labelled op_history step that history::undo can reverse. ensure_fact_type finds or adds a type
 * without touching the journal. The tests share one person, Ann, whose facts put a type in use.
 * Whole-table snapshots taken before and after show that a refused call or a full undo leaves no
 * trace.
 */
#include "kvr_store/facts/fact_types.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using tools::FactTypeInput;

class FactTypes : public test::EditTest {
 protected:
  // Passing no tag selects the add path, and the returned text is the tag that save_fact_type made
  // from the name. Later calls need that tag to edit or delete the type.
  std::string add(const std::string& name, const std::string& fact_class = "person_event",
                  std::optional<std::string> sentence = std::nullopt) {
    return ok(tools::save_fact_type(store, std::nullopt, {name, fact_class, sentence}));
  }
  // An absent value comes back as the text NULL, so cleared columns can be compared with plain
  // strings. The name and tag are pasted into the SQL unescaped, so neither may contain a quote.
  std::string column(const std::string& tag, const std::string& name) {
    return optional_text_of("SELECT " + name + " FROM fact_type WHERE tag='" + tag + "'")
        .value_or("NULL");
  }
  // Taking the lowest id makes the choice repeatable when a class has several built-in types.
  std::string builtin_of(const std::string& fact_class) {
    return text_of("SELECT tag FROM fact_type WHERE custom=0 AND class='" + fact_class +
                   "' ORDER BY id LIMIT 1");
  }
  // One call adds one fact on Ann, so calling it twice gives a usage of 2.
  void use(const std::string& tag) { add_fact(test::person_target(ann), tag); }
  // This runs while the fixture is constructed, after its base, so the store must already be open
  // at that point.
  std::int64_t ann = add_person("Ann", "Lee");
};

TEST_F(FactTypes, SaveChecksInTheirOrderAndWritesNothing) {
  const std::string before =
      records_and_journal() + test::table_state(connection(store), {"fact_type"});
  struct Case {
    std::optional<std::string> tag;
    FactTypeInput input;
    const char* message;
  };
  // Several inputs break two rules at once, which fixes the order of checks. The first has a blank
  // name and a bad class and reports the name; the fourth has a taken name and an unknown tag and
  // reports the name. "  bIRTH " shows that names are trimmed and compared without case, while the
  // message quotes the trimmed text as typed. A type is no duplicate of itself, so BIRT with
  // "birth" gets as far as the built-in rule, which refuses even a change of case.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, {" \t", "no_class", {}}, "Enter a fact name"},
           {std::nullopt,
            {"Guild", "person_thing", {}},
            "Unknown fact type \u201cperson_thing\u201d"},
           {std::nullopt,
            {"  bIRTH ", "person_event", {}},
            "A fact named \u201cbIRTH\u201d already exists"},
           {"_NOPE",
            {"Birth", "person_event", {}},
            "A fact named \u201cBirth\u201d already exists"},
           {"_NOPE", {"Guild", "person_event", {}}, "That fact type no longer exists"},
           {"BIRT",
            {"birth", "person_event", {}},
            "Built-in facts keep their name and type; only the sentence can change"},
           {"BIRT",
            {"Birth", "person_attribute", {}},
            "Built-in facts keep their name and type; only the sentence can change"},
       }) {
    EXPECT_EQ(error_text(tools::save_fact_type(store, c.tag, c.input)), c.message) << c.input.name;
  }
  // One comparison after the whole loop is enough, because any write by an earlier case would
  // still show here.
  EXPECT_EQ(records_and_journal() + test::table_state(connection(store), {"fact_type"}), before);
}

TEST_F(FactTypes, NewTypesGetTagsFromTheirNames) {
  struct Case {
    const char* name;
    const char* tag;
  };
  // A tag is an underscore and up to twelve upper-cased ASCII letters of the name: "Military
  // service 1914" stops at MILITARYSERV. A taken tag gets a number after the twelve letters. The
  // accented first letter is dropped rather than converted, and a name with no usable letter falls
  // back to _FACT.
  for (const Case& c :
       {Case{"Military service 1914", "_MILITARYSERV"},
        Case{"Military Service (Navy)", "_MILITARYSERV1"}, Case{"\u00C9migration", "_MIGRATION"},
        Case{"\u2014", "_FACT"}, Case{"---", "_FACT1"}}) {
    EXPECT_EQ(add(c.name), c.tag) << c.name;
  }
  EXPECT_EQ(column("_MIGRATION", "category"), "Custom");
  EXPECT_EQ(count_of("SELECT custom FROM fact_type WHERE tag='_MIGRATION'"), 1);
  // The lowest seq belongs to the first add, so creating Ann in the fixture left no history step
  // before it.
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq LIMIT 1"),
            "Add fact Military service 1914");
}

TEST_F(FactTypes, AddAndEditAreUndoable) {
  const std::string before = test::table_state(connection(store), {"fact_type"});
  const std::string tag = add("  Guild  ", "person_event", "  [person] joined a guild ");
  EXPECT_EQ(column(tag, "name"), "Guild");
  EXPECT_EQ(column(tag, "sentence_format"), "[person] joined a guild");
  // Changing just the case of its own name is allowed for a custom type, and the tag stays the
  // same although the name and class change. The blank sentence is stored as NULL, not as a space.
  EXPECT_EQ(ok(tools::save_fact_type(store, tag, {"guild", "person_attribute", " "})), tag);
  EXPECT_EQ(column(tag, "name"), "guild");
  EXPECT_EQ(column(tag, "class"), "person_attribute");
  EXPECT_EQ(column(tag, "sentence_format"), "NULL");
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1"), "Edit fact guild");
  // Each save is one undo step: the first undo brings back "Guild", the second removes the type.
  ok(history::undo(connection(store)));
  EXPECT_EQ(column(tag, "name"), "Guild");
  ok(history::undo(connection(store)));
  EXPECT_EQ(test::table_state(connection(store), {"fact_type"}), before);
}

TEST_F(FactTypes, BuiltInTypesChangeOnlyTheirSentence) {
  EXPECT_EQ(ok(tools::save_fact_type(store, "BIRT", {"Birth", "person_event", ""})), "BIRT");
  EXPECT_EQ(column("BIRT", "sentence_format"), "NULL");
  // Every class of the built-in table is accepted, so these types' sentences can be edited too.
  for (const char* fact_class :
       {"person_contact", "person_identifier", "person_lds", "relationship_lds"}) {
    // The type's own stored name and class are passed back, since any difference would be refused
    // for a built-in type.
    const std::string tag = builtin_of(fact_class);
    const std::string name = column(tag, "name");
    EXPECT_EQ(ok(tools::save_fact_type(store, tag, {name, fact_class, "[person] x"})), tag);
    EXPECT_EQ(column(tag, "sentence_format"), "[person] x") << fact_class;
  }
}

TEST_F(FactTypes, ATypeInUseKeepsItsSide) {
  const std::string tag = add("Guild");
  use(tag);
  // Event to attribute stays on the person side, so the fact in use does not block it. The next
  // call would turn a person's fact into a shared one and is refused.
  EXPECT_EQ(ok(tools::save_fact_type(store, tag, {"Guild", "person_attribute", {}})), tag);
  EXPECT_EQ(error_text(tools::save_fact_type(store, tag, {"Guild", "relationship_event", {}})),
            "Guild is used by 1 fact(s); it cannot change between individual and shared facts");
  const std::string unused = add("Feud");
  EXPECT_EQ(ok(tools::save_fact_type(store, unused, {"Feud", "relationship_event", {}})), unused);
}

TEST_F(FactTypes, DeleteRefusesBuiltInAndUsedTypes) {
  const std::string used = add("Guild");
  use(used);
  const std::string unused = add("Feud");
  // Taken after both adds, so the undo at the end must bring Feud back with the same row contents.
  const std::string before = test::table_state(connection(store), {"fact_type"});
  const std::string baptism = column("BAPM", "name");
  EXPECT_EQ(error_text(tools::delete_fact_type(store, "BAPM")),
            baptism + " is a built-in fact and cannot be deleted");
  EXPECT_EQ(error_text(tools::delete_fact_type(store, used)),
            "Guild is used by 1 fact(s). Delete or change those facts first.");
  EXPECT_EQ(error_text(tools::delete_fact_type(store, "_NOPE")), "That fact type no longer exists");
  ok(tools::delete_fact_type(store, unused));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact_type WHERE tag='" + unused + "'"), 0);
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1"), "Delete fact Feud");
  ok(history::undo(connection(store)));
  EXPECT_EQ(test::table_state(connection(store), {"fact_type"}), before);
}

TEST_F(FactTypes, ListShowsUsageWithoutNameAndSexInNameOrder) {
  // The lower-case name tests the ordering: by bytes, "a" would sort after every capital letter,
  // yet this type must come first.
  const std::string tag = add("aardvark hunt");
  use(tag);
  use(tag);
  const auto types = ok(tools::fact_type_usage(store));
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0].tag, tag);
  EXPECT_EQ(types[0].usage, 2);
  EXPECT_TRUE(types[0].custom);
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_NE(types[i].tag, "NAME");
    EXPECT_NE(types[i].tag, "SEX");
    if (i > 0) {
      // Equal names are allowed to be neighbours, hence less-or-equal.
      EXPECT_LE(kvr_core::unicode::ascii_lower(types[i - 1].name),
                kvr_core::unicode::ascii_lower(types[i].name));
    }
  }
}

TEST_F(FactTypes, EnsureFindsTheSideAndAddsSilently) {
  const std::string journal = test::table_state(connection(store), test::JOURNAL_TABLES);
  const std::string attribute = builtin_of("person_attribute");
  const std::string name = column(attribute, "name");
  const std::int64_t types = count_of("SELECT COUNT(*) FROM fact_type");
  // An attribute is found although an event was asked for: the match needs the same side, person
  // or relationship, not the same class.
  EXPECT_EQ(ok(tools::ensure_fact_type(store, " " + name + " ", "person_event")), attribute);
  EXPECT_EQ(ok(tools::ensure_fact_type(store, "marriage", "relationship_attribute")), "MARR");
  // A built-in type wins over a custom one of the same name, whatever their ids.
  exec_id(
      "INSERT INTO fact_type(id, tag, name, class, custom) "
      "VALUES(0, '_OCC', 'Occupation', 'person_event', 1)");
  EXPECT_EQ(ok(tools::ensure_fact_type(store, "Occupation", "person_event")), "OCCU");
  // The extra row is the one inserted by hand; the three ensure calls before this added nothing.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact_type"), types + 1);

  // The first call adds the type with the requested class. The second finds it despite the case
  // and class and leaves it a person_identifier. The third asks for the relationship side, where
  // no Guild exists, so a second type of that name is added with a numbered tag.
  EXPECT_EQ(ok(tools::ensure_fact_type(store, "Guild", "person_identifier")), "_GUILD");
  EXPECT_EQ(ok(tools::ensure_fact_type(store, "GUILD", "person_event")), "_GUILD");
  EXPECT_EQ(ok(tools::ensure_fact_type(store, "Guild", "relationship_event")), "_GUILD1");
  EXPECT_EQ(column("_GUILD", "sentence_format"), "NULL");
  EXPECT_EQ(column("_GUILD", "class"), "person_identifier");
  EXPECT_EQ(test::table_state(connection(store), test::JOURNAL_TABLES), journal);

  EXPECT_EQ(error_text(tools::ensure_fact_type(store, " ", "person_event")), "Enter a fact name");
  // The class is checked even though a type named Guild already exists.
  EXPECT_EQ(error_text(tools::ensure_fact_type(store, "Guild", "family_event")),
            "Unknown fact type \u201cfamily_event\u201d");
}

}  // namespace
}  // namespace kvr_store
