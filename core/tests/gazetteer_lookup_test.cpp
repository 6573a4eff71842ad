/*
 * Resolves free-text places against the built-in countries and an index of localities, and
 * compares the answers with tables of expected labels and codes. Country tests ask the tables
 * directly; the lookup tests go from a place text to ranked candidates, and to coarser areas when
 * nothing fits. Small helpers reduce the results to codes, labels, fits and scores, so that a
 * failing row prints readable values.
 */
#include <gtest/gtest.h>

#include <optional>

#include "gazetteer_fixture.hpp"
#include "kvr_core/gazetteer.hpp"

namespace gz = kvr_core::gazetteer;
using gz::Fit;

namespace {

std::optional<std::string_view> code(const std::optional<gz::Country>& country) {
  if (!country) return std::nullopt;
  return country->code;
}

std::vector<std::string_view> codes(const std::vector<const gz::Country*>& countries) {
  std::vector<std::string_view> out;
  for (const gz::Country* c : countries) out.push_back(c->code);
  return out;
}

// The score counts the divisions between name and country that the text confirmed: Springfield,
// Illinois, USA scores 1 for Illinois, and the country adds nothing. The label is a view, so the
// text behind it must outlive the list.
struct Found {
  std::string_view label;
  Fit fit;
  std::size_t score;
  bool operator==(const Found&) const = default;
};

// Lets a failed comparison print label, fit and score in place of raw bytes; gtest finds it
// because it is declared in the namespace of Found.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.label << (f.fit == Fit::Exact ? " exact " : " partial ") << f.score;
}

std::vector<Found> candidates(std::string_view place) {
  std::vector<Found> out;
  for (const gz::Candidate& c : gz::locality_candidates(gazetteer_fixture::index(), place)) {
    out.push_back({c.locality->label, c.fit, c.score});
  }
  return out;
}

std::vector<std::string_view> approximate(std::string_view place) {
  std::vector<std::string_view> out;
  for (const gz::Locality& l : gz::approximate_localities(gazetteer_fixture::index(), place)) {
    out.push_back(l.label);
  }
  return out;
}

using Labels = std::vector<std::string_view>;
using Codes = std::vector<std::string_view>;
constexpr std::nullopt_t NONE = std::nullopt;

}  // namespace

TEST(GazetteerCountries, ResolvesCountryNames) {
  // Dots, case and outer spaces are folded away, but a bare code such as DE is no name. Georgia
  // gives the country here, since resolve_country does not weigh it against the US state.
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases = {
      {" u.s.a. ", "US"},      {"U.S.A.", "US"},    {"USA", "US"},
      {"United States", "US"}, {"Palestine", "IL"}, {"Island", "IS"},
      {"Côte d'Ivoire", "CI"}, {"UK", "GB"},        {"Scotland", "GB"},
      {"Georgia", "GE"},       {"DE", NONE},        {"", NONE},
      {"...", NONE},           {"Atlantis", NONE},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(code(gz::resolve_country(text)), expected) << text;
  }
}

TEST(GazetteerCountries, CountryPlaceAndOuterCountry) {
  // country_place wants the whole text to be one country once empty parts are dropped. It is
  // stricter than resolve_country: Georgia and Scotland, which that accepts, give nothing here.
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> places = {
      {"Germany", "DE"}, {" , Germany , ", "DE"}, {"Berlin, Germany", NONE},
      {"Georgia", NONE}, {"Scotland", NONE},      {" , , ", NONE},
  };
  for (const auto& [text, expected] : places) {
    EXPECT_EQ(code(gz::country_place(text)), expected) << text;
  }
  // outer_country looks at the last part that is not empty. Scotland counts here, but Georgia
  // stays undecided even after Tbilisi, because it is a US state as well.
  const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> outer = {
      {"Paris, France,", "FR"},
      {"Edinburgh, Scotland", "GB"},
      {"Atlanta, Georgia", NONE},
      {"Tbilisi, Georgia", NONE},
      {"Springfield, Illinois", NONE},
      {"Berlin, Germany , ", "DE"},
      {" , , ", NONE},
  };
  for (const auto& [text, expected] : outer) {
    EXPECT_EQ(code(gz::outer_country(text)), expected) << text;
  }
}

