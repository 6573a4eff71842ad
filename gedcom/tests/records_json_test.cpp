/*
 * Pins down the JSON texts in which line trees, extras, media files and submitters are stored, and
 * the rules for reading them back. text_of writes a record in the declared or the sorted key
 * order; outcome reduces a read to "ok" or its message, so a fault is compared with its line and
 * column. Written texts are held against literals or passed to from_json, which must give back an
 * equal record. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom {
namespace {

namespace json = kvr_core::json;

// The record's to_json must take the string to write into and a key order, as Node, NestedUnknown
// and ExchangeExtras do.
template <typename T>
std::string text_of(const T& record, KeyOrder order = KeyOrder::Declared) {
  std::string out;
  record.to_json(out, order);
  return out;
}

// The failure text of a reader, or "ok".
template <typename T>
std::string outcome(const json::Result<T>& read) {
  return read ? "ok" : read.error().message();
}

// A chain of lines from `top` down to `bottom`.
Node nested_node(std::uint64_t top, std::uint64_t bottom) {
  Node first{top, std::nullopt, "_X", std::nullopt, {}};
  Node* at = &first;
  // The pointer stays valid because a children vector gets one element and is left alone once the
  // walk has gone below it. Levels 0 to 3 give four lines; with bottom equal to top the loop does
  // not run.
  for (std::uint64_t level = top + 1; level <= bottom; ++level) {
    at->children.push_back(Node{level, std::nullopt, "_X", std::nullopt, {}});
    at = &at->children.back();
  }
  return first;
}

// An absent xref or value is written as null and an empty child list as [], so the five keys are
// there in both orders.
TEST(RecordsJson, NodeInBothOrders) {
  const Node bare{1, std::nullopt, "_X", std::nullopt, {}};
  EXPECT_EQ(text_of(bare), R"({"level":1,"xref":null,"tag":"_X","value":null,"children":[]})");
  EXPECT_EQ(text_of(bare, KeyOrder::Sorted),
            R"({"children":[],"level":1,"tag":"_X","value":null,"xref":null})");
  EXPECT_EQ(json::dump(bare.to_value()), text_of(bare, KeyOrder::Sorted));

  // Quote, backslash, control character 1 and newline must be escaped; 0x7f, the slash and é are
  // written as they are.
  const Node full{0, "@X1@", "_T", "a\"\\\x01\x7f/é\n", {bare}};
  EXPECT_EQ(json::dump(Node::list_to_value({full, bare})),
            "[" + text_of(full, KeyOrder::Sorted) + "," + text_of(bare, KeyOrder::Sorted) + "]");
  // The expected text joins two literals because a raw one would leave \x7f as four characters
  // instead of one byte.
  EXPECT_NE(text_of(full).find(R"("value":"a\"\\\u0001)"
                               "\x7f/é\\n\""),
            std::string::npos);
  EXPECT_EQ(Node::from_json(text_of(full)), full);
  EXPECT_EQ(Node::from_json(text_of(full, KeyOrder::Sorted)), full);
}

TEST(RecordsJson, NodeReaderRules) {
  struct Case {
    const char* text;
    const char* outcome;
  };
  // Columns count from 1. A missing field shows at the closing brace, column 24 in the fourth
  // case, and a repeated one at the closing quote of the second "tag", column 26. The array form
  // needs its five elements: three fail at the bracket, and a sixth counts as trailing characters.
  const Case cases[] = {
      {R"({"level":0,"tag":"NOTE","children":[]})", "ok"},
      {R"(  {"level":0,"tag":"A","children":[],"extra":{"x":[1,2]}} )", "ok"},
      {R"([0,null,"A",null,[]])", "ok"},
      {R"({"level":0,"tag":"NOTE"})", "missing field `children` at line 1 column 24"},
      {R"({"level":0,"tag":"A","tag":"B","children":[]})",
       "duplicate field `tag` at line 1 column 26"},
      {R"({"level":-1,"tag":"A","children":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {R"({"level":1.5,"tag":"A","children":[]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 12"},
      {R"([0,null,"A"])",
       "invalid length 3, expected struct Node with 5 elements at line 1 column 12"},
      {R"([0,null,"A",null,[],1])", "trailing characters at line 1 column 21"},
      {R"("x")", R"(invalid type: string "x", expected struct Node at line 1 column 3)"},
      {"{\"level\":0,\"tag\":\"A\",\"children\":[]}\n\t ", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(Node::from_json(c.text)), c.outcome) << c.text;
  EXPECT_EQ(Node::from_json(cases[0].text), (Node{0, std::nullopt, "NOTE", std::nullopt, {}}));
  // The second list starts at column 4. White space after the value, as in the last case above, is
  // let through.
  EXPECT_EQ(outcome(Node::list_from_json("[] []")), "trailing characters at line 1 column 4");
}

TEST(RecordsJson, KeptTreesReadAtTheDeepestLevelALineMayHave) {
  // Level 99 is the deepest line the parser lets through: a whole record down to it, the lines
  // of a record below its level-0 line, and those below a mapped level-1 line store and read
  // back.
  const std::vector<Node> record = {nested_node(0, MAX_LEVEL)};
  std::string text;
  // A line opens two brackets, its object and its children list. This record has 100 lines inside
  // one list, so 201 brackets are open at its deepest point; the two forms kept in the extras
  // below reach 200 (2 + 2 x 99 and 4 + 2 x 98).
  Node::list_to_json(text, record);
  EXPECT_EQ(Node::list_from_json(text), record);

  ExchangeExtras extras;
  extras.unknown = {nested_node(1, MAX_LEVEL)};
  extras.nested_unknown = {
      NestedUnknown{std::nullopt, "NAME", 0, std::nullopt, {nested_node(2, MAX_LEVEL)}, {}}};
  EXPECT_EQ(ExchangeExtras::from_json(text_of(extras, KeyOrder::Sorted)), extras);

  // One level more than a file can hold is refused.
  text.clear();
  // Level 100 brings the open brackets to 203. Just the start of the message is compared, so the
  // test does not rest on what follows it.
  Node::list_to_json(text, {nested_node(0, MAX_LEVEL + 1)});
  EXPECT_EQ(outcome(Node::list_from_json(text)).substr(0, 25), "recursion limit exceeded ");
}

// An absent identity loses its key altogether, while an absent value is written as null. When set,
// it comes first in the declared order and takes its alphabetical place in the sorted one.
TEST(RecordsJson, PositionsLeaveOutAnAbsentIdentity) {
  NestedUnknown entry{std::nullopt, "NAME", 2, "x", {}, {}};
  EXPECT_EQ(text_of(entry),
            R"({"tag":"NAME","occurrence":2,"value":"x","children":[],"nested":[]})");
  entry.identity = -5;
  EXPECT_EQ(text_of(entry).substr(0, 15), R"({"identity":-5,)");
  EXPECT_EQ(text_of(entry, KeyOrder::Sorted),
            R"({"children":[],"identity":-5,"nested":[],"occurrence":2,"tag":"NAME","value":"x"})");
  EXPECT_EQ(NestedUnknown::from_json(text_of(entry)), entry);
  // The text lacks value as well as nested, but value may be left out when reading and nested may
  // not, even if it would be empty.
  EXPECT_EQ(outcome(NestedUnknown::from_json(R"({"tag":"N","occurrence":0,"children":[]})")),
            "missing field `nested` at line 1 column 40");
}

TEST(RecordsJson, ExtrasTextsAndReading) {
  ExchangeExtras extras;
  // description_private has no key here: unset, it is left out, where the other members without a
  // value are written as null.
  const std::string empty = R"({"web_links":[],"record_note":null,"note_private":false,)"
                            R"("citation_guidance":null,"web_address":null,"include_web":false,)"
                            R"("include_comment":null,"reference_note":null,"full_reference":null,)"
                            R"("short_reference":null,"template":null,"template_values":{},)"
                            R"("native_template_data":null,"unknown":[],"nested_unknown":[]})";
  EXPECT_EQ(text_of(extras), empty);
  EXPECT_EQ(text_of(extras, KeyOrder::Sorted).substr(0, 25), R"({"citation_guidance":null)");
  EXPECT_EQ(text_of(extras, KeyOrder::Sorted).substr(text_of(extras, KeyOrder::Sorted).size() - 15),
            R"("web_links":[]})");
  // Unlike a Node, the extras need no key of their own: what is left out takes its default, an
  // unknown key is passed over, and an empty array reads as the empty record.
  for (const char* same : {"{}", R"({"include_comment":null})", R"({"colour":"red"})", "[]"}) {
    EXPECT_EQ(ExchangeExtras::from_json(same), extras) << same;
  }
  EXPECT_EQ(ExchangeExtras::from_json(empty), extras);

  // False differs from unset: the key now appears, and the optional read back must hold false. An
  // empty optional would not compare equal to it.
  extras.description_private = false;
  extras.note_positions = {1};  // in memory only
  EXPECT_NE(text_of(extras).find(R"("note_private":false,"description_private":false,)"),
            std::string::npos);
  auto read = ExchangeExtras::from_json(text_of(extras));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->description_private, false);

  auto values = ExchangeExtras::from_json(R"({"template_values":{"b":"2","a":"1"}})");
  ASSERT_TRUE(values);
  EXPECT_NE(text_of(*values).find(R"("template_values":{"a":"1","b":"2"})"), std::string::npos);
  // A repeated key inside the map is let through and its last value wins, while a repeated field
  // of the record itself is refused, as the last case below shows.
  auto repeated = ExchangeExtras::from_json(R"({"template_values":{"a":"1","a":"2"}})");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->template_values, (std::map<std::string, std::string>{{"a", "2"}}));

  struct Case {
    const char* text;
    const char* outcome;
  };
  // The plain flag note_private refuses null, though include_comment took it above as its absent
  // state. A fault inside a list entry is placed there: the missing url shows at the brace that
  // closes the link, column 27.
  const Case refused[] = {
      {R"({"note_private":null})",
       "invalid type: unit value, expected a boolean at line 1 column 20"},
      {R"({"template_values":{"a":1}})",
       "invalid type: integer `1`, expected a string at line 1 column 25"},
      {R"({"web_links":[{"title":"t"}]})", "missing field `url` at line 1 column 27"},
      {R"({"unknown":[{"level":0,"tag":"A"}]})", "missing field `children` at line 1 column 33"},
      {R"({"web_links":[],"web_links":[]})", "duplicate field `web_links` at line 1 column 27"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(outcome(ExchangeExtras::from_json(c.text)), c.outcome) << c.text;
  }
}

TEST(RecordsJson, ExtrasRoundTripInBothOrders) {
  ExchangeExtras extras;
  extras.web_links = {{"", "http://x"}};
  extras.citation_guidance = kvr_core::source_templates::CitationGuidance{"a", "b", "c", "d"};
  // The fixed texts in the next test leave the template null, so this round trip is the one that
  // covers a whole template.
  extras.template_ = kvr_core::source_templates::seed_templates().at(0);
  extras.template_values = {{"k", "v"}};
  extras.include_comment = true;
  extras.unknown = {Node{1, "@X@", "_T", "v", {Node{2, std::nullopt, "CONT", "w", {}}}}};
  extras.nested_unknown = {NestedUnknown{
      std::nullopt, "NAME", 2, std::nullopt, {}, {NestedUnknown{7, "FORM", 0, {}, {}, {}}}}};
  for (KeyOrder order : {KeyOrder::Declared, KeyOrder::Sorted}) {
    EXPECT_EQ(ExchangeExtras::from_json(text_of(extras, order)), extras);
  }
  // The sorted form is what a generic value of the declared form prints.
  auto parsed = json::parse(text_of(extras), JSON_MAX_OPEN);
  ASSERT_TRUE(parsed);
  // Converting the ordered value to nlohmann::json sorts the keys at every depth, because its
  // objects are std::map. This reaches the sorted text without using KeyOrder::Sorted.
  EXPECT_EQ(json::dump(nlohmann::json(json::to_ordered_json(*parsed))),
            text_of(extras, KeyOrder::Sorted));
}

// The texts of a record with every member set, byte for byte in both orders: trees hold them,
// so neither may change.
TEST(RecordsJson, FullExtrasTextsAreFixed) {
  // template_ stays unset, so both texts hold "template":null.
  ExchangeExtras extras;
  extras.web_links = {{"Home", "http://x"}};
  extras.record_note = "note";
  extras.note_private = true;
  extras.description_private = true;
  extras.citation_guidance = kvr_core::source_templates::CitationGuidance{"a", "b", "c", "d"};
  extras.web_address = "http://w";
  extras.include_web = true;
  extras.include_comment = false;
  extras.reference_note = "r";
  extras.full_reference = "f";
  extras.short_reference = "s";
  extras.template_values = {{"k", "v"}};
  extras.native_template_data = "n";
  extras.unknown = {Node{1, "@X@", "_T", "v", {Node{2, std::nullopt, "CONT", "w", {}}}}};
  extras.nested_unknown = {NestedUnknown{
      std::nullopt, "NAME", 2, std::nullopt, {}, {NestedUnknown{7, "FORM", 0, "f", {}, {}}}}};
  const std::string declared =
      R"({"web_links":[{"title":"Home","url":"http://x"}],"record_note":"note",)"
      R"("note_private":true,"description_private":true,"citation_guidance":{"consulted":"a",)"
      R"("website":"b","accessed":"c","original":"d"},"web_address":"http://w",)"
      R"("include_web":true,"include_comment":false,"reference_note":"r","full_reference":"f",)"
      R"("short_reference":"s","template":null,"template_values":{"k":"v"},)"
      R"("native_template_data":"n","unknown":[{"level":1,"xref":"@X@","tag":"_T","value":"v",)"
      R"("children":[{"level":2,"xref":null,"tag":"CONT","value":"w","children":[]}]}],)"
      R"("nested_unknown":[{"tag":"NAME","occurrence":2,"value":null,"children":[],)"
      R"("nested":[{"identity":7,"tag":"FORM","occurrence":0,"value":"f","children":[],)"
      R"("nested":[]}]}]})";
  // Sorting reaches into nested objects: the guidance keys go from consulted, website, accessed,
  // original to accessed, consulted, original, website.
  const std::string sorted =
      R"({"citation_guidance":{"accessed":"c","consulted":"a","original":"d","website":"b"},)"
      R"("description_private":true,"full_reference":"f","include_comment":false,)"
      R"("include_web":true,"native_template_data":"n","nested_unknown":[{"children":[],)"
      R"("nested":[{"children":[],"identity":7,"nested":[],"occurrence":0,"tag":"FORM",)"
      R"("value":"f"}],"occurrence":2,"tag":"NAME","value":null}],"note_private":true,)"
      R"("record_note":"note","reference_note":"r","short_reference":"s","template":null,)"
      R"("template_values":{"k":"v"},"unknown":[{"children":[{"children":[],"level":2,)"
      R"("tag":"CONT","value":"w","xref":null}],"level":1,"tag":"_T","value":"v",)"
      R"("xref":"@X@"}],"web_address":"http://w","web_links":[{"title":"Home",)"
      R"("url":"http://x"}]})";
  EXPECT_EQ(text_of(extras), declared);
  EXPECT_EQ(text_of(extras, KeyOrder::Sorted), sorted);
}

TEST(RecordsJson, MediaFilesAndUserInformation) {
  GMediaFile file{"a.jpg", "image/jpeg", std::nullopt, "T"};
  std::string text;
  file.to_json(text);
  EXPECT_EQ(text, R"({"file":"a.jpg","format":"image/jpeg","medium":null,"title":"T"})");
  EXPECT_EQ(GMediaFile::from_json(text), file);
  // The key file is the one that must be there; the other three members become absent without
  // theirs.
  EXPECT_EQ(GMediaFile::from_json(R"({"file":"b"})"), (GMediaFile{"b", {}, {}, {}}));
  EXPECT_EQ(outcome(GMediaFile::from_json("{}")), "missing field `file` at line 1 column 2");

  // A submitter needs no key: missing ones give empty strings, but an explicit null is refused.
  // Its array form may also stop early, unlike that of Node.
  EXPECT_EQ(Submitter::from_json("{}"), Submitter{});
  EXPECT_EQ(Submitter::from_json(R"({"name":"N","email":"E","x":1})"),
            (Submitter{"N", "", "", "E"}));
  EXPECT_EQ(outcome(Submitter::from_json(R"({"name":null})")),
            "invalid type: unit value, expected a string at line 1 column 12");
  EXPECT_EQ(Submitter::from_json(R"(["N"])"), (Submitter{"N", "", "", ""}));
}

}  // namespace
}  // namespace kvr_gedcom
