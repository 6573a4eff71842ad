// The phrases that end a spell text's location sentence: what a task, note or fact belongs to,
// a person's name and short life dates. Every failed look-up becomes a fixed phrase.
#include <array>

#include "db/store_state.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "tools/spell_lookups.hpp"

namespace kvr_store::spelling {

namespace unicode = kvr_core::unicode;

namespace {

constexpr std::string_view UNKNOWN_RECORD = "an unknown record";
constexpr std::string_view UNTITLED_SOURCE = "an untitled source";

constexpr sqlite::Clause CITATION_TITLE_SQL =
    "SELECT s.title FROM citation c JOIN master_source s ON s.id=c.master_source_id WHERE c.id=?1";
constexpr sqlite::Clause MEDIA_LABEL_SQL =
    "SELECT COALESCE(NULLIF(trim(caption), ''), file_name) FROM media_item WHERE id=?1";
// Person1 stands before person2, which fixes the order of the names in the sentence. The inner
// JOIN gives no row for a partner that is not set.
constexpr std::array<sqlite::Clause, 2> PARTNER_NAME_SQL = {
    "SELECT p.display_name FROM relationship r JOIN person p ON p.id=r.person1_id WHERE r.id=?1",
    "SELECT p.display_name FROM relationship r JOIN person p ON p.id=r.person2_id WHERE r.id=?1"};

Description relationship_description(Store& store, std::int64_t id) {
  // Unset and blank partners are already gone, so names[0] is the second partner when just that
  // one has a name.
  const auto names = nonblank_owner_texts(store, PARTNER_NAME_SQL, id);
  if (names.empty()) return {"a relationship", std::nullopt};
  if (names.size() == 1) return {"the relationship of " + names[0], std::nullopt};
  return {"the relationship of " + names[0] + " and " + names[1], std::nullopt};
}

// A fact is described by what it belongs to, one level deep.
Description fact_owner_description(Store& store, std::int64_t fact_id) {
  const auto owner = connection(store).query_optional<std::pair<std::string, std::int64_t>>(
      "SELECT target_kind, target_id FROM fact WHERE id=?1", {fact_id},
      [](const sqlite::Row& row) -> Result<std::pair<std::string, std::int64_t>> {
        auto kind = KVR_TRY(row.get_text(0));
        auto id = KVR_TRY(row.get_int64(1));
        return std::pair{std::move(kind), id};
      });
  // Refusing a fact as owner ends the recursion: describe_target calls back here for a fact, and
  // two facts naming each other would otherwise never finish.
  if (!owner || !*owner || (*owner)->first == "fact") {
    return {std::string(UNKNOWN_RECORD), std::nullopt};
  }
  return describe_target(store, (*owner)->first, (*owner)->second);
}

}  // namespace

std::optional<std::string> lookup_text(Store& store, sqlite::Clause sql, std::int64_t id) {
  auto found = connection(store).query_optional<std::optional<std::string>>(
      sql.text(), {id}, [](const sqlite::Row& row) { return row.get_optional_text(0); });
  // The query may have failed, found no row, or found a NULL. The last needs no test of its own,
  // as the empty inner optional is returned as it is.
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

std::vector<std::string> nonblank_owner_texts(Store& store, std::span<const sqlite::Clause> sqls,
                                              std::int64_t id) {
  std::vector<std::string> texts;
  for (const auto sql : sqls) {
    auto text = lookup_text(store, sql, id);
    if (text && !unicode::is_blank(*text)) texts.push_back(std::move(*text));
  }
  return texts;
}

std::string fact_label(Store& store, std::int64_t fact_id) {
  return found_or(lookup_text(store,
                              "SELECT COALESCE((SELECT name FROM fact_type ft WHERE ft.tag=f.tag), "
                              "f.tag) FROM fact f WHERE f.id=?1",
                              fact_id),
                  "unknown");
}

std::string media_label(Store& store, std::int64_t media_item_id) {
  return found_or(lookup_text(store, MEDIA_LABEL_SQL, media_item_id), "an untitled media item");
}

std::string citation_title(Store& store, std::int64_t citation_id) {
  return found_or(lookup_text(store, CITATION_TITLE_SQL, citation_id), UNTITLED_SOURCE);
}

// A blank name counts as none here, while found_or replaces only a missing text.
std::string person_name(Store& store, std::int64_t person_id) {
  auto name = lookup_text(store, "SELECT display_name FROM person WHERE id=?1", person_id);
  if (!name || unicode::is_blank(*name)) return "an unnamed person";
  return std::move(*name);
}

// Only a person, or a fact that belongs to one, yields a person id with the phrase; the other
// kinds leave it empty. A kind not handled here ends as an unknown record rather than as an error.
Description describe_target(Store& store, std::string_view kind, std::int64_t id) {
  if (kind == "person") return {person_name(store, id), id};
  if (kind == "place") {
    return {
        found_or(lookup_text(store, "SELECT name FROM place WHERE id=?1", id), "an unnamed place"),
        std::nullopt};
  }
  if (kind == "citation") return {"a citation of " + citation_title(store, id), std::nullopt};
  if (kind == "master_source") {
    return {"the source " + found_or(lookup_text(store, SOURCE_TITLE_SQL, id), "(untitled)"),
            std::nullopt};
  }
  if (kind == "repository") {
    return {"the repository " + found_or(lookup_text(store, REPOSITORY_NAME_SQL, id), "(unnamed)"),
            std::nullopt};
  }
  if (kind == "media_item") return {media_label(store, id), std::nullopt};
  if (kind == "relationship") return relationship_description(store, id);
  if (kind == "fact") return fact_owner_description(store, id);
  return {std::string(UNKNOWN_RECORD), std::nullopt};
}

// Finds the last run of exactly three or four digits, searching from the end. In "1850 MAR 12" the
// run 12 is too short, the letters and spaces are stepped over one by one, and 1850 is returned.
// Longer runs are skipped whole, and no match gives an empty string.
std::string year_of(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    const std::size_t digits = end - start;
    if (digits == 3 || digits == 4) return std::string(text.substr(start, digits));
    // Step over the run and the character before it that ended it.
    end = start > 0 ? start - 1 : 0;
  }
  return {};
}

// For "bet 1850 and 1860" the text is upper-cased, rest becomes "1850 AND 1860", the separator is
// found at 4 and the two sides give "Bet. 1850-1860". Other leading words are dropped, so "ABT
// 1850" gives "1850".
std::string life_date_label(std::string_view date_text) {
  const std::string text = unicode::to_upper(unicode::trim(date_text));
  // The minimum keeps substr from throwing when the text is shorter than four characters. rest is
  // a view into text and cannot outlive it.
  const std::string_view rest =
      std::string_view(text).substr(std::min<std::size_t>(4, text.size()));
  if (text.size() > 3 && text.starts_with("BET ")) {
    const auto separator = rest.find(" AND ");
    if (separator != std::string_view::npos) {
      return "Bet. " + year_of(rest.substr(0, separator)) + "-" +
             year_of(rest.substr(separator + 5));
    }
    return year_of(text);
  }
  if (text.size() > 3 && text.starts_with("BEF ")) return "Bef. " + year_of(rest);
  if (text.size() > 3 && text.starts_with("AFT ")) return "Aft. " + year_of(rest);
  return year_of(text);
}

// A preferred fact wins even without a sort date; after that, facts with one come before those
// without, the earliest first, and the id settles ties. read_fact_owners repeats this order for
// many people at once, so a change here has to be made there too.
std::string life_date(Store& store, std::int64_t person_id, std::string_view tag) {
  const auto date = connection(store).query_optional<std::optional<std::string>>(
      "SELECT date_text FROM fact WHERE target_kind='person' AND target_id=?1 AND tag=?2 "
      "ORDER BY preferred DESC, date_sort1 IS NULL, date_sort1, id LIMIT 1",
      {person_id, tag}, [](const sqlite::Row& row) { return row.get_optional_text(0); });
  if (!date || !*date || !**date) return {};
  return life_date_label(***date);
}

}  // namespace kvr_store::spelling
