// Gazetteer lookups: which country a place text names, and which localities it may denote.
#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <unordered_map>

#include "gazetteer_text.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::gazetteer {

namespace {

// Localities of different sources closer than this are taken to be the same place.
constexpr double MERGE_DISTANCE_KM = 15.0;

std::string_view trim_trailing_full_stops(std::string_view text) {
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

bool has_region_of(const std::vector<const Region*>& regions, std::string_view country_code) {
  return std::any_of(regions.begin(), regions.end(),
                     [&](const Region* r) { return r->country_code == country_code; });
}

// The first match in table order, or null when the country has no region in the list.
const Region* first_region_of(const std::vector<const Region*>& regions,
                              std::string_view country_code) {
  auto it = std::find_if(regions.begin(), regions.end(),
                         [&](const Region* r) { return r->country_code == country_code; });
  return it == regions.end() ? nullptr : *it;
}

// Great-circle distance by the haversine formula; 12742 km is twice the Earth's mean radius. One
// degree of latitude gives about 111.2 km.
double distance_km(const Locality& a, const Locality& b) {
  constexpr double RADIANS = std::numbers::pi / 180.0;
  const double phi1 = a.latitude * RADIANS;
  const double phi2 = b.latitude * RADIANS;
  const double dphi = phi2 - phi1;
  const double dlambda = (b.longitude - a.longitude) * RADIANS;
  const double h = std::sin(dphi / 2) * std::sin(dphi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dlambda / 2) * std::sin(dlambda / 2);
  // Rounding can push h slightly above 1 for opposite points, where asin would return NaN.
  return 12742.0 * std::asin(std::sqrt(std::min(1.0, h)));
}

// An empty first part adds no leading comma, which lets approximate_localities join a bare list of
// parts.
std::string join_parts(std::string_view first, std::span<const std::string_view> rest) {
  std::string out(first);
  for (std::string_view part : rest) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// A part of a place text or of a label, with the keys that comparisons need, made once.
// Tokens hold no spaces, so equal division keys mean equal division tokens.
struct Part {
  // Only a view: the place or label text has to outlive the part.
  std::string_view text;
  std::string division_key;
  const std::vector<const Region*>* regions;  // never null
};

const std::vector<const Region*>& regions_with_key(std::string_view compact) {
  // A shared empty list, so that a miss can also be answered by a reference that stays valid.
  static const std::vector<const Region*> NONE;
  const auto& index = region_index();
  auto it = index.find(compact);
  return it == index.end() ? NONE : it->second;
}

Part make_part(std::string_view text) {
  std::string compact = compact_key(text);
  // The two keys differ on purpose: "Kent County" has the division key "kent", but its regions are
  // looked up under "kentcounty".
  return Part{text, division_key(text), &regions_with_key(compact)};
}

// The division keys that GeoNames lists under (country, the part's division key), or null.
const std::vector<std::string>* aliases_of(const LocalityIndex& index, const Part& part,
                                           std::string_view country_code) {
  // A country without an area entry is answered before the two key strings are built.
  if (!index.country_areas.contains(country_code)) return nullptr;
  auto it = index.division_aliases.find({std::string(country_code), part.division_key});
  return it == index.division_aliases.end() ? nullptr : &it->second;
}

// `a_aliases` are the aliases of `a` in the country (aliases_of).
bool same_part(const Part& a, const std::vector<std::string>* a_aliases, const Part& b,
               std::string_view country_code) {
  // Tries three ways to agree: equal keys, an alias of a that equals b, and the same built-in
  // region behind both spellings. Aliases are followed from a to b only, so swapping the arguments
  // can change the answer.
  if (a.division_key == b.division_key) return true;
  if (a_aliases &&
      std::find(a_aliases->begin(), a_aliases->end(), b.division_key) != a_aliases->end()) {
    return true;
  }
  const Region* a_region = first_region_of(*a.regions, country_code);
  const Region* b_region = first_region_of(*b.regions, country_code);
  return a_region && b_region && a_region->name == b_region->name;
}

// Localities of one name share most label texts, so the label pieces and names met while
// matching are read once per query too.
struct Query {
  // The parts in the order written, from the place itself to the widest division or country.
  std::vector<Part> parts;
  std::string name;  // the name key of the first part
  std::optional<Country> last_country;
  bool last_is_country_name = false;  // the last part is a country's own name, no alternate
  // Keyed by views into label texts, so the index must outlive the query. References to map
  // elements survive rehashing, which lets middle hold pointers to them while more are added.
  std::unordered_map<std::string_view, Part> label_parts;
  std::unordered_map<std::string_view, bool> same_name;

  const Part& label_part(std::string_view piece) {
    auto it = label_parts.find(piece);
    if (it == label_parts.end()) it = label_parts.emplace(piece, make_part(piece)).first;
    return it->second;
  }

  // Compares whole folded names, so spelling differences such as case or accents do not count, but
  // a partial name does not match.
  bool names(std::string_view text) {
    auto it = same_name.find(text);
    if (it == same_name.end()) it = same_name.emplace(text, name_key(text) == name).first;
    return it->second;
  }

  // The last part names a country other than `country_code` and none of its regions.
  bool last_names_other_country(std::string_view country_code) const {
    // When "Georgia" is both a country and a region of the United States, it does not rule out a
    // locality in the United States.
    return last_country && last_country->code != country_code &&
           !has_region_of(*parts.back().regions, country_code);
  }

  // Candidates found through by_name pass this anyway; it matters for localities handed to
  // locality_fit directly.
  bool names_locality(const Locality& locality) {
    if (names(text::before_comma(locality.label))) return true;
    for (std::string_view alternate : text::split(locality.alternates, '|')) {
      if (!unicode::is_blank(alternate) && names(alternate)) return true;
    }
    return false;
  }

  // The aliases of each part in a country, looked up once per country.
  const std::vector<const std::vector<std::string>*>& part_aliases(const LocalityIndex& index,
                                                                   std::string_view country_code) {
    for (const auto& [cc, aliases] : aliases_by_country) {
      if (cc == country_code) return aliases;
    }
    std::vector<const std::vector<std::string>*> aliases;
    for (const Part& part : parts) aliases.push_back(aliases_of(index, part, country_code));
    // Entry i belongs to parts[i]. A deque keeps references to its elements valid when it grows at
    // the end, so a result returned earlier is not disturbed.
    return aliases_by_country.emplace_back(country_code, std::move(aliases)).second;
  }
  std::deque<std::pair<std::string_view, std::vector<const std::vector<std::string>*>>>
      aliases_by_country;

  // Scratch space of one match, kept to spare allocations.
  std::vector<const Part*> middle;
  std::vector<char> matches;
  // Bytes instead of bool, because the packed elements of std::vector<bool> have no |= operator.
  std::vector<char> is_middle;
};

Query make_query(std::string_view place) {
  Query query;
  for (std::string_view part : text::place_parts(place)) query.parts.push_back(make_part(part));
  // A place without parts leaves the name empty too, and fit_query then refuses it.
  if (query.parts.empty()) return query;
  query.name = name_key(query.parts.front().text);
  const std::string_view last = query.parts.back().text;
  query.last_country = resolve_country(last);
  // True for the country's listed name, but not for an alternate such as an abbreviation, which
  // still sets last_country.
  query.last_is_country_name =
      query.last_country && compact_key(query.last_country->name) == compact_key(last);
  return query;
}

// Judges how well the place text fits one label, or returns nothing when they contradict each
// other. Parts are matched against the label's divisions, then checked against the built-in
// regions, and the last part decides whether the text can count as exact.
std::optional<LocalityFit> fit_query(const LocalityIndex& index, Query& query,
                                     const Locality& locality) {
  // Commas plus one give the number of label pieces: "Reims, Marne, Grand Est, France" has 4, two
  // of them divisions.
  const std::size_t m =
      static_cast<std::size_t>(std::count(locality.label.begin(), locality.label.end(), ',')) + 1;
  // A label of one piece is a bare country, which is not matched as a locality.
  if (query.parts.empty() || m < 2) return std::nullopt;
  if (query.name.empty() || !query.names_locality(locality)) return std::nullopt;
  const std::size_t n = query.parts.size();
  const std::string_view cc = locality.country_code;
  // The only part is the last one too, so a country it names rules out the localities of other
  // countries just as the last part of a longer text does: ",,,England" is no town in Arkansas.
  if (n == 1) {
    if (query.last_names_other_country(cc)) return std::nullopt;
    return LocalityFit{Fit::Partial, 0};
  }

  // The label's pieces between the locality's own name and its country.
  std::vector<const Part*>& middle = query.middle;
  middle.clear();
  std::string_view rest = locality.label.substr(locality.label.find(',') + 1);
  // Runs m - 2 times over the m - 1 pieces left, so a comma is found each time and the country
  // stays behind.
  for (std::size_t j = 1; j + 1 < m; ++j) {
    const std::size_t comma = rest.find(',');
    middle.push_back(&query.label_part(unicode::trim(rest.substr(0, comma))));
    rest.remove_prefix(comma + 1);
  }
  const auto& aliases = query.part_aliases(index, cc);
  // matches[(i - 1) * middle.size() + j]: part i of the text is the same division as middle j.
  std::vector<char>& matches = query.matches;
  matches.assign((n - 1) * middle.size(), 0);
  std::vector<char>& is_middle = query.is_middle;
  is_middle.assign(n, 0);
  // Starts at 1 because part 0 is the name, which has already been matched.
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = 0; j < middle.size(); ++j) {
      const bool same = same_part(query.parts[i], aliases[i], *middle[j], cc);
      matches[(i - 1) * middle.size() + j] = same;
      is_middle[i] |= same;
    }
  }
  const bool last_is_middle = is_middle[n - 1];
  const bool last_in_country = query.last_country && query.last_country->code == cc;
  // Tells apart a last part meant as the country from one that may equally be a division of the
  // same name.
  const bool country_named = last_in_country && query.last_is_country_name;

  // The score counts parts that match some division, in whatever order they stand.
  std::size_t score = static_cast<std::size_t>(std::count(is_middle.begin(), is_middle.end(), 1));
  // For a text ending in "Luxembourg" that matches both the country and a division of it, the part
  // is counted as the country. The score is at least 1 here, so it cannot wrap.
  if (country_named && last_is_middle) --score;

  const Region* label_region = nullptr;
  // Goes from the division nearest the country inwards and stops at the first that is a built-in
  // region.
  for (auto part = middle.rbegin(); part != middle.rend() && !label_region; ++part) {
    label_region = first_region_of(*(*part)->regions, cc);
  }

  // A part that names a built-in region must not contradict the label.
  for (std::size_t i = 1; i < n; ++i) {
    const std::vector<const Region*>& regions = *query.parts[i].regions;
    if (is_middle[i] || regions.empty()) continue;
    // In "Tbilisi, Georgia" the last part may also be a region elsewhere; for a locality in the
    // country Georgia it is read as the country and not tested as a region.
    if (i + 1 == n && last_in_country && !has_region_of(regions, cc)) continue;
    // With regions listed for both states, "Springfield, Illinois" is refused for a label in
    // Missouri. Without a region in the label, a region of the same country is enough.
    const bool agrees = std::any_of(regions.begin(), regions.end(), [&](const Region* r) {
      return r->country_code == cc && (!label_region || r->name == label_region->name);
    });
    if (!agrees) return std::nullopt;
  }

  // The number of parts after the name that should be divisions. "Reims, Marne, France" has 1 and
  // the label above 2, so the fit is partial with score 1; adding "Grand Est" before "France"
  // makes it exact with score 2.
  std::size_t divisions = 0;
  if (last_is_middle && !country_named) {
    divisions = n - 1;
  } else if (last_in_country) {
    divisions = n - 2;
  } else if (query.last_names_other_country(cc)) {
    return std::nullopt;
  } else {
    // The last part is neither a division of the label nor a country, so the text cannot be exact,
    // but it does not contradict the label either.
    return LocalityFit{Fit::Partial, score};
  }
  bool lines_up = divisions == middle.size();
  for (std::size_t j = 0; lines_up && j < divisions; ++j) {
    // Compares part j + 1 with division j, so an exact fit needs the same divisions in the same
    // order and none left out.
    lines_up = matches[j * middle.size() + j];
  }
  return LocalityFit{lines_up ? Fit::Exact : Fit::Partial, score};
}

}  // namespace

