/*
 * Checks how a source template turns a citation's values into text, which values it demands, and
 * how templates and citation guidance travel as JSON. A template holds its fields and format
 * strings; rendering looks up a value for each placeholder, falls back to the field's default, and
 * tidies the spacing. Validation uses the same values and defaults but reports the first required
 * field left blank. The JSON tests fix the written key order, read the result back, and compare
 * the exact wording of errors.
 */
#include "kvr_core/source_templates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"

namespace json = kvr_core::json;
namespace st = kvr_core::source_templates;
using st::FieldType;
using st::TemplateField;

namespace {

// Builds a text field through TemplateField::make, so the key alone decides whether it counts as
// specific to a citation: "page" or "text" would, "a" or "k" does not.
TemplateField field(std::string key, bool required = false,
                    std::optional<std::string> default_value = std::nullopt,
                    std::string label = "") {
  TemplateField f = TemplateField::make(std::move(key), std::move(label), FieldType::Text);
  f.required = required;
  f.default_value = std::move(default_value);
  return f;
}

}  // namespace

// A placeholder takes the given value, else the field's default, else nothing. Names match
// exactly, so "{Person}" and "{ person}" stay as written, even with a value under "Person".
// Afterwards runs of plain spaces shrink to one and the ends are trimmed of any white space, while
// tabs and line breaks inside remain.
TEST(SourceTemplateRender, FillsPlaceholders) {
  // The order of this list is part of the test: person stands before year, so a "{year}" brought
  // in by the person's value is still to be filled when its turn comes.
  const std::vector<TemplateField> fields = {field("person"), field("place", false, "Leeds"),
                                             field("title"), field("year", false, "1900")};
  struct Case {
    std::string format;
    st::ValueMap values;
    std::string want;
  };
  // Worked through for the nested row: person puts in "{person}{year}{text}", then year becomes
  // 1900 by default and the standard key text becomes "t". The inner "{person}" stays because its
  // turn is over. In the row with title, author and page, the two empty ends leave " / Lee / ",
  // which trimming reduces to "/ Lee /".
  const Case cases[] = {
      {"{person}, birth certificate", {}, ", birth certificate"},
      {"{person} in {place}", {{"person", "Ann"}}, "Ann in Leeds"},
      {"{place}!", {{"place", ""}}, "!"},  // an empty value wins over the default
      {"{unknown} {Person} { person}", {{"Person", "x"}}, "{unknown} {Person} { person}"},
      {"{person}{person}", {{"person", "ab"}}, "abab"},
      {"{title} / {author} / {page}", {{"author", "Lee"}}, "/ Lee /"},  // standard keys
      {"{title}", {{"title", "T"}}, "T"},  // a field that is also a standard key
      {"{publisher_place}", {}, ""},
      // A value holding a later placeholder is filled in turn, but not its own placeholder.
      {"{person}", {{"person", "{person}{year}{text}"}, {"text", "t"}}, "{person}1900t"},
      {"a  {person}   b", {{"person", " x  y "}}, "a x y b"},
      {"{person}\t\tb\nc", {{"person", "\u00A0 a"}}, "a\t\tb\nc"},
      {"  \u2003{person} ", {{"person", "\tv\t"}}, "v"},
      {"", {{"person", "x"}}, ""},
      {" \t ", {}, ""},
      {"{}", {{"", "empty key"}}, "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(st::render(fields, c.format, c.values), c.want) << c.format;
  }
  // An empty key is taken as it comes: its placeholder is "{}".
  EXPECT_EQ(st::render(std::vector{field("")}, "[{}]", {{"", "v"}}), "[v]");
}

// An absent, empty or blank full format falls back to the bibliography format, and blank includes
// the no-break space.
TEST(SourceTemplate, FormatFullFallsBackToBibliography) {
  st::SourceTemplate t;
  t.fields = {field("a")};
  t.bibliography_format = "bib {a}";
  const st::ValueMap values = {{"a", "x"}};
  for (const std::optional<std::string>& full :
       std::vector<std::optional<std::string>>{std::nullopt, "", "   ", "\t\u00A0"}) {
    t.full_format = full;
    EXPECT_EQ(t.format_full(values), "bib x");
  }
  // With something besides white space the full format is used, and its outer spaces are removed
  // when it is rendered.
  t.full_format = " full {a} ";
  EXPECT_EQ(t.format_full(values), "full x");
}

// Fields are checked in list order and the message carries the label, not the key. The optional
// field comes first and has no value, yet it is never reported. Keys that belong to no field are
// ignored.
TEST(SourceTemplate, ValidateNamesTheFirstMissingRequiredField) {
  st::SourceTemplate t;
  t.fields = {
      field("opt", false, std::nullopt, "Optional"), field("a", true, std::nullopt, "First Label"),
      field("b", true, "dflt", "Second Label"), field("c", true, std::nullopt, "Third Label")};
  struct Case {
    st::ValueMap values;
    std::optional<std::string> error;
  };
  // A default helps only when the key is missing. Field b passes by "dflt" when left out, but a
  // given "" takes precedence over the default and fails. White space counts as empty here,
  // including the ideographic space.
  const Case cases[] = {
      {{}, "required field 'First Label' is empty"},
      {{{"a", " \u3000\t"}}, "required field 'First Label' is empty"},
      {{{"a", "x"}}, "required field 'Third Label' is empty"},  // b passes by its default
      {{{"a", "x"}, {"b", ""}, {"c", "y"}}, "required field 'Second Label' is empty"},
      {{{"a", "x"}, {"c", "y"}}, std::nullopt},
      {{{"a", "x"}, {"c", "y"}, {"zzz", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = t.validate(c.values);
    // A row without an expected error is one that must validate.
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), *c.error);
    } else {
      EXPECT_TRUE(result.has_value()) << result.error().message();
    }
  }
}

// Either reason is enough: the type Url or Page, or one of the keys detail, text, url and page. So
// "page" counts even as a Number and "anything" counts as a Url. The key is compared exactly,
// which leaves out "Page" and "pages".
TEST(TemplateField, MakeSetsPerCitationByTypeOrKey) {
  struct Case {
    std::string key;
    FieldType type;
    bool per_citation;
  };
  const Case cases[] = {
      {"detail", FieldType::Text, true},  {"text", FieldType::Text, true},
      {"url", FieldType::Text, true},     {"page", FieldType::Number, true},
      {"anything", FieldType::Url, true}, {"anything", FieldType::Page, true},
      {"Page", FieldType::Text, false},   {"pages", FieldType::Text, false},
      {"title", FieldType::Date, false},  {"volume", FieldType::Volume, false},
  };
  for (const auto& c : cases) {
    const TemplateField f = TemplateField::make(c.key, "L", c.type);
    EXPECT_EQ(f.citation_specific, c.per_citation) << c.key;
    EXPECT_EQ(f.key, c.key);
    EXPECT_EQ(f.label, "L");
    EXPECT_EQ(f.field_type, c.type);
    // Everything that make is not told starts unset; callers such as the helper above fill it in
    // afterwards.
    EXPECT_FALSE(f.required);
    EXPECT_EQ(f.default_value, std::nullopt);
    EXPECT_EQ(f.hint, std::nullopt);
  }
}

// Both directions are checked from one table, so a text that is written but not read back fails.
// The table is filled by hand: a new field type has to be added here to be covered.
TEST(FieldType, Texts) {
  const std::pair<FieldType, std::string_view> texts[] = {
      {FieldType::Text, "text"},   {FieldType::Date, "date"},     {FieldType::Url, "url"},
      {FieldType::Page, "page"},   {FieldType::Volume, "volume"}, {FieldType::Number, "number"},
      {FieldType::Place, "place"},
  };
  for (const auto& [type, text] : texts) {
    EXPECT_EQ(st::field_type_text(type), text);
    EXPECT_EQ(st::field_type_from_text(text), type);
  }
  // Reading neither folds case nor trims.
  EXPECT_EQ(st::field_type_from_text("Text"), std::nullopt);
  EXPECT_EQ(st::field_type_from_text(" text"), std::nullopt);
}

TEST(SourceTemplateJson, WritesCompactInDeclaredOrder) {
  st::SourceTemplate t;
  t.id = "my-id";
  t.name = "Say \"hi\"\\ é\n\x01";
  t.category = "c";
  // The two fields differ in each flag and optional value, so both true and false, and both null
  // and a text, appear in the output.
  t.fields = {TemplateField::make("page", "Page", FieldType::Page)};
  t.fields.push_back(field("k", true, "d"));
  t.fields.back().hint = "h";
  t.bibliography_format = "{page}";
  t.short_format = "s";
  EXPECT_EQ(t.serialize(),
            R"({"id":"my-id","name":"Say \"hi\"\\ é\n\u0001","category":"c","fields":[)"
            R"({"key":"page","label":"Page","field_type":"page","required":false,)"
            R"("citation_specific":true,"default":null,"hint":null},)"
            R"({"key":"k","label":"","field_type":"text","required":true,)"
            R"("citation_specific":false,"default":"d","hint":"h"}],)"
            R"("bibliography_format":"{page}","full_format":null,"short_format":"s"})");

  st::SourceTemplate empty;
  EXPECT_EQ(empty.serialize(),
            R"({"id":"","name":"","category":"","fields":[],"bibliography_format":"",)"
            R"("full_format":null,"short_format":null})");
  empty.name = "bad \xFF byte";  // never throws
  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD. The output is parsed again,
  // which also proves that it is still valid JSON.
  EXPECT_EQ(nlohmann::json::parse(empty.serialize())["name"], "bad \uFFFD byte");
}

// All four members are plain texts, so an empty one is written as "" and not as null.
TEST(CitationGuidanceJson, WritesFourTexts) {
  const st::CitationGuidance g{"image", "Archive \"X\"", "2024-01-31", ""};
  EXPECT_EQ(g.serialize(),
            R"({"consulted":"image","website":"Archive \"X\"","accessed":"2024-01-31",)"
            R"("original":""})");
}

