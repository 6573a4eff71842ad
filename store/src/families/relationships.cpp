/*
 * Lists and reorders a person's couples, gathers the facts shown in a person's tooltip, and turns
 * these records into JSON and back. Free-form type and status texts are first folded to lower-case
 * codes, and the marriage count rests on that folding. The spouse list is the common base: a new
 * order is checked against it before it is written as a history edit, and the tooltip takes its
 * marriage from the first row. A separate search through the edit history leaves its findings in a
 * setting, whose presence stops later runs. In the JSON half, a kind's position in one name table
 * decides which key type is written or read.
 */
#include "kvr_store/families/relationships.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::relationships {

namespace {

// The codes must be lower case, because they are compared with folded text. "unknown" is also what
// child_type returns for a text not listed here.
constexpr std::array<std::string_view, 9> CHILD_TYPES = {
    "birth", "adopted", "step", "foster", "related", "guardian", "sealed", "private", "unknown"};
// "unknown" is a status of its own here and is kept when recorded, while a text outside the list
// becomes "ongoing".
constexpr std::array<std::string_view, 9> COUPLE_STATUSES = {"ongoing",  "divorced", "separated",
                                                             "annulled", "deceased", "none",
                                                             "private",  "other",    "unknown"};
constexpr std::array<std::string_view, 7> COUPLE_TYPES = {"spouse",  "partner", "friend", "single",
                                                          "private", "other",   "unknown"};

// Trims, then lowers ASCII letters only, so " Step " becomes "step" while accented letters keep
// their case.
std::string folded(std::string_view text) {
  return kvr_core::unicode::ascii_lower(kvr_core::unicode::trim(text));
}

// Links whose two natures differ and whose nature on one side alone was changed by an applied
// nature edit, on the side that does not match that parent's sex. A history entry whose images
// are damaged is passed over: it must not keep the whole tree from opening.
constexpr std::string_view CANDIDATES_SQL =
    "SELECT DISTINCT cl.id, cl.child_id, cl.relationship_id "
    "FROM child_link cl JOIN relationship r ON r.id=cl.relationship_id "
    "LEFT JOIN person p1 ON p1.id=r.person1_id "
    "LEFT JOIN person p2 ON p2.id=r.person2_id "
    "JOIN op_history h ON h.applied=1 AND h.seq<=?1 "
    "AND (h.kind='update_child_link' OR (h.kind='workspace' AND h.label IN "
    "('Change relationship','Change relationships'))) "
    "JOIN json_each(CASE WHEN json_valid(h.before_json) THEN h.before_json ELSE '{}' END, "
    "'$.child_link') b ON json_extract(b.value,'$.id')=cl.id "
    "JOIN json_each(CASE WHEN json_valid(h.after_json) THEN h.after_json ELSE '{}' END, "
    "'$.child_link') a ON json_extract(a.value,'$.id')=cl.id "
    "WHERE cl.father_nature<>cl.mother_nature AND ("
    "(p2.sex='M' "
    "AND json_extract(b.value,'$.father_nature') IS NOT json_extract(a.value,'$.father_nature') "
    "AND json_extract(b.value,'$.mother_nature') IS json_extract(a.value,'$.mother_nature')) "
    "OR (p1.sex='F' "
    "AND json_extract(b.value,'$.mother_nature') IS NOT json_extract(a.value,'$.mother_nature') "
    "AND json_extract(b.value,'$.father_nature') IS json_extract(a.value,'$.father_nature'))) "
    "ORDER BY cl.id";

// Runs the candidate search unless its setting exists. The setting is written as the last step, so
// a failure in any query before it leaves no mark and the next call searches again. An empty
// candidate list is stored as well, so a tree without findings is not searched twice.
Result<void> search_parent_natures(Store& store) {
  auto& db = connection(store);
  // Presence alone marks the search as done; reading the value would make a row holding NULL
  // fail every open of the tree.
  auto existing = KVR_TRY(db.query_int64("SELECT EXISTS(SELECT 1 FROM setting WHERE name=?1)",
                                         {PARENT_NATURE_UPGRADE_SETTING}));
  if (existing != 0) return {};
  // The highest history number bounds the search and is stored with the result, which shows how
  // far the history had been looked at. With no history it is 0 rather than NULL.
  auto seq = KVR_TRY(db.query_int64("SELECT COALESCE(MAX(seq),0) FROM op_history"));
  auto now = KVR_TRY(db.query_text("SELECT datetime('now')"));
  nlohmann::json candidates = nlohmann::json::array();
  // The columns are read by position, so they must stay in the order the SELECT names them: link,
  // child, couple.
  KVR_TRY(db.query(CANDIDATES_SQL, {seq}, [&](const sqlite::Row& row) -> Result<void> {
    const auto id = KVR_TRY(row.get_int64(0));
    const auto child = KVR_TRY(row.get_int64(1));
    const auto couple = KVR_TRY(row.get_int64(2));
    candidates.push_back({{"child_id", child}, {"id", id}, {"relationship_id", couple}});
    return {};
  }));
  // nlohmann::json keeps members in name order, as the stored form requires.
  const nlohmann::json value = {
      {"candidates", candidates}, {"history_seq", seq}, {"opened_at", now}};
  return store.set_setting(PARENT_NATURE_UPGRADE_SETTING, value.dump());
}

// Compares exactly, case included, so the caller folds the text first. The length is a template
// parameter so that lists of different sizes can share the function.
template <std::size_t N>
bool is_code(const std::array<std::string_view, N>& codes, std::string_view code) {
  return std::ranges::find(codes, code) != codes.end();
}

bool is_blank(std::string_view text) { return kvr_core::unicode::trim(text).empty(); }

// The date text and place id of the owner's preferred fact of the tag, else its earliest
// dated one, else the one with the lowest id.
struct EventRow {
  std::optional<std::string> date_text;
  std::optional<std::int64_t> place_id;
  // The text of date_sort1, used for ordering rather than display. An empty column value is turned
  // into no value, so callers have one form of "no key" to test.
  std::optional<std::string> sort_key;
};

// Gives an empty optional when the owner has no fact of the tag, which is not an error. The kind
// is needed beside the id because facts of persons and of couples share one table.
Result<std::optional<EventRow>> first_event(Store& store, std::string_view kind, std::int64_t owner,
                                            std::string_view tag) {
  // The parameters are bound by number: owner is ?1, tag ?2 and kind ?3, though ?3 comes first in
  // the text. "date_sort1 IS NULL" is 0 for a dated fact and 1 for an undated one, so among facts
  // not preferred, a dated one with id 8 comes before an undated one with id 3.
  return connection(store).query_optional<EventRow>(
      "SELECT date_text, place_id, date_sort1 FROM fact "
      "WHERE target_kind = ?3 AND target_id = ?1 AND tag = ?2 "
      "ORDER BY preferred DESC, date_sort1 IS NULL, date_sort1, id LIMIT 1",
      {owner, tag, kind}, [](const sqlite::Row& row) -> Result<EventRow> {
        EventRow event;
        KVR_READ(event.date_text, row.get_optional_text(0));
        KVR_READ(event.place_id, row.get_optional_int64(1));
        KVR_READ(event.sort_key, row.get_optional_text(2));
        if (event.sort_key && event.sort_key->empty()) event.sort_key.reset();
        return event;
      });
}

// Returns the text as it was stored, surrounding spaces included; trimming serves only the test.
std::optional<std::string> nonblank(const std::optional<std::string>& text) {
  if (text && !is_blank(*text)) return text;
  return std::nullopt;
}

}  // namespace

