// Type-ahead values and name-index parts.
#include "kvr_store/people/preference_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "db/store_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::preference_data {

namespace {

// Each field's grouped values, wrapped in the same outer query. "?2 IS NULL OR ?2 IS NOT
// NULL" always holds: it keeps the tag parameter in every statement, while only fact
// descriptions are narrowed by it.
struct FastField {
  // The key a caller passes to fastfield_values, matched exactly and with case.
  std::string_view name;
  // A complete statement: ?1 is the LIKE pattern, ?2 the fact tag or null, ?3 the row limit. They
  // are bound by position, so every entry has to use all three in this meaning.
  std::string_view sql;
};

// Joins string literals at compile time, so each entry is one constant. The inner select must name
// its columns v (the value) and c (its count). The outer one drops blank values and puts the most
// used first, with ties in alphabetical order that ignores ASCII case.
#define KVR_FASTFIELD_SQL(inner)         \
  "SELECT v FROM (" inner                \
  ") WHERE TRIM(COALESCE(v,'')) <> ''\n" \
  "ORDER BY c DESC, v COLLATE NOCASE LIMIT ?3"

// The tables carry no schema name. On a privatized connection the temporary views over person_name
// and fact therefore take their place, and living people's hidden rows are neither offered nor
// counted.
constexpr std::array<FastField, 4> FAST_FIELDS{{
    {"given", KVR_FASTFIELD_SQL("SELECT given AS v, COUNT(*) AS c FROM person_name WHERE given "
                                "LIKE ?1 AND (?2 IS NULL OR ?2 IS NOT NULL) GROUP BY given")},
    {"surname",
     KVR_FASTFIELD_SQL("SELECT surname AS v, COUNT(*) AS c FROM person_name WHERE surname LIKE "
                       "?1 AND (?2 IS NULL OR ?2 IS NOT NULL) GROUP BY surname")},
    {"description",
     KVR_FASTFIELD_SQL("SELECT description AS v, COUNT(*) AS c FROM fact WHERE description "
                       "LIKE ?1 AND (?2 IS NULL OR tag = ?2) GROUP BY description")},
    {"source_title",
     KVR_FASTFIELD_SQL("SELECT title AS v, COUNT(*) AS c FROM master_source WHERE title LIKE "
                       "?1 AND (?2 IS NULL OR ?2 IS NOT NULL) GROUP BY title")},
}};

#undef KVR_FASTFIELD_SQL

// Gives no row for an id that is not in the table, which name_index_parts takes as a reason to
// leave that person out.
constexpr std::string_view PERSON_SEX = "SELECT sex FROM person WHERE id=?1";

// The preferred name first, then primary names, then the rest by id.
constexpr std::string_view PERSON_NAMES =
    "SELECT given, surname, prefix, suffix, nickname, kind FROM person_name WHERE person_id=?1\n"
    "ORDER BY preferred DESC, (kind='primary') DESC, id";

// The tags arrive as one JSON array text that json_each unrolls, so the same statement serves one
// tag or several. Their order in the array gives no priority: a preferred _AKA fact comes before
// an AKA fact that is not preferred, and otherwise the lowest id wins.
constexpr std::string_view FACT_TEXT =
    "SELECT description FROM fact WHERE target_kind='person' AND target_id=?1\n"
    "AND tag IN (SELECT value FROM json_each(?2)) AND TRIM(COALESCE(description,'')) <> ''\n"
    "ORDER BY preferred DESC, id LIMIT 1";

// The surname of each partner's first name, in the person's own spouse order.
constexpr std::string_view SPOUSE_SURNAMES =
    "SELECT (SELECT n.surname FROM person_name n\n"
    "  WHERE n.person_id = CASE WHEN r.person1_id=?1 THEN r.person2_id ELSE r.person1_id END\n"
    "  ORDER BY n.preferred DESC, n.id LIMIT 1)\n"
    "FROM relationship r\n"
    "WHERE r.person1_id IS NOT NULL AND r.person2_id IS NOT NULL\n"
    "  AND (r.person1_id=?1 OR r.person2_id=?1)\n"
    "ORDER BY CASE WHEN r.person1_id=?1 THEN r.order1 ELSE r.order2 END, r.id";

// Both tag lists are bound as ?2 of FACT_TEXT and have to stay valid JSON arrays, or json_each
// fails and fact_text reports no text.
constexpr std::string_view TITLE_TAGS = R"(["TITL"])";
constexpr std::string_view AKA_TAGS = R"(["AKA","_AKA"])";

// The prefix trimmed, with "%" and "_" dropped rather than escaped, as a LIKE prefix pattern.
std::string prefix_pattern(std::string_view prefix) {
  // Typing "Jo_n" gives "Jon%", and a blank prefix gives just "%", which matches every value that
  // is not null.
  std::string pattern;
  for (char c : kvr_core::unicode::trim(prefix))
    if (c != '%' && c != '_') pattern += c;
  return pattern + "%";
}

// A statement used once per person: reset before it is bound again, also after a failed step.
Result<void> rebind(sqlite::Statement& statement, sqlite::Params params) {
  // SQLite refuses new bindings while a statement is in the middle of a run, and the look-ups here
  // often stop before the last row.
  statement.reset();
  return statement.bind(params);
}

// Keeps three outcomes apart: a failure, an empty optional when there is no such person, and the
// stored code.
Result<std::optional<std::string>> person_sex(sqlite::Statement& sex, std::int64_t person_id) {
  KVR_TRY(rebind(sex, {person_id}));
  if (!KVR_TRY(sex.step())) return std::optional<std::string>();
  auto code = KVR_TRY(sex.row().get_text(0));
  return std::optional<std::string>(std::move(code));
}

// The first fact text of the tags, or absent; a failing look-up counts as none.
std::optional<std::string> fact_text(sqlite::Statement& facts, std::int64_t person_id,
                                     std::string_view tags) {
  // A failure to bind or step ends in the same empty result as no match, so a title or alias that
  // cannot be read does not cost the person their entry in the index.
  if (!rebind(facts, {person_id, tags})) return std::nullopt;
  auto found = facts.step();
  // The first test is for a failed step, the second for a step that found no row.
  if (!found || !*found) return std::nullopt;
  auto text = facts.row().get_optional_text(0);
  // SQL TRIM strips only spaces, so the text is trimmed and tested once more. If nothing is left,
  // no other fact is tried, because the statement yields a single row.
  return text ? nonblank_trimmed(*text) : std::nullopt;
}

// Needs parts.id to be set already. The first row of PERSON_NAMES fills the main name fields and
// each later row may add an alternate; a person without names keeps all of them absent.
Result<void> read_names(sqlite::Statement& names, NameParts& parts) {
  KVR_TRY(rebind(names, {parts.id}));
  for (bool first = true; KVR_TRY(names.step()); first = false) {
    const sqlite::Row row = names.row();
    if (first) {
      // The order must match columns 0 to 4 of PERSON_NAMES, since the loop below pairs them by
      // index. Column 5, the kind, is not read.
      std::optional<std::string>* fields[] = {&parts.given, &parts.surname, &parts.prefix,
                                              &parts.suffix, &parts.nickname};
      for (int i = 0; i < 5; ++i) *fields[i] = nonblank_trimmed(KVR_TRY(row.get_optional_text(i)));
      continue;
    }
    // Alternates keep only the given name and surname, columns 0 and 1.
    NameAlternate alternate{nonblank_trimmed(KVR_TRY(row.get_optional_text(0))),
                            nonblank_trimmed(KVR_TRY(row.get_optional_text(1)))};
    // A name with neither part is dropped. The rows "Anna Berg", then surname "Lund" alone, then a
    // blank one give Anna Berg as the main name and one alternate, Lund.
    if (alternate.given || alternate.surname) parts.alternates.push_back(std::move(alternate));
  }
  return {};
}

// Goes through the partners in spouse order and stops at the first usable surname. A partner
// without a name comes as null and is passed over: null, then a blank, then "Holm" gives "Holm".
Result<std::optional<std::string>> married_surname(sqlite::Statement& spouses,
                                                   std::int64_t person_id) {
  KVR_TRY(rebind(spouses, {person_id}));
  while (KVR_TRY(spouses.step())) {
    auto surname = nonblank_trimmed(KVR_TRY(spouses.row().get_optional_text(0)));
    if (surname) return surname;
  }
  return std::optional<std::string>();
}

}  // namespace

