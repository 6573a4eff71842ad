// Merging a duplicate place into the kept one, and taking a merge back later while nothing it
// touched has changed since.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "places/place_rows.hpp"
#include "places/places_db.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Place;

// The one parameter is JSON array text as built by id_array; [] selects no rows.
constexpr sqlite::Clause BY_IDS = "id IN (SELECT value FROM json_each(?1))";
// The only tables a merge images; a stored image naming any other is not looked up.
constexpr std::array<std::string_view, 4> MERGE_TABLES = {"fact", "place", "task", "web_link"};

// The ids a merge moves, fixed before it begins so that both images cover the same rows.
struct MergeIds {
  std::int64_t keep = 0;
  std::int64_t duplicate = 0;
  // This and the next two hold JSON array text such as [4,9], ready to bind to BY_IDS.
  std::string facts;
  std::string tasks;
  std::string web_links;
};

// Rows with ids 9, 4 and 9 give [4,9]. Repeats do occur, as current_scope passes the rows of both
// images together. Rows without an integer id are skipped, and the sort must come first because
// unique drops only neighbouring equals.
std::string id_array(const std::vector<RowImage>& rows) {
  std::vector<std::int64_t> ids;
  for (const RowImage& row : rows)
    if (const auto id = row.find("id"); id != row.end() && id->is_number_integer())
      ids.push_back(id->get<std::int64_t>());
  std::ranges::sort(ids);
  const auto repeats = std::ranges::unique(ids);
  ids.erase(repeats.begin(), repeats.end());
  return nlohmann::json(ids).dump();
}

// Facts are chosen by their fixed ids and not by place_id: once moved they carry the kept place's
// id, and a query for the duplicate's would find none. The place clause matches two rows before
// the merge and one after it.
Result<RowImages> merge_scope(sqlite::Connection& db, const MergeIds& ids) {
  auto images =
      KVR_TRY(workflows::snapshot(db, "place", "id IN (?1,?2)", {ids.keep, ids.duplicate}));
  history::merge_images(images, KVR_TRY(workflows::snapshot(db, "fact", BY_IDS, {ids.facts})));
  // Tasks and web links appear only when the duplicate had some.
  for (const auto& [table, list] : {std::pair{"task", &ids.tasks}, {"web_link", &ids.web_links}}) {
    auto rows = KVR_TRY(history::dump_where(db, table, BY_IDS, {*list}));
    if (!rows.empty()) images.emplace(table, std::move(rows));
  }
  return images;
}

// True only for a complete, finite pair within range, so a stored pair that is half empty or out
// of range counts as no location.
bool usable_pair(const Place& place) {
  return place.latitude && place.longitude && std::isfinite(*place.latitude) &&
         std::isfinite(*place.longitude) && std::abs(*place.latitude) <= 90 &&
         std::abs(*place.longitude) <= 180;
}

Result<Place> read_place(sqlite::Connection& db, std::int64_t id) {
  return db.query_row<Place>(
      "SELECT id,name,display_name,latitude,longitude,hierarchy_json,country_code,"
      "alternate_names_json FROM place WHERE id=?1",
      {id}, [](const sqlite::Row& row) -> Result<Place> { return row_to_place(row); });
}

Result<std::vector<std::string>> alternate_names(sqlite::Connection& db, std::int64_t id) {
  auto text = KVR_TRY(
      db.query_text("SELECT COALESCE(alternate_names_json,'[]') FROM place WHERE id=?1", {id}));
  return place_rows::text_list(text);
}

