// Gazetteer lookups: which country a place text names, and which localities it may denote.
#include "gazetteer_text.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kvr_core::gazetteer {

namespace {

// Localities of different sources closer than this are taken to be the same place.
constexpr double kMergeDistanceKm = 15.0;

std::string_view trim_trailing_full_stops(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

bool has_region_of(const std::vector<const Region*>& regions, std::string_view country_code) {
  return std::any_of(regions.begin(), regions.end(),
                     [&](const Region* r) { return r->country_code == country_code; });
}

const Region* first_region_of(const std::vector<const Region*>& regions,
                              std::string_view country_code) {
  auto it = std::find_if(regions.begin(), regions.end(),
                         [&](const Region* r) { return r->country_code == country_code; });
  return it == regions.end() ? nullptr : *it;
}

double distance_km(const Locality& a, const Locality& b) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double phi1 = a.latitude * kRadians;
  const double phi2 = b.latitude * kRadians;
  const double dphi = phi2 - phi1;
  const double dlambda = (b.longitude - a.longitude) * kRadians;
  const double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dlambda / 2) * std::sin(dlambda / 2);
  return 12742.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

std::string join_parts(std::string_view first, std::span<const std::string_view> rest) {
  std::string out(first);
  for (std::string_view part : rest) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// The label's parts between the locality's own name and its country.
struct LabelShape {
  std::vector<std::string_view> pieces;
  std::span<const std::string_view> middle;
};

LabelShape label_shape(std::string_view label) {
  LabelShape shape;
  for (std::string_view piece : text::split(label, ',')) shape.pieces.push_back(unicode::trim(piece));
  if (shape.pieces.size() >= 2) {
    shape.middle = std::span<const std::string_view>(shape.pieces).subspan(1, shape.pieces.size() - 2);
  }
  return shape;
}

bool names_locality(const std::vector<std::string>& tokens, const Locality& locality) {
  if (tokens == name_tokens(text::before_comma(locality.label))) return true;
  for (std::string_view alternate : text::split(locality.alternates, '|')) {
    if (!unicode::is_blank(alternate) && tokens == name_tokens(alternate)) return true;
  }
  return false;
}

}  // namespace

std::optional<Country> resolve_country(std::string_view text) {
  const std::string key = compact_key(trim_trailing_full_stops(unicode::trim(text)));
  if (key.empty()) return std::nullopt;
  const auto& index = country_index();
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  return *it->second;
}

std::vector<const Region*> regions_named(std::string_view text) {
  const auto& index = region_index();
  auto it = index.find(compact_key(text));
  return it == index.end() ? std::vector<const Region*>{} : it->second;
}

std::optional<Country> country_place(std::string_view place) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  if (parts.size() != 1 || !regions_named(parts[0]).empty()) return std::nullopt;
  return resolve_country(parts[0]);
}

std::optional<Country> outer_country(std::string_view place) {
  const std::vector<std::string_view> pieces = text::split(place, ',');
  auto last = std::find_if(pieces.rbegin(), pieces.rend(),
                           [](std::string_view piece) { return !unicode::is_blank(piece); });
  if (last == pieces.rend()) return std::nullopt;
  const std::string_view part = unicode::trim(*last);
  std::optional<Country> country = resolve_country(part);
  if (!country) return std::nullopt;
  const std::vector<const Region*> regions = regions_named(part);
  const bool all_of_country = std::all_of(regions.begin(), regions.end(), [&](const Region* r) {
    return r->country_code == country->code;
  });
  return all_of_country ? country : std::nullopt;
}

std::vector<const Country*> suggest_countries(std::string_view entry, std::size_t limit) {
  const std::string key = compact_key(entry);
  if (key.empty()) return {};
  std::vector<const Country*> starting;
  std::vector<const Country*> containing;
  for (const Country& country : COUNTRIES) {
    bool starts = false;
    bool contains = false;
    auto consider = [&](std::string_view name) {
      const std::string name_key = compact_key(name);
      starts = starts || name_key.starts_with(key);
      contains = contains || name_key.find(key) != std::string::npos;
    };
    consider(country.name);
    for (std::string_view alternate : country.alternates) consider(alternate);
    if (starts) {
      starting.push_back(&country);
    } else if (contains) {
      containing.push_back(&country);
    }
  }
  starting.insert(starting.end(), containing.begin(), containing.end());
  if (starting.size() > limit) starting.resize(limit);
  return starting;
}