// Blank and unrecognized texts part ways: "" gives "birth", " Adopted" gives "adopted", and a word
// outside the list gives "unknown".
std::string child_type(std::string_view text) {
  if (is_blank(text)) return "birth";
  std::string code = folded(text);
  return is_code(CHILD_TYPES, code) ? code : "unknown";
}

// Blank text has no case of its own: it folds to an empty string, is not in the list, and so gives
// "ongoing".
std::string couple_status(std::string_view status) {
  std::string code = folded(status);
  return is_code(COUPLE_STATUSES, code) ? code : "ongoing";
}

// Returns a label in every case. No id, a summary that cannot be read and a blank name all give
// the same placeholder, so a failed lookup is not reported to the caller.
std::string spouse_label(Store& store, std::optional<std::int64_t> person_id) {
  if (person_id)
    if (auto summary = store.person_summary(*person_id);
        summary && !is_blank(summary->display_name))
      return summary->display_name;
  return "[No Spouse Entered]";
}

// One row for each couple that has a real partner, in the order relationships_of returns them;
// nothing is sorted here. Someone married twice to the same person gets two rows with the same
// spouse_id, so relationship_id is what tells rows apart.
Result<std::vector<SpouseOrderRow>> spouse_order(Store& store, std::int64_t person_id) {
  std::vector<SpouseOrderRow> rows;
  for (const auto& couple : KVR_TRY(store.relationships_of(person_id))) {
    // The person may stand on either side of the couple. For person 7 in a couple (3, 7),
    // person1_id is not 7, so the partner is person1_id, 3.
    const auto partner = couple.person1_id == person_id ? couple.person2_id : couple.person1_id;
    // Left out are couples with no partner, couples of the person with themselves, and couples
    // whose partner id has no person row. set_spouse_order compares with this same list, so a
    // change here also changes which requests it accepts.
    if (!partner || *partner == person_id || !KVR_TRY(store.person_exists(*partner))) continue;
    SpouseOrderRow row;
    row.relationship_id = couple.id;
    row.spouse_id = *partner;
    // A couple without a marriage fact still gets its row, with the three marriage members left
    // unset.
    if (auto marriage = KVR_TRY(first_event(store, "relationship", couple.id, "MARR"))) {
      if (marriage->place_id) KVR_READ(row.marriage_place, store.place_name(*marriage->place_id));
      row.marriage_date = nonblank(marriage->date_text);
      row.marriage_sort = marriage->sort_key;
    }
    row.name = spouse_label(store, partner);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Accepts only a rearrangement of the couples spouse_order lists now, and returns the count that
// write_spouse_order reports. The check comes before the history edit begins, so a refused request
// records nothing.
Result<std::int64_t> set_spouse_order(Store& store, std::int64_t person_id,
                                      const std::vector<std::int64_t>& relationship_ids) {
  std::vector<std::int64_t> current;
  for (const auto& row : KVR_TRY(spouse_order(store, person_id)))
    current.push_back(row.relationship_id);
  auto wanted = relationship_ids;
  std::ranges::sort(wanted);
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  auto shown = current;
  std::ranges::sort(shown);
  // Comparing sorted ids without repeats catches missing and foreign ones; comparing sizes catches
  // repeats. With couples 4 and 7, the request 7, 4 passes, 7 alone fails the first test, and 7,
  // 4, 7 passes the first but fails the second with 3 against 2.
  if (wanted != shown || relationship_ids.size() != current.size())
    return fail_message("The spouse list has changed. Close Set Spouse Order and open it again.");

  // The write also renumbers the person's couples without a partner, so the images hold every
  // couple of the person: undo then restores all the numbers it changed.
  std::int64_t changed = 0;
  const Scope scope = [&](sqlite::Connection& db) {
    return workflows::snapshot(db, "relationship", "person1_id=?1 OR person2_id=?1", {person_id});
  };
  // The edit's callback can return only success or an error, so the count leaves it through the
  // captured variable.
  KVR_TRY(history::run_workspace_edit(
      store, "Set spouse order", scope, [&](sqlite::Connection&) -> Result<void> {
        KVR_READ(changed, store.write_spouse_order(person_id, relationship_ids));
        return {};
      }));
  return changed;
}

// An unreadable summary fails the whole tooltip, whereas a missing birth, death or spouse only
// leaves its members unset.
Result<PersonTooltip> person_tooltip(Store& store, std::int64_t person_id) {
  auto summary = KVR_TRY(store.person_summary(person_id));
  PersonTooltip tooltip;
  tooltip.name = summary.display_name;
  // Fills one date and place pair from the chosen fact of the tag. Both come from the same fact,
  // so a preferred birth without a place shows no place even if another birth fact has one.
  const auto event = [&](std::string_view tag, std::optional<std::string>& date,
                         std::optional<std::string>& place) -> Result<void> {
    auto fact = KVR_TRY(first_event(store, "person", person_id, tag));
    if (!fact) return {};
    date = nonblank(fact->date_text);
    if (fact->place_id) place = nonblank(KVR_TRY(store.place_name(*fact->place_id)));
    return {};
  };
  KVR_TRY(event("BIRT", tooltip.birth_date, tooltip.birth_place));
  KVR_TRY(event("DEAT", tooltip.death_date, tooltip.death_place));
  // Uses the spouse list instead of its own query, so the tooltip's spouse is the first one in the
  // person's spouse order, and couples without a partner are passed over.
  auto spouses = KVR_TRY(spouse_order(store, person_id));
  if (!spouses.empty()) {
    tooltip.marriage_date = spouses.front().marriage_date;
    tooltip.marriage_place = spouses.front().marriage_place;
    tooltip.spouse = spouses.front().name;
  }
  return tooltip;
}

// The nature decides first and the status is only a fallback. " Partner " gives "partner" whatever
// the status; an unlisted or blank nature gives "partner" with the status "partnered" and "spouse"
// otherwise.
std::string couple_type(std::string_view nature, std::string_view status) {
  const std::string code = folded(nature);
  for (std::string_view type : COUPLE_TYPES)
    if (code == type) return code;
  if (folded(status) == "partnered") return "partner";
  return "spouse";
}

// Counts in code rather than in SQL so that the rules of couple_type hold here too: a couple with
// a blank nature counts as a marriage unless its status is "partnered". Couples with only one
// partner are not counted.
Result<std::int64_t> marriage_count(Store& store) {
  std::int64_t count = 0;
  KVR_TRY(
      connection(store).query("SELECT nature, status FROM relationship "
                              "WHERE person1_id IS NOT NULL AND person2_id IS NOT NULL",
                              {}, [&](const sqlite::Row& row) -> Result<void> {
                                auto nature = KVR_TRY(row.get_text(0));
                                auto status = KVR_TRY(row.get_text(1));
                                if (couple_type(nature, status) == "spouse") ++count;
                                return {};
                              }));
  return count;
}

// One savepoint encloses the check, the search and the write of the setting, so they succeed or
// fail as a unit.
Result<void> upgrade_parent_natures(Store& store) {
  return in_savepoint(connection(store), "genealogy_edit",
                      [&] { return search_parent_natures(store); });
}

}  // namespace kvr_store::relationships

namespace kvr_store::relationships {

namespace {
namespace json = kvr_core::json;

// The order must match the alternatives of RelationshipKey: the writer indexes this table with the
// variant's index, and the reader takes position 0 as a CoupleKey.
constexpr std::array<std::string_view, 2> KEY_KINDS = {"couple", "parent_child"};
}  // namespace

// The JSON names are spelled out as strings, so renaming a C++ member leaves the JSON unchanged,
// while editing a string changes what readers of the JSON see.
constexpr auto SPOUSE_ORDER_ROW_FIELDS = json::record<SpouseOrderRow>(
    "struct SpouseOrderRow", json::field("relationship_id", &SpouseOrderRow::relationship_id),
    json::field("spouse_id", &SpouseOrderRow::spouse_id),
    json::field("name", &SpouseOrderRow::name),
    json::field("marriage_date", &SpouseOrderRow::marriage_date),
    json::field("marriage_place", &SpouseOrderRow::marriage_place),
    json::field("marriage_sort", &SpouseOrderRow::marriage_sort));

void append_json(std::string& out, const SpouseOrderRow& row) {
  SPOUSE_ORDER_ROW_FIELDS.write(out, row);
}

constexpr auto PERSON_TOOLTIP_FIELDS =
    json::record<PersonTooltip>("struct PersonTooltip", json::field("name", &PersonTooltip::name),
                                json::field("birth_date", &PersonTooltip::birth_date),
                                json::field("birth_place", &PersonTooltip::birth_place),
                                json::field("marriage_date", &PersonTooltip::marriage_date),
                                json::field("marriage_place", &PersonTooltip::marriage_place),
                                json::field("spouse", &PersonTooltip::spouse),
                                json::field("death_date", &PersonTooltip::death_date),
                                json::field("death_place", &PersonTooltip::death_place));

void append_json(std::string& out, const PersonTooltip& tooltip) {
  PERSON_TOOLTIP_FIELDS.write(out, tooltip);
}

// Writes the kind and the key's own members side by side in one object. A couple key with id 12
// becomes a "couple" kind with relationship_id 12. Both kinds carry relationship_id, so the kind
// is needed to tell them apart.
void append_json(std::string& out, const RelationshipKey& key) {
  json::ObjectWriter object(out);
  object.field("kind", KEY_KINDS[key.index()]);
  if (const auto* couple = std::get_if<CoupleKey>(&key)) {
    object.field("relationship_id", couple->relationship_id);
  } else {
    // std::get throws if the key holds another type, so a third kind of key would need its own
    // branch here.
    const auto& link = std::get<ParentChildKey>(key);
    object.field("relationship_id", link.relationship_id)
        .field("child_id", link.child_id)
        .field("side", link.side);
  }
}

constexpr auto MANAGED_RELATIONSHIP_FIELDS = json::record<ManagedRelationship>(
    "struct ManagedRelationship", json::field("key", &ManagedRelationship::key),
    json::field("person1", &ManagedRelationship::person1),
    json::field("person2", &ManagedRelationship::person2),
    json::field("rel_type", &ManagedRelationship::rel_type),
    json::field("status", &ManagedRelationship::status));

void append_json(std::string& out, const ManagedRelationship& row) {
  MANAGED_RELATIONSHIP_FIELDS.write(out, row);
}

constexpr auto PARENT_NATURE_AMBIGUITY_FIELDS = json::record<ParentNatureAmbiguity>(
    "struct ParentNatureAmbiguity", json::field("child_id", &ParentNatureAmbiguity::child_id),
    json::field("relationship_id", &ParentNatureAmbiguity::relationship_id),
    json::field("father_nature", &ParentNatureAmbiguity::father_nature),
    json::field("mother_nature", &ParentNatureAmbiguity::mother_nature),
    json::field("recorded_nature_edit", &ParentNatureAmbiguity::recorded_nature_edit));

void append_json(std::string& out, const ParentNatureAmbiguity& ambiguity) {
  PARENT_NATURE_AMBIGUITY_FIELDS.write(out, ambiguity);
}

constexpr auto RELATIONSHIP_DETAIL_FIELDS = json::record<RelationshipDetail>(
    "struct RelationshipDetail", json::field("relationship", &RelationshipDetail::relationship),
    json::field("facts", &RelationshipDetail::facts),
    json::field("auto_reference", &RelationshipDetail::auto_reference),
    json::field("notes", &RelationshipDetail::notes),
    json::field("couple_type", &RelationshipDetail::couple_type),
    json::field("couple_status", &RelationshipDetail::couple_status));

void append_json(std::string& out, const RelationshipDetail& detail) {
  RELATIONSHIP_DETAIL_FIELDS.write(out, detail);
}

// Takes the form append_json writes for a key: the kind selects the record, whose members are then
// read from the same object.
json::Result<RelationshipKey> read_relationship_key(const json::Value& value) {
  static const auto couple = json::record<CoupleKey>(
      "struct CoupleKey", json::required("relationship_id", &CoupleKey::relationship_id));
  static const auto link = json::record<ParentChildKey>(
      "struct ParentChildKey", json::required("relationship_id", &ParentChildKey::relationship_id),
      json::required("child_id", &ParentChildKey::child_id),
      json::required("side", &ParentChildKey::side));
  // read_tag also accepts an array with the kind first, as the filter conditions use it; this
  // check limits keys to objects.
  if (!value.is_object())
    return std::unexpected(json::invalid_type(value, "struct RelationshipKey"));
  auto tag = KVR_TRY(json::read_tag(value, "kind", KEY_KINDS, "struct RelationshipKey"));
  if (tag.index == 0) return RelationshipKey(KVR_TRY(couple.read_object(value)));
  return RelationshipKey(KVR_TRY(link.read_object(value)));
}

json::Result<RelationshipGroup> read_relationship_group(const json::Value& value) {
  return json::read_variant<RelationshipGroup>(value, KEY_KINDS);
}

// No member has to be present: an absent id stays empty, and an absent name or sex keeps its
// default.
json::Result<RelativePerson> read_relative_person(const json::Value& value) {
  static const auto reader = json::record<RelativePerson>(
      "struct RelativePerson", json::optional("id", &RelativePerson::id),
      json::defaulted("name", &RelativePerson::name), json::defaulted("sex", &RelativePerson::sex));
  return reader(value);
}

// The two optional persons go through read_relative_person. Nature and status must be present, and
// their texts are taken as sent; folding them to codes is not done here.
json::Result<AttachRelative> read_attach_relative(const json::Value& value) {
  static const auto reader = json::record<AttachRelative>(
      "struct AttachRelative", json::required("person_id", &AttachRelative::person_id),
      json::required("role", &AttachRelative::role),
      json::optional("relationship_id", &AttachRelative::relationship_id),
      json::optional("first", &AttachRelative::first, read_relative_person),
      json::optional("second", &AttachRelative::second, read_relative_person),
      json::required("nature", &AttachRelative::nature),
      json::required("status", &AttachRelative::status));
  return reader(value);
}

}  // namespace kvr_store::relationships
