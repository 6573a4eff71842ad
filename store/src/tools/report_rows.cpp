/*
 * Turns rows of the store's tables into the structs and maps that reports on a tree are built
 * from. A function runs a fixed SELECT through each_row, whose callback reads the columns by
 * position, so a column list and the indexes below it must change together. Where living people
 * can be hidden, the caller's hide_living flag picks between two texts of the query; the hiding
 * one reads temporary tables of the same connection, so privacy has to be applied first. Private
 * flags are handed on in the results and filter nothing here.
 */
#include "kvr_store/tools/report_rows.hpp"

#include <fmt/format.h>

#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::report_rows {

namespace {

namespace model = kvr_core::model;
using sqlite::Row;

template <typename F>
Result<void> each_row(Store& store, std::string_view sql, F&& on_row) {
  return connection(store).query(sql, {}, std::forward<F>(on_row));
}

// What a privatized tree keeps of its living people in a report: the records that hold none
// of their notes, citations or media links. The temporary tables exist while privacy is
// applied, which is whenever anybody counts as living.
constexpr std::string_view HIDDEN_TARGET =
    "(target_kind = 'person' AND target_id IN (SELECT id FROM temp.privatized_living)) OR "
    "(target_kind = 'relationship' AND target_id IN (SELECT id FROM "
    "temp.privatized_relationship)) OR (target_kind = 'fact' AND target_id IN (SELECT id FROM "
    "main.fact EXCEPT SELECT id FROM fact))";

// The LEFT JOIN keeps a citation that has no master source, with a NULL title, while a link whose
// citation is gone drops out through the inner JOIN. Sorting by target_id puts the citations of
// one fact next to each other.
constexpr std::string_view FACT_CITATIONS =
    "SELECT l.target_id, ms.title, c.page_number, l.certainty FROM citation_link l JOIN citation "
    "c ON c.id = l.citation_id LEFT JOIN master_source ms ON ms.id = c.master_source_id WHERE "
    "l.target_kind = 'fact' ORDER BY l.target_id, c.id";
// The bare name fact matters: SQLite looks among the temporary objects first, so a temporary fact
// that stands in front of main.fact limits the links to the facts it still shows. Writing
// main.fact here would bring the hidden ones back.
constexpr std::string_view VISIBLE_FACT_CITATIONS =
    "SELECT l.target_id, ms.title, c.page_number, l.certainty FROM citation_link l JOIN citation "
    "c ON c.id = l.citation_id LEFT JOIN master_source ms ON ms.id = c.master_source_id WHERE "
    "l.target_kind = 'fact' AND l.target_id IN (SELECT id FROM fact) ORDER BY l.target_id, c.id";

// A query over links or notes, without those of living people in a privatized tree.
struct Visible {
  std::string all;
  std::string privatized;
  // The condition is appended as the WHERE clause, so select must not have one of its own. It
  // names target_kind and target_id without an alias, which works only while the joined tables
  // offer one column of each name.
  Visible(std::string_view select, std::string_view order)
      : all(fmt::format("{} {}", select, order)),
        privatized(fmt::format("{} WHERE NOT ({}) {}", select, HIDDEN_TARGET, order)) {}
  // The view points into this object, which has to outlive the query; the users below keep theirs
  // in function-local statics.
  std::string_view text(bool hide_living) const { return hide_living ? privatized : all; }
};

// A code the model does not know fails the whole read here, whereas notes() passes over such a row
// and goes on.
Result<model::LinkTargetKind> target_kind(const Row& row, int index) {
  const auto code = KVR_TRY(row.get_text(index));
  const auto kind = model::link_target_kind_from_code(code);
  if (!kind) return fail_message("unknown link target " + code);
  return *kind;
}

// Moves the list out rather than copying it, so an id can be taken once; an id without links gives
// an empty list.
std::vector<Link> take_links(std::unordered_map<std::int64_t, std::vector<Link>>& lists,
                             std::int64_t id) {
  auto it = lists.find(id);
  if (it == lists.end()) return {};
  return std::move(it->second);
}

}  // namespace

// Either partner may be NULL in the row, so both ids stay optional, and a couple with one known
// partner is still listed.
Result<std::vector<Couple>> couples(Store& store) {
  std::vector<Couple> out;
  KVR_TRY(each_row(store,
                   "SELECT id, person1_id, person2_id, status, nature, private FROM relationship "
                   "WHERE rel_type='couple' ORDER BY id",
                   [&](const Row& row) -> Result<void> {
                     Couple& couple = out.emplace_back();
                     KVR_READ(couple.id, row.get_int64(0));
                     KVR_READ(couple.person1_id, row.get_optional_int64(1));
                     KVR_READ(couple.person2_id, row.get_optional_int64(2));
                     KVR_READ(couple.status, row.get_text(3));
                     KVR_READ(couple.nature, row.get_text(4));
                     couple.is_private = KVR_TRY(row.get_int64(5)) != 0;
                     return {};
                   }));
  return out;
}