bool same_division(const LocalityIndex& index, std::string_view user_part,
                   std::string_view label_part, std::string_view country_code) {
  const std::vector<std::string> user_tokens = division_tokens(user_part);
  const std::vector<std::string> label_tokens = division_tokens(label_part);
  if (user_tokens == label_tokens) return true;
  if (index.country_areas.contains(country_code)) {
    auto aliases = index.division_aliases.find(
        {std::string(country_code), division_key(user_part)});
    if (aliases != index.division_aliases.end() &&
        std::find(aliases->second.begin(), aliases->second.end(), division_key(label_part)) !=
            aliases->second.end()) {
      return true;
    }
  }
  const Region* user_region = first_region_of(regions_named(user_part), country_code);
  const Region* label_region = first_region_of(regions_named(label_part), country_code);
  return user_region && label_region && user_region->name == label_region->name;
}

bool same_division(std::string_view user_part, std::string_view label_part,
                   std::string_view country_code) {
  return same_division(locality_index(), user_part, label_part, country_code);
}

std::optional<LocalityFit> locality_fit(const LocalityIndex& index, std::string_view place,
                                        const Locality& locality) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  const LabelShape shape = label_shape(locality.label);
  if (parts.empty() || shape.pieces.size() < 2) return std::nullopt;
  const std::vector<std::string> name = name_tokens(parts[0]);
  if (name.empty() || !names_locality(name, locality)) return std::nullopt;
  if (parts.size() == 1) return LocalityFit{Fit::Partial, 0};

  const std::string_view cc = locality.country_code;
  const std::string_view last = parts.back();
  auto is_middle = [&](std::string_view part) {
    return std::any_of(shape.middle.begin(), shape.middle.end(), [&](std::string_view m) {
      return same_division(index, part, m, cc);
    });
  };
  const std::optional<Country> last_country = resolve_country(last);
  const bool country_named = last_country && last_country->code == cc &&
                             compact_key(last_country->name) == compact_key(last);
  const bool last_is_middle = is_middle(last);

  const std::span<const std::string_view> after_name = std::span(parts).subspan(1);
  std::size_t score = 0;
  for (std::string_view part : after_name) score += is_middle(part) ? 1 : 0;
  if (country_named && last_is_middle) --score;

  const Region* label_region = nullptr;
  for (auto m = shape.middle.rbegin(); m != shape.middle.rend() && !label_region; ++m) {
    label_region = first_region_of(regions_named(*m), cc);
  }

  // A part that names a built-in region must not contradict the label.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (is_middle(parts[i])) continue;
    const std::vector<const Region*> regions = regions_named(parts[i]);
    if (regions.empty()) continue;
    const bool names_the_country = i + 1 == parts.size() && last_country &&
                                   last_country->code == cc && !has_region_of(regions, cc);
    if (names_the_country) continue;
    const bool agrees = std::any_of(regions.begin(), regions.end(), [&](const Region* r) {
      return r->country_code == cc && (!label_region || r->name == label_region->name);
    });
    if (!agrees) return std::nullopt;
  }

  std::size_t divisions = 0;
  if (last_is_middle && !country_named) {
    divisions = parts.size() - 1;
  } else if (last_country && last_country->code == cc) {
    divisions = parts.size() - 2;
  } else if (last_country) {
    if (!has_region_of(regions_named(last), cc)) return std::nullopt;
    return LocalityFit{Fit::Partial, score};
  } else {
    return LocalityFit{Fit::Partial, score};
  }

  bool lines_up = divisions == shape.middle.size();
  for (std::size_t j = 0; lines_up && j < divisions; ++j) {
    lines_up = same_division(index, parts[1 + j], shape.middle[j], cc);
  }
  return LocalityFit{lines_up ? Fit::Exact : Fit::Partial, score};
}

std::optional<LocalityFit> locality_fit(std::string_view place, const Locality& locality) {
  return locality_fit(locality_index(), place, locality);
}

