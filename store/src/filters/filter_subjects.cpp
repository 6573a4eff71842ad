// Gathering every person's values of a criterion's subject with one or two statements over the
// whole tree, then testing the candidates in memory. Rows about couples, facts, notes, media and
// citations are attributed to people through the owner index. The statements name the plain
// tables, so that a privatized tree's views hide what they hide everywhere else.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>

#include "db/store_state.hpp"
#include "filters/filter_steps.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store::filters {

namespace {

// Where the values of a subject go. A check that tests nobody still runs the statements, so
// that every failure shows, but keeps no values.
class Collector {
 public:
  explicit Collector(bool keep) : keep_(keep) {}
  void push(std::int64_t person_id, std::optional<std::string> text) {
    // With keep off the value is dropped here, after the row has been read, so errors in reading
    // rows still reach the caller.
    if (keep_) push_value(values_, person_id, std::move(text));
  }
  // Appends each person's values of `later` after its own.
  void append(Collector later) {
    // The other collector is taken by value, so its strings can be moved rather than copied. A
    // person known only to it gets a new list here.
    for (auto& [id, list] : later.values_) {
      auto& into = values_[id];
      into.insert(into.end(), std::make_move_iterator(list.begin()),
                  std::make_move_iterator(list.end()));
    }
  }
  // The reference is into this collector, which has to outlive its use.
  const PersonValues& values() const { return values_; }