std::optional<Country> resolve_country(std::string_view text) {
  // The key ignores case, spaces and punctuation, so "U.S.A." and "usa" are looked up alike.
  const std::string key = compact_key(trim_trailing_full_stops(unicode::trim(text)));
  if (key.empty()) return std::nullopt;
  const auto& index = country_index();
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  return *it->second;
}

std::vector<const Region*> regions_named(std::string_view text) {
  return regions_with_key(compact_key(text));
}

std::optional<Country> country_place(std::string_view place) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  // A single part that also names a region is ambiguous and gives no country.
  if (parts.size() != 1 || !regions_named(parts[0]).empty()) return std::nullopt;
  return resolve_country(parts[0]);
}

// Looks only at the last piece that is not blank, so trailing commas do no harm. The country is
// given up when the same text also names a region of another country; with no region at all the
// test holds.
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
  // An empty key is a prefix of every name and would suggest the whole table.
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
    // A country goes into one list only, and names that start with the entry come first: "land"
    // can reach Finland only through the second list. Both keep table order.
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
  const Part user = make_part(user_part);
  // The aliases come from the user's side, so the order of the two texts matters.
  return same_part(user, aliases_of(index, user, country_code), make_part(label_part),
                   country_code);
}

bool same_division(std::string_view user_part, std::string_view label_part,
                   std::string_view country_code) {
  return same_division(locality_index(), user_part, label_part, country_code);
}