// Makes absent, empty and blank text the same, so callers need only one test for a missing value.
std::optional<std::string> nonblank_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = kvr_core::unicode::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<std::vector<std::string>> fastfield_values(Store& store, std::string_view field,
                                                  std::string_view prefix,
                                                  const std::optional<std::string>& tag,
                                                  std::int64_t limit) {
  // The field is looked up before any SQL runs, and only the constant statements are executed; the
  // caller's text never becomes part of one.
  const auto chosen = std::ranges::find(FAST_FIELDS, field, &FastField::name);
  if (chosen == FAST_FIELDS.end()) return fail_message(fmt::format("unknown fastfield {}", field));
  std::vector<std::string> values;
  KVR_TRY(connection(store).query(chosen->sql, {prefix_pattern(prefix), tag, limit},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    // SQL groups by the raw text, so "Anna" with 7 uses and "Anna
                                    // " with 2 arrive as two rows. Once trimmed they are equal,
                                    // and the first, more frequent one keeps its place. The limit
                                    // was applied before this, so the list can be shorter than the
                                    // limit.
                                    auto value =
                                        nonblank_trimmed(KVR_TRY(row.get_optional_text(0)));
                                    if (value && std::ranges::find(values, *value) == values.end())
                                      values.push_back(std::move(*value));
                                    return {};
                                  }));
  return values;
}