 private:
  bool keep_;
  PersonValues values_;
};

// A statement whose rows are (integer id, optional text), each pushed to the id's person.
Result<void> query_id_values(sqlite::Connection& db, std::string_view sql, Collector& values) {
  return db.query(sql, {}, [&](const sqlite::Row& row) -> Result<void> {
    const auto id = KVR_TRY(row.get_int64(0));
    // A NULL text is pushed as an absent value. The person then has one value that is absent,
    // which is not the same as having no value at all.
    values.push(id, KVR_TRY(row.get_optional_text(1)));
    return {};
  });
}

// A statement whose rows are (target kind, target id, optional text), each pushed to the people
// the target belongs to.
Result<void> values_by_owner(sqlite::Connection& db, const OwnerIndex& index, std::string_view sql,
                             Collector& values) {
  return db.query(sql, {}, [&](const sqlite::Row& row) -> Result<void> {
    const auto kind = KVR_TRY(row.get_text(0));
    const auto target = KVR_TRY(row.get_int64(1));
    const auto text = KVR_TRY(row.get_optional_text(2));
    const Owners owners = owners_of(index, kind, target);
    // A couple's row counts in full for both partners, so each gets a copy of the text. A target
    // without owners has a count of 0 and its row is dropped.
    for (std::uint8_t k = 0; k < owners.count; ++k) values.push(owners.ids[k], text);
    return {};
  });
}

Result<const OwnerIndex*> owner_index(Store& store, std::optional<OwnerIndex>& slot) {
  // The slot belongs to the caller and outlasts this call, so later criteria of the same
  // evaluation find it filled and skip the two loading queries.
  if (!slot) KVR_READ(slot, load_owner_index(store));
  return &*slot;
}

// Each part is wrapped in COALESCE because joining a NULL with || would make the whole name NULL.
// Given "Ann" and surname "Lee" alone join to " Ann Lee ", which TRIM cuts to "Ann Lee".
constexpr std::string_view NAME_SQL =
    "SELECT person_id, TRIM(COALESCE(prefix,'') || ' ' || COALESCE(given,'') || ' ' || "
    "COALESCE(surname,'') || ' ' || COALESCE(suffix,'')) FROM person_name";
// The expression must stay the same as in NAME_SQL, so that a primary name reads alike whichever
// statement fetches it.
constexpr std::string_view PRIMARY_NAME_SQL =
    "SELECT person_id, TRIM(COALESCE(prefix,'') || ' ' || COALESCE(given,'') || ' ' || "
    "COALESCE(surname,'') || ' ' || COALESCE(suffix,'')) FROM person_name WHERE kind = 'primary'";

// With alternate set, every name of a person becomes a value of its own; otherwise only names of
// the primary kind count.
Result<void> name_values(sqlite::Connection& db, bool alternate, Collector& values) {
  return db.query(
      alternate ? NAME_SQL : PRIMARY_NAME_SQL, {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto id = KVR_TRY(row.get_int64(0));
        const auto text = KVR_TRY(row.get_optional_text(1));
        // A missing middle part leaves two spaces, which TRIM does not touch: prefix "Dr" and
        // surname "Lee" give "Dr  Lee". Collapsing turns that into "Dr Lee", so a search for the
        // words as they are displayed can match.
        values.push(id, text ? std::optional(kvr_core::unicode::collapse_white_space(*text))
                             : std::nullopt);
        return {};
      });
}

// The columns a fact subject may test, by field.
constexpr std::string_view DATE_COLUMN = "f.date_text";
// The plain name is used only when display_name is NULL; an empty display_name is kept as it is. A
// fact without a place gives NULL, since the place is left-joined.
constexpr std::string_view PLACE_COLUMN = "COALESCE(pl.display_name, pl.name)";
// The prefix "f" in these expressions is the alias of the fact table, and "pl" that of the place
// table, in the statement fact_values builds.
constexpr std::string_view DESCRIPTION_COLUMN = "f.description";
// A constant gives each fact one present value even when its date, place and description are all
// empty, so a test for existence sees the fact itself.
constexpr std::string_view ANY_COLUMN = "'x'";

// Keeps, for each owner and tag, the preferred fact, or every fact of the tag when none is.
constexpr std::string_view PREFERRED_RULE =
    " AND (f.preferred = 1 OR NOT EXISTS (SELECT 1 FROM fact g WHERE g.target_kind = "
    "f.target_kind AND g.target_id = f.target_id AND g.tag = f.tag AND g.preferred = 1))";

// The result is put into the statement as SQL text, so it must be one of the constants above. The
// field the criterion names is only compared, and appears nowhere but in the error message.
Result<std::string_view> fact_column(const std::optional<std::string>& field) {
  if (!field || *field == "date") return DATE_COLUMN;
  if (*field == "place") return PLACE_COLUMN;
  if (*field == "description") return DESCRIPTION_COLUMN;
  if (*field == "any") return ANY_COLUMN;
  return fail_message(fmt::format("Unknown fact field: {}", *field));
}

// Every fact's value in `column` (one of the columns above), of one tag when `tag` is given.
Result<void> fact_values(Store& store, std::optional<OwnerIndex>& slot, std::string_view column,
                         const std::optional<std::string_view>& tag, bool alternate,
                         Collector& values) {
  const OwnerIndex* index = KVR_TRY(owner_index(store, slot));
  // "WHERE 1=1" lets each optional clause below start with AND, whichever of them are present. The
  // left join keeps facts that have no place.
  std::string sql = fmt::format(
      "SELECT f.id, {} FROM fact f LEFT JOIN place pl ON pl.id = f.place_id WHERE 1=1", column);
  // Without alternates, a person with two BIRT facts, one of them preferred, contributes only that
  // one; if neither is preferred, both count. The rule works per tag, so a preferred birth does
  // not hide a burial.
  if (!alternate) sql += PREFERRED_RULE;
  if (tag) sql += " AND f.tag = ?1";
  const auto on_row = [&](const sqlite::Row& row) -> Result<void> {
    const auto fact_id = KVR_TRY(row.get_int64(0));
    const auto text = KVR_TRY(row.get_optional_text(1));
    // The fact's own id is looked up, not its target, because the index has already resolved a
    // couple's fact to its partners.
    const Owners owners = owners_of(*index, "fact", fact_id);
    for (std::uint8_t k = 0; k < owners.count; ++k) values.push(owners.ids[k], text);
    return {};
  };
  // The parameter may be bound only when ?1 was added to the statement, so this test has to mirror
  // the one above.
  if (tag) return connection(store).query(sql, {*tag}, on_row);
  return connection(store).query(sql, {}, on_row);
}

// Counts relationship rows whose other partner is found in person, so a couple with one partner
// unknown adds nothing. Everybody gets a row, with "0" for those without a spouse, and two
// relationships with the same partner count as 2. The cast is there because the values are read as
// text.
constexpr std::string_view SPOUSE_COUNT_SQL =
    "SELECT p.id, CAST((SELECT COUNT(*) FROM relationship r "
    "WHERE (r.person1_id = p.id AND r.person2_id IN (SELECT id FROM person)) "
    "OR (r.person2_id = p.id AND r.person1_id IN (SELECT id FROM person))) AS TEXT) "
    "FROM person p";

Result<void> child_type_values(sqlite::Connection& db, Collector& values) {
  return db.query(
      "SELECT cl.child_id, r.person1_id, r.person2_id, cl.father_nature, cl.mother_nature "
      "FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto child = KVR_TRY(row.get_int64(0));
        // The child gets one value for each parent the couple has, so a child of two known parents
        // has two, and an adopted child of a single father has one. The father's nature goes with
        // person1 and the mother's with person2.
        if (!row.is_null(1)) {
          // An unrecorded nature is passed on as an empty text, so child_type decides what it
          // counts as.
          values.push(child,
                      relationships::child_type(KVR_TRY(row.get_optional_text(3)).value_or("")));
        }
        if (!row.is_null(2)) {
          values.push(child,
                      relationships::child_type(KVR_TRY(row.get_optional_text(4)).value_or("")));
        }
        return {};
      });
}

