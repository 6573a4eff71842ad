/*
 * Pins the observable behaviour of the model types: the texts of the enumerations, the two written
 * forms of a name, the parsing of a typed place, and the JSON that records are written to and read
 * from. Most tests walk a table of inputs and expected results and stream the input into the
 * failure message, so a broken row names itself. Writer tests compare whole JSON texts, which
 * fixes key order and the choice between null and a missing key. Reader tests feed such texts back
 * and compare the records with ==, then check the exact wording of refusals.
 */
#include "kvr_core/model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"

namespace kvr_core::model {
namespace {

// The refusals checked below all end in this sentence and are compared as whole strings, so its
// wording, the dash included, must match the parser byte for byte. The leading sentence of each
// expected message brings the space that separates the two.
const std::string HINT =
    "Enter a place as Locality, Region, Country — e.g. Copenhagen, Denmark or Uppsala, "
    "Sweden (each part must be a real place name).";

// The code is trimmed and upper-cased, then compared as a whole: " M " becomes "M" and is Male,
// while "Male" becomes "MALE" and is Other. Blank text, "?" and "U" mean Unknown; other text falls
// to Other instead of failing. The last row shows that trimming covers the ideographic space
// U+3000, not just ASCII blanks.
TEST(SexFromCode, MapsTrimmedUpperCasedCodes) {
  const struct {
    const char* code;
    Sex sex;
  } cases[] = {
      {"m", Sex::Male},       {" M ", Sex::Male},
      {"f", Sex::Female},     {"", Sex::Unknown},
      {"   ", Sex::Unknown},  {"?", Sex::Unknown},
      {"u", Sex::Unknown},    {"U", Sex::Unknown},
      {"X", Sex::Other},      {"Male", Sex::Other},
      {"MF", Sex::Other},     {"\u00e9", Sex::Other},
      {"\u00df", Sex::Other}, {"\u3000f\u3000", Sex::Female},
  };
  // The quotes around the code make blank and padded inputs visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(sex_from_code(c.code), c.sex) << "'" << c.code << "'";
}

// Whatever sex_code writes must survive sex_from_code. This restrains the code chosen for Other:
// it must not be blank, "?", "U", "M" or "F", or a stored Other would come back as something else.
TEST(SexFromCode, ReadsBackEveryStoredCode) {
  for (Sex sex : {Sex::Unknown, Sex::Male, Sex::Female, Sex::Other}) {
    EXPECT_EQ(sex_from_code(sex_code(sex)), sex) << sex_code(sex);
  }
}

TEST(LinkTargetKindCodes, RoundTripAllEightInDeclaredOrder) {
  // The position in this list stands for the numeric value of the enumerator, so the order matters
  // as much as the texts.
  const std::vector<std::string> codes = {"person",   "relationship", "fact",       "master_source",
                                          "citation", "repository",   "media_item", "place"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The cast holds only while the enumerators count up from 0 in the order of the list: index 6
    // has to be MediaItem, written "media_item". Inserting or moving an enumerator shifts the
    // later ones and fails here.
    const auto kind = static_cast<LinkTargetKind>(i);
    EXPECT_EQ(link_target_kind_code(kind), codes[i]);
    EXPECT_EQ(link_target_kind_from_code(codes[i]), kind) << codes[i];
  }
}

// Unlike sex_from_code, this lookup neither trims nor folds case, and it has no fallback kind: a
// near miss such as "media-item" gives nullopt, which the caller has to handle.
TEST(LinkTargetKindCodes, RefusesAnythingButAnExactCode) {
  for (const char* code : {"Person", " person", "person ", "media-item", "", "PLACE", "places"}) {
    EXPECT_EQ(link_target_kind_from_code(code), std::nullopt) << "'" << code << "'";
  }
}

// Only reading is checked here; the written texts "primary" and "alternate" are fixed by the JSON
// test for PersonName.
TEST(NameKindCodes, RoundTrip) {
  EXPECT_EQ(name_kind_from_code("primary"), NameKind::Primary);
  EXPECT_EQ(name_kind_from_code("alternate"), NameKind::Alternate);
  EXPECT_EQ(name_kind_from_code("Primary"), std::nullopt);
}

// The suffix comes before the prefix in the argument list, which is not the order in which a name
// is shown. An argument of {} leaves the part absent, whereas "" makes it present but empty, and
// several tests depend on that difference. The id, kind and preferred flag keep their defaults: no
// id, Primary, false.
PersonName name_of(std::optional<std::string> given, std::optional<std::string> surname,
                   std::optional<std::string> suffix = {}, std::optional<std::string> prefix = {},
                   std::optional<std::string> nickname = {}) {
  PersonName name;
  name.given = std::move(given);
  name.surname = std::move(surname);
  name.suffix = std::move(suffix);
  name.prefix = std::move(prefix);
  name.nickname = std::move(nickname);
  return name;
}

// An empty part counts as absent, so an empty surname leaves no pair of slashes behind. Only the
// ends of the result are trimmed: with the surname missing, "John" and "Jr" keep the spaces from
// both sides of the gap, giving two in a row. Prefix and nickname take no part in this form.
TEST(PersonNameGedcomForm, JoinsGivenSlashedSurnameAndSuffix) {
  const struct {
    PersonName name;
    const char* form;
  } cases[] = {
      {name_of("John", "Smith", "Jr."), "John /Smith/ Jr."},
      {name_of({}, "Smith"), "/Smith/"},
      {name_of("John", {}), "John"},
      {name_of({}, {}), ""},
      {name_of("", "", ""), ""},
      {name_of({}, {}, "Jr"), "Jr"},
      {name_of("John", {}, "Jr"), "John  Jr"},
      {name_of(" John ", {}), "John"},
      {name_of("John", "Smith", {}, "Dr.", "Jack"), "John /Smith/"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name.gedcom_form(), c.form);
}

// Prefix, given name, surname and suffix are joined by single spaces, skipping those that are
// absent or empty. The nickname is used only when nothing else is left, so "Annie" disappears
// beside "Ann Lee". It is returned as stored, which is why " Jack " keeps its blanks.
TEST(PersonNameDisplay, JoinsPresentPartsElseNickname) {
  const struct {
    PersonName name;
    const char* display;
  } cases[] = {
      {name_of({}, {}, {}, {}, "Jack"), "Jack"},
      {name_of({}, "Lee", {}, "Dr."), "Dr. Lee"},
      {name_of("", "Lee"), "Lee"},
      {name_of("Ann", "Lee", "III", "Dr.", "Annie"), "Dr. Ann Lee III"},
      {name_of({}, {}), ""},
      {name_of("", "", "", "", " Jack "), " Jack "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name.display(), c.display);
}

// Each part is trimmed first and becomes absent if nothing remains, so "" ends as nullopt and not
// as an empty string.
TEST(PersonNameSimple, TrimsPartsAndDropsBlankOnes) {
  const PersonName name = PersonName::simple("  Anna ", "");
  EXPECT_EQ(name.given, "Anna");
  EXPECT_EQ(name.surname, std::nullopt);
  EXPECT_EQ(name.id, std::nullopt);
  EXPECT_EQ(name.kind, NameKind::Primary);
  // A default-built name is not preferred; this factory sets the flag.
  EXPECT_TRUE(name.preferred);
  EXPECT_EQ(name.prefix, std::nullopt);
  EXPECT_EQ(name.suffix, std::nullopt);
  EXPECT_EQ(name.nickname, std::nullopt);
  // The tab makes a blank given name, and the no-break space after the surname is trimmed like an
  // ordinary one.
  EXPECT_EQ(PersonName::simple("\t", " Smith\u00a0").surname, "Smith");
}

// The text is split at commas, runs of white space inside a part shrink to one plain space, blank
// parts are dropped, and the first letter is upper-cased. "New   York, , USA" therefore gives two
// parts, not three. Upper-casing can lengthen a part: "ßa" becomes "SSa". The row with six parts
// sits exactly at the permitted maximum.
TEST(PlaceParseParts, TidiesAndCapitalisesParts) {
  const struct {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {"  copenhagen ,  denmark ", {"Copenhagen", "Denmark"}},
      {"New   York, , USA", {"New York", "USA"}},
      {"\u00dfa, \u00e9ire", {"SSa", "\u00c9ire"}},
      {"\u0141\u00f3d\u017a, Poland", {"\u0141\u00f3d\u017a", "Poland"}},
      {"a,b,c,d,e,f", {"A", "B", "C", "D", "E", "F"}},
      {"St.\u2003 Louis,", {"St. Louis"}},
  };
  for (const auto& c : cases) {
    const auto parts = Place::parse_parts(c.text);
    // The assertion leaves the test before the value is dereferenced. The streamed error is
    // evaluated only on failure, which is when an error exists to be read.
    ASSERT_TRUE(parts.has_value()) << c.text << ": " << parts.error().message();
    EXPECT_EQ(*parts, c.parts) << c.text;
  }
}

// Several inputs break two rules at once to fix which one is reported. Emptiness comes first, then
// the number of parts, then the parts from left to right with both part rules applied to one
// before the next is looked at. So "12" is blamed when it precedes the long part, and the long
// part when it comes first.
TEST(PlaceParseParts, RefusesWithTheFirstFailingRule) {
  const std::string letters150(150, 'a');
  // One letter over the limit of 100. The message quotes the part as typed, with a small first
  // letter, cut to 20 characters.
  const std::string letters101(101, 'b');
  // Six one-letter parts and a seventh that is also too long: the count must be reported, not the
  // length.
  const std::string seven = "a,b,c,d,e,f," + letters150;
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Enter a place. " + HINT},
      {", ,", "Enter a place. " + HINT},
      {seven,
       "A place has at most 6 jurisdictional parts (locality, county, region, state, "
       "country…). " +
           HINT},
      {"12, " + letters150, "\"12\" is not a place name — it has no letters. " + HINT},
      {letters150 + ", 12", "\"" + std::string(20, 'a') +
                                "…\" is too long for one place part (max 100 characters). " +
                                HINT},
      {"Oslo, " + letters101, "\"" + std::string(20, 'b') +
                                  "…\" is too long for one place part (max 100 characters). " +
                                  HINT},
      {"1234, Sweden", "\"1234\" is not a place name — it has no letters. " + HINT},
  };
  for (const auto& c : cases) {
    const auto parts = Place::parse_parts(c.text);
    ASSERT_FALSE(parts.has_value()) << c.text;
    EXPECT_EQ(parts.error().message(), c.message);
  }
}

TEST(PlaceParseParts, CountsCharactersNotBytes) {
  // 100 two-byte letters pass; the quoted prefix of a longer part is cut by characters.
  std::string hundred;
  // The result is 200 bytes long, so a limit measured in bytes would refuse it.
  for (int i = 0; i < 100; ++i) hundred += "\u00e5";
  const auto passed = Place::parse_parts(hundred);
  ASSERT_TRUE(passed.has_value());
  // The letter takes two bytes, so substr(2) drops exactly the first one, and its capital is put
  // in its place. The other 99 stay small.
  EXPECT_EQ(passed->front(), "\u00c5" + hundred.substr(2));

  const auto refused = Place::parse_parts(hundred + "\u00e5");
  ASSERT_FALSE(refused.has_value());
  // 40 bytes are 20 two-byte letters, the same cut as in the ASCII cases. A cut at 20 bytes would
  // quote only ten letters.
  EXPECT_THAT(refused.error().message(), testing::StartsWith("\"" + hundred.substr(0, 40) + "…\""));
}

// The id is the one optional member whose key vanishes when it has no value; the others are
// written as null so that their keys stay present.
TEST(ModelJson, PersonNameLeavesOutAbsentIdOnly) {
  PersonName name = name_of({}, "Ames");
  EXPECT_EQ(json::to_text(name),
            R"({"kind":"primary","given":null,"surname":"Ames","prefix":null,"suffix":null,)"
            R"("nickname":null,"preferred":false})");
  name.id = 7;
  name.kind = NameKind::Alternate;
  name.preferred = true;
  EXPECT_EQ(json::to_text(name),
            R"({"id":7,"kind":"alternate","given":null,"surname":"Ames","prefix":null,)"
            R"("suffix":null,"nickname":null,"preferred":true})");
}

// Absent values of a fact are written as null and zero counts as 0, so its set of keys does not
// change with its contents. The task count is nonzero so that the last key carries a value of its
// own.
TEST(ModelJson, FactWithoutDateOrPlaceWritesNulls) {
  Fact fact;
  fact.id = 3;
  fact.owner = {LinkTargetKind::Relationship, 9};
  fact.tag = "MARR";
  fact.name = "Marriage";
  fact.is_private = true;
  fact.task_count = 2;
  EXPECT_EQ(json::to_text(fact),
            R"({"id":3,"owner":{"kind":"relationship","id":9},"tag":"MARR","name":"Marriage",)"
            R"("date":null,"date_raw":null,"place_id":null,"place":null,"description":null,)"
            R"("status":null,"preferred":false,"private":true,"citation_count":0,)"
            R"("note_count":0,"media_count":0,"web_link_count":0,"task_count":2})");

  fact.date_raw = "ABT 1900";
  fact.date = date::parse_date(*fact.date_raw);
  // The expected date is produced by the same writer, so this fixes where the date stands and that
  // the raw text follows it, not how a date itself is laid out.
  EXPECT_THAT(json::to_text(fact), testing::HasSubstr(R"("date":)" + json::to_text(*fact.date) +
                                                      R"(,"date_raw":"ABT 1900",)"));
}

// JSON has no number for NaN or infinity, so the writer puts null, the same text that an absent
// coordinate gets. A reader of the JSON cannot tell the two apart.
TEST(ModelJson, PlaceWritesNonFiniteCoordinatesAsNull) {
  Place place;
  place.id = 1;
  place.name = "Oslo";
  place.latitude = 59.9139;
  place.longitude = std::numeric_limits<double>::quiet_NaN();
  place.hierarchy = {"Oslo", "Norway"};
  EXPECT_EQ(json::to_text(place),
            R"({"id":1,"name":"Oslo","display_name":null,"latitude":59.9139,"longitude":null,)"
            R"("hierarchy":["Oslo","Norway"],"country_code":null,"alternate_names":[]})");
  place.latitude = std::numeric_limits<double>::infinity();
  EXPECT_THAT(json::to_text(place), testing::HasSubstr(R"("latitude":null,)"));
}

// The records are filled by position, so these initialisers depend on the member order just as the
// expected texts do. Swapping two members of the same type would still compile and would show up
// only as values under the wrong keys.
TEST(ModelJson, RecordsWriteEveryFieldInDeclaredOrder) {
  PersonSummary person{5, "Ann Lee", Sex::Female, "1 Jan 1900", std::nullopt};
  Relative relative{person, 4, "birth", "mother", "mother", true, 1, false};
  // A couple with one known partner: the missing person becomes null, while the empty status and
  // nature stay "" because they are plain texts, not optional ones.
  Relationship couple{4, 2, std::nullopt, "couple", "", "", 1, 0, false};
  // Each {} is an absent optional and comes out as null; the 0 before the last one is a real
  // source type and is written as a number.
  MasterSource source{8, "Census", "Bureau", {}, {}, {}, 3, {}, {}, 0, {}};
  Citation citation{6, 8, "Census", "p. 4", {}, {}, {}, true};
  Repository repository{3, "Archive", {}, {}, {}, "a@b.c"};
  Note note{2, {LinkTargetKind::Fact, 11}, "", "Text", false, "markup"};
  Tag tag{1, "Check", 255, false, true};
  // The records are turned into text while the table is built, which lets rows of unrelated types
  // share one loop of string comparisons.
  const struct {
    std::string json;
    const char* text;
  } cases[] = {
      {json::to_text(relative),
       R"({"person":{"id":5,"display_name":"Ann Lee","sex":"Female","birth":"1 Jan 1900",)"
       R"("death":null},"relationship_id":4,"nature":"birth","side":"mother",)"
       R"("link_side":"mother","preferred":true,"child_order":1,"link_private":false})"},
      {json::to_text(couple),
       R"({"id":4,"person1_id":2,"person2_id":null,"rel_type":"couple","status":"",)"
       R"("nature":"","order1":1,"order2":0,"private":false})"},
      {json::to_text(source),
       R"({"id":8,"title":"Census","author":"Bureau","publisher_name":null,)"
       R"("publisher_location":null,"publish_date":null,"repository_id":3,"call_number":null,)"
       R"("comments":null,"source_type":0,"template_data":null})"},
      {json::to_text(citation),
       R"({"id":6,"master_source_id":8,"master_source_title":"Census","page_number":"p. 4",)"
       R"("comment":null,"footnote":null,"abbreviated":null,"include_comment":true})"},
      {json::to_text(repository),
       R"({"id":3,"name":"Archive","contact":null,"address":null,"phone":null,)"
       R"("email":"a@b.c"})"},
      {json::to_text(note),
       R"({"id":2,"target":{"kind":"fact","id":11},"category":"","text":"Text",)"
       R"("private":false,"format":"markup"})"},
      {json::to_text(tag),
       R"({"id":1,"name":"Check","color":255,"emphasize":false,"is_system":true})"},
      {json::to_text(Sex::Unknown), R"("Unknown")"},
      {json::to_text(Sex::Other), R"("Other")"},
      {json::to_text(LinkTargetKind::MediaItem), R"("media_item")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, c.text);
}

// Passes one of the model's reader functions to the JSON reader and returns its result unchanged,
// holding either the record or the error. A temporary text from json::to_text may be passed
// directly, since it lives until the end of the calling expression.
template <typename Reader>
auto read(std::string_view text, const Reader& reader) {
  return json::read_text(text, reader);
}

TEST(ModelReaders, ReadLinkTargets) {
  // The keys come in the opposite order to the written form and one is unknown; neither may
  // disturb the reader.
  const auto person = read(R"({"id":12,"kind":"person","note":"x"})", read_link_target);
  ASSERT_TRUE(person.has_value()) << person.error().message();
  // The extra parentheses keep the macro from splitting the braced value at its comma.
  EXPECT_EQ(*person, (LinkTarget{LinkTargetKind::Person, 12}));

  // With both keys missing the kind is reported, so it is checked before the id. The id must be a
  // JSON integer: neither "12" nor 12.0 is converted. 9223372036854775808 is 2^63, one more than a
  // signed 64-bit integer can hold, and is refused as a bad value, not as a bad type.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {R"({"kind":"person"})", "missing field `id`"},
      {R"({})", "missing field `kind`"},
      {R"({"id":12})", "missing field `kind`"},
      {R"({"kind":"Person","id":12})",
       "unknown variant `Person`, expected one of `person`, `relationship`, `fact`, "
       "`master_source`, `citation`, `repository`, `media_item`, `place`"},
      {R"({"kind":"person","id":"12"})", "invalid type: string \"12\", expected i64"},
      {R"({"kind":"person","id":12.0})", "invalid type: floating point `12.0`, expected i64"},
      {R"({"kind":"person","id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& c : refused) {
    const auto got = read(c.text, read_link_target);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().text(), c.error) << c.text;
  }
}

TEST(ModelReaders, PersonNameReadsEveryKeyAsOptionalAndRoundTrips) {
  const auto empty = read("{}", read_person_name);
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*empty, PersonName{});

  // A null id reads the same as a missing one.
  const auto ames = read(R"({"surname":"Ames","id":null})", read_person_name);
  ASSERT_TRUE(ames.has_value()) << ames.error().message();
  EXPECT_EQ(*ames, name_of({}, "Ames"));

  PersonName full = name_of("Ann", "Lee", "III", "Dr.", "Annie");
  full.id = 4;
  full.kind = NameKind::Alternate;
  full.preferred = true;
  // The second name has no id, so its text lacks that key and holds null for most parts; the first
  // fills every member. Together they cover both shapes the writer can produce.
  for (const PersonName& name : {full, name_of("Bo", {})}) {
    const auto back = read(json::to_text(name), read_person_name);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, name);
  }

  // Missing and null are not the same for every key: kind and preferred fall back to their
  // defaults when left out but refuse null, because they are not optional members.
  for (const char* text :
       {R"({"kind":null})", R"({"preferred":null})", R"({"kind":"Primary"})", R"({"given":5})"}) {
    EXPECT_FALSE(read(text, read_person_name).has_value()) << text;
  }
}

// Only id and name are required. Missing lists become empty ones and missing optional values stay
// absent, and the result is written back with "[]" and null respectively.
TEST(ModelReaders, PlaceDefaultsListsAndOptionalValues) {
  const auto bare = read(R"({"id":3,"name":"Oslo"})", read_place);
  ASSERT_TRUE(bare.has_value()) << bare.error().message();
  Place expected;
  expected.id = 3;
  expected.name = "Oslo";
  EXPECT_EQ(*bare, expected);
  EXPECT_EQ(json::to_text(*bare),
            R"({"id":3,"name":"Oslo","display_name":null,"latitude":null,"longitude":null,)"
            R"("hierarchy":[],"country_code":null,"alternate_names":[]})");

  // A whole number such as 55 is accepted for a floating-point coordinate, so a sender need not
  // write 55.0.
  const auto integral =
      read(R"({"id":3,"name":"Oslo","latitude":55,"longitude":-10.5})", read_place);
  ASSERT_TRUE(integral.has_value()) << integral.error().message();
  EXPECT_EQ(integral->latitude, 55.0);
  EXPECT_EQ(integral->longitude, -10.5);

  // Every member has a value, so a key lost in either direction breaks the comparison. The
  // coordinates are compared exactly, which requires the writer to put out enough digits to
  // recover the same double.
  Place full{7, "Uppsala", "Upps.", 59.86, 17.64, {"Uppsala", "Sweden"}, "SE", {"Upsala"}};
  const auto back = read(json::to_text(full), read_place);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, full);

