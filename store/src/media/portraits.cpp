/*
 * Sets, picks and lists the portraits of people. A portrait is a flag on the link between a person
 * and a media item, and mark is where the flag is moved. set_portrait checks its input and runs
 * mark as an edit of its own, while assign_default calls it directly and leaves the edit to its
 * caller. portraits_with only reads.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"
#include "media/portraits_db.hpp"

namespace kvr_store::portraits {

namespace {

// The order matters: assign_default takes the first picture in it.
constexpr std::string_view LIST_LINKED_ITEMS =
    "SELECT m.id, m.file_name FROM media_link l JOIN media_item m ON m.id = l.media_item_id\n"
    "WHERE l.target_kind = 'person' AND l.target_id = ?1 ORDER BY l.link_order, l.id";

// A portrait counts as private if either the item or the link is. The second parameter lets
// private ones through; with 0 a single private flag hides the row.
constexpr std::string_view PORTRAIT_OF =
    "SELECT m.id, m.file_name, m.guid, m.edits_json, (m.private <> 0 OR l.private <> 0)\n"
    "FROM media_link l\n"
    "JOIN media_item m ON m.id = l.media_item_id\n"
    "WHERE l.target_kind = 'person' AND l.target_id = ?1 AND l.portrait = 1\n"
    "AND (?2 OR (m.private = 0 AND l.private = 0))";

std::string picture_list() { return fmt::format("{}", fmt::join(PICTURE_EXTENSIONS, ", ")); }

// Keeps three failures apart: a query that failed, an item that does not exist and an item whose
// name is not that of a picture.
Result<void> check_picture(sqlite::Connection& db, std::int64_t media_id) {
  auto file_name =
      db.query_optional<std::string>("SELECT file_name FROM media_item WHERE id = ?1", {media_id},
                                     [](const sqlite::Row& row) { return row.get_text(0); });
  if (!file_name) return std::unexpected(std::move(file_name.error()));
  if (!*file_name) return fail_message(fmt::format("media item {} not found", media_id));
  if (!is_image(**file_name))
    return fail_message(fmt::format("A portrait must be a picture ({}).", picture_list()));
  return {};
}

// The column numbers follow the select list of PORTRAIT_OF. NULL guid and edits become empty
// strings, and the person's id comes from the caller since the query does not return it.
Result<PersonPortrait> portrait_from_row(std::int64_t person_id, const sqlite::Row& row) {
  PersonPortrait portrait;
  portrait.person_id = person_id;
  std::optional<std::string> guid;
  std::optional<std::string> edits;
  std::int64_t is_private = 0;
  KVR_READ(portrait.media_id, row.get_int64(0));
  KVR_READ(portrait.file_name, row.get_text(1));
  KVR_READ(guid, row.get_optional_text(2));
  KVR_READ(edits, row.get_optional_text(3));
  KVR_READ(is_private, row.get_int64(4));
  portrait.guid = guid.value_or("");
  portrait.edits = edits.value_or("");
  portrait.is_private = is_private != 0;
  return portrait;
}

}  // namespace

// Only the name is folded to lower case, and only its ASCII letters, so the entries of
// PICTURE_EXTENSIONS must be lower case to match.
bool is_image(std::string_view file_name) {
  std::string folded(file_name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::string_view extension : PICTURE_EXTENSIONS) {
    // Keeps the subtractions below from going under zero. The dot sits just before the extension,
    // so with three letters a name needs at least four characters.
    if (folded.size() <= extension.size()) continue;
    const std::string_view tail = std::string_view(folded).substr(folded.size() - extension.size());
    if (tail == extension && folded[folded.size() - extension.size() - 1] == '.') return true;
  }
  return false;
}

Result<void> mark(sqlite::Connection& db, std::int64_t person_id,
                  std::optional<std::int64_t> media_id) {
  // The savepoint makes the steps one unit: if linking or flagging fails, the person does not lose
  // the old portrait.
  return in_savepoint(db, "portrait", [&]() -> Result<void> {
    KVR_TRY(
        db.execute("UPDATE media_link SET portrait = 0\n"
                   "WHERE target_kind = 'person' AND target_id = ?1 AND portrait = 1",
                   {person_id}));
    if (!media_id) return {};
    // The new link is inserted without the flag, and the UPDATE after it sets the flag for a new
    // link and an existing one alike.
    KVR_TRY(
        db.execute("INSERT OR IGNORE INTO media_link(media_item_id, target_kind, target_id) "
                   "VALUES(?1, 'person', ?2)",
                   {*media_id, person_id}));
    KVR_TRY(
        db.execute("UPDATE media_link SET portrait = 1\n"
                   "WHERE media_item_id = ?1 AND target_kind = 'person' AND target_id = ?2",
                   {*media_id, person_id}));
    return {};
  });
}

// The person and the picture are checked before the edit begins. Without a media id there is no
// picture to check, and the edit just clears the flag.
Result<void> set_portrait(Store& store, std::int64_t person_id,
                          std::optional<std::int64_t> media_id) {
  auto& db = connection(store);
  KVR_TRY(workflows::validate_target(db, {kvr_core::model::LinkTargetKind::Person, person_id}));
  if (media_id) KVR_TRY(check_picture(db, *media_id));
  // Covers all media links of the person, since the flag is cleared on one link and set on
  // another.
  const Scope scope = [person_id](sqlite::Connection& c) {
    return workflows::snapshot(c, "media_link", "target_kind='person' AND target_id=?1",
                               {person_id});
  };
  return workspace_edit(store, media_id ? "Set portrait" : "Remove portrait", scope,
                        [&](sqlite::Connection& c) { return mark(c, person_id, media_id); });
}

// Returns the item it has just made the portrait. An empty result means either that the person
// already had one or that no linked item is a picture. It opens no workspace_edit, so the caller
// must already be inside an edit or an import.
Result<std::optional<std::int64_t>> assign_default(Store& store, std::int64_t person_id) {
  auto& db = connection(store);
  auto has_one = db.query_int64(
      "SELECT EXISTS(SELECT 1 FROM media_link WHERE target_kind='person' AND target_id=?1 "
      "AND portrait=1)",
      {person_id});
  if (!has_one) return std::unexpected(std::move(has_one.error()));
  if (*has_one != 0) return std::optional<std::int64_t>();
  std::optional<std::int64_t> chosen;
  KVR_TRY(db.query(LIST_LINKED_ITEMS, {person_id}, [&](const sqlite::Row& row) -> Result<void> {
    // The query goes on over the remaining rows; this keeps the first picture found.
    if (chosen) return {};
    std::int64_t id = 0;
    std::string file_name;
    KVR_READ(id, row.get_int64(0));
    KVR_READ(file_name, row.get_text(1));
    if (is_image(file_name)) chosen = id;
    return {};
  }));
  if (chosen) KVR_TRY(mark(db, person_id, chosen));
  return chosen;
}

// Follows the order of person_ids, but skips repeated ids and people without a visible portrait.
// Given 5, 5, 8 where 8 has none, it returns one entry, so match results by person_id and not by
// position.
Result<std::vector<PersonPortrait>> portraits_with(Store& store,
                                                   std::span<const std::int64_t> person_ids,
                                                   bool include_private) {
  auto& db = connection(store);
  std::vector<PersonPortrait> portraits;
  std::set<std::int64_t> seen;
  for (std::int64_t person_id : person_ids) {
    if (!seen.insert(person_id).second) continue;
    bool taken = false;
    KVR_TRY(db.query(PORTRAIT_OF, {person_id, include_private ? 1 : 0},
                     [&](const sqlite::Row& row) -> Result<void> {
                       // Keeps one entry per person even if several links carry the flag.
                       if (taken) return {};
                       auto portrait = portrait_from_row(person_id, row);
                       if (!portrait) return std::unexpected(std::move(portrait.error()));
                       portraits.push_back(std::move(*portrait));
                       taken = true;
                       return {};
                     }));
  }
  return portraits;
}

// The key in the JSON is "private", while the member is is_private.
constexpr auto PERSON_PORTRAIT_FIELDS = kvr_core::json::record<PersonPortrait>(
    "struct PersonPortrait", kvr_core::json::field("person_id", &PersonPortrait::person_id),
    kvr_core::json::field("media_id", &PersonPortrait::media_id),
    kvr_core::json::field("file_name", &PersonPortrait::file_name),
    kvr_core::json::field("guid", &PersonPortrait::guid),
    kvr_core::json::field("edits", &PersonPortrait::edits),
    kvr_core::json::field("private", &PersonPortrait::is_private));

void append_json(std::string& out, const PersonPortrait& portrait) {
  PERSON_PORTRAIT_FIELDS.write(out, portrait);
}

}  // namespace kvr_store::portraits