// Each couple with both partners gives both of them the code made from its status and nature.
Result<void> couple_values(
    sqlite::Connection& db, Collector& values,
    const std::function<std::string(std::string_view status, std::string_view nature)>& code) {
  return db.query(
      "SELECT person1_id, person2_id, status, nature FROM relationship "
      "WHERE person1_id IS NOT NULL AND person2_id IS NOT NULL",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto first = KVR_TRY(row.get_int64(0));
        const auto second = KVR_TRY(row.get_int64(1));
        // A NULL status or nature reaches the callback as an empty text, so the callback needs no
        // case for missing values.
        const auto status = KVR_TRY(row.get_optional_text(2)).value_or("");
        const auto nature = KVR_TRY(row.get_optional_text(3)).value_or("");
        // The code is worked out once and given to both partners, so they cannot differ on the
        // same couple. A person in two couples gets two values.
        const std::string value = code(status, nature);
        values.push(first, value);
        values.push(second, value);
        return {};
      });
}

// This statement and the five below share one row shape, target kind, target id and text, because
// values_by_owner reads those three columns by position.
constexpr std::string_view NOTES_SQL = "SELECT target_kind, target_id, text FROM note";
// The join drops links whose media item is not in media_item. The constant text makes each
// remaining link count as a present value.
constexpr std::string_view MEDIA_SQL =
    "SELECT ml.target_kind, ml.target_id, 'x' FROM media_link ml "
    "JOIN media_item m ON m.id = ml.media_item_id";
// The union turns the four text columns of an item into four rows, so each is tested as a value of
// its own. UNION ALL keeps NULL and repeated texts, so an item with only a caption gives one
// present value and three absent ones.
constexpr std::string_view MEDIA_INFO_SQL =
    "SELECT ml.target_kind, ml.target_id, v.value FROM media_link ml "
    "JOIN (SELECT id, caption AS value FROM media_item "
    "UNION ALL SELECT id, description FROM media_item "
    "UNION ALL SELECT id, date_text FROM media_item "
    "UNION ALL SELECT id, file_name FROM media_item) v ON v.id = ml.media_item_id";
// The item's notes are credited to whatever the item is linked to, so an item linked to two people
// gives both of them its notes.
constexpr std::string_view MEDIA_NOTES_SQL =
    "SELECT ml.target_kind, ml.target_id, n.text FROM media_link ml "
    "JOIN record_note n ON n.target_kind = 'media_item' AND n.target_id = ml.media_item_id";
// Follows the link to its citation and from there to the source, whose seven text columns become
// seven rows. Two citations of one source on the same person repeat its values.
constexpr std::string_view SOURCE_INFO_SQL =
    "SELECT l.target_kind, l.target_id, v.value FROM citation_link l "
    "JOIN citation c ON c.id = l.citation_id "
    "JOIN (SELECT id, title AS value FROM master_source "
    "UNION ALL SELECT id, author FROM master_source "
    "UNION ALL SELECT id, publisher_name FROM master_source "
    "UNION ALL SELECT id, publisher_location FROM master_source "
    "UNION ALL SELECT id, publish_date FROM master_source "
    "UNION ALL SELECT id, call_number FROM master_source "
    "UNION ALL SELECT id, comments FROM master_source) v ON v.id = c.master_source_id";
// A citation's own comment and its separate notes form one list of values. A citation with a
// comment and two notes gives three rows for each link, and one without notes still gives its
// comment row.
constexpr std::string_view CITATION_NOTES_SQL =
    "SELECT l.target_kind, l.target_id, v.value FROM citation_link l "
    "JOIN (SELECT id, comment AS value FROM citation "
    "UNION ALL SELECT target_id, text FROM record_note WHERE target_kind = 'citation') v "
    "ON v.id = l.citation_id";

