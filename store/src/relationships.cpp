#include "kvr_store/relationships.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "kvr_core/unicode.hpp"
#include "kvr_store/store.hpp"
#include "savepoint.hpp"

namespace kvr_store::relationships {

namespace {

constexpr std::array<std::string_view, 7> COUPLE_TYPES = {"spouse",  "partner", "friend", "single",
                                                          "private", "other",   "unknown"};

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

Result<void> search_parent_natures(Store& store) {
  auto& db = store.db();
  // Presence alone marks the search as done; reading the value would make a row holding NULL
  // fail every open of the tree.
  auto existing = KVR_TRY(db.query_int64("SELECT EXISTS(SELECT 1 FROM setting WHERE name=?1)",
                                         {PARENT_NATURE_UPGRADE_SETTING}));
  if (existing != 0) return {};
  auto seq = KVR_TRY(db.query_int64("SELECT COALESCE(MAX(seq),0) FROM op_history"));
  auto now = KVR_TRY(db.query_text("SELECT datetime('now')"));
  nlohmann::json candidates = nlohmann::json::array();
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

}  // namespace

std::string couple_type(std::string_view nature, std::string_view status) {
  const std::string code = folded(nature);
  for (std::string_view type : COUPLE_TYPES)
    if (code == type) return code;
  if (folded(status) == "partnered") return "partner";
  return "spouse";
}

Result<std::int64_t> marriage_count(Store& store) {
  std::int64_t count = 0;
  KVR_TRY(
      store.db().query("SELECT nature, status FROM relationship "
                       "WHERE person1_id IS NOT NULL AND person2_id IS NOT NULL",
                       {}, [&](const sqlite::Row& row) -> Result<void> {
                         auto nature = KVR_TRY(row.get_text(0));
                         auto status = KVR_TRY(row.get_text(1));
                         if (couple_type(nature, status) == "spouse") ++count;
                         return {};
                       }));
  return count;
}

Result<void> upgrade_parent_natures(Store& store) {
  return in_savepoint(store.db(), "genealogy_edit", [&] { return search_parent_natures(store); });
}

}  // namespace kvr_store::relationships
