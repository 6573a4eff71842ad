/*
 * Changes the letter case of stored surnames as one edit. The preview reads the surnames that are
 * not empty and keeps those the conversion alters; the apply runs the same preview, writes its
 * results by name id and then refreshes the people concerned. The scope, the updates and the
 * refreshes all work from that one list of changes, so every row written here has its image
 * requested first.
 */
#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "tools/find_replace_db.hpp"
#include "tools/sorted_ids.hpp"
#include "tools/surname_case_db.hpp"

namespace kvr_store::tools {

namespace {

namespace u = kvr_core::unicode;

// Lower leaves the switch instead of returning, so the last return also covers a value outside the
// enum.
std::string_view case_label(NameCase name_case) {
  switch (name_case) {
    case NameCase::Upper:
      return "Convert surnames to upper case";
    case NameCase::Title:
      return "Convert surnames to title case";
    case NameCase::Lower:
      break;
  }
  return "Convert surnames to lower case";
}

}  // namespace

// The character after anything that is not alphanumeric is raised and the rest are lowered, so "DE
// LA CRUZ" becomes "De La Cruz" and "SMITH-JONES" becomes "Smith-Jones". A digit does not start a
// new word.
std::string title_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  for (std::size_t pos = 0; pos < text.size();) {
    // next_char moves pos past the character it reads, which is why the loop header has no step.
    const char32_t c = u::next_char(text, pos);
    if (word_start)
      u::append_upper_char(out, c);
    else
      u::append_lower_char(out, c);
    word_start = !u::is_alphanumeric(c);
  }
  return out;
}

std::string convert_surname(std::string_view surname, NameCase name_case) {
  switch (name_case) {
    case NameCase::Upper:
      return u::to_upper(surname);
    case NameCase::Title:
      return title_case(surname);
    case NameCase::Lower:
      break;
  }
  return u::to_lower(surname);
}

Result<std::vector<NameChange>> convert_names_preview(Store& store, NameCase name_case) {
  std::vector<NameChange> changes;
  KVR_TRY(connection(store).query(
      "SELECT n.id, n.person_id, p.display_name, n.surname FROM person_name n "
      "JOIN person p ON p.id=n.person_id "
      "WHERE COALESCE(n.surname,'')<>'' ORDER BY n.surname COLLATE NOCASE, n.id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        NameChange change;
        KVR_READ(change.before, row.get_text(3));
        change.after = convert_surname(change.before, name_case);
        // A surname already in the wanted case is dropped before the other columns are read: in
        // title case "Lee" gives no entry, "LEE" does.
        if (change.after == change.before) return {};
        KVR_READ(change.name_id, row.get_int64(0));
        KVR_READ(change.person_id, row.get_int64(1));
        KVR_READ(change.person, row.get_text(2));
        changes.push_back(std::move(change));
        return {};
      }));
  return changes;
}

// The person rows are imaged beside the names because the apply also refreshes each person's
// cached data.
Result<RowImages> convert_names_scope(sqlite::Connection& db,
                                      std::span<const std::int64_t> name_ids,
                                      std::span<const std::int64_t> person_ids) {
  RowImages images;
  images.emplace("person_name", KVR_TRY(snapshot_ids(db, "person_name", name_ids)));
  images.emplace("person", KVR_TRY(snapshot_ids(db, "person", person_ids)));
  return images;
}

Result<std::size_t> convert_names_apply(Store& store, NameCase name_case) {
  const auto changes = KVR_TRY(convert_names_preview(store, name_case));
  // Returning here means that a run with nothing to convert starts no edit.
  if (changes.empty()) return std::size_t{0};
  std::vector<std::int64_t> name_ids, person_ids;
  for (const NameChange& change : changes) {
    name_ids.push_back(change.name_id);
    person_ids.push_back(change.person_id);
  }
  // A person with two changed names is listed twice until here; each should be imaged and
  // refreshed once.
  person_ids = sorted_unique(std::move(person_ids));
  const Scope scope = [&](sqlite::Connection& db) {
    return convert_names_scope(db, name_ids, person_ids);
  };
  KVR_TRY(workspace_edit(store, case_label(name_case), scope,
                         [&](sqlite::Connection& db) -> Result<void> {
                           for (const NameChange& change : changes)
                             KVR_TRY(db.execute("UPDATE person_name SET surname=?2 WHERE id=?1",
                                                {change.name_id, change.after}));
                           // The refresh waits until all names are written, so a person with
                           // several changed names is not refreshed from a half-converted set.
                           for (std::int64_t person_id : person_ids)
                             KVR_TRY(store.refresh_person_cache(person_id));
                           return {};
                         }));
  return changes.size();
}

kvr_core::json::Result<NameCase> read_name_case(const kvr_core::json::Value& value) {
  return kvr_core::json::read_variant<NameCase>(value, NAME_CASE_NAMES);
}

constexpr auto NAME_CHANGE_FIELDS = kvr_core::json::record<NameChange>(
    "struct NameChange", kvr_core::json::field("name_id", &NameChange::name_id),
    kvr_core::json::field("person_id", &NameChange::person_id),
    kvr_core::json::field("person", &NameChange::person),
    kvr_core::json::field("before", &NameChange::before),
    kvr_core::json::field("after", &NameChange::after));

void append_json(std::string& out, const NameChange& change) {
  NAME_CHANGE_FIELDS.write(out, change);
}

}  // namespace kvr_store::tools
