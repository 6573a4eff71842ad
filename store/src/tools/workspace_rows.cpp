/*
 * Runs the read-only queries behind the workspace's lists and the kinship graph. The statements
 * are joined from constant pieces, with ids and codes bound as parameters, and each row is then
 * read by column position. A SELECT list and its reader therefore have to change together. Where a
 * list has no value for a column, the statement puts NULL there so that one reader serves several
 * lists.
 */
#include "kvr_store/tools/workspace_rows.hpp"

#include "db/records_db.hpp"
#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::workspace_rows {

namespace {

using sqlite::Row;
namespace kinship = kvr_core::kinship;

// The order is applied before the limit, so a short limit keeps the first people by name. SQLite
// takes a negative limit as no limit.
constexpr std::string_view SOUNDEX_PEOPLE =
    "SELECT id FROM person WHERE soundex=?1 ORDER BY display_name COLLATE NOCASE LIMIT ?2";
constexpr std::string_view KIN_SEXES = "SELECT id, sex FROM person";
// person1_id goes with father_nature and person2_id with mother_nature by their place in the row,
// whatever the sex of the person there.
constexpr std::string_view KIN_PARENTS =
    "SELECT cl.child_id, r.person1_id, r.person2_id, cl.father_nature, cl.mother_nature "
    "FROM child_link cl JOIN relationship r ON r.id = cl.relationship_id";
// Sets with one parent are left out here, which lets the reader take both ids as not null.
constexpr std::string_view KIN_COUPLES =
    "SELECT person1_id, person2_id FROM relationship "
    "WHERE person1_id IS NOT NULL AND person2_id IS NOT NULL";

// These are columns 0 to 4 of read_usage. A citation without a page number shows the title alone,
// because joining ', ' to NULL gives NULL and COALESCE turns that into an empty string. For a link
// straight to a person or a couple no fact is joined, so the last branch gives NULL.
constexpr std::string_view USAGE_HEAD =
    "SELECT l.target_kind,l.target_id,p.id,p.display_name,CASE l.target_kind "
    "WHEN 'master_source' THEN 'Source: '||(SELECT title FROM master_source WHERE id=l.target_id) "
    "WHEN 'citation' THEN 'Citation: '||COALESCE((SELECT ms.title||COALESCE(', "
    "'||c.page_number,'') "
    "FROM citation c JOIN master_source ms ON ms.id=c.master_source_id WHERE c.id=l.target_id),'') "
    "ELSE COALESCE((SELECT name FROM fact_type WHERE tag=f.tag),f.tag) END,";

// Columns 6 to 8; the certainty that usage_sql puts in front is column 5. The sort name comes from
// the preferred name, or else the one with the lowest id, and the comma appears only when both
// parts exist: "Lee, Ann", but "Ann" without a surname.
constexpr std::string_view USAGE_TAIL =
    ",f.date_text,(SELECT COALESCE(name,display_name) FROM place WHERE id=f.place_id),"
    "(SELECT TRIM(COALESCE(n.surname,'')||CASE WHEN COALESCE(n.surname,'')<>'' AND "
    "COALESCE(n.given,'')<>'' THEN ', ' ELSE '' END||COALESCE(n.given,'')) FROM person_name n "
    "WHERE n.person_id=p.id ORDER BY n.preferred DESC,n.id LIMIT 1) FROM ";

// Finds the person to show for a link: the person linked, the owner of the linked fact, or a
// partner of the couple that is linked or owns the fact. If person1_id is NULL and person2_id is
// 12, person 12 is shown. The left joins keep links to sources and citations, whose person columns
// are NULL. The text stops after "l." because usage_sql adds the column name.
constexpr std::string_view USAGE_JOINS =
    " l LEFT JOIN fact f ON l.target_kind='fact' AND f.id=l.target_id "
    "LEFT JOIN relationship r ON (l.target_kind='relationship' AND r.id=l.target_id) "
    "OR (l.target_kind='fact' AND f.target_kind='relationship' AND r.id=f.target_id) "
    "LEFT JOIN person p ON p.id=CASE WHEN l.target_kind='person' THEN l.target_id "
    "WHEN f.target_kind='person' THEN f.target_id ELSE COALESCE(r.person1_id,r.person2_id) END "
    "WHERE l.";

// Has its own column order, without target kind, certainty or sort name, so read_usage cannot read
// it and place_facts does.
constexpr std::string_view PLACE_USAGE =
    "SELECT f.id,p.id,p.display_name,COALESCE((SELECT name FROM fact_type WHERE "
    "tag=f.tag),f.tag),f.date_text,(SELECT COALESCE(name,display_name) FROM place WHERE "
    "id=f.place_id) FROM fact f LEFT JOIN relationship r ON f.target_kind='relationship' AND "
    "r.id=f.target_id LEFT JOIN person p ON p.id=CASE WHEN f.target_kind='person' THEN "
    "f.target_id ELSE COALESCE(r.person1_id,r.person2_id) END WHERE f.place_id=?1 ORDER BY "
    "p.display_name,f.date_sort1";

// Columns 0 to 7 are those citation_from_row is given, and column 8 counts the links. The
// certainty follows as column 9 and the media count as column 10.
constexpr std::string_view CITATION_ROWS_HEAD =
    "SELECT c.id,c.master_source_id,m.title,c.page_number,c.comment,c.footnote,c.abbreviated,"
    "c.include_comment,(SELECT COUNT(*) FROM citation_link x WHERE x.citation_id=c.id),";
constexpr std::string_view CITATION_ROWS_FROM =
    ",(SELECT COUNT(*) FROM media_link y WHERE y.target_kind='citation' AND y.target_id=c.id) "
    "FROM citation c JOIN master_source m ON m.id=c.master_source_id ";

// The list decides the condition and with it the parameters: source binds one id, target a kind
// and then an id, unlinked nothing.
enum class CitationList { source, target, unlinked };

// The statement of one link table, from fixed pieces only; media links carry no certainty.
std::string usage_sql(LinkTable table) {
  const bool citations = table == LinkTable::citation;
  std::string sql(USAGE_HEAD);
  sql += citations ? "l.certainty" : "NULL";
  sql += USAGE_TAIL;
  sql += citations ? "citation_link" : "media_link";
  sql += USAGE_JOINS;
  sql += citations ? "citation_id" : "media_item_id";
  sql += "=?1 ORDER BY p.display_name,l.target_id";
  return sql;
}

Result<UsageRow> read_usage(const Row& row) {
  UsageRow usage;
  usage.kind = KVR_TRY(row.get_text(0));
  usage.id = KVR_TRY(row.get_int64(1));
  usage.person_id = KVR_TRY(row.get_optional_int64(2));
  usage.person_name = KVR_TRY(row.get_optional_text(3));
  usage.fact_name = KVR_TRY(row.get_optional_text(4));
  usage.certainty = KVR_TRY(row.get_optional_int64(5));
  usage.fact_date = KVR_TRY(row.get_optional_text(6));
  usage.fact_place = KVR_TRY(row.get_optional_text(7));
  usage.person_sort_name = KVR_TRY(row.get_optional_text(8));
  return usage;
}

// The statement of one citation list, from fixed pieces only.
std::string citation_rows_sql(CitationList list) {
  std::string sql(CITATION_ROWS_HEAD);
  // Certainty belongs to a link, and the alias l exists only in the target list; the other lists
  // would not compile as SQL with it.
  sql += list == CitationList::target ? "l.certainty" : "NULL";
  sql += CITATION_ROWS_FROM;
  switch (list) {
    case CitationList::source:
      sql += "WHERE m.id=?1";
      break;
    case CitationList::target:
      sql += "JOIN citation_link l ON l.citation_id=c.id WHERE l.target_kind=?1 AND l.target_id=?2";
      break;
    case CitationList::unlinked:
      sql += "WHERE NOT EXISTS(SELECT 1 FROM citation_link x WHERE x.citation_id=c.id)";
      break;
  }
  return sql + " ORDER BY c.id";
}

Result<CitationListRow> read_citation_row(const Row& row) {
  CitationListRow out;
  out.citation = KVR_TRY(citation_from_row(row));
  out.link_count = KVR_TRY(row.get_int64(8));
  out.certainty = KVR_TRY(row.get_optional_int64(9));
  out.media_count = KVR_TRY(row.get_int64(10));
  return out;
}

Result<std::vector<CitationListRow>> citation_rows(Store& store, CitationList list,
                                                   sqlite::Params params) {
  std::vector<CitationListRow> rows;
  // The text depends on the list alone, so the cache can serve the same statement for different
  // ids.
  auto stmt = KVR_TRY(connection(store).prepare_cached(citation_rows_sql(list)));
  KVR_TRY(stmt.bind(params));
  while (KVR_TRY(stmt.step())) rows.push_back(KVR_TRY(read_citation_row(stmt.row())));
  return rows;
}

}  // namespace