TEST(GazetteerCountries, SuggestsPrefixesBeforeInfixes) {
  // Germany starts with the text; Algeria, Niger and Nigeria merely contain it, and follow in name
  // order.
  EXPECT_EQ(codes(gz::suggest_countries("ger", 10)), (Codes{"DE", "DZ", "NE", "NG"}));
  // Côte d'Ivoire is folded before matching, so CI belongs to the prefix group, which ends there;
  // with CN the name order starts again for the infix group.
  EXPECT_EQ(codes(gz::suggest_countries("co", 20)),
            (Codes{"CO", "KM", "CD", "CG", "CR", "CI", "CN", "GH", "MX", "MC", "MA", "GB"}));
  EXPECT_EQ(codes(gz::suggest_countries("Korea", 5)), (Codes{"KR", "KP"}));
  // CN and CD rank as prefixes through other names than the one they are sorted by. The assertion
  // guards the copy of the first four.
  const Codes z = codes(gz::suggest_countries("z", 200));
  ASSERT_GT(z.size(), 4u);
  EXPECT_EQ(Codes(z.begin(), z.begin() + 4), (Codes{"CN", "CD", "ZM", "ZW"}));
  EXPECT_EQ(codes(gz::suggest_countries("co", 3)), (Codes{"CO", "KM", "CD"}));
  EXPECT_TRUE(gz::suggest_countries("co", 0).empty());
  EXPECT_TRUE(gz::suggest_countries(" .. ", 5).empty());
}

TEST(GazetteerCountries, RegionsNamed) {
  ASSERT_EQ(gz::regions_named("Calif").size(), 1u);
  EXPECT_EQ(gz::regions_named("calif.")[0]->name, "California");
  EXPECT_EQ(gz::regions_named("Île de France")[0]->country_code, "FR");
  EXPECT_TRUE(gz::regions_named("Bavaria").empty());
  EXPECT_TRUE(gz::regions_named("").empty());
}

TEST(GazetteerLookup, SameDivision) {
  const gz::LocalityIndex& index = gazetteer_fixture::index();
  struct Case {
    std::string_view user, label, country;
    bool same;
  };
  const std::vector<Case> cases = {
      {"Kent County", "Kent", "US", true},  // tokens without the trailing "county"
      {"Bayern", "Bavaria", "DE", true},    // a GeoNames alternate
      {"Bayern", "Bavaria", "AT", false},   // aliases belong to their country
      {"Bavaria", "Bayern", "DE", false},   // and point one way
      {"Calif", "California", "US", true},  // built-in region alternates
      {"Calif", "California", "CA", false}, {"Illinois State", "Illinois", "US", true},
      {"Ohio", "Illinois", "US", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gz::same_division(index, c.user, c.label, c.country), c.same)
        << c.user << " / " << c.label << " in " << c.country;
  }
}

TEST(GazetteerLookup, LocalityFit) {
  const gz::LocalityIndex& index = gazetteer_fixture::index();
  // Positions 3 and 18 follow the order of the fixture's rows; inserting a row before them makes
  // the cases test other places.
  const gz::Locality& springfield = index.localities[3];  // Springfield, Sangamon, Illinois, US
  const gz::Locality& tbilisi = index.localities[18];
  struct Case {
    std::string_view place;
    const gz::Locality* locality;
    std::optional<gz::LocalityFit> fit;
  };
  // An unknown part such as Somewhere does not exclude the locality but leaves the fit partial,
  // whereas a known region or country that disagrees rules it out. Leaving out Sangamon gives
  // Partial with 1, since one of two divisions was confirmed; leaving out the country still gives
  // Exact.
  const std::vector<Case> cases = {
      {"Springfield", &springfield, gz::LocalityFit{Fit::Partial, 0}},
      {"Springfield, Sangamon, Illinois, United States", &springfield, {{Fit::Exact, 2}}},
      {"Springfield, Sangamon County, Ill., USA", &springfield, {{Fit::Exact, 2}}},
      {"Springfield, Sangamon, Illinois", &springfield, {{Fit::Exact, 2}}},
      {"Springfield, Illinois, USA", &springfield, {{Fit::Partial, 1}}},
      {"Springfield, Ohio", &springfield, std::nullopt},  // contradicts Illinois
      {"Springfield, Somewhere", &springfield, {{Fit::Partial, 0}}},
      {"Springfield, France", &springfield, std::nullopt},  // another country
      {"Springfield, Calif, United States", &springfield, std::nullopt},
      {"Shelbyville, Illinois", &springfield, std::nullopt},  // another name
      {", Springfield ,", &springfield, {{Fit::Partial, 0}}},
      {" , ", &springfield, std::nullopt},
      {"Tbilisi, Georgia", &tbilisi, {{Fit::Exact, 0}}},  // Georgia names the country
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gz::locality_fit(index, c.place, *c.locality), c.fit) << c.place;
  }
}

