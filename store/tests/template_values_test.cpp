/*
 * Checks the stored values behind source templates: how they are parsed and merged, when a
 * template may be deleted, what a source's state reports and how values move between a source and
 * its citations. The tests write links, legacy rows, conflicts and settings straight into the
 * tables, call one function and compare its result or the rows it left. Legacy rows hold values
 * that found no other place, and they matter again when a template is to be deleted.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/citations_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using source_templates::ValueMap;
using test::error_text;
using test::ok;
using test::person_target;
using test::table_state;
using test::titled;

class TemplateValues : public test::CitationTest {};

// Broken JSON and JSON of another kind give an empty map instead of an error, so a damaged column
// does not stop the caller.
TEST_F(TemplateValues, ParseValuesKeepsTextsAndDropsWhatIsNoObject) {
  for (const char* text : {"[1,2]", "", "not json", "\"x\"", "{\"a\":"})
    EXPECT_EQ(source_templates::parse_values(text), ValueMap{}) << text;
  // Null members are dropped, while numbers, booleans and arrays are kept as their JSON text: 2
  // becomes "2" and [1,true] stays as written.
  EXPECT_EQ(source_templates::parse_values(R"({"c":"x","a":null,"b":2,"d":[1,true],"e":true})"),
            (ValueMap{{"b", "2"}, {"c", "x"}, {"d", "[1,true]"}, {"e", "true"}}));
  // Keys are written in sorted order whatever order they were given in, which is what lets other
  // tests compare the stored JSON as exact text.
  EXPECT_EQ(source_templates::values_json({{"b", "2"}, {"a", "x \"y\""}}),
            R"({"a":"x \"y\"","b":"2"})");
}

TEST_F(TemplateValues, TheFirstWriterOfAKeyWins) {
  ok(connection(store).execute("UPDATE master_source SET publisher_location='Boston' WHERE id=?1",
                               {source}));
  use_template(source, R"({"title":"Other","page":"12","year":"2nd","blank":"  "})");
  EXPECT_EQ(ok(source_templates::source_template(store, source)), "t-census");
  // The source's own columns come first, so the title Census beats the stored Other. Stored values
  // follow, so year stays 2nd although 3rd is passed. Page is the exception: the passed 14
  // replaces the stored 12. The key own is new and is added, and blank values are left out of the
  // result. The one location column answers under both publisher_location and publisher_place.
  const auto values = ok(source_templates::effective_values(
      store, source, {{"page", "14"}, {"year", "3rd"}, {"own", "o"}, {"empty", " "}}));
  EXPECT_EQ(values, (ValueMap{{"title", "Census"},
                              {"publisher_location", "Boston"},
                              {"publisher_place", "Boston"},
                              {"page", "14"},
                              {"year", "2nd"},
                              {"own", "o"}}));
  // A blank per-citation override leaves the stored value in place.
  EXPECT_EQ(ok(source_templates::effective_values(store, source, {{"page", "  "}})).at("page"),
            "12");
  // A source that does not exist is an error, not an empty set of values.
  EXPECT_EQ(error_text(source_templates::effective_values(store, 999, {})), test::NO_ROW);
}

TEST_F(TemplateValues, DeletingATemplateIsRefusedWhileItIsInUseOrBuiltIn) {
  EXPECT_EQ(error_text(source_templates::delete_template(store, "nope")), "Template not found");
  const auto builtin = text_of("SELECT template_id FROM source_template WHERE is_builtin=1");
  EXPECT_EQ(error_text(source_templates::delete_template(store, builtin)),
            "Only unused custom templates can be deleted");
  // A link from a single source is enough to make the template count as used.
  use_template(source);
  EXPECT_EQ(error_text(source_templates::delete_template(store, "t-census")),
            "Only unused custom templates can be deleted");
  // Refused deletes must not leave an entry the user could undo.
  EXPECT_EQ(entries(), 0);
}

TEST_F(TemplateValues, ALegacyPayloadCountsAsAUseOnlyWhileItsQuestionIsOpen) {
  exec_id("INSERT INTO source_template_legacy(master_source_id, origin, payload) VALUES(" +
          std::to_string(source) + ",'o','{\"template_id\":\"t-census\"}')");
  // A payload that is not JSON must not break the search for uses, neither for the refusal nor for
  // the later delete.
  exec_id("INSERT INTO source_template_legacy(master_source_id, origin, payload) VALUES(" +
          std::to_string(source) + ",'o','not json')");
  const auto conflict =
      exec_id("INSERT INTO source_template_conflict(master_source_id, message) VALUES(" +
              std::to_string(source) + ",'q')");
  EXPECT_EQ(error_text(source_templates::delete_template(store, "t-census")),
            "Only unused custom templates can be deleted");
  // Only the question is closed here. Both legacy rows stay, so the delete below succeeds because
  // the payload no longer counts.
  ok(connection(store).execute("UPDATE source_template_conflict SET resolved=1 WHERE id=?1",
                               {conflict}));
  const auto before = table_state(connection(store), {"source_template", "source_template_field"});
  ok(source_templates::delete_template(store, "t-census"));
  // The join counts fields that belong to built-in templates. The totals agree only if the fields
  // of t-census went with it and no field row is left without its template.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM source_template_field"),
            count_of("SELECT COUNT(*) FROM source_template_field f JOIN source_template t ON "
                     "t.id=f.template_id WHERE t.is_builtin=1"));
  EXPECT_EQ(entries(), 1);
  undo();
  EXPECT_EQ(table_state(connection(store), {"source_template", "source_template_field"}), before);
}

TEST_F(TemplateValues, ImportedTemplateDataComesFromTheColumnThenTheFirstSetting) {
  const auto other = ok(store.create_master_source(titled("Other")));
  const auto s = std::to_string(source);
  // Stored before the setting ending in a, yet that one is expected to win: the choice follows the
  // order of the keys, not of insertion.
  ok(store.set_setting("ftm:master-source:b", "{\"id\":" + s + ",\"n\":\"b\"}"));
  ok(store.set_setting("ftm:master-source:a", "{\"id\":" + s + ",\"n\":\"a\"}"));
  // Unreadable settings are passed over, both for a single source and when the index is built.
  ok(store.set_setting("ftm:master-source:c", "not json"));
  // Lacks the colon that ends the prefix, so it must not be taken for imported data even though
  // its id matches.
  ok(store.set_setting("ftm:master-sourcex", "{\"id\":" + s + "}"));
  EXPECT_EQ(ok(source_templates::native_template_data(store, source)),
            "{\"id\":" + s + ",\"n\":\"a\"}");
  EXPECT_EQ(ok(source_templates::native_template_data(store, other)), std::nullopt);
  const auto index = ok(source_templates::native_template_index(store));
  EXPECT_EQ(index,
            (std::map<std::int64_t, std::string>{{source, "{\"id\":" + s + ",\"n\":\"a\"}"}}));
  ok(connection(store).execute("UPDATE master_source SET template_data='' WHERE id=?1", {source}));
  EXPECT_EQ(ok(source_templates::native_template_data(store, source)), "");
  // An id given as text makes the index fail but is simply not matched one source at a time.
  ok(store.set_setting("ftm:master-source:d", "{\"id\":\"" + std::to_string(other) + "\"}"));
  EXPECT_FALSE(source_templates::native_template_index(store).has_value());
  EXPECT_EQ(ok(source_templates::native_template_data(store, other)), std::nullopt);
}

TEST_F(TemplateValues, StateListsConflictsLegacyRowsAndImportedData) {
  // A source without a template has a default state, not an error.
  EXPECT_EQ(ok(source_templates::state(store, source)), source_templates::SourceTemplateState{});
  use_template(source, R"({"year":"1900"})");
  for (const char* payload : {"p1", "p2"})
    exec_id("INSERT INTO source_template_legacy(master_source_id, origin, payload) VALUES(" +
            std::to_string(source) + ",'origin','" + payload + "')");
  // Two questions, one already resolved; only the open one may appear in the state.
  exec_id("INSERT INTO source_template_conflict(master_source_id, message, resolved) VALUES(" +
          std::to_string(source) + ",'open',0),(" + std::to_string(source) + ",'done',1)");
  ok(connection(store).execute("UPDATE master_source SET template_data='raw' WHERE id=?1",
                               {source}));
  const auto state = ok(source_templates::state(store, source));
  EXPECT_EQ(state.template_id, "t-census");
  EXPECT_EQ(state.field_values, (ValueMap{{"year", "1900"}}));
  EXPECT_EQ(state.conflicts, std::vector<std::string>{"open"});
  // Legacy rows come first, each as its origin and payload, and the imported column is added last
  // under its own label.
  EXPECT_EQ(state.legacy, (std::vector<std::string>{"origin: p1", "origin: p2",
                                                    "Native template data (unmapped): raw"}));
}

// Runs move_shared_values by itself, without a template save around it, so the tests choose freely
// which keys move in which direction.
class MovingValues : public test::CitationTest {
 protected:
  std::int64_t citation(const std::string& values) {
    return exec_id("INSERT INTO citation(master_source_id, template_values) VALUES(" +
                   std::to_string(source) + ",'" + values + "')");
  }
  std::string link_values() {
    return text_of("SELECT field_values FROM source_template_link WHERE master_source_id=" +
                   std::to_string(source));
  }
  // group_concat gives NULL when the table has no rows, which is turned into an empty text so
  // tests can compare directly.
  std::string legacy() {
    return optional_text_of("SELECT group_concat(payload, '|') FROM source_template_legacy")
        .value_or("");
  }
  // Keys in the first list leave the source's link for its citations; keys in the second go from
  // the citations to the link.
  void move(std::vector<std::string> per_citation, std::vector<std::string> shared) {
    ok(source_templates::move_shared_values(store, "t-census", source, per_citation, shared));
  }
};

TEST_F(MovingValues, ASharedValueGoesToCitationsWithoutOneAndIsKeptOnDisagreement) {
  use_template(source, R"({"year":"A","gone":"  "})");
  const auto c1 = citation("{}");
  const auto c2 = citation(R"({"year":"B"})");
  const auto c3 = citation(R"({"year":" "})");
  // Citation c1 has no year and c3 only a blank one, so both receive A. Citation c2 holds B and
  // keeps it, and because of that disagreement A is also put into a legacy row. The blank value
  // under gone leaves the link without being kept, and missing is in no link, so it has no effect.
  move({"year", "gone", "missing"}, {});
  EXPECT_EQ(link_values(), "{}");
  EXPECT_EQ(citation_column(c1, "template_values"), R"({"year":"A"})");
  EXPECT_EQ(citation_column(c2, "template_values"), R"({"year":"B"})");
  EXPECT_EQ(citation_column(c3, "template_values"), R"({"year":"A"})");
  EXPECT_EQ(legacy(), R"({"field_values":{"year":"A"},"template_id":"t-census"})");
}

TEST_F(MovingValues, WithoutCitationsOrDisagreementTheKeptRowFollowsTheRule) {
  use_template(source, R"({"year":"A"})");
  // With no citation to receive it the value would be lost, so it goes to a legacy row.
  move({"year"}, {});
  EXPECT_EQ(legacy(), R"({"field_values":{"year":"A"},"template_id":"t-census"})");
  // Clears the kept row and restores the link, so the second half sees only what its own move
  // writes.
  ok(connection(store).execute_batch("DELETE FROM source_template_legacy"));
  ok(connection(store).execute("UPDATE source_template_link SET field_values=?1",
                               {R"({"year":"A"})"}));
  citation(R"({"year":"A"})");
  citation("{}");
  // One citation already agrees and the other can take the value, so nothing is lost and no row is
  // kept.
  move({"year"}, {});
  EXPECT_EQ(legacy(), "");
}

TEST_F(MovingValues, APerCitationValueTurnsSharedOnlyWhenEveryCitationHoldsIt) {
  use_template(source, R"({"page":" "})");
  const auto c1 = citation(R"({"page":"A"})");
  const auto c2 = citation(R"({"page":"A"})");
  const auto c3 = citation("{}");
  // Two of three citations hold A, but c3 holds nothing. Sharing A would give c3 a value it never
  // had, so all values stay where they are.
  move({}, {"page"});
  EXPECT_EQ(link_values(), R"({"page":" "})");
  ok(connection(store).execute("UPDATE citation SET template_values=?1 WHERE id=?2",
                               {R"({"page":"A "})", c3}));
  move({}, {"page"});
  EXPECT_EQ(link_values(), R"({"page":" "})");  // trailing space differs
  ok(connection(store).execute("UPDATE citation SET template_values=?1 WHERE id=?2",
                               {R"({"page":"A","x":"1"})", c3}));
  // Now the three agree. The value replaces the blank one in the link and is removed from the
  // citations, while c3 keeps its unrelated x.
  move({}, {"page"});
  EXPECT_EQ(link_values(), R"({"page":"A"})");
  EXPECT_EQ(citation_column(c1, "template_values"), "{}");
  EXPECT_EQ(citation_column(c2, "template_values"), "{}");
  EXPECT_EQ(citation_column(c3, "template_values"), R"({"x":"1"})");
}

}  // namespace
}  // namespace kvr_store