Result<std::vector<NameParts>> name_index_parts(Store& store,
                                                const std::vector<std::int64_t>& person_ids) {
  // The four statements are prepared once and bound again for each person, which is why every
  // helper goes through rebind.
  auto sex = KVR_TRY(connection(store).prepare_cached(PERSON_SEX));
  auto names = KVR_TRY(connection(store).prepare_cached(PERSON_NAMES));
  auto facts = KVR_TRY(connection(store).prepare_cached(FACT_TEXT));
  auto spouses = KVR_TRY(connection(store).prepare_cached(SPOUSE_SURNAMES));
  std::vector<NameParts> listed;
  for (const std::int64_t id : person_ids) {
    // Whatever keeps the sex from being read, a missing person first, only skips the person.
    auto code = person_sex(sex, id);
    if (!code || !*code) continue;
    NameParts parts;
    parts.id = id;
    parts.sex = std::move(**code);
    // Unlike the sex or the fact texts, names that cannot be read fail the whole call.
    KVR_TRY(read_names(names, parts));
    // Only the code "F" leads to the spouse look-up; for any other code married_surname stays
    // absent.
    if (parts.sex == "F") KVR_READ(parts.married_surname, married_surname(spouses, id));
    parts.title = fact_text(facts, id, TITLE_TAGS);
    parts.aka_fact = fact_text(facts, id, AKA_TAGS);
    // The result keeps the order of person_ids without the skipped ones, so it must be matched by
    // id and not by position. An id given twice is listed twice.
    listed.push_back(std::move(parts));
  }
  return listed;
}

}  // namespace kvr_store::preference_data

namespace kvr_store::preference_data {

constexpr auto NAME_ALTERNATE_FIELDS = kvr_core::json::record<NameAlternate>(
    "struct NameAlternate", kvr_core::json::field("given", &NameAlternate::given),
    kvr_core::json::field("surname", &NameAlternate::surname));

void append_json(std::string& out, const NameAlternate& name) {
  NAME_ALTERNATE_FIELDS.write(out, name);
}

// The keys are set here apart from the member names, so a new member of NameParts reaches the JSON
// only once it has an entry in this list.
constexpr auto NAME_PARTS_FIELDS = kvr_core::json::record<NameParts>(
    "struct NameParts", kvr_core::json::field("id", &NameParts::id),
    kvr_core::json::field("sex", &NameParts::sex),
    kvr_core::json::field("given", &NameParts::given),
    kvr_core::json::field("surname", &NameParts::surname),
    kvr_core::json::field("prefix", &NameParts::prefix),
    kvr_core::json::field("suffix", &NameParts::suffix),
    kvr_core::json::field("nickname", &NameParts::nickname),
    kvr_core::json::field("title", &NameParts::title),
    kvr_core::json::field("aka_fact", &NameParts::aka_fact),
    kvr_core::json::field("alternates", &NameParts::alternates),
    kvr_core::json::field("married_surname", &NameParts::married_surname));

void append_json(std::string& out, const NameParts& parts) { NAME_PARTS_FIELDS.write(out, parts); }

}  // namespace kvr_store::preference_data