// Moves everything of value from the duplicate to the kept place and deletes the duplicate last,
// when its name and alternate names have been read and its facts and attachments point elsewhere.
Result<void> fold_into_kept(sqlite::Connection& db, std::int64_t keep, std::int64_t duplicate) {
  const Place kept = KVR_TRY(read_place(db, keep));
  const Place merged = KVR_TRY(read_place(db, duplicate));
  // Coordinates are taken as a pair from one place, never mixed. The kept place wins unless its
  // pair is unusable and the duplicate's is usable: a kept latitude of 91 gives way to a duplicate
  // at 59.9, 10.7, but stays if the duplicate has no usable pair either.
  const Place& located = usable_pair(kept) || !usable_pair(merged) ? kept : merged;
  // A blank code counts as missing, in which case the duplicate's value is taken, even if that is
  // NULL.
  const bool kept_has_country =
      kept.country_code && !kvr_core::unicode::trim(*kept.country_code).empty();
  KVR_TRY(db.execute(
      "UPDATE place SET latitude=?1,longitude=?2,country_code=?3,updated_at=datetime('now') "
      "WHERE id=?4",
      {place_rows::real(located.latitude), place_rows::real(located.longitude),
       kept_has_country ? kept.country_code : merged.country_code, keep}));

  const std::string merged_name =
      KVR_TRY(db.query_text("SELECT name FROM place WHERE id=?1", {duplicate}));
  std::vector<std::string> names = KVR_TRY(alternate_names(db, keep));
  std::ranges::move(KVR_TRY(alternate_names(db, duplicate)), std::back_inserter(names));
  // The duplicate's own name joins the alternates, so it is still recorded once its row is
  // deleted.
  names.push_back(merged_name);
  // Sorting lets unique remove all repeats, at the price of the order of entry: alternates C and
  // A, with a duplicate named B that lists A, end up as A, B, C.
  std::ranges::sort(names);
  const auto repeats = std::ranges::unique(names);
  names.erase(repeats.begin(), repeats.end());
  KVR_TRY(db.execute("UPDATE place SET alternate_names_json=?1 WHERE id=?2",
                     {place_rows::json_list(names), keep}));

  KVR_TRY(db.execute("UPDATE fact SET place_id=?1 WHERE place_id=?2", {keep, duplicate}));
  KVR_TRY(attachments::retarget_attached(db, {LinkTargetKind::Place, duplicate},
                                         {LinkTargetKind::Place, keep},
                                         attachments::TASKS_AND_WEB_LINKS));
  KVR_TRY(db.execute("DELETE FROM place WHERE id=?1", {duplicate}));
  return {};
}

// The text is parsed twice. The first pass reports broken JSON with its own message; its value is
// then needed only to say what type was found when the second pass rejects the shape.
Result<RowImages> parse_images(const std::string& text) {
  auto value = kvr_core::json::parse(text);
  if (!value) return fail_message(value.error().message());
  auto images = history::parse_row_images(text);
  if (!images)
    return fail_message(kvr_core::json::invalid_type(*value, "a map of table rows").message());
  return std::move(*images);
}

// Members of `expected` all equal in `current` (members only `current` has are not compared).
bool keeps_members(const RowImage& expected, const RowImage& current) {
  if (!expected.is_object() || !current.is_object()) return expected == current;
  for (const auto& [key, value] : expected.items()) {
    const auto found = current.find(key);
    // A member missing from `current` counts as a change, even where the expected value is null.
    if (found == current.end() || !(*found == value)) return false;
  }
  return true;
}

// A row that is no object, or has no id, gives null, so two such rows match on id and only their
// members tell them apart.
RowImage id_of(const RowImage& row) {
  if (!row.is_object()) return nullptr;
  const auto found = row.find("id");
  return found == row.end() ? RowImage() : *found;
}

}  // namespace

