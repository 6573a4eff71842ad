// The JSON forms of the report snapshot, the supplement and the kept publications.
#include <gtest/gtest.h>

#include <string>

#include "kvr_core/json_writer.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {
namespace {

namespace json = kvr_core::json;
using kvr_core::model::LinkTargetKind;

// An empty snapshot still writes its four lists as [], unlike the supplement, which leaves out a
// list that was not asked for. The filled snapshot is compared only at its start and its end, so
// the rest of a person's fields can change without touching this test.
TEST(ReportData, SnapshotListsInOrder) {
  EXPECT_EQ(json::to_text(ReportSnapshot{}),
            R"({"people":[],"couples":[],"citations":[],"preferred_parents":[]})");
  ReportSnapshot snapshot;
  snapshot.people.emplace_back().id = 1;
  // Couple 4 has person 1 and no second partner, so person2_id must come out as null and not as 0.
  snapshot.couples.push_back({4, 1, {}, "", "", true, {}, "R4"});
  snapshot.citations.push_back({9, {}, "p. 2", 0});
  snapshot.preferred_parents.push_back({1, 4});
  const std::string text = json::to_text(snapshot);
  EXPECT_TRUE(text.starts_with(R"({"people":[{"id":1,"guid":"",)")) << text;
  EXPECT_TRUE(text.ends_with(
      R"(],"couples":[{"id":4,"person1_id":1,"person2_id":null,"status":"","nature":"",)"
      R"("private":true,"facts":[],"auto_reference":"R4"}],"citations":[{"fact_id":9,)"
      R"("source":null,"page":"p. 2","certainty":0}],"preferred_parents":[{"child_id":1,)"
      R"("relationship_id":4}]})"))
      << text;
}

// Each list is optional and has three states: unset writes no key, set but empty writes [], and
// filled writes its records. The first two must stay apart, because only the key tells a reader
// that the list was asked for.
TEST(ReportData, SupplementHoldsOnlyTheListsAskedFor) {
  ReportSupplement asked;
  EXPECT_EQ(json::to_text(asked), "{}");
  asked.changes.emplace();
  EXPECT_EQ(json::to_text(asked), R"({"changes":[]})");

  ReportSupplement notes;
  notes.notes.emplace();
  notes.record_notes.emplace().push_back({2, "citation", 6, "Census", "Seen", false, false});
  EXPECT_EQ(json::to_text(notes),
            R"({"notes":[],"record_notes":[{"id":2,"target_kind":"citation","target_id":6,)"
            R"("label":"Census","text":"Seen","private":false,"record_private":false}]})");

  ReportSupplement media;
  // The empty caption, description, citation_id and page must be written as null, with their keys
  // kept.
  media.media.emplace().push_back(
      {3, "a.jpg", {}, {}, "1900", "g", false, {{LinkTargetKind::Person, 1, {}, false, {}}}});
  EXPECT_EQ(json::to_text(media),
            R"({"media":[{"id":3,"file_name":"a.jpg","caption":null,"description":null,)"
            R"("date_text":"1900","guid":"g","private":false,"links":[{"kind":"person","id":1,)"
            R"("citation_id":null,"private":false,"page":null}]}]})");

  ReportSupplement all;
  all.sources.emplace().push_back(
      {5, "Census", "Census.", {}, {{LinkTargetKind::Fact, 9, 6, true, "p. 2"}}});
  // The list of fact types is written under the key factTypes, while the other keys here use
  // underscores.
  all.fact_types.emplace().push_back({"BIRT", "Birth", "person_event", {}});
  EXPECT_EQ(json::to_text(all),
            R"({"sources":[{"id":5,"title":"Census","bibliography":"Census.","repository":null,)"
            R"("links":[{"kind":"fact","id":9,"citation_id":6,"private":true,"page":"p. 2"}]}],)"
            R"("factTypes":[{"tag":"BIRT","name":"Birth","class":"person_event",)"
            R"("sentence_format":null}]})");
}

// The empty third field is the type and becomes null. The publication carries only the length of
// its XML, 1234 here, as a plain number.
TEST(ReportData, ImportedPublications) {
  EXPECT_EQ(json::to_text(ImportedPublication{2, "Charts", {}, "Pedigree", 1234, {"Extra"}}),
            R"({"ordinal":2,"category":"Charts","type":null,"name":"Pedigree",)"
            R"("xml_length":1234,"other_columns":["Extra"]})");
}

}  // namespace
}  // namespace kivora_app::reports
