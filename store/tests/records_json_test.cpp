// The JSON forms of the store's records as the user interface receives them, and the readers
// of the inputs it sends: exact texts, key order, nulls and [] for empty lists, and each
// refusal with the key or spelling it names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/records_db.hpp"
#include "facts/attachments_db.hpp"
#include "facts/web_links_db.hpp"
#include "families/child_order_db.hpp"
#include "json_readers.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/facts/historical.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store/people/preference_data.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store/sources/record_notes.hpp"
#include "people/editing_db.hpp"
#include "people/queries_db.hpp"
#include "places/places_db.hpp"

namespace kvr_store {
namespace {

namespace json = kvr_core::json;
namespace model = kvr_core::model;
using model::LinkTargetKind;
using model::PersonSummary;
using model::Sex;
using test::accepted;
using test::refusal;

// The two sample people differ in sex and in having a birth, so records that hold both show
// whether they were swapped.
const PersonSummary ANN{1, "Ann Lee", Sex::Female, "1850", std::nullopt};
// The summary as it appears inside larger records. A missing date is written as null and its key
// is kept.
constexpr std::string_view ANN_JSON =
    R"({"id":1,"display_name":"Ann Lee","sex":"Female","birth":"1850","death":null})";
const PersonSummary BO{2, "Bo Lee", Sex::Male, std::nullopt, std::nullopt};
constexpr std::string_view BO_JSON =
    R"({"id":2,"display_name":"Bo Lee","sex":"Male","birth":null,"death":null})";

// `text` with every $A replaced by `a` and every $B by `b`.
std::string with(std::string_view text, std::string_view a, std::string_view b = "") {
  // Works in one pass over the template and does not scan inserted text again, so a dollar sign
  // inside a value would stay as it is. For example, [$A,$B] with 1 and 2 gives [1,2].
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound is tested before the next character is read, so a dollar sign at the very end is
    // copied like other text, as is one followed by another letter.
    if (text[i] == '$' && i + 1 < text.size() && (text[i + 1] == 'A' || text[i + 1] == 'B')) {
      // The increment steps onto the letter and the loop then moves past it; without it the letter
      // would be written after the value.
      out += text[++i] == 'A' ? a : b;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Whole texts are compared, so a renamed key, a changed order or a null that is left out makes a
// case fail.
TEST(RecordsJson, PersonViewsWriteEveryKeyInOrder) {
  // Left almost empty to show how defaults are written: lists as [], the automatic reference as
  // null, the citation count as 0 and the sex as Unknown.
  PersonDetail bare;
  bare.id = 4;
  bare.guid = "g-4";
  // The short form of a name yields the primary kind and the preferred flag, as the expected text
  // shows, and leaves the other name parts null.
  bare.names.push_back(model::PersonName::simple("Ann", "Lee"));

  model::Fact birth;
  birth.id = 8;
  // The owner is written as a nested object whose kind is in lower case. The dates, place and
  // counts of this fact are left alone so that their nulls and zeros show up in the text.
  birth.owner = {LinkTargetKind::Person, 1};
  birth.tag = "BIRT";
  birth.name = "Birth";
  // Filled by position: person, parents, siblings, spouses, facts, notes. Reordering the members
  // would shift these values, so keep this line in step with the type.
  queries::FamilyGroup group{ANN, {}, {BO}, {}, {birth}, {}};
  // One person serves as sibling and spouse, which the writer does not mind: it writes what the
  // record holds without checking that it makes sense.
  group.spouses.push_back({BO, 5, "married", "ABT 1870", {}});

  AncestorNode root{ANN, {BO}, {}, std::nullopt, std::nullopt};
  // Copied before the parent is added, so the plain root stays available for the case without
  // parents.
  AncestorNode with_parent = root;
  // A parent is a node of the same type, so the writer nests. The slot belongs to the parent's
  // node, while the root keeps a null slot.
  with_parent.parents.push_back({BO, {}, {}, std::nullopt, "father"});
  // This id sits on the child's node beside its parents; the parent's own stays null because it
  // has no parents here.
  with_parent.parent_relationship_id = 3;

  // Counters get distinct values, 1 to 9 for the usage record, so two swapped fields would change
  // the text. Adjacent literals join without a separator, so commas between keys must stand inside
  // them. The case with the deleted fact uses the delimiter j because its label ends in a
  // parenthesis followed by a quote, which would close a plain raw string early. An empty title is
  // written as an empty string and not as null.
  const struct {
    std::string written;
    std::string text;
  } cases[] = {
      {json::to_text(bare),
       R"({"id":4,"guid":"g-4","sex":"Unknown","private":false,"names":[{"kind":"primary",)"
       R"("given":"Ann","surname":"Lee","prefix":null,"suffix":null,"nickname":null,)"
       R"("preferred":true}],"facts":[],"parents":[],"siblings":[],"spouses":[],)"
       R"("children":[],"notes":[],"citation_count":0,"auto_reference":null})"},
      {json::to_text(relationships::PersonTooltip{"Ann Lee", {}, {}, {}, {}, {}, {}, {}}),
       R"({"name":"Ann Lee","birth_date":null,"birth_place":null,"marriage_date":null,)"
       R"("marriage_place":null,"spouse":null,"death_date":null,"death_place":null})"},
      {json::to_text(editing::DeathFactSaved{9, {}}), R"({"id":9,"relationships":[]})"},
      {json::to_text(editing::DeathFactSaved{9, {3, 4}}), R"({"id":9,"relationships":[3,4]})"},
      {json::to_text(group),
       with(R"({"person":$A,"parents":[],"siblings":[$B],"spouses":[{"spouse":$B,)"
            R"("relationship_id":5,"status":"married","marriage":"ABT 1870","children":[]}],)"
            R"("facts":[{"id":8,"owner":{"kind":"person","id":1},"tag":"BIRT","name":"Birth",)"
            R"("date":null,"date_raw":null,"place_id":null,"place":null,"description":null,)"
            R"("status":null,"preferred":false,"private":false,"citation_count":0,)"
            R"("note_count":0,"media_count":0,"web_link_count":0,"task_count":0}],"notes":[]})",
            ANN_JSON, BO_JSON)},
      {json::to_text(root),
       with(R"({"person":$A,"spouses":[$B],"parents":[],"parent_relationship_id":null,)"
            R"("slot":null})",
            ANN_JSON, BO_JSON)},
      {json::to_text(with_parent),
       with(R"({"person":$A,"spouses":[$B],"parents":[{"person":$B,"spouses":[],)"
            R"("parents":[],"parent_relationship_id":null,"slot":"father"}],)"
            R"("parent_relationship_id":3,"slot":null})",
            ANN_JSON, BO_JSON)},
      {json::to_text(queries::DescendantNode{ANN, {}}),
       with(R"({"person":$A,"children":[]})", ANN_JSON)},
      {json::to_text(queries::PersonUsage{1, 2, 3, 4, 5, 6, 7, 8, 9}),
       R"({"facts":1,"notes":2,"citations":3,"media":4,"parents":5,"spouse_links":6,)"
       R"("children":7,"tasks":8,"web_links":9})"},
      {json::to_text(attachments::AttachmentCounts{1, 2, 3, 4, 5, 6}),
       R"({"notes":1,"tasks_open":2,"tasks_total":3,"web_links":4,"media":5,"citations":6})"},
      {json::to_text(
           preference_data::NameParts{3, "F", "Ann", "Lee", {}, {}, {}, {}, {}, {}, std::nullopt}),
       R"({"id":3,"sex":"F","given":"Ann","surname":"Lee","prefix":null,"suffix":null,)"
       R"("nickname":null,"title":null,"aka_fact":null,"alternates":[],"married_surname":null})"},
      {json::to_text(preference_data::NameAlternate{"Anna", std::nullopt}),
       R"({"given":"Anna","surname":null})"},
      {json::to_text(attachments::ResolvedTarget{
           {LinkTargetKind::Fact, 7}, "Fact #7 (deleted)", {}, {}, "people", false}),
       R"j({"target":{"kind":"fact","id":7},"label":"Fact #7 (deleted)","person_id":null,)j"
       R"("source_id":null,"workspace":"people","exists":false})"},
      {json::to_text(tasks::Task{5, std::nullopt, 0, 2, std::nullopt, false, "Find will"}),
       R"({"id":5,"target":null,"category":0,"priority":2,"due_date":null,"complete":false,)"
       R"("text":"Find will"})"},
      {json::to_text(workflows::RecordNote{2, "citation", 6, "Seen", true, "plain"}),
       R"({"id":2,"target_kind":"citation","target_id":6,"text":"Seen","private":true,)"
       R"("format":"plain"})"},
      {json::to_text(workflows::WebLink{3, {LinkTargetKind::Person, 1}, "", "https://x.org/a"}),
       R"({"id":3,"target":{"kind":"person","id":1},"title":"","url":"https://x.org/a"})"},
  };
  // A non-fatal check, so one wrong text does not hide the cases after it.
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text);
}

TEST(RecordsJson, CoupleViewKeepsRawTextsBesideTheNormalisedCodes) {
  relationships::RelationshipDetail detail;
  // Filled by position, from the ids through the type, status and nature to the two order numbers
  // and the private flag. The missing second person becomes null, while the blank nature stays an
  // empty string.
  detail.relationship = {6, 1, std::nullopt, "couple", "wed", "", 1, 0, false};
  detail.auto_reference = "R6";
  // The codes are set by hand and need not follow from the raw status: wed goes out in the
  // relationship while other goes out beside it. The writer copies both and derives neither.
  detail.couple_type = "unknown";
  detail.couple_status = "other";
  EXPECT_EQ(json::to_text(detail),
            R"({"relationship":{"id":6,"person1_id":1,"person2_id":null,"rel_type":"couple",)"
            R"("status":"wed","nature":"","order1":1,"order2":0,"private":false},"facts":[],)"
            R"("auto_reference":"R6","notes":[],"couple_type":"unknown","couple_status":"other"})");
}

TEST(RecordsJson, MergeDuplicateAndChangeListRecords) {
  // Thirteen different counts in the order of the keys, in pairs for the kept person and the
  // duplicate. The last one, the duplicate's children, has no counterpart.
  editing::MergePreview preview{ANN, BO, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, {}};
  // The sentence is split at another place here than in the expected text; both join to the same
  // words.
  preview.conflicts = {
      "both persons have facts; identical facts will be dropped from the "
      "duplicate"};
  // A missing answer about the birth year is written as null, apart from a true one. Counts of
  // zero are still written, a blank label or person name stays an empty string, and the slash in a
  // place label is not escaped.
  const struct {
    std::string written;
    std::string text;
  } cases[] = {
      {json::to_text(queries::DuplicateCandidate{ANN, BO, std::nullopt}),
       with(R"({"a":$A,"b":$B,"same_birth_year":null})", ANN_JSON, BO_JSON)},
      {json::to_text(queries::DuplicateCandidate{ANN, BO, true}),
       with(R"({"a":$A,"b":$B,"same_birth_year":true})", ANN_JSON, BO_JSON)},
      {json::to_text(preview),
       with(R"({"keep":$A,"duplicate":$B,"keep_facts":1,"duplicate_facts":2,"keep_notes":3,)"
            R"("duplicate_notes":4,"keep_citations":5,"duplicate_citations":6,"keep_media":7,)"
            R"("duplicate_media":8,"keep_parent_links":9,"duplicate_parent_links":10,)"
            R"("keep_spouse_links":11,"duplicate_spouse_links":12,"duplicate_children":13,)"
            R"("conflicts":["both persons have facts; identical facts will be dropped from )"
            R"(the duplicate"]})",
            ANN_JSON, BO_JSON)},
      {json::to_text(editing::MergeResult{0, 3, 1, 2, 3, 4, 5, 6, 0, 1}),
       R"({"moved_facts":0,"dropped_duplicate_facts":3,"moved_notes":1,"moved_citations":2,)"
       R"("moved_media":3,"moved_tags":4,"moved_parent_links":5,"moved_spouse_links":6,)"
       R"("moved_children":0,"moved_names":1})"},
      {json::to_text(queries::IndividualCandidate{1, "Ann Lee", "1850", {}, {"Ann Lee"}, {}, {}}),
       R"({"id":1,"display_name":"Ann Lee","birth":"1850","death":null,"names":["Ann Lee"],)"
       R"("dates":[],"texts":[]})"},
      {json::to_text(ChangeLogEntry{4, "2024-03-01 17:05:09", "undo", "", std::nullopt, ""}),
       R"({"id":4,"timestamp":"2024-03-01 17:05:09","action":"undo","label":"",)"
       R"("person_id":null,"person_name":""})"},
      {json::to_text(places::Merge{12, "Oslo / Christiania", std::nullopt}),
       R"({"seq":12,"label":"Oslo / Christiania","blocked":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text);
}

TEST(RecordsJson, RelationshipToolRecords) {
  // A key holds either of two forms, and the kind written first tells a reader which fields
  // follow.
  const relationships::RelationshipKey couple = relationships::CoupleKey{7};
  // Used both alone and inside a managed relationship, which nests the same object under its own
  // key.
  const relationships::RelationshipKey link = relationships::ParentChildKey{7, 3, "mother"};
  // The reorder record is given a fifth value, the pair 1 and 2, that has no key in the text: the
  // object ends after the new order. The ampersand between the parents is written unescaped. A
  // missing end year becomes null, while a blank place or description stays an empty string.
  const struct {
    std::string written;
    std::string text;
  } cases[] = {
      {json::to_text(couple), R"({"kind":"couple","relationship_id":7})"},
      {json::to_text(link),
       R"({"kind":"parent_child","relationship_id":7,"child_id":3,"side":"mother"})"},
      {json::to_text(relationships::ManagedRelationship{link, "Bo", "Cy", "adopted", {}}),
       R"({"key":{"kind":"parent_child","relationship_id":7,"child_id":3,"side":"mother"},)"
       R"("person1":"Bo","person2":"Cy","rel_type":"adopted","status":null})"},
      {json::to_text(relationships::SpouseOrderRow{7, 2, "Bo", "1870", {}, "1870"}),
       R"({"relationship_id":7,"spouse_id":2,"name":"Bo","marriage_date":"1870",)"
       R"("marriage_place":null,"marriage_sort":"1870"})"},
      {json::to_text(relationships::ParentNatureAmbiguity{3, 7, "birth", "step", true}),
       R"({"child_id":3,"relationship_id":7,"father_nature":"birth","mother_nature":"step",)"
       R"("recorded_nature_edit":true})"},
      {json::to_text(tools::FamilyReorder{7, "Bo & Di", {"Cy", "Al"}, {"Al", "Cy"}, {{1, 2}}}),
       R"({"relationship_id":7,"parents":"Bo & Di","before":["Cy","Al"],"after":["Al","Cy"]})"},
      {json::to_text(historical::HistoricalEvent{2, "Battle", 1815, {}, "", "", true}),
       R"({"id":2,"name":"Battle","start_year":1815,"end_year":null,"place":"",)"
       R"("description":"","hidden":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text);
}

// --- Readers -------------------------------------------------------------------------------

TEST(RecordsJson, ReadersRefuseNamingTheFirstProblem) {
  // A person needs names and sex, and names is asked for first: both an empty object and one with
  // just a sex report names. An empty list of names is accepted, so the reader does not insist on
  // one.
  const auto person = read_person_input;
  // The owner is asked for before the tag. Ids must be JSON numbers, so the string 3 is refused
  // and not converted.
  const auto fact = read_fact_input;
  // The required keys are reported in the order person_id, role, nature, status. The role's
  // spelling is not judged here: cousin passes and the next missing key is named instead.
  const auto attach = relationships::read_attach_relative;
  // Name and sex may be left out but not given as null, so an absent key and a null one are
  // different things for this reader.
  const auto relative = relationships::read_relative_person;
  // The kind decides which keys are needed: parent_child also wants child_id and side. The kind
  // must match exactly, and a bare string is refused because an object is expected.
  const auto key = relationships::read_relationship_key;
  // Takes a bare string and not an object. Case, hyphen and plural all count, so Couple,
  // parent-child and couples are refused.
  const auto group = relationships::read_relationship_group;
  // The years are 32-bit: 2147483648 is one above the largest value and is refused. So is 1815.0,
  // because it is written as a floating-point number even though it is whole. The name is asked
  // for before the start year.
  const auto event = historical::read_historical_event_input;
  // The nested schemes follow the same rule as the flags: a key may be absent, but null is refused
  // where an object or a string is expected.
  const auto options = references::read_reference_options;
  const struct {
    // Owns its text because the call builds it at run time; the expected errors are literals that
    // last for the whole run, so views of them are enough.
    std::string got;
    std::string_view error;
  } cases[] = {
      {refusal(R"({"names":[],"sex":"Unknown"})", person), ""},
      {refusal(R"({})", person), "missing field `names`"},
      {refusal(R"({"sex":"Male"})", person), "missing field `names`"},
      {refusal(R"({"names":[]})", person), "missing field `sex`"},
      {refusal(R"({"names":[],"sex":"M"})", person),
       "unknown variant `M`, expected one of `Unknown`, `Male`, `Female`, `Other`"},
      {refusal(R"({"names":[],"sex":"Male","private":null})", person),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"names":[{"kind":null}],"sex":"Male"})", person),
       "invalid type: unit value, expected variant identifier"},
      {refusal(R"({"tag":"BIRT"})", fact), "missing field `owner`"},
      {refusal(R"({"owner":{"kind":"person","id":3}})", fact), "missing field `tag`"},
      {refusal(R"({"owner":{"kind":"person","id":3},"tag":"BIRT","preferred":null})", fact),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"owner":{"kind":"person","id":"3"},"tag":"BIRT"})", fact),
       R"(invalid type: string "3", expected i64)"},
      {refusal(R"({})", attach), "missing field `person_id`"},
      {refusal(R"({"person_id":1})", attach), "missing field `role`"},
      {refusal(R"({"person_id":1,"role":"cousin"})", attach), "missing field `nature`"},
      {refusal(R"({"person_id":1,"role":"cousin","nature":"birth"})", attach),
       "missing field `status`"},
      {refusal(R"({"person_id":9223372036854775808,"role":"x","nature":"","status":""})", attach),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {refusal(R"({"name":null})", relative), "invalid type: unit value, expected a string"},
      {refusal(R"({"sex":null})", relative), "invalid type: unit value, expected a string"},
      {refusal(R"({"relationship_id":7})", key), "missing field `kind`"},
      {refusal(R"({"kind":"Couple","relationship_id":7})", key),
       "unknown variant `Couple`, expected `couple` or `parent_child`"},
      {refusal(R"({"kind":"child","relationship_id":7})", key),
       "unknown variant `child`, expected `couple` or `parent_child`"},
      {refusal(R"({"kind":"parent_child","relationship_id":7,"child_id":3})", key),
       "missing field `side`"},
      {refusal(R"({"kind":"parent_child","relationship_id":7,"side":"father"})", key),
       "missing field `child_id`"},
      {refusal(R"("couple")", key),
       R"(invalid type: string "couple", expected struct RelationshipKey)"},
      {refusal(R"("parent_child")", group), ""},
      {refusal(R"("Couple")", group),
       "unknown variant `Couple`, expected `couple` or `parent_child`"},
      {refusal(R"("parent-child")", group),
       "unknown variant `parent-child`, expected `couple` or `parent_child`"},
      {refusal(R"("couples")", group),
       "unknown variant `couples`, expected `couple` or `parent_child`"},
      {refusal(R"(null)", group), "invalid type: unit value, expected variant identifier"},
      {refusal(R"({"start_year":1815})", event), "missing field `name`"},
      {refusal(R"({})", event), "missing field `name`"},
      {refusal(R"({"name":"War"})", event), "missing field `start_year`"},
      {refusal(R"({"name":"War","start_year":2147483648})", event),
       "invalid value: integer `2147483648`, expected i32"},
      {refusal(R"({"name":"War","start_year":1815.0})", event),
       "invalid type: floating point `1815.0`, expected i32"},
      {refusal(R"({"name":"War","start_year":1815,"end_year":"1816"})", event),
       R"(invalid type: string "1816", expected i32)"},
      {refusal(R"({"name":"War","start_year":1815,"hidden":null})", event),
       "invalid type: unit value, expected a boolean"},
      {refusal(R"({"individual":{"format":"Prefix"}})", options),
       "unknown variant `Prefix`, expected one of `number`, `prefix`, `suffix`"},
      {refusal(R"({"relationship":null})", options),
       "invalid type: unit value, expected struct RefScheme"},
      {refusal(R"({"individual":{"affix":null}})", options),
       "invalid type: unit value, expected a string"},
  };
  // An empty error text stands for input that was accepted, as two of the rows expect.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

TEST(RecordsJson, InputsReadDefaultsAndIgnoreUnknownKeys) {
  // A name object without keys reads as a default name. The private flag here belongs to the
  // person and not to the name.
  EXPECT_EQ(accepted(R"({"names":[{}],"sex":"Other","private":true})", read_person_input),
            (PersonInput{{model::PersonName{}}, Sex::Other, true}));

  // Leaving out preferred reads as false, unlike the test fixture's shorthand for adding facts,
  // which defaults to true.
  const FactInput bare{{LinkTargetKind::Person, 3}, "BIRT", {}, {}, {}, {}, false, false};
  EXPECT_EQ(accepted(R"({"owner":{"kind":"person","id":3},"tag":"BIRT"})", read_fact_input), bare);
  // A whole fact sent back reads as its input: the fact's own keys are ignored.
  EXPECT_EQ(accepted(R"({"id":8,"name":"Birth","owner":{"kind":"person","id":3},"tag":"BIRT",)"
                     R"("date_text":null,"place":"Oslo","preferred":true})",
                     read_fact_input),
            (FactInput{{LinkTargetKind::Person, 3}, "BIRT", {}, "Oslo", {}, {}, true, false}));

  using relationships::AttachRelative;
  using relationships::RelativePerson;
  // A null relative reads the same as a missing one. The blank status is accepted because the key
  // is present.
  EXPECT_EQ(accepted(R"({"person_id":1,"role":"cousin","first":null,"nature":"birth",)"
                     R"("status":""})",
                     relationships::read_attach_relative),
            (AttachRelative{1, "cousin", {}, {}, {}, "birth", ""}));
  // An empty object is a relative with default fields, which is not the same as no relative at
  // all. The keys may come in a different order, second before first, and a null id is allowed.
  // The sex is plain text here, so F passes although the person reader accepts just the full
  // words.
  EXPECT_EQ(accepted(R"({"person_id":1,"role":"parents","relationship_id":4,"second":{},)"
                     R"("first":{"id":null,"name":"Di Lee","sex":"F"},"nature":"birth",)"
                     R"("status":"married"})",
                     relationships::read_attach_relative),
            (AttachRelative{1, "parents", 4, RelativePerson{{}, "Di Lee", "F"}, RelativePerson{},
                            "birth", "married"}));

  // The id is not an input key and is skipped. The end year stays unset, place and description
  // become empty strings, and the event is not hidden.
  EXPECT_EQ(accepted(R"({"name":"Battle of Waterloo","start_year":1815,"id":4})",
                     historical::read_historical_event_input),
            (historical::HistoricalEventInput{"Battle of Waterloo", 1815, {}, "", "", false}));

  // A scheme with just the enabled flag takes the number format and an empty affix, and the absent
  // relationship scheme takes its defaults.
  EXPECT_EQ(accepted(R"({"individual":{"enabled":true}})", references::read_reference_options),
            (references::ReferenceOptions{{true, references::RefFormat::Number, ""}, {}}));
}

TEST(RecordsJson, RecordsReadAndWrittenRoundTrip) {
  using relationships::RelationshipKey;
  // The kind need not come first, and a child id, which belongs to the other form, is ignored for
  // a couple.
  EXPECT_EQ(accepted(R"({"relationship_id":7,"kind":"couple","child_id":3})",
                     relationships::read_relationship_key),
            RelationshipKey(relationships::CoupleKey{7}));
  // The side is carried as free text: sideways survives both writing and reading, so a caller that
  // needs father or mother has to check it. The elements are wrapped explicitly because a braced
  // list in a loop needs one common type.
  for (const RelationshipKey& key :
       {RelationshipKey(relationships::CoupleKey{7}),
        RelationshipKey(relationships::ParentChildKey{7, 3, "sideways"})}) {
    EXPECT_EQ(accepted(json::to_text(key), relationships::read_relationship_key), key);
  }

  // The relationship scheme is left at its defaults to show below that these are still written
  // out.
  const references::ReferenceOptions options{{true, references::RefFormat::Prefix, "P-"}, {}};
  const std::string text = references::options_json(options);
  EXPECT_EQ(text, R"({"individual":{"enabled":true,"format":"prefix","affix":"P-"},)"
                  R"("relationship":{"enabled":false,"format":"number","affix":""}})");
  // Stored text must read back to equal options, so a change to the writer needs the matching
  // change in this parser.
  EXPECT_EQ(references::parse_options(text), options);
  // An empty relationship object reads as the same defaults, so this shorter text gives the same
  // options as the full one.
  EXPECT_EQ(accepted(R"({"individual":{"enabled":true,"format":"prefix","affix":"P-"},)"
                     R"("relationship":{}})",
                     references::read_reference_options),
            options);
}

}  // namespace
}  // namespace kvr_store