Result<std::vector<FactCitation>> fact_citations(Store& store, bool hide_living) {
  std::vector<FactCitation> out;
  KVR_TRY(each_row(store, hide_living ? VISIBLE_FACT_CITATIONS : FACT_CITATIONS,
                   [&](const Row& row) -> Result<void> {
                     FactCitation& citation = out.emplace_back();
                     KVR_READ(citation.fact_id, row.get_int64(0));
                     KVR_READ(citation.source, row.get_optional_text(1));
                     KVR_READ(citation.page, row.get_optional_text(2));
                     // A missing certainty is reported as 0, the same as a stored 0.
                     citation.certainty = KVR_TRY(row.get_optional_int64(3)).value_or(0);
                     return {};
                   }));
  return out;
}

// A child with several preferred links yields an entry for each, the lowest link id first. A NULL
// in preferred counts as not preferred, since NULL <> 0 is not true in SQL.
Result<std::vector<ChildLink>> preferred_parents(Store& store) {
  std::vector<ChildLink> out;
  KVR_TRY(each_row(store,
                   "SELECT child_id, relationship_id FROM child_link WHERE preferred <> 0 ORDER BY "
                   "child_id, id",
                   [&](const Row& row) -> Result<void> {
                     ChildLink& link = out.emplace_back();
                     KVR_READ(link.child_id, row.get_int64(0));
                     KVR_READ(link.relationship_id, row.get_int64(1));
                     return {};
                   }));
  return out;
}

Result<std::unordered_map<std::int64_t, std::string>> repository_names(Store& store) {
  std::unordered_map<std::int64_t, std::string> names;
  KVR_TRY(each_row(store, "SELECT id, name FROM repository", [&](const Row& row) -> Result<void> {
    const auto id = KVR_TRY(row.get_int64(0));
    KVR_READ(names[id], row.get_text(1));
    return {};
  }));
  return names;
}

// Groups by source the records its citations are attached to. A citation linked to three records
// gives three entries with the same citation_id and page. A source whose citations are linked to
// nothing is absent from the map, so look ids up with find.
Result<std::unordered_map<std::int64_t, std::vector<Link>>> source_links(Store& store,
                                                                         bool hide_living) {
  static const Visible CITATION_LINKS(
      "SELECT c.master_source_id, l.target_kind, l.target_id, c.page_number, c.id FROM "
      "citation_link l JOIN citation c ON c.id = l.citation_id",
      "ORDER BY l.id");
  std::unordered_map<std::int64_t, std::vector<Link>> links;
  KVR_TRY(each_row(store, CITATION_LINKS.text(hide_living), [&](const Row& row) -> Result<void> {
    const auto source_id = KVR_TRY(row.get_int64(0));
    Link link;
    KVR_READ(link.kind, target_kind(row, 1));
    KVR_READ(link.id, row.get_int64(2));
    KVR_READ(link.page, row.get_optional_text(3));
    KVR_READ(link.citation_id, row.get_int64(4));
    links[source_id].push_back(std::move(link));
    return {};
  }));
  return links;
}

// Links are read in a first pass and grouped by item, then handed to the items in a second, which
// avoids a query for each item. Hiding living people removes links, not items: an item whose links
// are all hidden is still listed, with an empty list.
Result<std::vector<MediaItem>> media(Store& store, bool hide_living) {
  static const Visible MEDIA_LINKS(
      "SELECT media_item_id, target_kind, target_id, private FROM media_link",
      "ORDER BY link_order, id");
  std::unordered_map<std::int64_t, std::vector<Link>> links;
  KVR_TRY(each_row(store, MEDIA_LINKS.text(hide_living), [&](const Row& row) -> Result<void> {
    const auto item_id = KVR_TRY(row.get_int64(0));
    Link link;
    KVR_READ(link.kind, target_kind(row, 1));
    KVR_READ(link.id, row.get_int64(2));
    link.is_private = KVR_TRY(row.get_int64(3)) != 0;
    links[item_id].push_back(std::move(link));
    return {};
  }));
  std::vector<MediaItem> out;
  KVR_TRY(each_row(
      store,
      "SELECT id, file_name, caption, description, date_text, guid, private FROM media_item ORDER "
      "BY id",
      [&](const Row& row) -> Result<void> {
        MediaItem& item = out.emplace_back();
        KVR_READ(item.id, row.get_int64(0));
        KVR_READ(item.file_name, row.get_text(1));
        KVR_READ(item.caption, row.get_optional_text(2));
        KVR_READ(item.description, row.get_optional_text(3));
        KVR_READ(item.date_text, row.get_optional_text(4));
        KVR_READ(item.guid, row.get_text(5));
        item.is_private = KVR_TRY(row.get_int64(6)) != 0;
        // Needs item.id, read above. Links to an item that has no row stay behind in the map and
        // are dropped with it.
        item.links = take_links(links, item.id);
        return {};
      }));
  return out;
}