TEST(SourceTemplateJson, ReadsWhatItWrites) {
  st::SourceTemplate t;
  t.id = "x";
  t.name = "Name \"q\" é";
  t.category = "c";
  t.fields = {TemplateField::make("page", "Page", FieldType::Page), field("k", true, "d")};
  t.fields.back().hint = "h";
  t.bibliography_format = "{page}";
  // An empty full format must come back as empty, not as absent, even though rendering treats the
  // two alike.
  t.full_format = "";
  // Index 5 needs at least six seed templates; the list may grow but not shrink below that.
  for (const auto& back : {t, st::seed_templates()[5]}) {
    const auto read = st::SourceTemplate::from_json(back.serialize());
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, back);
  }
  const st::CitationGuidance g{"index", "w", "2024-02-29", "o"};
  EXPECT_EQ(st::CitationGuidance::from_json(g.serialize()), g);
}

TEST(SourceTemplateJson, ReadingDefaultsAndNulls) {
  // The keys are out of order, and unknown ones appear at both levels, one with a nested value
  // that has to be skipped whole. One optional format is null and the other is missing; both must
  // read as absent.
  const auto f = st::SourceTemplate::from_json(
      R"({"extra":[1,{"a":2}],"fields":[{"field_type":"url","label":"L","key":"k","x":null}],)"
      R"("bibliography_format":"b","category":"c","name":"n","id":"i","full_format":null})");
  ASSERT_TRUE(f.has_value()) << f.error().message();
  EXPECT_EQ(f->full_format, std::nullopt);
  EXPECT_EQ(f->short_format, std::nullopt);
  // Stops the test before the first element is used if the list is not of length one.
  ASSERT_EQ(f->fields.size(), 1u);
  const TemplateField& only = f->fields[0];
  EXPECT_EQ(only.field_type, FieldType::Url);
  EXPECT_FALSE(only.required);
  EXPECT_FALSE(only.citation_specific);  // read as written, not derived from the type
  EXPECT_EQ(only.default_value, std::nullopt);
  EXPECT_EQ(only.hint, std::nullopt);
  // Null and missing become the same once read, so both formats are written as null again.
  EXPECT_NE(f->serialize().find(R"("full_format":null,"short_format":null})"), std::string::npos);

  // No key of the guidance is required; those left out become empty texts.
  EXPECT_EQ(st::CitationGuidance::from_json("{}"), st::CitationGuidance{});
  EXPECT_EQ(st::CitationGuidance::from_json(R"({"website":"w","other":true})"),
            (st::CitationGuidance{"", "w", "", ""}));
}

