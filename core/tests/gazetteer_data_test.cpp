// Sanity checks on the compiled-in tables. One test, so that the real index (large under the
// sanitizers) is built once per run.
#include <gtest/gtest.h>

#include <algorithm>

#include "kvr_core/gazetteer.hpp"

namespace gz = kvr_core::gazetteer;

namespace {

// Keeps the order of the candidates and drops those with a weaker fit, so tests can compare the
// whole list of exact matches.
std::vector<std::string_view> exact_labels(std::string_view place) {
  std::vector<std::string_view> out;
  for (const gz::Candidate& c : gz::locality_candidates(place)) {
    if (c.fit == gz::Fit::Exact) out.push_back(c.locality->label);
  }
  return out;
}

// An empty view stands for "nothing found", so a failed comparison shows an empty string instead
// of reading front() of an empty vector.
std::string_view first_approximation(std::string_view place) {
  const std::vector<gz::Locality> found = gz::approximate_localities(place);
  return found.empty() ? std::string_view{} : found.front().label;
}

// The names that GeoNames lines put into labels: place names and division names.
std::vector<std::string_view> geonames_label_names() {
  std::vector<std::string_view> names;
  std::string_view text = gz::GEONAMES_LOCALITIES;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // A last line without a newline has no separator to skip; the minimum keeps remove_prefix
    // within the text, since going past its end is undefined.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (line.empty() || line.front() == '#') continue;
    const bool area = line.front() == '=';
    if (area) line.remove_prefix(1);
    // An area line has up to three leading fields, country, first and second division, while a
    // place line gives only its name. "=US\tIllinois\tCook" yields "Illinois" and "Cook". A short
    // line such as "=AE" yields two empty names, which cannot hold a comma.
    for (int field = 0; field < (area ? 3 : 1); ++field) {
      const std::string_view value = line.substr(0, line.find('\t'));
      if (field > 0 || !area) names.push_back(value);  // an area's first field is its country
      line.remove_prefix(std::min(line.size(), value.size() + 1));
    }
  }
  return names;
}

}  // namespace

TEST(GazetteerData, EmbeddedTablesAnswerCommonPlaces) {
  ASSERT_TRUE(gz::NATURAL_EARTH_LOCALITIES.starts_with("# "));
  ASSERT_TRUE(gz::GEONAMES_LOCALITIES.starts_with("# "));
  EXPECT_NE(gz::GEONAMES_LOCALITIES.find("Creative Commons Attribution 4.0"),
            std::string_view::npos);

  const gz::LocalityIndex& index = gz::locality_index();
  EXPECT_EQ(&index, &gz::locality_index());  // built once
  // These are lower bounds, not exact counts, so the tables can grow without changing the test
  // while a largely unread table still fails.
  EXPECT_GT(index.primary_count, 5000u);
  EXPECT_GT(index.localities.size(), 100'000u);
  EXPECT_GT(index.areas.size(), 3'000u);
  EXPECT_GT(index.country_areas.size(), 180u);
  EXPECT_FALSE(index.division_aliases.empty());
  for (const gz::Locality& l : index.localities) {
    ASSERT_FALSE(l.label.empty());
    // A NaN coordinate fails too, because its comparisons are false.
    ASSERT_TRUE(l.latitude >= -90 && l.latitude <= 90 && l.longitude >= -180 && l.longitude <= 180)
        << l.label;
  }

  // A comma inside a name would read as one more division of the labels made from it.
  for (std::string_view name : geonames_label_names()) {
    ASSERT_EQ(name.find(','), std::string_view::npos) << name;
  }
  for (std::size_t i = 0; i < index.primary_count; ++i) {
    const std::string_view label = index.localities[i].label;
    // Three commas make four parts at most, as in "Springfield, Sangamon, Illinois, United
    // States".
    ASSERT_LE(std::count(label.begin(), label.end(), ','), 3) << label;
  }
  EXPECT_FALSE(exact_labels("Washington, District of Columbia, United States").empty());

  EXPECT_EQ(gz::resolve_country("U.S.A.")->code, "US");
  EXPECT_EQ(gz::resolve_country("USA")->code, "US");

  const auto paris_texas = gz::locality_candidates("Paris, Texas");
  ASSERT_FALSE(paris_texas.empty());
  EXPECT_EQ(paris_texas.front().fit, gz::Fit::Exact);
  EXPECT_EQ(paris_texas.front().locality->country_code, "US");
  // Leaving out the country still gives an exact fit, and no second place shares it.
  EXPECT_EQ(exact_labels("Paris, Texas"),
            (std::vector<std::string_view>{"Paris, Texas, United States"}));

  EXPECT_EQ(exact_labels("Springfield, Sangamon, Illinois, United States"),
            (std::vector<std::string_view>{"Springfield, Sangamon, Illinois, United States"}));
  const auto paris = gz::locality_candidates("Paris");
  // A bare name stays ambiguous and returns several places, so the order matters: the French
  // capital has to come first.
  ASSERT_GT(paris.size(), 3u);
  EXPECT_EQ(paris.front().locality->label, "Paris, Île-de-France, France");
  // A division that contradicts the place removes the candidate altogether; London is not offered
  // as a weaker fit.
  EXPECT_TRUE(gz::locality_candidates("London, Scotland").empty());
  EXPECT_FALSE(exact_labels("Chicago, Cook, Illinois, United States").empty());
  EXPECT_FALSE(exact_labels("München, Bayern, Deutschland").empty());
  // Former names must lead to the present country. Other places may share the name, so one
  // matching candidate is enough.
  for (auto [former_name, country] : {std::pair{"Breslau", "PL"}, {"Königsberg", "RU"}}) {
    const auto found = gz::locality_candidates(former_name);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const gz::Candidate& c) {
      return c.locality->country_code == country;
    })) << former_name;
  }

  // When the place itself is unknown, the answer is the narrowest division that is recognised, and
  // the country if there is none. "Kent County" finds the area labelled "Kent", and "Calif" finds
  // the state without a country being given.
  EXPECT_EQ(first_approximation("Foo, Germany"), "Germany");
  EXPECT_EQ(first_approximation("Nowhere, Bavaria, Germany"), "Bavaria, Germany");
  EXPECT_EQ(first_approximation("Smallville, Kent County, Michigan, USA"),
            "Kent, Michigan, United States");
  EXPECT_EQ(first_approximation("Gotham, Calif"), "California, United States");
}