// The statement of a subject attributed by owner, or none.
std::optional<std::string_view> owned_subject_sql(std::string_view subject) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SUBJECTS = {{
      {"notes", NOTES_SQL},
      {"media", MEDIA_SQL},
      {"mediaInfo", MEDIA_INFO_SQL},
      {"mediaNotes", MEDIA_NOTES_SQL},
      {"sourceInfo", SOURCE_INFO_SQL},
      {"citationNotes", CITATION_NOTES_SQL},
  }};
  for (const auto& [name, sql] : SUBJECTS) {
    // The comparison is exact. A subject that is not listed gives no statement, which sends gather
    // on to its remaining branches.
    if (name == subject) return sql;
  }
  return std::nullopt;
}

// Every person's values of the criterion's subject.
Result<Collector> gather(Store& store, std::optional<OwnerIndex>& slot, const Criterion& criterion,
                         bool keep) {
  auto& db = connection(store);
  const std::string_view subject = criterion.subject;
  const bool alternate = criterion.alternate;
  Collector values(keep);
  // Without a tag the statement covers facts of every type; the alternate choice still applies to
  // each type separately.
  const auto any_fact = [&](std::string_view column) {
    return fact_values(store, slot, column, std::nullopt, alternate, values);
  };
  // The "fact:" spellings of name and sex have to be caught before the general "fact:" branch,
  // which would look for fact rows with the tags NAME and SEX rather than read person_name and
  // person.
  if (subject == "name" || subject == "fact:NAME") {
    KVR_TRY(name_values(db, alternate, values));
  } else if (subject == "sex" || subject == "fact:SEX") {
    KVR_TRY(query_id_values(db, "SELECT id, sex FROM person", values));
  } else if (subject.starts_with("fact:")) {
    // An unknown field fails here, before the owner index is loaded or a statement is run.
    const auto column = KVR_TRY(fact_column(criterion.field));
    KVR_TRY(fact_values(store, slot, column, subject.substr(5), alternate, values));
  } else if (subject == "anyFact") {
    KVR_TRY(any_fact(ANY_COLUMN));
  } else if (subject == "anyFactDate") {
    KVR_TRY(any_fact(DATE_COLUMN));
  } else if (subject == "anyFactPlace") {
    KVR_TRY(any_fact(PLACE_COLUMN));
  } else if (subject == "anyFactDescription") {
    KVR_TRY(any_fact(DESCRIPTION_COLUMN));
  } else if (subject == "anyFactPlaceDescription") {
    // Each person's descriptions follow all of its places.
    KVR_TRY(any_fact(PLACE_COLUMN));
    // A second collector is needed because fact_values adds to its target row by row, and values
    // already pushed there could not be told apart. It takes the same keep flag, so nothing is
    // kept when nobody is tested.
    Collector descriptions(keep);
    KVR_TRY(fact_values(store, slot, DESCRIPTION_COLUMN, std::nullopt, alternate, descriptions));
    values.append(std::move(descriptions));
  } else if (const auto sql = owned_subject_sql(subject)) {
    // The index is loaded only once the subject is known to need it, so name, sex, spouse count,
    // child type and union criteria run without it.
    const OwnerIndex* index = KVR_TRY(owner_index(store, slot));
    KVR_TRY(values_by_owner(db, *index, *sql, values));
  } else if (subject == "spouseCount") {
    KVR_TRY(query_id_values(db, SPOUSE_COUNT_SQL, values));
  } else if (subject == "childType") {
    KVR_TRY(child_type_values(db, values));
  } else if (subject == "unionStatus") {
    KVR_TRY(couple_values(db, values, [](std::string_view status, std::string_view) {
      return relationships::couple_status(status);
    }));
  } else if (subject == "unionType") {
    KVR_TRY(couple_values(db, values, [](std::string_view status, std::string_view nature) {
      // The callback receives status first, while couple_type takes nature first. Both are string
      // views, so the compiler would not notice a swap.
      return relationships::couple_type(nature, status);
    }));
  } else {
    return fail_message(fmt::format("Unknown filter subject: {}", subject));
  }
  return values;
}

}  // namespace