Result<std::vector<std::int64_t>> soundex_people(Store& store, std::string_view code,
                                                 std::int64_t limit) {
  std::vector<std::int64_t> ids;
  KVR_TRY(
      connection(store).query(SOUNDEX_PEOPLE, {code, limit}, [&](const Row& row) -> Result<void> {
        if (auto id = row.get_int64(0)) ids.push_back(*id);
        return {};
      }));
  return ids;
}

Result<kinship::KinGraph> kin_graph(Store& store) {
  auto& db = connection(store);
  kinship::KinGraph graph;
  // People are entered from their own table, so someone without parents or partner still has a sex
  // in the graph.
  KVR_TRY(db.query(KIN_SEXES, {}, [&](const Row& row) -> Result<void> {
    const auto id = KVR_TRY(row.get_int64(0));
    graph.sexes[id] = kvr_core::model::sex_from_code(KVR_TRY(row.get_text(1)));
    return {};
  }));
  KVR_TRY(db.query(KIN_PARENTS, {}, [&](const Row& row) -> Result<void> {
    const auto child = KVR_TRY(row.get_int64(0));
    const auto first = KVR_TRY(row.get_optional_int64(1));
    const auto second = KVR_TRY(row.get_optional_int64(2));
    auto father_nature = KVR_TRY(row.get_text(3));
    auto mother_nature = KVR_TRY(row.get_text(4));
    // Either place may be empty. A set with only person2_id adds one parent, with the mother's
    // nature; a set with neither adds none.
    if (first) graph.add_parent(child, *first, std::move(father_nature));
    if (second) graph.add_parent(child, *second, std::move(mother_nature));
    return {};
  }));
  KVR_TRY(db.query(KIN_COUPLES, {}, [&](const Row& row) -> Result<void> {
    graph.add_couple(KVR_TRY(row.get_int64(0)), KVR_TRY(row.get_int64(1)));
    return {};
  }));
  return graph;
}