namespace workflows {

// Fixes the ids of all affected rows first, then runs the merge as one edit whose scope and body
// both rely on them.
Result<void> merge_places(Store& store, std::int64_t keep, std::int64_t duplicate) {
  // Has to come before the count below, which would find one row for a place paired with itself
  // and wrongly report a missing place.
  if (keep == duplicate) return fail_message("Select two different places");
  auto& db = connection(store);
  if (KVR_TRY(
          db.query_int64("SELECT COUNT(*) FROM place WHERE id IN (?1,?2)", {keep, duplicate})) != 2)
    return fail_message("Both places must exist");
  MergeIds ids{keep, duplicate, "", "", ""};
  ids.facts = id_array(KVR_TRY(history::dump_where(db, "fact", "place_id=?1", {duplicate})));
  const LinkTarget target{LinkTargetKind::Place, duplicate};
  auto attached = KVR_TRY(
      attachments::snapshot_attached(db, std::span(&target, 1), attachments::TASKS_AND_WEB_LINKS));
  // Indexing creates an empty list when the duplicate has no rows of that kind, which turns into
  // [] and later matches nothing.
  ids.tasks = id_array(attached["task"]);
  ids.web_links = id_array(attached["web_link"]);
  return workspace_edit(
      store, places::MERGE_LABEL,
      [&ids](sqlite::Connection& conn) { return merge_scope(conn, ids); },
      [&](sqlite::Connection& conn) { return fold_into_kept(conn, keep, duplicate); });
}

}  // namespace workflows

