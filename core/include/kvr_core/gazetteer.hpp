// The offline gazetteer: countries, first-level regions and modern localities recognised in
// free place texts ("Springfield, Sangamon, Illinois, United States") without any network
// service. The tables are compiled in; the indexes are built once, on first use, and then read
// by every thread without locks.
//
// Locality data: Natural Earth populated places (public domain) and GeoNames (Creative
// Commons Attribution 4.0, https://www.geonames.org/). Whatever shows gazetteer results to
// the user must credit GeoNames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvr_core/string_map.hpp"

namespace kvr_core::gazetteer {

// Records. Their texts are views of data that lives as long as the process: the compiled-in
// tables, or the label texts held by the index that made them.

struct Country {
  std::string_view name;
  std::string_view code;  // ISO 3166-1 alpha-2
  std::span<const std::string_view> alternates;
};

struct Region {
  std::string_view name;
  std::string_view country_code;
  std::span<const std::string_view> alternates;
};

struct Locality {
  std::string_view label;  // the place, its divisions, then the country, separated by ", "
  std::string_view country_code;
  std::string_view alternates;  // separated by "|", possibly empty
  double latitude = 0;
  double longitude = 0;
};

// The running sum of the unit vectors of an area's places; only its direction is used.
struct Centre {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Alphabetical by name; when two rows claim the same key, the earlier keeps it.
extern const std::array<Country, 196> COUNTRIES;
extern const std::array<Region, 78> REGIONS;
extern const std::array<Locality, 21> SEED_LOCALITIES;
// The two derived locality tables compiled into the program.
extern const std::string_view NATURAL_EARTH_LOCALITIES;
extern const std::string_view GEONAMES_LOCALITIES;

// Name folding: lower-case tokens of letters and digits, with Latin diacritics folded away.
std::vector<std::string> name_tokens(std::string_view text);
std::string compact_key(std::string_view text);  // tokens concatenated: "U.S.A." -> "usa"
std::string name_key(std::string_view text);     // tokens joined by spaces: "sao paulo"
// Tokens without a trailing "co", "county" or "parish" when at least two remain.
std::vector<std::string> division_tokens(std::string_view text);
std::string division_key(std::string_view text);

struct DivisionAlias {
  std::string country_code;
  std::string alias_key;
  bool operator==(const DivisionAlias&) const = default;
};
struct DivisionAliasHash {
  std::size_t operator()(const DivisionAlias& key) const noexcept;
};

struct LocalityIndex {
  std::vector<Locality> localities;  // seed, then Natural Earth, then GeoNames
  std::vector<Locality> areas;       // first-level, second-level, then country centres
  StringMap<std::vector<std::uint32_t>> by_name;
  StringMap<std::vector<std::uint32_t>> areas_by_name;
  StringMap<std::uint32_t> country_areas;
  std::unordered_map<DivisionAlias, std::vector<std::string>, DivisionAliasHash> division_aliases;
  std::size_t primary_count = 0;  // an index below it denotes a seed or Natural Earth locality
  std::vector<char> label_text;   // the assembled labels that localities and areas point into

  LocalityIndex() = default;
  LocalityIndex(LocalityIndex&&) = default;
  LocalityIndex& operator=(LocalityIndex&&) = default;
  // A copy would point into the original's label text.
  LocalityIndex(const LocalityIndex&) = delete;
  LocalityIndex& operator=(const LocalityIndex&) = delete;
};

// One Natural Earth line: label, latitude, longitude, country code, alternates. None for a
// line with fewer than four fields or coordinates that are not numbers.
std::optional<Locality> parse_locality_line(std::string_view line);
// The index over the seed localities and the two tables in their text formats.
LocalityIndex build_locality_index(std::string_view natural_earth, std::string_view geonames);

// The process-wide indexes, each built by its first caller on any thread.
const StringMap<const Country*>& country_index();
const StringMap<std::vector<const Region*>>& region_index();
const LocalityIndex& locality_index();

// Lookups. The overloads that take an index serve that index; the others the process-wide one.

enum class Fit : std::uint8_t { Exact = 0, Partial = 1 };

struct Candidate {
  std::size_t score;  // parts after the first that name a division of the locality's label
  Fit fit;
  const Locality* locality;  // never null; points into the index
};

struct LocalityFit {
  Fit fit;
  std::size_t score;
  bool operator==(const LocalityFit&) const = default;
};

std::optional<Country> resolve_country(std::string_view text);
// The country when the whole text is one part naming a country and no built-in region.
std::optional<Country> country_place(std::string_view place);
// The country named by the last part, unless that part is also a region of another country.
std::optional<Country> outer_country(std::string_view place);
std::vector<const Country*> suggest_countries(std::string_view entry, std::size_t limit);
std::vector<const Region*> regions_named(std::string_view text);

bool same_division(const LocalityIndex& index, std::string_view user_part,
                   std::string_view label_part, std::string_view country_code);
bool same_division(std::string_view user_part, std::string_view label_part,
                   std::string_view country_code);

std::optional<LocalityFit> locality_fit(const LocalityIndex& index, std::string_view place,
                                        const Locality& locality);
std::optional<LocalityFit> locality_fit(std::string_view place, const Locality& locality);

std::vector<Candidate> locality_candidates(const LocalityIndex& index, std::string_view place);
std::vector<Candidate> locality_candidates(std::string_view place);

std::vector<Locality> top_localities(std::vector<Candidate> candidates, std::size_t n);

// When no locality fits: the centres of the divisions or the country that the text names after
// its unknown leading parts, or localities named by a later part; at most five.
std::vector<Locality> approximate_localities(const LocalityIndex& index, std::string_view place);
std::vector<Locality> approximate_localities(std::string_view place);

}  // namespace kvr_core::gazetteer