TEST(GazetteerLookup, RanksAndMergesCandidates) {
  EXPECT_EQ(candidates("Paris"), (std::vector<Found>{
                                     {"Paris, Île-de-France, France", Fit::Partial, 0},
                                     {"Paris, Texas, United States", Fit::Partial, 0},
                                     {"Paris, Ile-de-France, France", Fit::Partial, 0},
                                 }));  // GeoNames' Paris in Texas merges into the seed
  EXPECT_EQ(candidates("Paris, Texas"),
            (std::vector<Found>{{"Paris, Texas, United States", Fit::Exact, 1}}));
  // Naming Lamar turns the merge round: the GeoNames row now confirms two divisions and stands in
  // for the seed, which won for Paris, Texas.
  EXPECT_EQ(candidates("Paris, Lamar, Texas"),
            (std::vector<Found>{{"Paris, Lamar, Texas, United States", Fit::Exact, 2}}));
  // the better GeoNames fit comes first, so the seed at the same place is the one dropped
  EXPECT_EQ(candidates("Springfield, Sangamon, Illinois, United States"),
            (std::vector<Found>{
                {"Springfield, Sangamon, Illinois, United States", Fit::Exact, 2},
                {"Springfield, Illinois, United States", Fit::Partial, 1},
            }));  // two primaries are never merged; GeoNames' copy is
  EXPECT_EQ(candidates("Dublin, Ireland"),
            (std::vector<Found>{{"Dublin, Ireland", Fit::Exact, 0}}));
  EXPECT_EQ(candidates("Dublin, Ohio"),
            (std::vector<Found>{{"Dublin, Franklin, Ohio, United States", Fit::Partial, 1}}));
  // Georgia is read as the state here because the label has it as its region, while for Tbilisi it
  // names the country.
  EXPECT_EQ(candidates("Atlanta, Georgia"),
            (std::vector<Found>{{"Atlanta, Georgia, United States", Fit::Exact, 1}}));
  EXPECT_EQ(candidates("Munchen, Bayern, Germany"),
            (std::vector<Found>{{"Munich, Bavaria, Germany", Fit::Exact, 1}}));
  EXPECT_EQ(candidates("København"),
            (std::vector<Found>{{"Copenhagen, Denmark", Fit::Partial, 0}}));
  // Scotland and England share the country GB, so the region is what excludes London.
  EXPECT_TRUE(candidates("London, Scotland").empty());  // the label's region is England
  EXPECT_TRUE(candidates("Paris, Texas, France").empty());
  EXPECT_TRUE(candidates("Atlantis").empty());
  EXPECT_TRUE(candidates(" , , ").empty());
}