namespace places {

// Reads the two stored images of one merge. Only an entry that is still applied counts, so a merge
// that has been undone cannot be read here.
Result<MergeImages> merge_images(sqlite::Connection& db, std::int64_t seq) {
  using Texts = std::pair<std::string, std::string>;
  // merge_places records its edit under places::MERGE_LABEL; the literal in this query and the one
  // in available_merges find merges only while they equal that label.
  auto texts = KVR_TRY(db.query_row<Texts>(
      "SELECT before_json,after_json FROM op_history WHERE seq=?1 AND applied=1 AND "
      "label='Merge places'",
      {seq}, [](const sqlite::Row& row) -> Result<Texts> {
        Texts read;
        KVR_READ(read.first, row.get_text(0));
        KVR_READ(read.second, row.get_text(1));
        return read;
      }));
  MergeImages images;
  KVR_READ(images.before, parse_images(texts.first));
  KVR_READ(images.after, parse_images(texts.second));
  return images;
}

// Reads the present state of every row named in either image. With places 3 and 7 before and only
// 3 after, it asks for [3,7], so a place 7 that exists again is noticed.
Result<RowImages> current_scope(sqlite::Connection& db, const RowImages& before,
                                const RowImages& after) {
  RowImages current;
  for (std::string_view table : MERGE_TABLES) {
    std::vector<RowImage> rows;
    for (const RowImages* side : {&before, &after})
      if (const auto found = side->find(std::string(table)); found != side->end())
        rows.insert(rows.end(), found->second.begin(), found->second.end());
    // A table found in neither image gets no entry, while one found in either gets an entry even
    // if none of its rows exist now. merge_unchanged relies on this difference.
    if (!before.contains(std::string(table)) && !after.contains(std::string(table))) continue;
    current.emplace(std::string(table),
                    KVR_TRY(history::dump_where(db, table, BY_IDS, {id_array(rows)})));
  }
  return current;
}

// Compares the rows as they are now with the image taken after the merge. Facts added to the kept
// place later are in neither image, so they do not count as a change.
Result<bool> merge_unchanged(sqlite::Connection& db, const RowImages& before,
                             const RowImages& after) {
  const RowImages current = KVR_TRY(current_scope(db, before, after));
  for (const auto& [table, rows] : current) {
    const auto found = after.find(table);
    const std::vector<RowImage> none;
    const std::vector<RowImage>& left = found == after.end() ? none : found->second;
    // The loop below looks only at rows that exist now, so a row deleted since the merge shows up
    // only through this count. A table present only in `before` must have no rows left.
    if (rows.size() != left.size()) return false;
    for (const RowImage& row : rows) {
      const bool partnered = std::ranges::any_of(left, [&](const RowImage& image) {
        return id_of(image) == id_of(row) && keeps_members(image, row);
      });
      if (!partnered) return false;
    }
  }
  // Also gives false for an `after` image that names a table outside MERGE_TABLES, since
  // current_scope never reads one.
  return std::ranges::all_of(after,
                             [&](const auto& table) { return current.contains(table.first); });
}

// Unmerging restores the names in the `before` image, so another place that now has one of them
// under a different id would end up sharing it. Returns the message for the first clash found, or
// an empty optional; rows without an integer id or a text name are passed over.
Result<std::optional<std::string>> merge_name_clash(sqlite::Connection& db,
                                                    const RowImages& before) {
  const auto places = before.find("place");
  if (places == before.end()) return std::optional<std::string>();
  for (const RowImage& row : places->second) {
    if (!row.is_object()) continue;
    const auto id = row.find("id");
    const auto name = row.find("name");
    if (id == row.end() || !id->is_number_integer() || name == row.end() || !name->is_string())
      continue;
    const auto other = KVR_TRY(db.query_optional<std::int64_t>(
        "SELECT id FROM place WHERE name=?1 AND id<>?2",
        {name->get_ref<const std::string&>(), id->get<std::int64_t>()},
        [](const sqlite::Row& found) { return found.get_int64(0); }));
    if (other)
      return std::optional(fmt::format(
          "\u201c{}\u201d has been entered again as a new place since the merge. Rename the new "
          "place to an unused name, then unmerge. Its facts will remain with the renamed place.",
          name->get_ref<const std::string&>()));
  }
  return std::optional<std::string>();
}

// Lists the merges that can still be taken back, newest first. One whose rows have changed is left
// out, while one stopped only by a name clash stays in the list with the reason attached, as the
// user can clear it by renaming. An entry that cannot be read fails the whole call.
Result<std::vector<Merge>> available_merges(Store& store) {
  auto& db = connection(store);
  std::vector<std::int64_t> seqs;
  KVR_TRY(
      db.query("SELECT seq FROM op_history WHERE applied=1 AND label='Merge places' "
               "ORDER BY seq DESC",
               {}, [&](const sqlite::Row& row) -> Result<void> {
                 seqs.push_back(KVR_TRY(row.get_int64(0)));
                 return {};
               }));
  std::vector<Merge> merges;
  for (const std::int64_t seq : seqs) {
    const MergeImages images = KVR_TRY(merge_images(db, seq));
    if (!KVR_TRY(merge_unchanged(db, images.before, images.after))) continue;
    Merge merge{seq, "", KVR_TRY(merge_name_clash(db, images.before))};
    if (const auto places = images.before.find("place"); places != images.before.end())
      for (const RowImage& row : places->second)
        if (row.is_object() && row.contains("name") && row["name"].is_string())
          merge.label += (merge.label.empty() ? "" : " / ") + row["name"].get<std::string>();
    merges.push_back(std::move(merge));
  }
  return merges;
}

// Repeats the checks of available_merges, because the tree may have changed since that list was
// read.
Result<void> unmerge(Store& store, std::int64_t seq) {
  auto& db = connection(store);
  const MergeImages images = KVR_TRY(merge_images(db, seq));
  if (!KVR_TRY(merge_unchanged(db, images.before, images.after)))
    return fail_message("Merged places or facts changed; undo later edits before unmerging.");
  if (auto clash = KVR_TRY(merge_name_clash(db, images.before))) return fail_message(*clash);
  // Replaying against the current rows updates the moved rows in place, so facts added to the
  // kept place after the merge keep their place.
  return workspace_edit(
      store, "Unmerge places",
      [&](sqlite::Connection& conn) { return current_scope(conn, images.before, images.after); },
      [&](sqlite::Connection& conn) -> Result<void> {
        // Read again inside the edit, so that apply_side starts from the rows as they stand when
        // the change is made.
        const RowImages current = KVR_TRY(current_scope(conn, images.before, images.after));
        return history::apply_side(conn, images.before, current);
      });
}

}  // namespace places

}  // namespace kvr_store

namespace kvr_store::places {

constexpr auto MERGE_FIELDS =
    kvr_core::json::record<Merge>("struct Merge", kvr_core::json::field("seq", &Merge::seq),
                                  kvr_core::json::field("label", &Merge::label),
                                  kvr_core::json::field("blocked", &Merge::blocked));

void append_json(std::string& out, const Merge& merge) { MERGE_FIELDS.write(out, merge); }

}  // namespace kvr_store::places