Result<std::vector<model::Note>> notes(Store& store, bool hide_living) {
  static const Visible NOTES(
      "SELECT id, target_kind, target_id, category, text, private, format FROM note",
      "ORDER BY target_kind, target_id, id");
  std::vector<model::Note> out;
  KVR_TRY(each_row(store, NOTES.text(hide_living), [&](const Row& row) -> Result<void> {
    const auto kind = model::link_target_kind_from_code(KVR_TRY(row.get_text(1)));
    if (!kind) return {};
    model::Note note;
    KVR_READ(note.id, row.get_int64(0));
    note.target = {*kind, KVR_TRY(row.get_int64(2))};
    KVR_READ(note.category, row.get_text(3));
    const auto text = KVR_TRY(row.get_optional_text(4)).value_or("");
    note.is_private = KVR_TRY(row.get_int64(5)) != 0;
    note.text = kvr_core::notes::note_plain_text(text, KVR_TRY(row.get_text(6)));
    // The text has just been converted from its stored format, so the stored value would no longer
    // describe it.
    note.format = "plain";
    out.push_back(std::move(note));
    return {};
  }));
  return out;
}

// The label is worked out in SQL by kind of record: a citation of "Parish Register" with page 12
// gets "Parish Register, 12", and without a page number just the title. A record or title that is
// missing makes the subquery NULL, which becomes an empty label below. Notes on sources come
// first, then those on citations, repositories and the rest.
Result<std::vector<RecordNote>> record_notes(Store& store) {
  std::vector<RecordNote> out;
  KVR_TRY(each_row(
      store,
      "SELECT n.id, n.target_kind, n.target_id, n.text, n.private, n.format, CASE n.target_kind "
      "WHEN 'master_source' THEN (SELECT title FROM master_source WHERE id = n.target_id) "
      "WHEN 'citation' THEN (SELECT ms.title || CASE WHEN trim(coalesce(c.page_number, '')) <> '' "
      "THEN ', ' || c.page_number ELSE '' END FROM citation c JOIN master_source ms ON ms.id = "
      "c.master_source_id WHERE c.id = n.target_id) "
      "WHEN 'repository' THEN (SELECT name FROM repository WHERE id = n.target_id) "
      "WHEN 'media_item' THEN (SELECT COALESCE(NULLIF(trim(caption), ''), file_name) FROM "
      "media_item WHERE id = n.target_id) END, "
      "CASE WHEN n.target_kind = 'media_item' THEN coalesce((SELECT private FROM media_item "
      "WHERE id = n.target_id), 0) ELSE 0 END "
      "FROM record_note n WHERE trim(n.text) <> '' ORDER BY CASE n.target_kind WHEN "
      "'master_source' THEN 0 WHEN 'citation' THEN 1 WHEN 'repository' THEN 2 ELSE 3 END, "
      "n.target_kind, n.target_id, n.id",
      [&](const Row& row) -> Result<void> {
        RecordNote& note = out.emplace_back();
        KVR_READ(note.id, row.get_int64(0));
        KVR_READ(note.target_kind, row.get_text(1));
        KVR_READ(note.target_id, row.get_int64(2));
        const auto text = KVR_TRY(row.get_text(3));
        note.is_private = KVR_TRY(row.get_int64(4)) != 0;
        note.text = kvr_core::notes::note_plain_text(text, KVR_TRY(row.get_text(5)));
        note.label = KVR_TRY(row.get_optional_text(6)).value_or("");
        // The query reads this flag for media items alone and gives 0 for the other kinds and for
        // an item that is not found.
        note.record_private = KVR_TRY(row.get_int64(7)) != 0;
        return {};
      }));
  return out;
}

// NAME and SEX are left out by the query, so a caller that looks up a tag must expect those two to
// be absent.
Result<std::vector<FactType>> fact_types(Store& store) {
  std::vector<FactType> out;
  KVR_TRY(each_row(store,
                   "SELECT tag, name, class, sentence_format FROM fact_type WHERE tag NOT IN "
                   "('NAME','SEX') ORDER BY id",
                   [&](const Row& row) -> Result<void> {
                     FactType& type = out.emplace_back();
                     KVR_READ(type.tag, row.get_text(0));
                     KVR_READ(type.name, row.get_text(1));
                     KVR_READ(type.fact_class, row.get_text(2));
                     KVR_READ(type.sentence_format, row.get_optional_text(3));
                     return {};
                   }));
  return out;
}

}  // namespace kvr_store::report_rows
