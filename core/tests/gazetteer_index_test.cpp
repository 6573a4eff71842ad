/*
 * Checks how table text becomes the locality index, using the small fixture tables so that
 * positions can be written out as numbers. Lines are parsed into localities, places are joined to
 * their areas to form labels, centres are computed from the places, and names and aliases are
 * filed under folded keys. The tests share one index built on first use and only read it. Expected
 * numbers are positions in the localities or areas list, so a line added to the fixture, or a new
 * seed, shifts them.
 */
#include <gtest/gtest.h>

#include "gazetteer_fixture.hpp"
#include "kvr_core/gazetteer.hpp"

namespace gz = kvr_core::gazetteer;

namespace {

std::vector<std::string_view> labels(const std::vector<gz::Locality>& list, std::size_t from = 0) {
  std::vector<std::string_view> out;
  for (std::size_t i = from; i < list.size(); ++i) out.push_back(list[i].label);
  return out;
}

// A missing key gives an empty list, so a test can check that a name was not filed without at()
// throwing. The key must already be folded, such as "munchen"; nothing is folded here.
std::vector<std::uint32_t> by_name(std::string_view key) {
  const auto& map = gazetteer_fixture::index().by_name;
  auto it = map.find(key);
  return it == map.end() ? std::vector<std::uint32_t>{} : it->second;
}

}  // namespace

TEST(GazetteerIndex, ParsesLocalityLines) {
  auto paris = gz::parse_locality_line("Paris, France\t48.8566\t2.3522\tFR\tLutetia\tignored");
  ASSERT_TRUE(paris);
  EXPECT_EQ(paris->label, "Paris, France");
  EXPECT_EQ(paris->country_code, "FR");
  EXPECT_EQ(paris->alternates, "Lutetia");
  EXPECT_DOUBLE_EQ(paris->latitude, 48.8566);
  EXPECT_DOUBLE_EQ(paris->longitude, 2.3522);
  EXPECT_EQ(gz::parse_locality_line("Sydney\t-33.8688\t151.2093\tAU")->alternates, "");
  // These fail in turn for a missing field, a trailing space, a plus sign, a decimal comma, a
  // value that is not finite and an empty field. A number has to fill its field exactly.
  for (std::string_view bad : {"Paris\t48.8\t2.3", "Paris\t48.8 \t2.3\tFR", "Paris\t+48.8\t2.3\tFR",
                               "Paris\t48.8\t2,3\tFR", "Paris\tnan\t2.3\tFR", "Paris\t\t2.3\tFR"}) {
    EXPECT_FALSE(gz::parse_locality_line(bad)) << bad;
  }
}

TEST(GazetteerIndex, KeepsSeedsThenNaturalEarthThenGeoNames) {
  const gz::LocalityIndex& index = gazetteer_fixture::index();
  ASSERT_EQ(index.primary_count, 24u);  // 21 seeds and the three usable Natural Earth lines
  EXPECT_EQ(index.localities[0].label, "Alençon, Orne, Normandy, France");
  EXPECT_EQ(index.localities[21].label, "Paris, Ile-de-France, France");
  EXPECT_EQ(index.localities[23].label, "Aarhus, Denmark");  // the CR is gone
  EXPECT_EQ(index.localities[23].alternates, "");
  // From position 24 on come the places of the GeoNames table, labelled with their area's
  // divisions and country. Places whose area number is negative, not a number, or refers to an
  // area listed only later are absent, as is the one in a country outside the table.
  EXPECT_EQ(labels(index.localities, index.primary_count),
            (std::vector<std::string_view>{
                "Springfield, Sangamon, Illinois, United States",
                "Chicago, Cook, Illinois, United States",
                "Grand Rapids, Kent County, Michigan, United States",
                "Dover, Kent, Delaware, United States",
                "Munich, Bavaria, Germany",
                "Dubai, United Arab Emirates",
                "Paris, Lamar, Texas, United States",
                "Los Angeles, Los Angeles, California, United States",
                "Alpha, Coast, Kenya",
                "Beta, Coast, Kenya",
            }));
  // Position 25 is 24 primary entries plus one. Its area field is "+1", so a plus sign is accepted
  // there, although coordinates refuse it.
  const gz::Locality& chicago = index.localities[25];
  EXPECT_EQ(chicago.country_code, "US");
  EXPECT_EQ(chicago.alternates, "Chicagoland|CHICAGO");
  EXPECT_DOUBLE_EQ(chicago.latitude, 41.85);
}

