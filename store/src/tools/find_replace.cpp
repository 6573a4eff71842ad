/*
 * Finds a text in chosen columns of the store and replaces it, first as a preview and then as one
 * edit. replace_text alone decides what matches and what the new text is; the SQL filter only cuts
 * down the rows it is given. find_replace_preview runs it per field and lists the before and after
 * texts. find_replace_apply runs the preview again, narrows it to the chosen matches, refuses
 * blank names, gathers the ids of the rows it will touch and then writes inside workspace_edit.
 * Those ids must be complete before the edit starts, because find_replace_scope takes its row
 * images from them.
 */
#include <fmt/format.h>

#include <array>
#include <set>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/tools/tools.hpp"
#include "tools/find_replace_db.hpp"
#include "tools/sorted_ids.hpp"

namespace kvr_store::tools {

namespace {

namespace u = kvr_core::unicode;

// The characters of a text with where each begins, so that an unchanged character is copied
// as the bytes it was stored as.
struct Chars {
  // Character i takes up the bytes from starts[i] up to starts[i + 1]. For "éa" in UTF-8, with é
  // as one two-byte character, starts is 0, 2, 3.
  std::vector<char32_t> chars;
  std::vector<std::size_t> starts;  // one more than chars: the end of the text last
};

// Empty text gives no characters and the single start 0, so starts always has one entry more than
// chars.
Chars split_chars(std::string_view text) {
  Chars out;
  // A character takes at least one byte, so the byte count is enough room for both lists and
  // neither has to grow.
  out.chars.reserve(text.size());
  out.starts.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    out.starts.push_back(pos);
    // next_char moves `pos` past the character it reads, which is why the loop has no step of its
    // own and the start is stored first.
    out.chars.push_back(u::next_char(text, pos));
  }
  out.starts.push_back(text.size());
  return out;
}

// Returns a string and not a character, because the full lower-case mapping of one character can
// be several: İ becomes i followed by a combining dot.
std::string lower_of(char32_t c) {
  std::string lower;
  u::append_lower_char(lower, c);
  return lower;
}

// A character of the text against one of the find text, whose lower-case mapping is given:
// equal when identical or, ignoring case, when the full lower-case mappings are equal.
bool same_char(char32_t c, char32_t wanted, std::string_view wanted_lower, bool match_case) {
  if (c == wanted) return true;
  if (match_case) return false;
  // A shortcut for ASCII text that saves building a string per character. The size is checked
  // because a longer mapping cannot equal a single ASCII letter.
  if (c < 0x80) {
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return wanted_lower.size() == 1 && wanted_lower[0] == lower;
  }
  return lower_of(c) == wanted_lower;
}

// The fixed texts of each field, in the enumeration's order: its table, the columns the filter
// looks at, the column changed, what the row belongs to, the person opened and the label. The
// statements are built from these texts only.
struct FieldText {
  std::string_view table;
  std::vector<std::string_view> matched;
  std::string_view column;
  // `record` and `person` are SQL expressions, not column names. They call the row `t`, the alias
  // preview_sql gives the table, and may yield NULL.
  std::string_view record;
  std::string_view person;
  std::string_view label;
};

constexpr std::string_view NAME_OWNER = "(SELECT display_name FROM person WHERE id=t.person_id)";
// NULL for a row that belongs to anything but a person, which leaves the match without a person to
// open.
constexpr std::string_view TARGET_PERSON = "CASE WHEN t.target_kind='person' THEN t.target_id END";
// The fact type's name (else its tag), then the owner: the person, or the couple's partners.
constexpr std::string_view FACT_RECORD =
    "COALESCE((SELECT name FROM fact_type WHERE tag=t.tag), t.tag) || ' \u2014 ' || "
    "COALESCE(CASE WHEN t.target_kind='person' THEN "
    "(SELECT display_name FROM person WHERE id=t.target_id) ELSE "
    "(SELECT CASE WHEN p1.id IS NOT NULL AND p2.id IS NOT NULL THEN "
    "p1.display_name || ' & ' || p2.display_name ELSE COALESCE(p1.display_name, "
    "p2.display_name) END FROM relationship r LEFT JOIN person p1 ON p1.id=r.person1_id "
    "LEFT JOIN person p2 ON p2.id=r.person2_id WHERE r.id=t.target_id) END, '')";
// For a note on a fact, the person's name is found through the fact, but only when the fact
// belongs to a person; otherwise nothing follows the dash. TARGET_PERSON does not take that route,
// so such a match has a label with a name yet no person id.
constexpr std::string_view NOTE_RECORD =
    "CASE t.target_kind WHEN 'person' THEN 'Note \u2014 ' || "
    "COALESCE((SELECT display_name FROM person WHERE id=t.target_id), '') "
    "WHEN 'fact' THEN 'Fact note \u2014 ' || COALESCE((SELECT p.display_name FROM fact f "
    "JOIN person p ON p.id=f.target_id WHERE f.id=t.target_id AND f.target_kind='person'), '') "
    "ELSE 'Relationship note' END";

const FieldText& field_text(ReplaceField field) {
  // Built once and kept for the life of the program, so the returned reference stays valid. The
  // enumerator's value is the index: a new field needs its entry at the same position and the
  // array size raised.
  static const std::array<FieldText, 6> texts = {{
      {"person_name", {"given"}, "given", NAME_OWNER, "t.person_id", "Given name"},
      {"person_name", {"surname"}, "surname", NAME_OWNER, "t.person_id", "Surname"},
      {"place", {"name", "display_name"}, "name", "t.name", "NULL", "Place"},
      {"fact", {"description"}, "description", FACT_RECORD, TARGET_PERSON, "Fact description"},
      {"note", {"text"}, "text", NOTE_RECORD, TARGET_PERSON, "Note"},
      {"master_source", {"title"}, "title", "t.title", "NULL", "Source title"},
  }};
  return texts[static_cast<std::size_t>(field)];
}

// Backslash first, so that the escapes added after it stay single.
std::string like_escaped(std::string_view find) {
  std::string out;
  for (char c : find) {
    // With `\` as the ESCAPE character, all three would otherwise have a special meaning in the
    // pattern: "50%_a" becomes "50\%\_a". The input is walked once, so an added backslash is not
    // itself escaped.
    if (c == '\\' || c == '%' || c == '_') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The clauses all use ?1, so the find text is bound once however many columns are searched.
std::vector<std::string> like_clauses(const std::vector<std::string_view>& columns) {
  std::vector<std::string> clauses;
  for (std::string_view column : columns)
    clauses.push_back(fmt::format("t.{} LIKE '%' || ?1 || '%' ESCAPE '\\'", column));
  return clauses;
}

// Selects id, text, record and person in the order preview_field reads them, as columns 0 to 3.
// For a place the condition is two LIKE clauses joined by OR.
std::string preview_sql(const FieldText& text, bool filtered) {
  // Without the filter the condition holds for each row, since a text is bound. It still mentions
  // ?1, so the statement has a parameter for the bind that preview_field does in both cases.
  std::string where = filtered ? "" : "?1 IS NOT NULL";
  for (const std::string& clause :
       filtered ? like_clauses(text.matched) : std::vector<std::string>{})
    where += (where.empty() ? "" : " OR ") + clause;
  return fmt::format("SELECT t.id, t.{}, COALESCE({}, ''), {} FROM {} t WHERE {} ORDER BY t.id",
                     text.column, text.record, text.person, text.table, where);
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass for
// ASCII.
bool all_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

Result<void> preview_field(sqlite::Connection& db, ReplaceField field, const FindReplace& request,
                           std::vector<ReplaceMatch>& matches) {
  const FieldText& text = field_text(field);
  // SQLite's LIKE ignores case for ASCII letters only: a case-insensitive search for other
  // letters reads every row.
  const bool filtered = request.match_case || all_ascii(request.find);
  // Prepared apart from the cache, which these one-off texts would only empty.
  auto stmt = KVR_TRY(db.prepare(preview_sql(text, filtered)));
  KVR_TRY(stmt.bind({like_escaped(request.find)}));
  while (KVR_TRY(stmt.step())) {
    const sqlite::Row row = stmt.row();
    // NULL is treated as empty text below. The find text has at least one character, so such a row
    // cannot match and is dropped.
    const auto value = KVR_TRY(row.get_optional_text(1));
    auto after = replace_text(value.value_or(""), request.find, request.replace, request.match_case,
                              request.whole_word);
    // A row the filter let through may still fail here, for example "Anna" when "Ann" is wanted as
    // a whole word, or "ann" when the case must match, as LIKE ignores ASCII case.
    if (!after) continue;
    ReplaceMatch match;
    match.field = field;
    match.field_label = std::string(text.label);
    KVR_READ(match.id, row.get_int64(0));
    KVR_READ(match.record, row.get_text(2));
    KVR_READ(match.person_id, row.get_optional_int64(3));
    match.before = value.value_or("");
    match.after = std::move(*after);
    matches.push_back(std::move(match));
  }
  return {};
}

// Sorts ids by table, not by field: given name and surname are columns of the same person_name row
// and share one list.
std::vector<std::int64_t>& ids_of(ReplaceIds& ids, ReplaceField field) {
  switch (field) {
    case ReplaceField::Given:
    case ReplaceField::Surname:
      return ids.names;
    case ReplaceField::Place:
      return ids.places;
    case ReplaceField::Description:
      return ids.facts;
    case ReplaceField::Note:
      return ids.notes;
    case ReplaceField::SourceTitle:
      break;
  }
  return ids.sources;
}

// Leads from changed name rows to the people who own them. The ids travel as one JSON array in a
// single parameter, so the statement is the same for any number of them.
Result<std::vector<std::int64_t>> changed_person_ids(sqlite::Connection& db,
                                                     std::span<const std::int64_t> name_ids) {
  std::vector<std::int64_t> people;
  KVR_TRY(db.query(
      "SELECT DISTINCT person_id FROM person_name WHERE id IN (SELECT value FROM json_each(?1))",
      {sqlite::json_list(name_ids)}, [&](const sqlite::Row& row) -> Result<void> {
        people.push_back(KVR_TRY(row.get_int64(0)));
        return {};
      }));
  return sorted_unique(std::move(people));
}

// Names and titles may not become blank, as the place and source editors refuse them.
Result<void> check_not_blank(const std::vector<ReplaceMatch>& matches) {
  for (const ReplaceMatch& match : matches) {
    // Looks at the whole new text, not at the replacement: deleting "Oslo" is refused for a place
    // named just "Oslo" but not for "Oslo West". Blank results in the remaining fields, a given
    // name or surname among them, are let through.
    if (!u::is_blank(match.after)) continue;
    if (match.field == ReplaceField::Place) return fail_message("Place name is required");
    if (match.field == ReplaceField::SourceTitle) return fail_message("Source title is required");
  }
  return {};
}

Result<void> write_match(sqlite::Connection& db, const ReplaceMatch& match,
                         const FindReplace& request) {
  const FieldText& text = field_text(match.field);
  // Place names are unique; asked before the write, so that a refusal of the tree's own (a
  // privatized tree) is not taken for a clash. Earlier renames of this apply count.
  if (match.field == ReplaceField::Place &&
      KVR_TRY(db.query_int64("SELECT EXISTS(SELECT 1 FROM place WHERE name=?1 AND id<>?2)",
                             {match.after, match.id})) != 0)
    return fail_message(fmt::format(
        "A place named \u201c{}\u201d already exists. Merge the two places in the Places "
        "workspace instead.",
        match.after));
  // Only the match's own column is set. When both given name and surname of one row change, the
  // second write therefore leaves the first intact, though each new text was worked out before
  // either.
  KVR_TRY(db.execute(fmt::format("UPDATE {} SET {}=?2 WHERE id=?1", text.table, text.column),
                     {match.id, match.after}));
  switch (match.field) {
    case ReplaceField::Given:
    case ReplaceField::Surname:
      return {};
    // The shown name of a place is a second column that must follow the rename. It has no match of
    // its own, so the same replacement is worked out for it here.
    case ReplaceField::Place: {
      const auto shown = KVR_TRY(db.query_row<std::optional<std::string>>(
          "SELECT display_name FROM place WHERE id=?1", {match.id},
          [](const sqlite::Row& row) { return row.get_optional_text(0); }));
      // A NULL shown name stays NULL; one that does not contain the find text is likewise left as
      // it is.
      if (!shown) return {};
      const auto renamed = replace_text(*shown, request.find, request.replace, request.match_case,
                                        request.whole_word);
      if (renamed)
        KVR_TRY(db.execute("UPDATE place SET display_name=?2 WHERE id=?1", {match.id, *renamed}));
      return {};
    }
    case ReplaceField::Description:
    case ReplaceField::Note:
    case ReplaceField::SourceTitle:
      break;
  }
  // Reached only for facts, notes and master sources, as the name and place cases have returned by
  // now.
  KVR_TRY(db.execute(
      fmt::format("UPDATE {} SET updated_at=datetime('now') WHERE id=?1", text.table), {match.id}));
  return {};
}

}  // namespace

// Goes through the text from left to right and returns nothing when the find text does not occur,
// so a caller can tell "no match" from a result. Replacing "Ann" with "Eve" as a whole word in
// "Ann Anna" gives "Eve Anna": the first is followed by a space, the second by a letter.
std::optional<std::string> replace_text(std::string_view text, std::string_view find,
                                        std::string_view replace, bool match_case,
                                        bool whole_word) {
  const Chars wanted = split_chars(find);
  const std::size_t n = wanted.chars.size();
  if (n == 0) return std::nullopt;
  // Worked out once per find character, as same_char would otherwise need it again at each
  // position of the text.
  std::vector<std::string> wanted_lower;
  for (char32_t c : wanted.chars) wanted_lower.push_back(lower_of(c));
  const Chars have = split_chars(text);
  const std::size_t size = have.chars.size();
  // Lengths are compared in characters, not bytes, since the two texts may use different byte
  // counts for letters that match when case is ignored.
  if (size < n) return std::nullopt;
  const auto occurs_at = [&](std::size_t p) {
    // Keeps the comparisons below from reading past the last character.
    if (p + n > size) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!same_char(have.chars[p + i], wanted.chars[i], wanted_lower[i], match_case)) return false;
    if (!whole_word) return true;
    // The start and end of the text count as word edges. The neighbours are taken from the
    // original text, so an earlier replacement does not affect this test.
    return (p == 0 || !u::is_alphanumeric(have.chars[p - 1])) &&
           (p + n == size || !u::is_alphanumeric(have.chars[p + n]));
  };
  std::string out;
  bool replaced = false;
  for (std::size_t p = 0; p < size;) {
    if (occurs_at(p)) {
      out += replace;
      replaced = true;
      // Skips the whole match, so matches never overlap and inserted text is not searched again:
      // "aaa" with "aa" replaced by "b" becomes "ba".
      p += n;
    } else {
      out.append(text.substr(have.starts[p], have.starts[p + 1] - have.starts[p]));
      ++p;
    }
  }
  if (!replaced) return std::nullopt;
  return out;
}

Result<std::vector<RowImage>> snapshot_ids(sqlite::Connection& db, std::string_view table,
                                           std::span<const std::int64_t> ids) {
  // No ids means no query; the result is an empty list of images, not an error.
  if (ids.empty()) return std::vector<RowImage>{};
  return history::dump_where(db, table, "id IN (SELECT value FROM json_each(?1))",
                             {sqlite::json_list(ids)});
}

// Collects the images of the rows an edit may change, one entry per table even where its list is
// empty. The person rows belong here although no match writes to them, because find_replace_apply
// refreshes the cache of people whose names changed.
Result<RowImages> find_replace_scope(sqlite::Connection& db, const ReplaceIds& ids) {
  RowImages images;
  images.emplace("person_name", KVR_TRY(snapshot_ids(db, "person_name", ids.names)));
  images.emplace("person", KVR_TRY(snapshot_ids(db, "person", ids.people)));
  images.emplace("place", KVR_TRY(snapshot_ids(db, "place", ids.places)));
  images.emplace("fact", KVR_TRY(snapshot_ids(db, "fact", ids.facts)));
  images.emplace("note", KVR_TRY(snapshot_ids(db, "note", ids.notes)));
  images.emplace("master_source", KVR_TRY(snapshot_ids(db, "master_source", ids.sources)));
  return images;
}

Result<std::vector<ReplaceMatch>> find_replace_preview(Store& store, const FindReplace& request) {
  std::vector<ReplaceMatch> matches;
  if (request.find.empty()) return matches;
  // A field asked for twice would list its matches twice. The set drops repeats and fixes the
  // order: by field in the enumeration's order, then by row id.
  const std::set<ReplaceField> fields(request.fields.begin(), request.fields.end());
  for (ReplaceField field : fields)
    KVR_TRY(preview_field(connection(store), field, request, matches));
  return matches;
}

Result<std::size_t> find_replace_apply(Store& store, const FindReplace& request,
                                       const std::optional<std::vector<ReplaceKey>>& chosen) {
  // The preview is made again from the store as it is now, so the texts written come from current
  // rows and not from a list the caller kept.
  const auto matches = select_matches(KVR_TRY(find_replace_preview(store, request)), chosen);
  if (matches.empty()) return std::size_t{0};
  KVR_TRY(check_not_blank(matches));
  ReplaceIds ids;
  for (const ReplaceMatch& match : matches) ids_of(ids, match.field).push_back(match.id);
  // A name row hit in both given name and surname was added twice and must be in the snapshot
  // once. `people` is missing from this loop because it is filled on the next line, already sorted
  // and without repeats.
  for (auto* list : {&ids.names, &ids.places, &ids.facts, &ids.notes, &ids.sources})
    *list = sorted_unique(std::move(*list));
  ids.people = KVR_TRY(changed_person_ids(connection(store), ids.names));
  const std::string label =
      fmt::format("Replace \u201c{}\u201d with \u201c{}\u201d", request.find, request.replace);
  // Holds `ids` by reference, so the lists may not change from here on and must outlive the edit.
  const Scope scope = [&](sqlite::Connection& db) { return find_replace_scope(db, ids); };
  KVR_TRY(workspace_edit(store, label, scope, [&](sqlite::Connection& db) -> Result<void> {
    for (const ReplaceMatch& match : matches) KVR_TRY(write_match(db, match, request));
    // Runs after the last match is written and once per person, so the cache is built from the
    // final names even when several of a person's names changed.
    for (std::int64_t person_id : ids.people) KVR_TRY(store.refresh_person_cache(person_id));
    return {};
  }));
  // Counts matches, not rows: one name row changed in both given name and surname adds two.
  return matches.size();
}

// Only `find` and `fields` have to be present. The reader is static, so its description of the
// record is built on the first call and reused.
kvr_core::json::Result<FindReplace> read_find_replace(const kvr_core::json::Value& value) {
  namespace json = kvr_core::json;
  static const auto reader =
      json::record<FindReplace>("struct FindReplace", json::required("find", &FindReplace::find),
                                json::defaulted("replace", &FindReplace::replace),
                                json::defaulted("match_case", &FindReplace::match_case),
                                json::defaulted("whole_word", &FindReplace::whole_word),
                                json::required("fields", &FindReplace::fields));
  return reader(value);
}

}  // namespace kvr_store::tools