  // A list may be left out but may not be null, and the type of its elements is checked as well.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {R"({"name":"Oslo"})", "missing field `id`"},
      {R"({"id":3})", "missing field `name`"},
      {R"({"id":3,"name":"Oslo","hierarchy":null})",
       "invalid type: unit value, expected a sequence"},
      {R"({"id":3,"name":"Oslo","alternate_names":[1]})",
       "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : refused) {
    const auto got = read(c.text, read_place);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().text(), c.error) << c.text;
  }
}

// An id of 0 is a valid value here, distinct from a missing id, which is refused. When both
// required keys are missing the id is named first.
TEST(ModelReaders, RepositoryNeedsIdAndNameAndRoundTrips) {
  const auto fresh = read(R"({"name":"Archive","id":0,"phone":null})", read_repository);
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  EXPECT_EQ(*fresh, (Repository{0, "Archive", {}, {}, {}, {}}));

  const Repository full{3, "Archive", "Ann", "1 Road", "555", "a@b.c"};
  // The result is compared directly with the record: an error would simply be unequal, so no check
  // is needed before it.
  EXPECT_EQ(read(json::to_text(full), read_repository), full);

  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {R"({"name":"Archive"})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id":1})", "missing field `name`"},
      {R"({"id":1,"name":"A","email":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : refused) {
    const auto got = read(c.text, read_repository);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().text(), c.error) << c.text;
  }
}

// The JSON text of a sex is a word such as "Female", not the stored code, and it is matched
// exactly. "male" is refused here, although sex_from_code ignores case.
TEST(ModelReaders, EnumerationsReadTheirExactTexts) {
  for (Sex sex : {Sex::Unknown, Sex::Male, Sex::Female, Sex::Other}) {
    EXPECT_EQ(read(json::to_text(sex), read_sex), sex);
  }
  EXPECT_FALSE(read(R"("male")", read_sex).has_value());
  EXPECT_EQ(read(R"("alternate")", read_name_kind), NameKind::Alternate);
  EXPECT_EQ(read(R"("media_item")", read_link_target_kind), LinkTargetKind::MediaItem);
  EXPECT_FALSE(read(R"("media-item")", read_link_target_kind).has_value());
}

}  // namespace
}  // namespace kvr_core::model