std::optional<LocalityFit> locality_fit(const LocalityIndex& index, std::string_view place,
                                        const Locality& locality) {
  Query query = make_query(place);
  return fit_query(index, query, locality);
}

std::optional<LocalityFit> locality_fit(std::string_view place, const Locality& locality) {
  return locality_fit(locality_index(), place, locality);
}

std::vector<Candidate> locality_candidates(const LocalityIndex& index, std::string_view place) {
  Query query = make_query(place);
  // No parts or an unknown name end the search early; otherwise only localities sharing the first
  // part's name key are judged.
  if (query.parts.empty()) return {};
  auto named = index.by_name.find(query.name);
  if (named == index.by_name.end()) return {};

  struct Scored {
    LocalityFit fit;
    std::uint32_t i;
  };
  std::vector<Scored> scored;
  for (std::uint32_t i : named->second) {
    if (auto fit = fit_query(index, query, index.localities[i])) scored.push_back({*fit, i});
  }
  // Orders by the value of Fit, then by higher score, then by position. Position puts primary
  // localities before GeoNames ones when all else is equal.
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    if (a.fit.fit != b.fit.fit) return a.fit.fit < b.fit.fit;
    if (a.fit.score != b.fit.score) return a.fit.score > b.fit.score;
    return a.i < b.i;
  });

  std::vector<Scored> accepted;
  // True when a better-ranked locality of the other source group lies in the same country within
  // the merge distance. Two GeoNames places 3 km apart both stay, because places of one group are
  // not merged with each other.
  auto duplicates_accepted = [&](const Scored& s) {
    const Locality& l = index.localities[s.i];
    const bool primary = s.i < index.primary_count;
    return std::any_of(accepted.begin(), accepted.end(), [&](const Scored& a) {
      const Locality& other = index.localities[a.i];
      return other.country_code == l.country_code && primary != (a.i < index.primary_count) &&
             distance_km(other, l) < MERGE_DISTANCE_KM;
    });
  };
  for (const Scored& s : scored) {
    // Going in ranked order keeps the better of two duplicates, whichever source it comes from.
    if (!duplicates_accepted(s)) accepted.push_back(s);
  }

  std::vector<Candidate> candidates;
  candidates.reserve(accepted.size());
  for (const Scored& s : accepted) {
    // The pointers lead into the index and hold only as long as its localities stay in place.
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
    // Copies the entry, but its label and other texts are still views into the tables or the
    // index.
    out.push_back(*candidates[i].locality);
  }
  return out;
}