// The id is a citation's or a media item's, as the table says; the same number means different
// records in the two.
Result<std::vector<UsageRow>> linked_records(Store& store, LinkTable table, std::int64_t id) {
  std::vector<UsageRow> rows;
  KVR_TRY(connection(store).query(usage_sql(table), {id}, [&](const Row& row) -> Result<void> {
    rows.push_back(KVR_TRY(read_usage(row)));
    return {};
  }));
  return rows;
}

Result<std::vector<UsageRow>> place_facts(Store& store, std::int64_t place_id) {
  std::vector<UsageRow> rows;
  KVR_TRY(connection(store).query(PLACE_USAGE, {place_id}, [&](const Row& row) -> Result<void> {
    UsageRow usage;
    // The statement selects facts only, so the kind is set here instead of being read. Certainty
    // and sort name keep their defaults.
    usage.kind = "fact";
    usage.id = KVR_TRY(row.get_int64(0));
    usage.person_id = KVR_TRY(row.get_optional_int64(1));
    usage.person_name = KVR_TRY(row.get_optional_text(2));
    usage.fact_name = KVR_TRY(row.get_optional_text(3));
    usage.fact_date = KVR_TRY(row.get_optional_text(4));
    usage.fact_place = KVR_TRY(row.get_optional_text(5));
    rows.push_back(std::move(usage));
    return {};
  }));
  return rows;
}

Result<std::vector<CitationListRow>> source_citations(Store& store, std::int64_t source_id) {
  return citation_rows(store, CitationList::source, {source_id});
}

Result<std::vector<CitationListRow>> target_citations(Store& store,
                                                      const kvr_core::model::LinkTarget& target) {
  // The order matters: the kind's code is ?1 and the id is ?2 in the statement.
  return citation_rows(store, CitationList::target,
                       {kvr_core::model::link_target_kind_code(target.kind), target.id});
}

Result<std::vector<CitationListRow>> unlinked_citations(Store& store) {
  return citation_rows(store, CitationList::unlinked, {});
}

}  // namespace kvr_store::workspace_rows