// Places that bear a country's name, as GEDCOM hierarchies give countries alone (",,,England").
TEST(GazetteerLookup, AOnePartCountryRulesOutOtherCountries) {
  // Rows starting with = declare divisions, numbered from 0 in order of appearance, and the last
  // column of a town row picks one: England with 0 lies in Lonoke, Arkansas. Moving a division row
  // therefore moves towns. Paris is in neither text and comes from the built-in seeds.
  static const gz::LocalityIndex index = gz::build_locality_index(
      "Singapore, Singapore\t1.2931\t103.8558\tSG\n",
      "=US\tArkansas\tLonoke\n=US\tSouth Dakota\tMcCook\n=US\tVermont\tFranklin\n"
      "=US\tMissouri\tVernon\n=GB\tEngland\tGreater London\n"
      "England\t34.5443\t-91.969\t0\nScotland\t43.1486\t-97.7187\t1\n"
      "Georgia\t44.7289\t-73.1257\t2\nNevada\t37.839\t-94.3547\t3\n"
      "London\t51.5085\t-0.1257\t4\n");
  struct Case {
    std::string_view place;
    Labels candidates, approximate;
  };
  // England as an area is known from a division row, so the approximation can name it; Scotland
  // has no such row and falls back to the whole United Kingdom.
  const std::vector<Case> cases = {
      {",,,England", {}, {"England, United Kingdom"}},
      {"England", {}, {"England, United Kingdom"}},
      {", , , Scotland", {}, {"United Kingdom"}},
      {"England, Arkansas", {"England, Lonoke, Arkansas, United States"}, {}},
      {"Paris,,,France", {"Paris, Île-de-France, France"}, {}},
      // Georgia is also a US state, so the text may mean the town; a state alone is no country.
      {"Georgia", {"Georgia, Franklin, Vermont, United States"}, {}},
      {"Singapore", {"Singapore, Singapore"}, {}},  // in the country named
      {"Nevada", {"Nevada, Vernon, Missouri, United States"}, {}},
  };
  for (const Case& c : cases) {
    Labels found;
    for (const gz::Candidate& candidate : gz::locality_candidates(index, c.place))
      found.push_back(candidate.locality->label);
    EXPECT_EQ(found, c.candidates) << c.place;
    // Approximations are compared just for rows without candidates, so the empty list in the other
    // rows is not checked.
    if (found.empty()) {
      Labels areas;
      for (const gz::Locality& l : gz::approximate_localities(index, c.place))
        areas.push_back(l.label);
      EXPECT_EQ(areas, c.approximate) << c.place;
    }
  }
}

TEST(GazetteerLookup, TopLocalitiesCopiesTheFirst) {
  // The candidate list is a temporary that ends with this statement, so the results must be copies
  // to be read afterwards.
  auto top = gz::top_localities(gz::locality_candidates(gazetteer_fixture::index(), "Paris"), 2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].label, "Paris, Île-de-France, France");
  EXPECT_EQ(top[1].country_code, "US");
  EXPECT_EQ(
      gz::top_localities(gz::locality_candidates(gazetteer_fixture::index(), "Paris"), 9).size(),
      3u);
}

TEST(GazetteerLookup, ApproximatesWithCoarserPlaces) {
  // The finest known part gives the area: Chicago is chosen before Illinois, and Bavaria before
  // Germany. For Coast, Kenya the text names a division itself, so the first part is tried as
  // well.
  EXPECT_EQ(approximate("Foo, Germany"), (Labels{"Germany"}));
  EXPECT_EQ(approximate("Nowhere, Bavaria, Germany"), (Labels{"Bavaria, Germany"}));
  EXPECT_EQ(approximate("Nowhere, Bayern"), (Labels{"Bavaria, Germany"}));
  EXPECT_EQ(approximate("Smallville, Kent County, Michigan, USA"),
            (Labels{"Kent County, Michigan, United States"}));
  EXPECT_EQ(approximate("Gotham, Calif"), (Labels{"California, United States"}));
  EXPECT_EQ(approximate("Nowhere, Chicago, Illinois"),
            (Labels{"Chicago, Cook, Illinois, United States"}));
  EXPECT_EQ(approximate("Coast, Kenya"), (Labels{"Coast, Kenya"}));
  EXPECT_TRUE(approximate("Nowhere").empty());
  EXPECT_TRUE(approximate("Foo, Atlantis").empty());
  EXPECT_TRUE(approximate(" , ,").empty());
}