void push_value(PersonValues& values, std::int64_t person_id, std::optional<std::string> text) {
  // The list is created even if the text turns out to be absent, so a person with only blank
  // values is still distinct from one without rows.
  auto& list = values[person_id];
  if (text) {
    const auto trimmed = kvr_core::unicode::trim(*text);
    // White space alone counts as no value: "  " is stored as absent, while " Rome " is stored as
    // "Rome".
    if (trimmed.empty()) {
      text.reset();
    } else if (trimmed.size() != text->size()) {
      // Reached only when trimming removed something, which spares most texts a copy. The new
      // string is complete before it replaces the text it was cut from.
      text = std::string(trimmed);
    }
  }
  list.push_back(std::move(text));
}

void OwnerTable::finish() {
  // Neither loading query asks for an order, so it is checked and not assumed. Rows that already
  // come by id cost one pass instead of a sort.
  if (!std::ranges::is_sorted(rows_, {}, &std::pair<std::int64_t, Owners>::first)) {
    std::ranges::sort(rows_, {}, &std::pair<std::int64_t, Owners>::first);
  }
}

Owners OwnerTable::find(std::int64_t id) const {
  // The binary search relies on finish having been called after the last add; on unsorted rows it
  // could miss an id that is present.
  const auto found =
      std::ranges::lower_bound(rows_, id, {}, &std::pair<std::int64_t, Owners>::first);
  // An id without a row gives owners with a count of 0, so loops over the owners simply do
  // nothing.
  return found != rows_.end() && found->first == id ? found->second : Owners{};
}

Result<OwnerIndex> load_owner_index(Store& store) {
  auto& db = connection(store);
  OwnerIndex index;
  KVR_TRY(db.query("SELECT id, person1_id, person2_id FROM relationship", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     Owners owners;
                     // A missing partner is skipped, so a couple has 0, 1 or 2 owners and the
                     // known ones fill the list from the front. Two columns is also the most that
                     // Owners can hold.
                     for (int column : {1, 2}) {
                       const auto id = KVR_TRY(row.get_optional_int64(column));
                       if (id) owners.add(*id);
                     }
                     index.relationships.add(KVR_TRY(row.get_int64(0)), owners);
                     return {};
                   }));
  // This must come before the facts are read, because each couple's fact looks up its partners in
  // this table while its row is handled.
  index.relationships.finish();
  KVR_TRY(db.query("SELECT id, target_kind, target_id FROM fact", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     const auto id = KVR_TRY(row.get_int64(0));
                     const auto kind = KVR_TRY(row.get_text(1));
                     const auto target = KVR_TRY(row.get_int64(2));
                     Owners owners;
                     if (kind == "person") {
                       owners.add(target);
                     } else {
                       // The partners are copied into the fact's entry, so a later lookup of a
                       // fact takes one search instead of two.
                       owners = index.relationships.find(target);
                     }
                     index.facts.add(id, owners);
                     return {};
                   }));
  index.facts.finish();
  return index;
}

Owners owners_of(const OwnerIndex& index, std::string_view target_kind, std::int64_t target_id) {
  // A person target is returned as it is, without checking that the person exists. An id outside
  // the candidates is not tested later, so its values have no effect.
  if (target_kind == "person") {
    Owners owners;
    owners.add(target_id);
    return owners;
  }
  if (target_kind == "relationship") return index.relationships.find(target_id);
  if (target_kind == "fact") return index.facts.find(target_id);
  return {};
}

Result<IdSet> criterion_matches(Store& store, std::optional<OwnerIndex>& owners,
                                const IdSet& candidates, const Criterion& criterion) {
  const auto condition = KVR_TRY(parse_condition(criterion));
  // With no candidates the statements still run but nothing is stored, so an unknown subject or
  // field is reported even for an empty tree.
  const auto gathered = KVR_TRY(gather(store, owners, criterion, !candidates.empty()));
  const PersonValues& values = gathered.values();
  // Static, so that both sides of the choice below are existing lists and the person's values are
  // referred to rather than copied.
  static const std::vector<std::optional<std::string>> NO_VALUES;
  IdSet passed;
  for (const std::int64_t id : candidates) {
    const auto found = values.find(id);
    // People without any row are tested too, with an empty list, so the condition decides about
    // them and they are not left out beforehand.
    if (test_values(found == values.end() ? NO_VALUES : found->second, condition)) {
      // Ids are added in candidate order, so ascending candidates give an ascending result, which
      // the set operations of the evaluation depend on.
      passed.push_back(id);
    }
  }
  return passed;
}

}  // namespace kvr_store::filters
