// The usage list shared by citations and media items: every record a link row points at, with
// the person it belongs to and what the record is.
#include <string>

#include "kivora_app/workspaces.hpp"

namespace kivora_app::workspaces {

namespace {

using kvr_store::Result;
using kvr_store::sqlite::Row;

constexpr std::string_view USAGE_HEAD =
    "SELECT l.target_kind,l.target_id,p.id,p.display_name,CASE l.target_kind "
    "WHEN 'master_source' THEN 'Source: '||(SELECT title FROM master_source WHERE id=l.target_id) "
    "WHEN 'citation' THEN 'Citation: '||COALESCE((SELECT ms.title||COALESCE(', "
    "'||c.page_number,'') "
    "FROM citation c JOIN master_source ms ON ms.id=c.master_source_id WHERE c.id=l.target_id),'') "
    "ELSE COALESCE((SELECT name FROM fact_type WHERE tag=f.tag),f.tag) END,";

constexpr std::string_view USAGE_TAIL =
    ",f.date_text,(SELECT COALESCE(name,display_name) FROM place WHERE id=f.place_id),"
    "(SELECT TRIM(COALESCE(n.surname,'')||CASE WHEN COALESCE(n.surname,'')<>'' AND "
    "COALESCE(n.given,'')<>'' THEN ', ' ELSE '' END||COALESCE(n.given,'')) FROM person_name n "
    "WHERE n.person_id=p.id ORDER BY n.preferred DESC,n.id LIMIT 1) FROM ";

constexpr std::string_view USAGE_JOINS =
    " l LEFT JOIN fact f ON l.target_kind='fact' AND f.id=l.target_id "
    "LEFT JOIN relationship r ON (l.target_kind='relationship' AND r.id=l.target_id) "
    "OR (l.target_kind='fact' AND f.target_kind='relationship' AND r.id=f.target_id) "
    "LEFT JOIN person p ON p.id=CASE WHEN l.target_kind='person' THEN l.target_id "
    "WHEN f.target_kind='person' THEN f.target_id ELSE COALESCE(r.person1_id,r.person2_id) END "
    "WHERE l.";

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

}  // namespace

std::expected<std::vector<UsageRow>, std::string> link_usage(kvr_store::Store& store,
                                                             LinkTable table, std::int64_t id) {
  std::vector<UsageRow> rows;
  KVR_TRY(commands::as_sql_text(
      store.db().query(usage_sql(table), {id}, [&](const Row& row) -> Result<void> {
        rows.push_back(KVR_TRY(read_usage(row)));
        return {};
      })));
  return rows;
}

}  // namespace kivora_app::workspaces
