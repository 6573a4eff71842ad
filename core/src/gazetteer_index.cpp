// The gazetteer's process-wide indexes: countries and regions by compact key, and the locality
// index built from the seed localities and the two derived tables.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "gazetteer_text.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::gazetteer {

namespace {

// Unit vectors of coordinates, and the rounded direction of their sum.

constexpr double RADIANS = std::numbers::pi / 180.0;

// Directions are summed as vectors because plain averages of degrees fail at the date line:
// longitudes 179 and -179 average to 0, while their vectors add up to a direction at 180.
Centre unit_vector(double latitude, double longitude) {
  const double phi = latitude * RADIANS;
  const double lambda = longitude * RADIANS;
  return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

void add(Centre& centre, const Centre& unit) {
  centre.x += unit.x;
  centre.y += unit.y;
  centre.z += unit.z;
}

// Keeps four decimals, about 11 m of latitude: 48.85661 becomes 48.8566.
double round4(double degrees) { return std::round(degrees * 10'000.0) / 10'000.0; }

// atan2 depends only on the ratio of its arguments, so the sum of many unit vectors needs no
// division by their number.
double centre_latitude(const Centre& c) {
  return round4(std::atan2(c.z, std::hypot(c.x, c.y)) / RADIANS);
}

double centre_longitude(const Centre& c) { return round4(std::atan2(c.y, c.x) / RADIANS); }

// Lines of both tables have at most five fields that count; missing ones read as empty.
using Fields = std::array<std::string_view, 5>;

// A GeoNames area line: the divisions its places lie in, and the sum of their directions.
struct Area {
  // These views point into the table text, which must outlive the index built from it.
  std::string_view country_code;
  std::string_view first_level;
  std::string_view second_level;
  Centre centre;
  // Places kept for this area; while it is 0 the centre has no direction and the area gets no
  // locality.
  std::uint32_t count = 0;
  std::optional<std::size_t> first_level_slot;  // into the first-level centres, once used
};

// Several areas can share one of these, since each second-level division has an area line of its
// own.
struct FirstLevelCentre {
  std::string_view country_code;
  std::string_view name;
  Centre centre;
};

// A label assembled into the index's shared text; its view is made once the text is complete.
struct PendingLabel {
  // An offset stays right when the growing text is moved to a larger buffer; a pointer would not.
  std::size_t offset;
  std::size_t size;
};

// Fills an index in a fixed order: add_primary, add_geonames, finish. The index is held by
// reference and has to stay in place meanwhile. GeoNames and area labels exist only as offsets
// until finish turns them into views.
class Builder {
 public:
  explicit Builder(LocalityIndex& index) : index_(index) {
    for (const Country& country : COUNTRIES) country_names_.emplace(country.code, country.name);
  }

  void add_primary(std::string_view natural_earth) {
    index_.localities.assign(SEED_LOCALITIES.begin(), SEED_LOCALITIES.end());
    text::for_each_table_line(natural_earth, [&](std::string_view line) {
      if (auto locality = parse_locality_line(line)) index_.localities.push_back(*locality);
    });
    // Everything below this position is a seed or Natural Earth locality. resolve_labels and the
    // merging of duplicates in locality_candidates rely on that boundary.
    index_.primary_count = index_.localities.size();
  }

  void add_geonames(std::string_view geonames) {
    text::for_each_table_line(geonames, [&](std::string_view line) {
      // Lines with "=" define areas, and place lines refer to them by number, so an area must come
      // before its places.
      if (line.front() == '=') {
        add_area_line(line.substr(1));
      } else {
        add_place_line(line);
      }
    });
  }

  // The order matters: country centres need the localities of every source, area labels are the
  // last to extend the shared text, and names can be indexed only once the labels are resolved.
  void finish() {
    index_.localities.insert(index_.localities.end(), geonames_.begin(), geonames_.end());
    for (const Locality& locality : index_.localities) {
      add(country_centres_[locality.country_code],
          unit_vector(locality.latitude, locality.longitude));
    }
    add_area_localities();
    resolve_labels();
    // Allows for one and a half names per locality, to spare rehashing while the map fills.
    index_.by_name.reserve(index_.localities.size() * 3 / 2);
    for (std::size_t i = 0; i < index_.localities.size(); ++i) {
      const Locality& locality = index_.localities[i];
      add_name(text::before_comma(locality.label), i);
      if (locality.alternates.empty()) continue;
      text::for_each_piece(locality.alternates, '|', [&](std::string_view alternate) {
        if (!unicode::is_blank(alternate)) add_name(alternate, i);
      });
    }
  }

 private:
  std::string_view country_name(std::string_view code) const {
    // The code must be known, as the result of find is not checked. add_place_line drops places of
    // unknown countries before they can create a first-level centre or raise an area's count.
    return country_names_.find(code)->second;
  }

  // Maps each alternate spelling, within its country, to the key of the division's listed name.
  // With the name "Bayern" and alternates "Bavaria|Bavière", the keys "bavaria" and "baviere" both
  // lead to "bayern".
  void add_alias(std::string_view country_code, std::string_view name,
                 std::string_view alternates) {
    const std::string name_key = division_key(name);
    if (name_key.empty()) return;
    for (std::string_view alternate : text::split(alternates, '|')) {
      if (alternate.empty()) continue;
      std::string alias_key = division_key(alternate);
      if (alias_key.empty()) continue;
      auto& keys = index_.division_aliases[{std::string(country_code), std::move(alias_key)}];
      // Different divisions of a country may share an alias, so the entry is a list; repeated area
      // lines must not fill it with copies.
      if (std::find(keys.begin(), keys.end(), name_key) == keys.end()) keys.push_back(name_key);
    }
  }

  void add_area_line(std::string_view line) {
    Fields f{};
    text::split_fields(line, f);
    // Fields 3 and 4 hold the alternates of the first-level name in field 1 and the second-level
    // name in field 2.
    add_alias(f[0], f[1], f[3]);
    add_alias(f[0], f[2], f[4]);
    // Stored even when fields are missing, because places count area lines by position and a
    // skipped one would shift the later numbers.
    areas_.push_back(Area{f[0], f[1], f[2], {}, 0, std::nullopt});
  }

  void add_place_line(std::string_view line) {
    Fields f{};
    // The fields are name, latitude, longitude, area number and, optionally, alternates.
    if (text::split_fields(line, f) < 4) return;
    const auto latitude = parse_number<double>(f[1], Sign::Minus);
    const auto longitude = parse_number<double>(f[2], Sign::Minus);
    if (!latitude || !longitude) return;
    const std::optional<std::uint32_t> number = parse_number<std::uint32_t>(f[3]);
    if (!number || *number >= areas_.size()) return;
    Area& area = areas_[*number];
    if (!country_names_.contains(area.country_code)) return;

    std::array<std::string_view, 4> label;
    std::size_t parts = 0;
    for (std::string_view piece :
         {f[0], area.second_level, area.first_level, country_name(area.country_code)}) {
      // Empty levels leave no gap: without a second level the label reads "Nice, Provence,
      // France".
      if (!piece.empty()) label[parts++] = piece;
    }
    geonames_labels_.push_back(append_label(std::span(label).first(parts)));
    // The label stays empty for now. Entry i here and entry i of geonames_labels_ belong together,
    // so both must be pushed for the same places.
    geonames_.push_back(Locality{{}, area.country_code, f[4], *latitude, *longitude});

    const Centre unit = unit_vector(*latitude, *longitude);
    add(area.centre, unit);
    ++area.count;
    if (!area.first_level.empty()) add(first_level_centre(area), unit);
  }

  // The first-level centre of the area's division, created at its first use.
  Centre& first_level_centre(Area& area) {
    if (!area.first_level_slot) {
      // The tab keeps country and name from running together. The size passed is the position the
      // new centre is about to take.
      auto [slot, fresh] = first_level_slots_.try_emplace(
          std::string(area.country_code) + '\t' + std::string(area.first_level),
          first_levels_.size());
      if (fresh) first_levels_.push_back({area.country_code, area.first_level, {}});
      area.first_level_slot = slot->second;
    }
    // The reference holds only until the next centre is added, which may move the vector; hence
    // areas remember a slot.
    return first_levels_[*area.first_level_slot].centre;
  }

  PendingLabel append_label(std::span<const std::string_view> parts) {
    std::vector<char>& out = index_.label_text;
    const std::size_t offset = out.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out.insert(out.end(), {',', ' '});
      out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return {offset, out.size() - offset};
  }

  // First-level centres in order of first use, second-level areas that kept a place, then
  // the countries in table order.
  void add_area_localities() {
    for (const FirstLevelCentre& first : first_levels_) {
      push_area_locality(first.name, {first.name, country_name(first.country_code)}, first.centre,
                         first.country_code);
    }
    for (const Area& area : areas_) {
      // An area without a second level is already represented by its first-level centre or its
      // country.
      if (area.second_level.empty() || area.count == 0) continue;
      std::vector<std::string_view> label{area.second_level};
      if (!area.first_level.empty()) label.push_back(area.first_level);
      label.push_back(country_name(area.country_code));
      push_area_locality(area.second_level, label, area.centre, area.country_code);
    }
    for (const Country& country : COUNTRIES) {
      auto centre = country_centres_.find(country.code);
      if (centre == country_centres_.end()) continue;
      // Recorded before the push, while the size is still the position the country will get.
      index_.country_areas.emplace(std::string(country.code),
                                   static_cast<std::uint32_t>(index_.areas.size()));
      // The empty name keeps countries out of areas_by_name; they are reached through
      // country_areas.
      push_area_locality({}, {country.name}, centre->second, country.code);
    }
  }

  void add_name(std::string_view name, std::size_t i) {
    std::string key = name_key(name);
    if (key.empty()) return;
    std::vector<std::uint32_t>& list = index_.by_name[std::move(key)];
    // The names of one locality are added one after another, so looking at the last entry is
    // enough to catch repeats such as "Köln" and "Koln". The list stays in ascending order.
    if (list.empty() || list.back() != i) list.push_back(static_cast<std::uint32_t>(i));
  }

  void push_area_locality(std::string_view name, const std::vector<std::string_view>& label,
                          const Centre& centre, std::string_view country_code) {
    if (std::string key = division_key(name); !key.empty()) {
      index_.areas_by_name[std::move(key)].push_back(
          static_cast<std::uint32_t>(index_.areas.size()));
    }
    area_labels_.push_back(append_label(label));
    index_.areas.push_back(
        Locality{{}, country_code, {}, centre_latitude(centre), centre_longitude(centre)});
  }

  // The shared label text no longer grows: point the assembled labels into it.
  void resolve_labels() {
    const char* base = index_.label_text.data();
    // finish appended the GeoNames localities directly after the primary ones, so label i belongs
    // to position primary_count + i.
    const std::size_t first_geonames = index_.primary_count;
    for (std::size_t i = 0; i < geonames_labels_.size(); ++i) {
      index_.localities[first_geonames + i].label = {base + geonames_labels_[i].offset,
                                                     geonames_labels_[i].size};
    }
    for (std::size_t i = 0; i < area_labels_.size(); ++i) {
      index_.areas[i].label = {base + area_labels_[i].offset, area_labels_[i].size};
    }
  }

  LocalityIndex& index_;
  std::unordered_map<std::string_view, std::string_view> country_names_;
  std::vector<Area> areas_;
  std::vector<Locality> geonames_;
  std::vector<PendingLabel> geonames_labels_;
  std::vector<PendingLabel> area_labels_;
  std::vector<FirstLevelCentre> first_levels_;
  std::unordered_map<std::string, std::size_t> first_level_slots_;
  std::unordered_map<std::string_view, Centre> country_centres_;
};

}  // namespace

std::size_t DivisionAliasHash::operator()(const DivisionAlias& key) const noexcept {
  const std::size_t h = std::hash<std::string>{}(key.country_code);
  // Shifting the first hash into the mix makes the order of the two strings count; a plain xor
  // would give 0 whenever both are equal.
  return h ^
         (std::hash<std::string>{}(key.alias_key) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Unlike a GeoNames place line, the first field is the finished label and the fourth the country
// code. The result views the line's text and copies nothing.
std::optional<Locality> parse_locality_line(std::string_view line) {
  Fields f{};
  if (text::split_fields(line, f) < 4) return std::nullopt;
  const auto latitude = parse_number<double>(f[1], Sign::Minus);
  const auto longitude = parse_number<double>(f[2], Sign::Minus);
  if (!latitude || !longitude) return std::nullopt;
  return Locality{f[0], f[3], f[4], *latitude, *longitude};
}

LocalityIndex build_locality_index(std::string_view natural_earth, std::string_view geonames) {
  LocalityIndex index;
  Builder builder(index);
  builder.add_primary(natural_earth);
  builder.add_geonames(geonames);
  builder.finish();
  // Returning by move keeps the buffer of label_text, so the label views into it stay valid.
  return index;
}

namespace {

StringMap<const Country*> build_country_index() {
  StringMap<const Country*> map;
  for (const Country& country : COUNTRIES) {
    auto claim = [&](std::string_view name) {
      // The first claim on a key wins, so table order decides between countries sharing a name,
      // even when the earlier one has it only as an alternate.
      if (std::string key = compact_key(name); !key.empty()) map.try_emplace(key, &country);
    };
    claim(country.name);
    for (std::string_view alternate : country.alternates) claim(alternate);
  }
  return map;
}

// Regions of different countries may share a key, so each key keeps a list in table order. A
// region whose name and alternates fold to the same key is entered once.
StringMap<std::vector<const Region*>> build_region_index() {
  StringMap<std::vector<const Region*>> map;
  for (const Region& region : REGIONS) {
    auto enter = [&](std::string_view name) {
      std::string key = compact_key(name);
      if (key.empty()) return;
      std::vector<const Region*>& list = map[key];
      for (const Region* known : list) {
        if (known->name == region.name && known->country_code == region.country_code) return;
      }
      list.push_back(&region);
    };
    enter(region.name);
    for (std::string_view alternate : region.alternates) enter(alternate);
  }
  return map;
}

}  // namespace

// The three indexes are never freed: lookups stay valid until the very end of the process,
// exit handlers included.

const StringMap<const Country*>& country_index() {
  // Built at the first call; the language makes concurrent first calls wait for the one that
  // builds.
  static const StringMap<const Country*>& index =
      *new StringMap<const Country*>(build_country_index());
  return index;
}

const StringMap<std::vector<const Region*>>& region_index() {
  static const StringMap<std::vector<const Region*>>& index =
      *new StringMap<std::vector<const Region*>>(build_region_index());
  return index;
}

const LocalityIndex& locality_index() {
  // The first call parses both tables and so costs far more than later ones.
  static const LocalityIndex& index =
      *new LocalityIndex(build_locality_index(NATURAL_EARTH_LOCALITIES, GEONAMES_LOCALITIES));
  return index;
}

}  // namespace kvr_core::gazetteer
