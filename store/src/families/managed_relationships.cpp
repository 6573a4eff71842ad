// The Manage Relationships dialog's store side: every couple or parent link of one type, and
// changing the type or status of the chosen ones in one step; and the review of parent links
// whose natures may sit on the wrong side.
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kvr_store::relationships {

namespace {

struct ParentLink {
  std::int64_t child = 0;
  std::int64_t couple = 0;
  std::optional<std::int64_t> person1;
  std::optional<std::int64_t> person2;
  std::string father_nature;
  std::string mother_nature;
};

// A partner's label as spouse lists show it, from the name read with the couple.
std::string partner_label(std::optional<std::string> name) {
  // A missing name and a blank one get the same label, so a couple whose partner has no person row
  // is still listed. The name is a by-value parameter, which lets it be moved out.
  if (!name || kvr_core::unicode::is_blank(*name)) return "[No Spouse Entered]";
  return std::move(*name);
}

// The couples with both partners, by id, read with their partners' names in one statement
// rather than one lookup a partner.
Result<std::vector<ManagedRelationship>> couple_rows(Store& store, std::string_view rel_type,
                                                     const std::optional<std::string>& status) {
  std::vector<ManagedRelationship> rows;
  KVR_TRY(connection(store).query(
      "SELECT r.id, r.nature, r.status, p1.display_name, p2.display_name FROM relationship r\n"
      "  LEFT JOIN person p1 ON p1.id = r.person1_id LEFT JOIN person p2 ON p2.id = r.person2_id\n"
      "  WHERE r.person1_id IS NOT NULL AND r.person2_id IS NOT NULL ORDER BY r.id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto id = KVR_TRY(row.get_int64(0));
        const auto nature = KVR_TRY(row.get_optional_text(1));
        const auto stored_status = KVR_TRY(row.get_optional_text(2));
        // The filter runs here and not in the SQL because it compares normalised codes, while the
        // table may hold other spellings or NULL. The status also feeds into the type. An absent
        // `status` filter accepts every status.
        std::string type = couple_type(nature.value_or(""), stored_status.value_or(""));
        std::string code = couple_status(stored_status.value_or(""));
        if (type != rel_type || (status && code != *status)) return {};
        rows.push_back({CoupleKey{id}, partner_label(KVR_TRY(row.get_optional_text(3))),
                        partner_label(KVR_TRY(row.get_optional_text(4))), std::move(type),
                        std::move(code)});
        return {};
      }));
  return rows;
}

// One link can give two rows, one for each parent, and each side is matched by its own nature. A
// link with only its father side of the wanted type therefore yields just that row. The links are
// collected first, and the people are looked up after the query has finished.
Result<std::vector<ManagedRelationship>> parent_link_rows(Store& store, std::string_view rel_type) {
  std::vector<ParentLink> links;
  KVR_TRY(connection(store).query(
      "SELECT cl.child_id, cl.relationship_id, r.person1_id, r.person2_id,\n"
      "  cl.father_nature, cl.mother_nature\n"
      "  FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id\n"
      "  ORDER BY cl.id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        ParentLink link;
        KVR_READ(link.child, row.get_int64(0));
        KVR_READ(link.couple, row.get_int64(1));
        KVR_READ(link.person1, row.get_optional_int64(2));
        KVR_READ(link.person2, row.get_optional_int64(3));
        KVR_READ(link.father_nature, row.get_text(4));
        KVR_READ(link.mother_nature, row.get_text(5));
        links.push_back(std::move(link));
        return {};
      }));
  std::vector<ManagedRelationship> rows;
  for (const ParentLink& link : links) {
    const auto child = store.person_summary(link.child);
    if (!child) continue;
    // Skips an empty place or a parent without a summary, so the other side of the link can still
    // be listed. The side's name goes into the key, since couple and child alone would not tell
    // the two rows apart; apply later uses it to pick the column.
    const auto add_side = [&](std::optional<std::int64_t> parent, const std::string& nature,
                              const char* side) {
      if (!parent) return;
      const auto summary = store.person_summary(*parent);
      if (!summary) return;
      std::string type = child_type(nature);
      if (type != rel_type) return;
      rows.push_back({ParentChildKey{link.couple, link.child, side}, summary->display_name,
                      child->display_name, std::move(type), std::nullopt});
    };
    add_side(link.person1, link.father_nature, "father");
    add_side(link.person2, link.mother_nature, "mother");
  }
  return rows;
}