TEST(GazetteerIndex, BuildsDivisionAndCountryCentres) {
  const gz::LocalityIndex& index = gazetteer_fixture::index();
  // The list has three runs: first-level divisions at 0 to 6, second-level ones at 7 to 12 and
  // countries at 13 to 26. The positions expected further down rely on this order.
  EXPECT_EQ(
      labels(index.areas),
      (std::vector<std::string_view>{
          // first-level centres in order of first use
          "Illinois, United States", "Michigan, United States", "Delaware, United States",
          "Bavaria, Germany", "Texas, United States", "California, United States", "Coast, Kenya",
          // second-level centres that kept a place, in area order
          "Sangamon, Illinois, United States", "Cook, Illinois, United States",
          "Kent County, Michigan, United States", "Kent, Delaware, United States",
          "Lamar, Texas, United States", "Los Angeles, California, United States",
          // countries in table order
          "Australia", "Canada", "Denmark", "France", "Georgia", "Germany", "Ireland", "Italy",
          "Kenya", "Norway", "Sweden", "United Arab Emirates", "United Kingdom", "United States"}));
  // Its places lie on the equator at longitudes 10 and 20, so the sum of their directions points
  // to 15.
  const gz::Locality& coast = index.areas[6];
  EXPECT_EQ(coast.country_code, "KE");
  EXPECT_DOUBLE_EQ(coast.latitude, 0.0);
  EXPECT_DOUBLE_EQ(coast.longitude, 15.0);  // the direction of the two places' sum
  const gz::Locality& bavaria = index.areas[3];
  EXPECT_DOUBLE_EQ(bavaria.latitude, 48.1371);  // rounded to four places
  EXPECT_DOUBLE_EQ(bavaria.longitude, 11.5754);
  // The area line lists "Bayern", but that name goes into division_aliases and not into the
  // centre's alternates.
  EXPECT_EQ(bavaria.alternates, "");

  EXPECT_EQ(index.country_areas.size(), 14u);
  EXPECT_EQ(index.areas[index.country_areas.at("AE")].label, "United Arab Emirates");
  EXPECT_DOUBLE_EQ(index.areas[index.country_areas.at("AE")].latitude, 25.2);
  EXPECT_FALSE(index.country_areas.contains("PS"));  // no locality, no centre

  // "Kent County" and "Kent" share one key because the word "County" is dropped, so Michigan's 9
  // and Delaware's 10 are both listed.
  EXPECT_EQ(index.areas_by_name.at("kent"), (std::vector<std::uint32_t>{9, 10}));
  EXPECT_EQ(index.areas_by_name.at("illinois"), (std::vector<std::uint32_t>{0}));
  EXPECT_FALSE(index.areas_by_name.contains("empty"));    // no place of the county survived
  EXPECT_FALSE(index.areas_by_name.contains("germany"));  // countries are not division names
}

TEST(GazetteerIndex, FilesNamesAndAliases) {
  // Two seeds, the Natural Earth entry at 21 and the Texan one at 24 + 6 = 30. Entry 21 also has
  // "Paris" among its alternates but is listed once.
  EXPECT_EQ(by_name("paris"), (std::vector<std::uint32_t>{1, 2, 21, 30}));
  EXPECT_EQ(by_name("chicago"), (std::vector<std::uint32_t>{25}));  // name and alternate once
  EXPECT_EQ(by_name("chicagoland"), (std::vector<std::uint32_t>{25}));
  EXPECT_EQ(by_name("munchen"), (std::vector<std::uint32_t>{28}));
  EXPECT_EQ(by_name("lutetia"), (std::vector<std::uint32_t>{21}));
  for (std::string_view skipped :
       {"ghost town", "negative", "letters", "too far", "short", "infinite", "not a number",
        "padded number", "three fields", "lost"}) {
    EXPECT_TRUE(by_name(skipped).empty()) << skipped;
  }

  const auto& aliases = gazetteer_fixture::index().division_aliases;
  // Four alias names in the fixture leave three entries because "Bayern" is given twice. Keys pair
  // the country code with the folded alias, so "Ill." is found as "ill", and the values are folded
  // division names.
  EXPECT_EQ(aliases.size(), 3u);
  using Keys = std::vector<std::string>;
  EXPECT_EQ(aliases.at({"US", "ill"}), Keys{"illinois"});
  EXPECT_EQ(aliases.at({"US", "illinois state"}), Keys{"illinois"});
  EXPECT_EQ(aliases.at({"DE", "bayern"}), Keys{"bavaria"});
}