std::vector<Candidate> locality_candidates(const LocalityIndex& index, std::string_view place) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  if (parts.empty()) return {};
  auto named = index.by_name.find(name_key(parts[0]));
  if (named == index.by_name.end()) return {};

  struct Scored {
    LocalityFit fit;
    std::uint32_t i;
  };
  std::vector<Scored> scored;
  for (std::uint32_t i : named->second) {
    if (auto fit = locality_fit(index, place, index.localities[i])) scored.push_back({*fit, i});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.fit.fit != b.fit.fit) return a.fit.fit < b.fit.fit;
    if (a.fit.score != b.fit.score) return a.fit.score > b.fit.score;
    return a.i < b.i;
  });

  std::vector<Scored> accepted;
  auto duplicates_accepted = [&](const Scored& s) {
    const Locality& l = index.localities[s.i];
    const bool primary = s.i < index.primary_count;
    return std::any_of(accepted.begin(), accepted.end(), [&](const Scored& a) {
      const Locality& other = index.localities[a.i];
      return other.country_code == l.country_code && primary != (a.i < index.primary_count) &&
             distance_km(other, l) < kMergeDistanceKm;
    });
  };
  for (const Scored& s : scored) {
    if (!duplicates_accepted(s)) accepted.push_back(s);
  }

  std::vector<Candidate> candidates;
  candidates.reserve(accepted.size());
  for (const Scored& s : accepted) {
    candidates.push_back({s.fit.score, s.fit.fit, &index.localities[s.i]});
  }
  return candidates;
}

std::vector<Candidate> locality_candidates(std::string_view place) {
  return locality_candidates(locality_index(), place);
}

std::vector<Locality> top_localities(std::vector<Candidate> candidates, std::size_t n) {
  std::vector<Locality> out;
  for (std::size_t i = 0; i < candidates.size() && i < n; ++i) {
    out.push_back(*candidates[i].locality);
  }
  return out;
}

std::vector<Locality> approximate_localities(const LocalityIndex& index, std::string_view place) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string part_key = division_key(parts[i]);
    std::vector<std::string> keys{part_key};
    for (const Region* region : regions_named(parts[i])) keys.push_back(division_key(region->name));
    for (const auto& [alias, divisions] : index.division_aliases) {
      if (alias.alias_key == part_key) keys.insert(keys.end(), divisions.begin(), divisions.end());
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    const std::span<const std::string_view> rest = std::span(parts).subspan(i + 1);
    std::vector<std::pair<std::size_t, const Locality*>> results;
    auto listed = [&](const Locality* l) {
      return std::any_of(results.begin(), results.end(),
                         [&](const auto& r) { return r.second == l; });
    };
    for (const std::string& key : keys) {
      auto areas = index.areas_by_name.find(key);
      if (areas == index.areas_by_name.end()) continue;
      for (std::uint32_t a : areas->second) {
        const Locality& area = index.areas[a];
        const std::string text = join_parts(text::before_comma(area.label), rest);
        if (auto fit = locality_fit(index, text, area); fit && !listed(&area)) {
          results.emplace_back(fit->score, &area);
        }
      }
    }

    const std::optional<Country> country =
        i + 1 == parts.size() ? resolve_country(parts[i]) : std::nullopt;
    if (country) {
      auto country_area = index.country_areas.find(country->code);
      const bool covered = std::any_of(results.begin(), results.end(), [&](const auto& r) {
        return r.second->country_code == country->code;
      });
      if (country_area != index.country_areas.end() && !covered) {
        results.emplace_back(0, &index.areas[country_area->second]);
      }
    } else if (i >= 1) {
      const std::string suffix = join_parts("", std::span(parts).subspan(i));
      for (const Candidate& c : locality_candidates(index, suffix)) {
        results.emplace_back(c.score, c.locality);
      }
    }

    if (!results.empty()) {
      std::stable_sort(results.begin(), results.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      std::vector<Locality> out;
      for (std::size_t r = 0; r < results.size() && r < 5; ++r) out.push_back(*results[r].second);
      return out;
    }
  }
  return {};
}

std::vector<Locality> approximate_localities(std::string_view place) {
  return approximate_localities(locality_index(), place);
}

}  // namespace kvr_core::gazetteer
