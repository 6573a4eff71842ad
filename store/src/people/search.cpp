// The search box: people through the full-text person index, places and master sources by a
// substring of their names.
#include <utility>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::queries {

namespace {

using kvr_core::model::MasterSource;
using kvr_core::model::PersonSummary;
using kvr_core::model::Place;

constexpr std::string_view SEARCH_PEOPLE =
    "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display\n"
    "FROM person_fts f JOIN person p ON p.id = f.rowid\n"
    "WHERE person_fts MATCH ?1\n"
    "ORDER BY bm25(person_fts), p.id LIMIT ?2";

constexpr std::string_view SEARCH_PLACES =
    "SELECT id, name, display_name, latitude, longitude, hierarchy_json, country_code,\n"
    "alternate_names_json FROM place\n"
    "WHERE name LIKE ?1 OR display_name LIKE ?1 ORDER BY name LIMIT ?2";

constexpr std::string_view SEARCH_SOURCES =
    "SELECT id, title, author, publisher_name, publisher_location, publish_date,\n"
    "repository_id, call_number, comments, source_type, template_data FROM master_source\n"
    "WHERE title LIKE ?1 OR author LIKE ?1 ORDER BY title LIMIT ?2";

// Every word as a quoted prefix phrase, all of them required; empty when no word keeps a
// character. The filter leaves no double quote, so a word cannot end its phrase early.
std::string match_expression(std::string_view text) {
  std::string expression;
  for (std::string_view word : kvr_core::unicode::split_white_space(text)) {
    const std::string kept = search_chars(word);
    if (kept.empty()) continue;
    if (!expression.empty()) expression += ' ';
    expression += '"' + kept + "\"*";
  }
  return expression;
}

// The text as a LIKE pattern that matches it anywhere: "%" dropped, "_" kept as a wildcard.
std::string contains_pattern(std::string_view text) {
  std::string pattern = "%";
  for (char c : text)
    if (c != '%') pattern += c;
  return pattern + "%";
}

// Reads every row of a bound statement; a failing step or an unreadable row fails the whole
// list, so that a busy or damaged tree never shows a shorter list as the answer.
template <typename T, typename Map>
Result<std::vector<T>> read_all(sqlite::Statement& statement, Map map) {
  std::vector<T> rows;
  while (KVR_TRY(statement.step())) {
    auto row = KVR_TRY(map(statement.row()));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

Result<std::vector<PersonSummary>> search_people(Store& store, std::string_view text,
                                                 std::int64_t limit) {
  const std::string expression = match_expression(text);
  auto listing = [&] { return store.list_persons_in(text, limit, 0, false, std::nullopt); };
  if (expression.empty() || store.privacy_applied()) return listing();
  // An index that cannot be queried (an older or damaged tree) still leaves the listing.
  auto statement = connection(store).prepare_cached(SEARCH_PEOPLE);
  if (!statement || !statement->bind({expression, limit})) return listing();
  return read_all<PersonSummary>(*statement, person_summary_from_row);
}

Result<std::vector<Place>> search_places(Store& store, std::string_view text, std::int64_t limit) {
  auto statement = KVR_TRY(connection(store).prepare_cached(SEARCH_PLACES));
  KVR_TRY(statement.bind({contains_pattern(text), limit}));
  return read_all<Place>(statement,
                         [](const sqlite::Row& row) -> Result<Place> { return row_to_place(row); });
}

Result<std::vector<MasterSource>> search_sources(Store& store, std::string_view text,
                                                 std::int64_t limit) {
  auto statement = KVR_TRY(connection(store).prepare_cached(SEARCH_SOURCES));
  KVR_TRY(statement.bind({contains_pattern(text), limit}));
  return read_all<MasterSource>(statement, master_source_from_row);
}

}  // namespace kvr_store::queries