// An empty text counts as "no change", the same as an absent one, so it can never overwrite a
// stored value.
std::optional<std::string> given(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

Result<std::vector<ManagedRelationship>> list(Store& store, RelationshipGroup group,
                                              std::string_view rel_type,
                                              const std::optional<std::string>& status) {
  // The status filter reaches only the couple rows; for parent links it has no effect.
  auto rows = KVR_TRY(group == RelationshipGroup::Couple ? couple_rows(store, rel_type, status)
                                                         : parent_link_rows(store, rel_type));
  struct Keyed {
    std::string first;
    std::string second;
    ManagedRelationship row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  // Lowercase names are worked out once per row instead of in every comparison. The braces
  // evaluate from left to right, so both names are read before the row is moved away; the order of
  // these three members matters.
  for (auto& row : rows)
    keyed.push_back({kvr_core::unicode::to_lower(row.person1),
                     kvr_core::unicode::to_lower(row.person2), std::move(row)});
  // A stable sort keeps rows with equal names in the order they were read: by couple id, or by
  // link id with the father side before the mother side.
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    return std::tie(a.first, a.second) < std::tie(b.first, b.second);
  });
  rows.clear();
  for (auto& entry : keyed) rows.push_back(std::move(entry.row));
  return rows;
}

// Checks every key and value before the edit starts, so one bad entry refuses the whole batch with
// nothing written. The result is the number of rows changed, which can be lower than the number of
// keys.
Result<std::int64_t> apply(Store& store, const std::vector<RelationshipKey>& keys,
                           const std::optional<std::string>& rel_type,
                           const std::optional<std::string>& status) {
  const auto type = given(rel_type);
  const auto new_status = given(status);
  if (!type && !new_status) return 0;
  std::vector<std::int64_t> couples;
  std::vector<ParentChildKey> links;
  for (const RelationshipKey& key : keys) {
    if (const auto* couple = std::get_if<CoupleKey>(&key)) {
      couples.push_back(couple->relationship_id);
      continue;
    }
    const auto& link = std::get<ParentChildKey>(key);
    // The side has to be settled here, because the update below treats anything other than
    // "mother" as the father side.
    if (link.side != "father" && link.side != "mother")
      return fail_message("Choose the first or second parent link explicitly.");
    // The type is passed in the father's position whichever side is meant, which puts it through
    // the nature check once. When only a status is given, no nature is passed.
    KVR_TRY(store.check_child_link(link.child_id, link.relationship_id, type, std::nullopt,
                                   std::nullopt));
    links.push_back(link);
  }
  if (!couples.empty()) {
    // The normalisers give back a text unchanged exactly when it is one of their codes.
    if (type && couple_type(*type, "") != *type)
      return fail_message(fmt::format("{} is not a couple relationship type", *type));
    // A status is checked only when couples were chosen, as parent links have none to change.
    if (new_status && couple_status(*new_status) != *new_status)
      return fail_message(fmt::format("{} is not a relationship status", *new_status));
  }
  // Gathers each couple once, whether chosen itself or reached through a link. Couple 7 with links
  // in couples 7 and 4 gives the ids 4 and 7.
  std::set<std::int64_t> touched(couples.begin(), couples.end());
  for (const auto& link : links) touched.insert(link.relationship_id);
  const std::string ids =
      sqlite::json_list(std::vector<std::int64_t>(touched.begin(), touched.end()));
  // Captures the id list by value, so the scope does not depend on this function's locals. It
  // takes in the couple rows and all their child links, which is wider than the rows being changed
  // but covers every row the edit below can touch.
  const Scope scope = [ids](sqlite::Connection& db) -> Result<RowImages> {
    auto images = KVR_TRY(
        workflows::snapshot(db, "relationship", "id IN (SELECT value FROM json_each(?1))", {ids}));
    history::merge_images(
        images,
        KVR_TRY(workflows::snapshot(
            db, "child_link", "relationship_id IN (SELECT value FROM json_each(?1))", {ids})));
    return images;
  };
  return workspace_edit(
      store, keys.size() == 1 ? "Change relationship" : "Change relationships", scope,
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        // An absent value is bound as NULL, and COALESCE then keeps the stored column: a change of
        // status alone leaves the nature as it was. The null-safe IS NOT leaves out rows that
        // already have the wanted values, so a couple listed twice is counted once and an
        // unchanged one keeps its updated_at.
        std::int64_t changed = 0;
        for (std::int64_t couple : couples)
          changed += KVR_TRY(db.execute(
              "UPDATE relationship SET nature = COALESCE(?2, nature), status = COALESCE(?3, "
              "status),\n"
              "  updated_at = datetime('now')\n"
              "  WHERE id = ?1 AND (nature IS NOT COALESCE(?2, nature) OR status IS NOT "
              "COALESCE(?3, status))",
              {couple, type, new_status}));
        // From here on only a type matters. With a status alone, any parent links among the keys
        // are left as they are.
        if (!type) return changed;
        for (const auto& link : links)
          changed += KVR_TRY(db.execute(
              link.side == "mother"
                  ? "UPDATE child_link SET mother_nature = ?3\n"
                    "  WHERE relationship_id = ?1 AND child_id = ?2 AND mother_nature IS NOT ?3"
                  : "UPDATE child_link SET father_nature = ?3\n"
                    "  WHERE relationship_id = ?1 AND child_id = ?2 AND father_nature IS NOT ?3",
              {link.relationship_id, link.child_id, *type}));
        return changed;
      });
}

