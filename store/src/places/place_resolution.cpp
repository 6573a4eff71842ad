// Matching every place against the offline gazetteer, and writing the proposals the user
// accepted after checking them against the tree as it is now.
#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "db/records_db.hpp"
#include "db/siphash.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "places/place_rows.hpp"
#include "places/places_db.hpp"

namespace kvr_store::places {

namespace {

namespace gazetteer = kvr_core::gazetteer;

constexpr std::size_t TOP_LOCALITIES = 20;

// Dumps the whole place table and hashes each full row, so a change in any column, including ones
// the proposals do not show, gives a different token.
Result<std::unordered_map<std::int64_t, std::string>> version_tokens(sqlite::Connection& db) {
  std::unordered_map<std::int64_t, std::string> tokens;
  for (const RowImage& row : KVR_TRY(history::dump_where(db, "place", "1", {})))
    if (const auto id = row.find("id"); id != row.end() && id->is_number_integer())
      tokens.emplace(id->get<std::int64_t>(), version_token(row));
  return tokens;
}

// Fills the proposal from the gazetteer by the first case that applies.
void propose(Resolution& proposal) {
  const std::string_view text = proposal.original;
  auto candidates = gazetteer::locality_candidates(text);
  const gazetteer::Locality* exact = nullptr;
  std::size_t exact_count = 0;
  for (const auto& candidate : candidates)
    if (candidate.fit == gazetteer::Fit::Exact) {
      exact = candidate.locality;
      ++exact_count;
    }
  // Two or more exact matches settle nothing, so the choice then depends on the number of top
  // localities alone.
  if (exact_count != 1) exact = nullptr;
  // `exact` holds the candidate's locality pointer and not the address of an element in
  // `candidates`, which is moved away here.
  const auto top = gazetteer::top_localities(std::move(candidates), TOP_LOCALITIES);
  // A single exact match wins over any number of others. Without one, a lone top locality is still
  // proposed, but as unverified.
  const gazetteer::Locality* chosen = exact ? exact : top.size() == 1 ? &top.front() : nullptr;
  if (chosen) {
    proposal.standardized = std::string(chosen->label);
    proposal.country_code = std::string(chosen->country_code);
    proposal.latitude = chosen->latitude;
    proposal.longitude = chosen->longitude;
    proposal.verified = exact != nullptr;
    proposal.note = exact ? "Modern locality in bundled gazetteer; historical label retained"
                          : "Modern candidate only; entered historical locality and "
                            "jurisdictions remain unverified";
  } else if (const auto country = gazetteer::country_place(text)) {
    proposal.standardized = std::string(country->name);
    proposal.country_code = std::string(country->code);
    proposal.note = "Country recognized; no locality to verify";
  } else if (const auto outer = gazetteer::outer_country(text)) {
    // No standardized name is set, so write_accepted leaves the stored one as it is.
    proposal.country_code = std::string(outer->code);
    proposal.note =
        "Country recognized only; accepting records the country code, and the locality "
        "remains unverified";
  } else if (top.size() >= 2) {
    // This case and the next fill in only the note. With neither a name nor a country code,
    // resolve refuses such a row if it is sent back unchanged.
    proposal.note = "Several localities share this name; choose one with Find other candidates";
  } else {
    proposal.note = "Unresolved: no local authority match";
  }
}

bool is_blank(const std::optional<std::string>& text) {
  return !text || kvr_core::unicode::trim(*text).empty();
}

// A row marked online has no local proposal to be compared with, so it must hold up by itself: a
// name, a full pair in range, and a country code that is absent or two capital letters. It may not
// claim to be verified.
bool valid_online(const Resolution& row) {
  const auto country_ok = [](const std::optional<std::string>& code) {
    return !code || (code->size() == 2 &&
                     std::ranges::all_of(*code, [](char c) { return c >= 'A' && c <= 'Z'; }));
  };
  return !row.verified && !is_blank(row.standardized) && row.latitude &&
         std::isfinite(*row.latitude) && std::abs(*row.latitude) <= 90 && row.longitude &&
         std::isfinite(*row.longitude) && std::abs(*row.longitude) <= 180 &&
         country_ok(row.country_code);
}

// The original name and the version must agree for both kinds of row, which catches a place edited
// after the preview. A local row must then equal the fresh proposal in each value that gets
// written; the note is not compared.
bool matches(const Resolution& row, const Resolution& fresh) {
  if (row.original != fresh.original || row.version != fresh.version) return false;
  if (row.online) return valid_online(row);
  return !fresh.online && row.standardized == fresh.standardized &&
         row.latitude == fresh.latitude && row.longitude == fresh.longitude &&
         row.country_code == fresh.country_code && row.verified == fresh.verified;
}

Result<void> write_accepted(sqlite::Connection& db, const Resolution& row,
                            const CurrentGeography& current) {
  // Coordinates are replaced as a pair. Without replace_location they are taken only if both
  // stored values are missing: a place with just a latitude keeps it and gains no longitude.
  const bool take_location = row.latitude && row.longitude &&
                             (row.replace_location || (!current.latitude && !current.longitude));
  // Decided apart from the location, so a place that has coordinates but no country can still gain
  // the code.
  const bool take_country = row.country_code && (row.replace_location || !current.country_code);
  // A missing name keeps the stored one through COALESCE, but the verified mark is always
  // overwritten, so accepting an unverified proposal clears an earlier mark.
  KVR_TRY(db.execute(
      "UPDATE place SET standardized_name=COALESCE(?1,standardized_name),locality_verified=?2,"
      "country_code=?3,latitude=?4,longitude=?5 WHERE id=?6",
      {row.standardized, row.verified ? 1 : 0,
       take_country ? row.country_code : current.country_code,
       place_rows::real(take_location ? row.latitude : current.latitude),
       place_rows::real(take_location ? row.longitude : current.longitude), row.id}));
  return {};
}

}  // namespace

// Gives 16 hex digits, padded with zeros: a hash of 255 becomes 00000000000000ff. The dump, the
// closing byte and the hash rounds all shape the token, so changing one of them makes proposals
// already handed out fail as outdated.
std::string version_token(const RowImage& row) {
  std::string bytes = kvr_core::json::dump(row);
  bytes.push_back(static_cast<char>(0xFF));
  return fmt::format("{:016x}", siphash<1, 3>(bytes));
}

// Collects the rows first, then adds version tokens and gazetteer proposals in a second pass.
// Nothing is written to the tree.
Result<std::vector<Resolution>> preview(Store& store) {
  auto& db = connection(store);
  std::vector<Resolution> proposals;
  KVR_TRY(
      db.query("SELECT id,name,standardized_name,latitude,longitude,country_code,locality_verified "
               "FROM place ORDER BY name COLLATE NOCASE, id",
               {}, [&](const sqlite::Row& row) -> Result<void> {
                 Resolution proposal;
                 KVR_READ(proposal.id, row.get_int64(0));
                 KVR_READ(proposal.original, row.get_text(1));
                 KVR_READ(proposal.current.standardized_name, row.get_optional_text(2));
                 proposal.current.latitude = place_rows::optional_real(row, 3);
                 proposal.current.longitude = place_rows::optional_real(row, 4);
                 KVR_READ(proposal.current.country_code, row.get_optional_text(5));
                 proposal.current.locality_verified = KVR_TRY(row.get_int64(6)) != 0;
                 proposals.push_back(std::move(proposal));
                 return {};
               }));
  const auto tokens = KVR_TRY(version_tokens(db));
  for (Resolution& proposal : proposals) {
    if (const auto token = tokens.find(proposal.id); token != tokens.end())
      proposal.version = token->second;
    propose(proposal);
  }
  return proposals;
}

// Accepts all rows or none. Every row is checked against a newly computed preview before the edit
// opens, so one outdated, repeated or empty proposal stops the whole batch.
Result<void> resolve(Store& store, std::span<const Resolution> rows) {
  std::unordered_map<std::int64_t, Resolution> fresh;
  for (Resolution& proposal : KVR_TRY(preview(store)))
    fresh.emplace(proposal.id, std::move(proposal));
  std::unordered_set<std::int64_t> seen;
  std::vector<std::int64_t> ids;
  for (const Resolution& row : rows) {
    const auto found = fresh.find(row.id);
    const bool proposes = !is_blank(row.standardized) || row.country_code;
    // The insert into `seen` stands last, so it runs only for a row that passed the other tests,
    // and it fails on the second row for the same place.
    if (found == fresh.end() || !matches(row, found->second) || !proposes ||
        !seen.insert(row.id).second)
      return fail_message(std::string(PROPOSALS_CHANGED));
    ids.push_back(row.id);
  }
  const std::string scope_ids = nlohmann::json(ids).dump();
  return workspace_edit(
      store, "Resolve All Place Names",
      [&](sqlite::Connection& db) {
        return workflows::snapshot(db, "place", "id IN (SELECT value FROM json_each(?1))",
                                   {scope_ids});
      },
      [&](sqlite::Connection& db) -> Result<void> {
        for (const Resolution& row : rows)
          KVR_TRY(write_accepted(db, row, fresh.at(row.id).current));
        return {};
      });
}

}  // namespace kvr_store::places