std::vector<Locality> approximate_localities(const LocalityIndex& index, std::string_view place) {
  const std::vector<std::string_view> parts = text::place_parts(place);
  // Drops leading parts until something is found: "Old Mill, Marne, France" is tried as a whole,
  // then from "Marne", then from "France". The first step with a result ends the search.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string part_key = division_key(parts[i]);
    // Gathers the names the part may stand for: its own key, the listed names of matching regions,
    // and the divisions that have it as an alias.
    std::vector<std::string> keys{part_key};
    for (const Region* region : regions_named(parts[i])) keys.push_back(division_key(region->name));
    // The country is not known at this point, so the aliases of every country are scanned instead
    // of looked up.
    for (const auto& [alias, divisions] : index.division_aliases) {
      if (alias.alias_key == part_key) keys.insert(keys.end(), divisions.begin(), divisions.end());
    }
    // Looks each key up once, and in an order that does not depend on how the alias map iterates.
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
        // Puts the area's own name in place of the written one. "Bavaria, Germany" becomes
        // "Bayern, Germany" for an area labelled so, since the alias alone would not pass the name
        // test.
        const std::string text = join_parts(text::before_comma(area.label), rest);
        if (auto fit = locality_fit(index, text, area); fit && !listed(&area)) {
          results.emplace_back(fit->score, &area);
        }
      }
    }

    // Only the last part can be the country; before that, a country's name is treated like any
    // other part.
    const std::optional<Country> country =
        i + 1 == parts.size() ? resolve_country(parts[i]) : std::nullopt;
    if (country) {
      auto country_area = index.country_areas.find(country->code);
      const bool covered = std::any_of(results.begin(), results.end(), [&](const auto& r) {
        return r.second->country_code == country->code;
      });
      // The country's centre is a last resort, added with score 0 when no area of that country was
      // found.
      if (country_area != index.country_areas.end() && !covered) {
        results.emplace_back(0, &index.areas[country_area->second]);
      }
    } else if (i >= 1) {
      // The rest of the text may itself name a town: from "Old Mill, Reims, France" this searches
      // "Reims, France". At i = 0 it would be the whole place, so that step looks at areas only.
      const std::string suffix = join_parts("", std::span(parts).subspan(i));
      for (const Candidate& c : locality_candidates(index, suffix)) {
        results.emplace_back(c.score, c.locality);
      }
    }

    if (!results.empty()) {
      // Only the score counts here, not whether a fit was exact. Being stable, the sort leaves
      // areas ahead of localities with the same score.
      std::stable_sort(results.begin(), results.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      std::vector<Locality> out;
      // At most five results are returned, as copies whose texts still belong to the index and its
      // tables.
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