// The candidates come from a JSON list stored in a setting. Each must still match a link by link
// id, child and couple together, so an entry whose link was removed or now joins others drops out.
// Links whose two natures have become equal, or that were marked as reviewed, are left out too.
// Without a child id the whole store is covered.
Result<std::vector<ParentNatureAmbiguity>> parent_nature_ambiguities(
    Store& store, std::optional<std::int64_t> child_id) {
  std::vector<ParentNatureAmbiguity> items;
  KVR_TRY(connection(store).query(
      "SELECT cl.child_id, cl.relationship_id, cl.father_nature, cl.mother_nature\n"
      "  FROM setting s, json_each(s.value, '$.candidates') c\n"
      "  JOIN child_link cl ON cl.id=json_extract(c.value,'$.id')\n"
      "  AND cl.child_id=json_extract(c.value,'$.child_id')\n"
      "  AND cl.relationship_id=json_extract(c.value,'$.relationship_id')\n"
      "  WHERE s.name=?1 AND (?2 IS NULL OR cl.child_id=?2)\n"
      "  AND cl.father_nature<>cl.mother_nature\n"
      "  AND NOT EXISTS(SELECT 1 FROM setting d WHERE "
      "d.name='genealogy:parent-nature-reviewed:'||cl.id)\n"
      "  ORDER BY cl.child_id,cl.relationship_id",
      {std::string(PARENT_NATURE_UPGRADE_SETTING), child_id},
      [&](const sqlite::Row& row) -> Result<void> {
        ParentNatureAmbiguity item;
        KVR_READ(item.child_id, row.get_int64(0));
        KVR_READ(item.relationship_id, row.get_int64(1));
        KVR_READ(item.father_nature, row.get_text(2));
        KVR_READ(item.mother_nature, row.get_text(3));
        items.push_back(std::move(item));
        return {};
      }));
  return items;
}

Result<void> mark_parent_nature_reviewed(Store& store, std::int64_t child_id,
                                         std::int64_t couple_id) {
  // The link is checked before its id is read, since the query after it expects a row.
  KVR_TRY(store.check_child_link(child_id, couple_id, std::nullopt, std::nullopt, std::nullopt));
  const auto link =
      KVR_TRY(connection(store).query_int64("SELECT id FROM child_link WHERE child_id=?1 AND "
                                            "relationship_id=?2",
                                            {child_id, couple_id}));
  // The name must agree with the one parent_nature_ambiguities builds in SQL. Link 12 gives
  // "genealogy:parent-nature-reviewed:12", which takes that link off the list.
  const std::string name = fmt::format("genealogy:parent-nature-reviewed:{}", link);
  return workspace_edit(
      store, "Mark parent types as reviewed",
      [name](sqlite::Connection& db) {
        return workflows::snapshot(db, "setting", "name=?1", {name});
      },
      [&](sqlite::Connection& db) -> Result<void> {
        // Marking the same link again rewrites the row instead of failing on the existing name.
        // The list of ambiguities tests only that the row exists, not what its value is.
        KVR_TRY(db.execute(
            "INSERT INTO setting(name, value) VALUES(?1,?2) ON CONFLICT(name) DO UPDATE SET "
            "value=?2",
            {name, std::string("true")}));
        return {};
      });
}

}  // namespace kvr_store::relationships
