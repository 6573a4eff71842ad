// The values that fill a source's template: reading value maps, joining the source's columns,
// its stored shared values and a citation's own values, moving values between the two sides
// when fields change, imported template data and the template state a source editor shows.
#include <set>

#include "db/store_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/source_templates_db.hpp"
#include "sources/template_writes.hpp"

namespace kvr_store::source_templates {

namespace {

using kvr_core::unicode::is_blank;

// Works out which value fills each template key of a source, from three places: the columns of the
// source, the shared values on its template link and the values of a single citation. Value maps
// are stored as JSON text, and a blank value counts as missing wherever values are joined or
// moved. When a field changes between shared and per citation, its value is spread to the
// citations or gathered from them, and a value that cannot be placed without loss is kept as a
// legacy row. The editor state then shows those rows together with conflicts, shared values and
// imported template data.
constexpr std::string_view FTM_SETTINGS =
    "name>='ftm:master-source:' AND name<'ftm:master-source;'";

// Only writes the value when the key is still free: the first writer of a key wins.
void put_first(ValueMap& values, const std::string& key, const std::string& value) {
  if (!is_blank(value)) values.try_emplace(key, value);
}

bool holds_value(const ValueMap& values, const std::string& key) {
  auto found = values.find(key);
  return found != values.end() && !is_blank(found->second);
}

// Goes through the template link, so a source without a template gives an empty set.
Result<std::set<std::string>> per_citation_keys(Store& store, std::int64_t source_id) {
  std::set<std::string> keys;
  KVR_TRY(connection(store).query(
      "SELECT f.field_key FROM source_template_field f JOIN source_template_link l ON "
      "l.template_id=f.template_id WHERE l.master_source_id=?1 AND f.citation_specific=1",
      {source_id}, [&](const sqlite::Row& row) -> Result<void> {
        keys.insert(KVR_TRY(row.get_text(0)));
        return {};
      }));
  return keys;
}

struct CitationValues {
  std::int64_t id = 0;
  ValueMap values;
  // Set when the values differ from the stored row, so that move_shared_values writes back only
  // those citations.
  bool changed = false;
};

// Step for a key that turned per citation: the shared value goes into every citation lacking
// one; it must be kept aside when there is no citation or one of them disagrees.
bool spread_to_citations(std::vector<CitationValues>& citations, const std::string& key,
                         const std::string& value) {
  // With no citation to receive it the value would be lost, so the caller is told to keep it.
  if (citations.empty()) return true;
  bool disagreement = false;
  for (auto& citation : citations) {
    auto found = citation.values.find(key);
    if (found == citation.values.end() || is_blank(found->second)) {
      // With a shared value of "1900" and citations holding nothing, "1900" and "1901", the first
      // receives "1900", the second stays as it is and the third keeps "1901". The result is then
      // true, because of the third.
      citation.values[key] = value;
      citation.changed = true;
    } else if (found->second != value) {
      disagreement = true;
    }
  }
  return disagreement;
}

// Step for a key that turned shared: only a value every citation holds alike moves up.
void gather_from_citations(ValueMap& shared, std::vector<CitationValues>& citations,
                           const std::string& key) {
  // A shared value that is already there wins, and the citations then keep their own values
  // untouched.
  if (holds_value(shared, key) || citations.empty()) return;
  auto first = citations.front().values.find(key);
  if (first == citations.front().values.end() || is_blank(first->second)) return;
  // A copy, because the erase below destroys the map entry that first points to.
  const std::string value = first->second;
  for (const auto& citation : citations) {
    auto found = citation.values.find(key);
    // All citations are compared before anything is changed, so one missing or different value
    // leaves both sides as they were.
    if (found == citation.values.end() || found->second != value) return;
  }
  shared[key] = value;
  for (auto& citation : citations) {
    citation.values.erase(key);
    citation.changed = true;
  }
}

}  // namespace

// Gives the template's text id, not its row id. A source without a link gives an empty optional.
Result<std::optional<std::string>> source_template(Store& store, std::int64_t source_id) {
  return connection(store).query_optional<std::string>(
      "SELECT t.template_id FROM source_template_link l JOIN source_template t ON "
      "t.id=l.template_id WHERE l.master_source_id=?1",
      {source_id}, [](const sqlite::Row& row) { return row.get_text(0); });
}

// Text that does not parse, or is not an object, gives an empty map rather than an error. Nulls
// are dropped, and other values that are not strings are kept as their JSON text, so 12 becomes
// "12" and true becomes "true".
ValueMap parse_values(std::string_view text) {
  ValueMap values;
  auto parsed = kvr_core::json::parse(text);
  if (!parsed || !parsed->is_object()) return values;
  for (const auto& member : parsed->members()) {
    if (member.value.is_null()) continue;
    if (member.value.kind() == kvr_core::json::Kind::String)
      values.insert_or_assign(member.key, member.value.string());
    else
      values.insert_or_assign(member.key,
                              kvr_core::json::dump(kvr_core::json::to_ordered_json(member.value)));
  }
  return values;
}

std::string values_json(const ValueMap& values) {
  return kvr_core::json::to_text(values);  // std::map keeps its keys in byte order
}

// A source without a template link reads the same as one whose link holds no values.
Result<ValueMap> stored_values(Store& store, std::int64_t source_id) {
  auto text = KVR_TRY(connection(store).query_optional<std::string>(
      "SELECT field_values FROM source_template_link WHERE master_source_id=?1", {source_id},
      [](const sqlite::Row& row) { return row.get_text(0); }));
  if (!text) return ValueMap{};
  return parse_values(*text);
}

// Joins the three places in order of precedence, where the first value that is not blank keeps its
// key: source columns, then shared values, then overrides. A title in the source's column
// therefore beats a stored "title". For a per-citation key with "5" stored and "7" in the
// overrides the result is "7"; for a shared key it is "5".
Result<ValueMap> effective_values(Store& store, std::int64_t source_id, const ValueMap& overrides) {
  ValueMap values;
  KVR_TRY(connection(store).query_row<bool>(
      "SELECT m.title,m.author,m.publisher_name,m.publisher_location,m.publish_date,r.name FROM "
      "master_source m LEFT JOIN repository r ON r.id=m.repository_id WHERE m.id=?1",
      {source_id}, [&](const sqlite::Row& row) -> Result<bool> {
        // The names follow the order of the selected columns, as the index i serves both.
        static constexpr std::array<const char*, 6> KEYS = {
            "title", "author", "publisher", "publisher_location", "published_date", "repository"};
        for (int i = 0; i < static_cast<int>(KEYS.size()); ++i) {
          auto value = KVR_TRY(row.get_optional_text(i));
          if (!value || is_blank(*value)) continue;
          values.try_emplace(KEYS[i], *value);
          // The place of publication is offered under two keys, so a template may use either name.
          if (std::string_view(KEYS[i]) == "publisher_location")
            values.try_emplace("publisher_place", *value);
        }
        return true;
      }));
  const auto per_citation = KVR_TRY(per_citation_keys(store, source_id));
  for (const auto& [key, value] : KVR_TRY(stored_values(store, source_id))) {
    // The stored value steps aside only when the override has something to put there; a blank
    // override leaves the stored value in force.
    if (per_citation.contains(key) && holds_value(overrides, key)) continue;
    put_first(values, key, value);
  }
  // Fills only the keys that are still free, which include the per-citation keys skipped above.
  for (const auto& [key, value] : overrides) put_first(values, key, value);
  return values;
}

// The source's own column comes first, and only a null there, or a missing source row, leads on to
// the settings.
Result<std::optional<std::string>> native_template_data(Store& store, std::int64_t source_id) {
  auto own = KVR_TRY(connection(store).query_optional<std::optional<std::string>>(
      "SELECT template_data FROM master_source WHERE id=?1", {source_id},
      [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  if (own && *own) return **own;
  // The CASE makes sure json_extract sees only valid JSON, since it raises an error on malformed
  // text and SQLite does not promise the order in which AND terms run. In the name range, ';' is
  // the byte after ':', so in byte order it spans the names that begin with the prefix. If several
  // settings carry the id, the first by name is taken.
  return connection(store).query_optional<std::string>(
      std::string("SELECT value FROM setting WHERE ") + std::string(FTM_SETTINGS) +
          " AND CASE WHEN json_valid(value) THEN json_extract(value,'$.id')=?1 ELSE 0 END "
          "ORDER BY name LIMIT 1",
      {source_id}, [](const sqlite::Row& row) { return row.get_text(0); });
}

// Reads the settings once for all sources instead of once per source. It does not look at the
// template_data column, which native_template_data puts first.
Result<std::map<std::int64_t, std::string>> native_template_index(Store& store) {
  std::map<std::int64_t, std::string> index;
  KVR_TRY(connection(store).query(
      std::string("SELECT json_extract(value,'$.id'),value FROM setting WHERE ") +
          std::string(FTM_SETTINGS) + " AND json_valid(value) ORDER BY name",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        auto id = KVR_TRY(row.get_optional_int64(0));
        if (!id) return {};
        auto text = KVR_TRY(row.get_text(1));
        // Rows arrive by name and try_emplace keeps the first for an id, the same choice as ORDER
        // BY name LIMIT 1 in native_template_data.
        index.try_emplace(*id, std::move(text));
        return {};
      }));
  return index;
}

// Loads the shared values and all citations of the source, changes them in memory and then writes
// them back. It opens no savepoint itself, so the caller's edit has to keep the updates together.
Result<void> move_shared_values(Store& store, std::string_view template_id, std::int64_t source_id,
                                const std::vector<std::string>& to_per_citation,
                                const std::vector<std::string>& to_shared) {
  if (to_per_citation.empty() && to_shared.empty()) return {};
  auto& db = connection(store);
  ValueMap shared = KVR_TRY(stored_values(store, source_id));
  std::vector<CitationValues> citations;
  KVR_TRY(db.query("SELECT id,template_values FROM citation WHERE master_source_id=?1 ORDER BY id",
                   {source_id}, [&](const sqlite::Row& row) -> Result<void> {
                     CitationValues citation;
                     KVR_READ(citation.id, row.get_int64(0));
                     auto text = KVR_TRY(row.get_optional_text(1));
                     citation.values = parse_values(text.value_or(""));
                     citations.push_back(std::move(citation));
                     return {};
                   }));
  ValueMap kept;
  for (const auto& key : to_per_citation) {
    auto found = shared.find(key);
    if (found == shared.end()) continue;
    // The text is moved out before the erase, which makes found invalid. A blank value is still
    // removed from the shared side but goes nowhere else.
    const std::string value = std::move(found->second);
    shared.erase(found);
    if (is_blank(value)) continue;
    // Kept when there is no citation or when one disagrees, so the former shared value stays on
    // record.
    if (spread_to_citations(citations, key, value)) kept[key] = value;
  }
  for (const auto& key : to_shared) gather_from_citations(shared, citations, key);

  // The link row is written even if its values came out the same, while citations are written only
  // when marked as changed.
  KVR_TRY(db.execute("UPDATE source_template_link SET field_values=?1 WHERE master_source_id=?2",
                     {values_json(shared), source_id}));
  for (const auto& citation : citations)
    if (citation.changed)
      KVR_TRY(db.execute("UPDATE citation SET template_values=?1 WHERE id=?2",
                         {values_json(citation.values), citation.id}));
  if (kept.empty()) return {};
  // The template id goes into the payload, so the kept values still name the template they
  // belonged to.
  return keep_legacy_values(db, source_id, MOVED_TO_CITATIONS, kept, std::string(template_id));
}

// Stores the values and template id as one JSON payload. It is a plain INSERT, so it adds a row
// and does not replace what was kept for the source before.
Result<void> keep_legacy_values(sqlite::Connection& db, std::int64_t source_id,
                                std::string_view origin, const ValueMap& values,
                                const std::optional<std::string>& template_id) {
  std::string payload;
  kvr_core::json::ObjectWriter(payload)
      .field("field_values", values)
      .field("template_id", template_id);
  KVR_TRY(db.execute(
      "INSERT INTO source_template_legacy(master_source_id,origin,payload) VALUES(?1,?2,?3)",
      {source_id, origin, payload}));
  return {};
}

// Gathers what the editor shows through separate reads and writes nothing. Conflicts already
// resolved are left out.
Result<SourceTemplateState> state(Store& store, std::int64_t source_id) {
  auto& db = connection(store);
  SourceTemplateState result;
  KVR_TRY(db.query(
      "SELECT message FROM source_template_conflict WHERE master_source_id=?1 AND resolved=0",
      {source_id}, [&](const sqlite::Row& row) -> Result<void> {
        result.conflicts.push_back(KVR_TRY(row.get_text(0)));
        return {};
      }));
  // Each entry is the origin, a colon and the raw JSON payload, oldest row first.
  KVR_TRY(db.query(
      "SELECT origin||': '||payload FROM source_template_legacy WHERE master_source_id=?1 ORDER "
      "BY id",
      {source_id}, [&](const sqlite::Row& row) -> Result<void> {
        result.legacy.push_back(KVR_TRY(row.get_text(0)));
        return {};
      }));
  // Imported data comes after the legacy rows, under a label of its own, and is shown as stored
  // without being matched to template fields.
  if (auto native = KVR_TRY(native_template_data(store, source_id)))
    result.legacy.push_back("Native template data (unmapped): " + *native);
  KVR_READ(result.field_values, stored_values(store, source_id));
  KVR_READ(result.template_id, source_template(store, source_id));
  return result;
}

}  // namespace kvr_store::source_templates
