/*
 * Checks how place names become lookup keys and whether the built-in gazetteer tables keep the
 * rules that lookups depend on. Names are first folded into tokens; the compact, spaced and
 * division keys are then three ways of joining or trimming those tokens. The table tests need no
 * fixture, since they read the constant tables and the indexes made from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "kvr_core/gazetteer.hpp"

namespace gz = kvr_core::gazetteer;
using Tokens = std::vector<std::string>;

TEST(GazetteerKeys, FoldsNamesIntoTokens) {
  const std::vector<std::pair<std::string_view, Tokens>> cases = {
      {"Ärzte-Straße", {"arzte", "strasse"}},
      {"Þórshöfn", {"thorshofn"}},
      {"Œuvre", {"oeuvre"}},
      {"St. Louis", {"st", "louis"}},
      {"São Paulo", {"sao", "paulo"}},
      {"ŁÓDŹ, Kraków", {"lodz", "krakow"}},
      {"Bucureşti Ţară Ștefan", {"bucuresti", "tara", "stefan"}},
      {"Æbeltoft × Ødis", {"aebeltoft", "odis"}},  // U+00D7 separates
      {"Москва", {"москва"}},                      // other scripts are lower-cased and kept
      {"Straße ½ ª", {"strasse", "½", "ª"}},       // numbers and letters of Latin-1 stay
      {"Ⅻ", {"ⅻ"}},                                // letter number, lower-cased beyond Latin-1
      {"  ...  ", {}},
      {"", {}},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(gz::name_tokens(text), tokens) << text;
}

TEST(GazetteerKeys, MultiCharacterLowerCaseFoldsEachCharacter) {
  // U+0130 lower-cases to "i" and U+0307; the combining dot is no letter, so it splits.
  EXPECT_EQ(gz::name_tokens("İzmir"), (Tokens{"i", "zmir"}));
  // The compact key joins the tokens without a space, so the split into "i" and "zmir" leaves no
  // trace in it.
  EXPECT_EQ(gz::compact_key("İzmir"), "izmir");
}

TEST(GazetteerKeys, BuildsTheThreeKeys) {
  EXPECT_EQ(gz::compact_key("U.S.A."), "usa");
  EXPECT_EQ(gz::compact_key("USA"), "usa");
  EXPECT_EQ(gz::compact_key("St. Louis"), "stlouis");
  EXPECT_EQ(gz::name_key("St. Louis"), "st louis");
  EXPECT_EQ(gz::name_key("São  Paulo"), "sao paulo");
  // One trailing county, co or parish is dropped, provided another token stays before it: Kent
  // County Co loses Co and keeps county, while a lone County remains a usable key.
  const std::vector<std::pair<std::string_view, std::string_view>> divisions = {
      {"Kent County", "kent"},
      {"Kent Co.", "kent"},
      {"Orleans Parish", "orleans"},
      {"County", "county"},
      {"Parish", "parish"},
      {"County Kerry", "county kerry"},
      {"Kent County Co", "kent county"},
  };
  for (const auto& [text, key] : divisions) EXPECT_EQ(gz::division_key(text), key) << text;
}

TEST(GazetteerTables, CountriesAreUniqueAndInNameOrder) {
  std::set<std::string_view> codes;
  std::size_t with_alternates = 0;
  for (const gz::Country& c : gz::COUNTRIES) {
    EXPECT_EQ(c.code.size(), 2u) << c.name;
    EXPECT_TRUE(codes.insert(c.code).second) << c.code;
    with_alternates += c.alternates.empty() ? 0 : 1;
  }
  // The figure pins how many rows carry alternates, so giving a row its first alternate must raise
  // it too.
  EXPECT_EQ(with_alternates, 98u);
  // Row order has an effect: when two rows claim one key, the earlier row gets it in
  // country_index().
  EXPECT_TRUE(
      std::is_sorted(gz::COUNTRIES.begin(), gz::COUNTRIES.end(),
                     [](const gz::Country& a, const gz::Country& b) { return a.name < b.name; }));
  for (const gz::Region& r : gz::REGIONS) EXPECT_TRUE(codes.contains(r.country_code)) << r.name;
  for (const gz::Locality& l : gz::SEED_LOCALITIES) EXPECT_TRUE(codes.contains(l.country_code));
}

TEST(GazetteerTables, CountryIndexKeepsTheFirstClaim) {
  const auto& index = gz::country_index();
  EXPECT_EQ(index.at("palestine")->code, "IL");  // IL lists it before the PS row
  EXPECT_EQ(index.at("usa")->code, "US");
  EXPECT_FALSE(index.contains("de"));  // codes are no keys of their own
  // PS has a row, yet its name already belongs to IL, so no key may lead to it.
  for (const auto& [key, country] : index) EXPECT_NE(country->code, "PS") << key;
}

TEST(GazetteerTables, RegionIndexNamesOneRegionPerKey) {
  // A key maps to a list, but two regions sharing a key would make front() an arbitrary pick.
  for (const auto& [key, regions] : gz::region_index()) EXPECT_EQ(regions.size(), 1u) << key;
  EXPECT_EQ(gz::region_index().at("calif").front()->name, "California");
}
