/*
 * Checks the table of source templates that seed_templates returns: its shape, chosen rows,
 * rendered citations, validation and JSON form. Each test fetches its own copy of the table and
 * then works on references into it. The helpers look up a template by id, fill its fields with
 * recognisable values, list the placeholders of a format string and check the quotes in rendered
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kvr_core/source_templates.hpp"

namespace st = kvr_core::source_templates;
using st::FieldType;

namespace {

// The reference points into all, so the caller must keep that vector alive while using it.
const st::SourceTemplate& by_id(const std::vector<st::SourceTemplate>& all, std::string_view id) {
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == id; });
  EXPECT_NE(it, all.end()) << id;
  return *it;
}

// Every field filled with a short sample value ("v" + key).
st::ValueMap sample_values(const st::SourceTemplate& t) {
  // Each value repeats its own key, so a placeholder filled from the wrong field shows up in the
  // rendered text.
  st::ValueMap values;
  for (const auto& f : t.fields) values[f.key] = "v" + f.key;
  return values;
}

// Returns the names between braces in order: "{a}, {b}" gives "a" and "b". A brace that is never
// closed ends the search.
std::vector<std::string> placeholders(std::string_view format) {
  std::vector<std::string> out;
  for (std::size_t open = format.find('{'); open != std::string_view::npos;
       open = format.find('{', open + 1)) {
    const std::size_t close = format.find('}', open);
    if (close == std::string_view::npos) break;
    out.emplace_back(format.substr(open + 1, close - open - 1));
  }
  return out;
}

// Double quotes pair up, and a closing quote is never glued to the word after it.
void expect_sound_quotes(std::string_view text) {
  SCOPED_TRACE(std::string(text));
  EXPECT_EQ(std::count(text.begin(), text.end(), '"') % 2, 0);
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    // open is true when the previous quote was an opening one, so this quote closes the pair and
    // must be followed by a space, a comma, a full stop or the end of the text.
    if (open && i + 1 < text.size()) {
      EXPECT_TRUE(text[i + 1] == ' ' || text[i + 1] == ',' || text[i + 1] == '.') << i;
    }
    open = !open;
  }
}

}  // namespace

TEST(BuiltinTemplates, TableShape) {
  const auto all = st::seed_templates();
  ASSERT_EQ(all.size(), 14u);
  EXPECT_EQ(all.front().id, "birth-certificate");
  EXPECT_EQ(all.back().id, "online-database");

  std::size_t field_count = 0;
  std::set<std::string> ids, categories;
  for (const auto& t : all) {
    SCOPED_TRACE(t.id);
    // insert reports false in second for a duplicate, so this proves the ids unique. Field keys
    // are checked the same way below.
    EXPECT_TRUE(ids.insert(t.id).second);
    categories.insert(t.category);
    field_count += t.fields.size();
    EXPECT_EQ(t.full_format, std::nullopt);
    // ASSERT rather than EXPECT, because the value is dereferenced further down.
    ASSERT_TRUE(t.short_format.has_value());
    std::set<std::string> keys;
    for (const auto& f : t.fields) {
      EXPECT_TRUE(keys.insert(f.key).second) << f.key;
      // The flag must agree with the type in both directions: URL and page fields are specific to
      // one citation, and fields of other types are not.
      EXPECT_EQ(f.citation_specific,
                f.field_type == FieldType::Url || f.field_type == FieldType::Page)
          << f.key;
      EXPECT_EQ(f.default_value, std::nullopt);
      EXPECT_EQ(f.hint, std::nullopt);
    }
    // Both formats may name only keys that the template declares. A misspelt placeholder fails
    // here with its name.
    for (const auto& format : {t.bibliography_format, *t.short_format}) {
      for (const auto& key : placeholders(format)) EXPECT_TRUE(keys.contains(key)) << key;
    }
  }
  EXPECT_EQ(field_count, 123u);
  // Fourteen templates fall into eleven categories, so some share one. Adding a template means
  // updating the totals as well as this set.
  EXPECT_EQ(categories, (std::set<std::string>{"vital-records", "census", "newspapers", "compiled",
                                               "church", "military", "immigration", "legal",
                                               "genetic", "cemetery", "digital"}));
  EXPECT_EQ(st::seed_templates(), all);  // a fresh, equal copy each time
}

TEST(BuiltinTemplates, SampleRows) {
  const auto all = st::seed_templates();
  struct Row {
    std::size_t index;
    std::string_view id, name, category;
    std::size_t fields;
  };
  // Rows are found by index, so this pins the order of the table as well as its contents.
  const Row rows[] = {
      {0, "birth-certificate", "Birth Certificate", "vital-records", 9},
      {4, "newspaper-notice", "Newspaper Notice / Obituary", "newspapers", 7},
      {5, "book", "Book / Monograph", "compiled", 10},
      {9, "immigration-record", "Passenger List / Immigration Record", "immigration", 9},
      {12, "grave-marker", "Gravestone / Cemetery Record", "cemetery", 8},
      {13, "online-database", "Online Database / Website", "digital", 7},
  };
  for (const auto& row : rows) {
    const auto& t = all[row.index];
    EXPECT_EQ(t.id, row.id);
    EXPECT_EQ(t.name, row.name);
    EXPECT_EQ(t.category, row.category);
    EXPECT_EQ(t.fields.size(), row.fields);
  }

  // Field indexes count from zero, so this is the second field; reordering the fields of a
  // template breaks these checks.
  const auto& census = by_id(all, "census-record").fields[1];
  EXPECT_EQ(census.key, "census_year");
  EXPECT_EQ(census.label, "Census Year");
  EXPECT_EQ(census.field_type, FieldType::Date);
  EXPECT_TRUE(census.required);

  const auto& church = by_id(all, "church-record").fields[1];
  EXPECT_EQ(church.label, "Event Type (baptism, marriage, burial\u2026)");
  const auto& grave = by_id(all, "grave-marker").fields[6];
  EXPECT_EQ(grave.key, "stone_photo_url");
  EXPECT_EQ(grave.field_type, FieldType::Url);
  EXPECT_TRUE(grave.citation_specific);

  EXPECT_EQ(by_id(all, "military-record").short_format, "{record_type}, {conflict}");
  EXPECT_EQ(by_id(all, "journal-article").short_format, "{author}, \"{title},\" {journal}");

  // Collects fields that must be filled in and yet belong to a single citation. The URL of the
  // online database is the only one.
  std::vector<std::string> required_and_per_citation;
  for (const auto& t : all) {
    for (const auto& f : t.fields) {
      if (f.required && f.citation_specific)
        required_and_per_citation.push_back(t.id + "/" + f.key);
    }
  }
  EXPECT_EQ(required_and_per_citation, std::vector<std::string>{"online-database/url"});
}

TEST(BuiltinTemplates, RenderedEntries) {
  const auto all = st::seed_templates();
  for (const auto& t : all) {
    SCOPED_TRACE(t.id);
    const auto values = sample_values(t);
    // With no full_format set, the full entry must equal the bibliography format rendered with the
    // same values.
    EXPECT_EQ(t.format_full(values), st::render(t.fields, t.bibliography_format, values));
    expect_sound_quotes(t.format_full(values));
    expect_sound_quotes(st::render(t.fields, *t.short_format, values));
    // Quotes in the format itself must still pair up when there are no values at all.
    expect_sound_quotes(t.format_full({}));
  }

  const auto& birth = by_id(all, "birth-certificate");
  EXPECT_EQ(birth.format_full(sample_values(birth)),
            "vperson, birth certificate, vbirth_date, vbirth_place; vregistration_district, "
            "entry vregistration_number. Parents: vparents. vrepository.");
  // Missing values leave the fixed text and punctuation of the format in place, which is why
  // commas and full stops stand alone here.
  EXPECT_EQ(birth.format_full({{"birth_place", "Leeds"}}),
            ", birth certificate, , Leeds; , entry . Parents: . .");

  const auto& book = by_id(all, "book");
  st::ValueMap values = {
      {"author", "Smith"}, {"title", "Kin"}, {"editor", "ed. Ray"}, {"publisher", "Pub"}};
  EXPECT_EQ(book.format_full(values), "Smith. \"Kin.\" ed. Ray Pub, , , vol. , p. .");
  // An empty editor takes one of its surrounding spaces with it: the result has a single space
  // before "Pub", not two.
  values.erase("editor");
  EXPECT_EQ(book.format_full(values), "Smith. \"Kin.\" Pub, , , vol. , p. .");

  const auto& military = by_id(all, "military-record");
  // The two dates are joined by an en dash, while the other fields leave only their separators.
  EXPECT_EQ(military.format_full({{"enlistment_date", "1914"}, {"discharge_date", "1918"}}),
            ", , , ; , , 1914\u20131918. .");
}

TEST(BuiltinTemplates, Validation) {
  const auto all = st::seed_templates();
  const auto& birth = by_id(all, "birth-certificate");
  // The person is given, so the first gap is the birth place. The message names the field by its
  // label, not its key.
  EXPECT_EQ(birth.validate({{"person", "Ann"}}).error().message(),
            "required field 'Birth Place' is empty");
  // Two values are enough to pass; the other fields may stay empty.
  EXPECT_TRUE(birth.validate({{"person", "Ann"}, {"birth_place", "Leeds"}}).has_value());
  EXPECT_EQ(by_id(all, "online-database").validate({{"database_name", "db"}}).error().message(),
            "required field 'URL' is empty");
}

TEST(BuiltinTemplates, JsonHasNullOptionals) {
  for (const auto& t : st::seed_templates()) {
    const auto j = nlohmann::ordered_json::parse(t.serialize());
    // An unset format is written as an explicit null. Because j is const, operator[] cannot insert
    // a missing key as null and make this check pass by itself.
    EXPECT_TRUE(j["full_format"].is_null()) << t.id;
    EXPECT_EQ(j["short_format"], *t.short_format);
    for (const auto& f : j["fields"]) {
      // The JSON key is "default", although the member is called default_value.
      EXPECT_TRUE(f["default"].is_null());
      EXPECT_TRUE(f["hint"].is_null());
    }
  }
}