// Each text is valid JSON with one thing wrong, and the error must name exactly that. A repeated
// key is refused instead of letting the last one win.
TEST(SourceTemplateJson, ReadingFailures) {
  const std::string field_ok = R"({"key":"k","label":"L","field_type":"text"})";
  // Supplies all required keys of a template around the given fields. The extra text goes in after
  // the closing bracket of the list, so it has to begin with its own comma.
  auto templ = [&](std::string fields, std::string extra = "") {
    return R"({"id":"i","name":"n","category":"c","bibliography_format":"b","fields":[)" + fields +
           "]" + extra + "}";
  };
  struct Case {
    std::string text;
    std::string error;
  };
  // The row that repeats name with null is reported as a duplicate, not as a wrong type: the key
  // is checked before its value is read. A null under the only name key gives the type error
  // instead.
  const Case cases[] = {
      {R"({"name":"n","category":"c","fields":[],"bibliography_format":"b"})",
       "missing field `id`"},
      {R"({"id":"i","name":"n","category":"c","bibliography_format":"b"})",
       "missing field `fields`"},
      {templ(R"({"label":"L","field_type":"text"})"), "missing field `key`"},
      {templ(R"({"key":"k","field_type":"text"})"), "missing field `label`"},
      {templ(R"({"key":"k","label":"L"})"), "missing field `field_type`"},
      {templ(field_ok, R"(,"id":"again")"), "duplicate field `id`"},
      {templ(R"({"key":"k","key":"k","label":"L","field_type":"text"})"), "duplicate field `key`"},
      {templ(R"({"key":"k","label":"L","field_type":"Text"})"),
       "unknown variant `Text`, expected one of `text`, `date`, `url`, `page`, `volume`, "
       "`number`, `place`"},
      {templ(R"({"key":"k","label":"L","field_type":"text","required":"true"})"),
       "invalid type: string \"true\", expected a boolean"},
      {templ(field_ok, R"(,"name":null)"), "duplicate field `name`"},
      {R"({"id":"i","name":null,"category":"c","fields":[],"bibliography_format":"b"})",
       "invalid type: unit value, expected a string"},
      {R"({"id":"i","name":"n","category":"c","fields":{},"bibliography_format":"b"})",
       "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    const auto read = st::SourceTemplate::from_json(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().text(), c.error) << c.text;
    // text() is the bare reason, and message() begins with it but may add more, so only the start
    // is compared.
    EXPECT_TRUE(read.error().message().starts_with(c.error));
  }
  // For broken JSON only the refusal is required; the wording is left open.
  EXPECT_FALSE(st::SourceTemplate::from_json(R"({"id":"i")").has_value());
  EXPECT_FALSE(st::SourceTemplate::from_json("").has_value());
  EXPECT_EQ(st::CitationGuidance::from_json(R"({"website":"a","website":"b"})").error().text(),
            "duplicate field `website`");
  // A number is not converted to text, even where its digits would spell a date.
  EXPECT_EQ(st::CitationGuidance::from_json(R"({"accessed":20240131})").error().text(),
            "invalid type: integer `20240131`, expected a string");
}

TEST(SourceTemplateJson, ArgumentFormsAndTheSortedReply) {
  // The second argument closes the object after the field list; passing "" leaves out the
  // bibliography format, which is how the missing key is tested below.
  const auto read = [](std::string fields, std::string rest = R"(,"bibliography_format":"b")") {
    return st::SourceTemplate::from_json(R"({"id":"custom-1","name":"n","category":"Custom",)"
                                         R"("fields":[)" +
                                         fields + "]" + rest + "}");
  };
  // The field object the editor makes for a new row.
  const auto fresh = read(R"({"key":"page","label":"Page","field_type":"volume",)"
                          R"("required":false,"hint":null,"default":null})");
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  // The text does not mention citation_specific, so it reads as false, although make would set it
  // for the key "page". Reading never applies that rule. The null hint and default become absent
  // values.
  EXPECT_EQ(fresh->fields, (std::vector{TemplateField{"page", "Page", FieldType::Volume, false,
                                                      false, std::nullopt, std::nullopt}}));
  const auto empty = read("");
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_TRUE(empty->fields.empty());
  EXPECT_EQ(read("", "").error().text(), "missing field `bibliography_format`");
  // The flag may be left out but not null, unlike the hint and the default, which accept null.
  EXPECT_EQ(read(R"({"key":"k","label":"L","field_type":"text","required":null})").error().text(),
            "invalid type: unit value, expected a boolean");
  // The same holds for the guidance: a missing key gives "", while null is refused.
  EXPECT_EQ(st::CitationGuidance::from_json(R"({"consulted":null})").error().text(),
            "invalid type: unit value, expected a string");

  // The template list is assembled as generic objects: every object's keys sorted.
  EXPECT_EQ(json::to_sorted_text(std::vector{*fresh}),
            R"([{"bibliography_format":"b","category":"Custom","fields":[{"citation_specific":)"
            R"(false,"default":null,"field_type":"volume","hint":null,"key":"page","label":)"
            R"("Page","required":false}],"full_format":null,"id":"custom-1","name":"n",)"
            R"("short_format":null}])");
}
