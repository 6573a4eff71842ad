/*
 * Keeps the web links of records: reads them in their stored order, saves and deletes them as
 * workspace edits, and writes them as JSON. Saving first turns the typed address into its stored
 * form, then either changes an existing link or checks the target and appends a new one. Whether
 * an address may be opened is a separate and stricter test than whether it may be saved.
 */
#include <fmt/format.h>

#include "db/store_state.hpp"
#include "facts/web_links_db.hpp"
#include "history/history_db.hpp"
#include "history/id_scope.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::workflows {

namespace {

using kvr_core::model::LinkTarget;

constexpr std::string_view LINK_GONE = "The web link no longer exists in this tree";
// Shares its column order with LIST_LINKS, because web_link_from_row reads both by position.
constexpr std::string_view GET_LINK =
    "SELECT id, target_kind, target_id, title, url FROM web_link WHERE id=?1";
constexpr std::string_view LIST_LINKS =
    "SELECT id, target_kind, target_id, title, url FROM web_link "
    "WHERE target_kind=?1 AND target_id=?2 ORDER BY link_order, id";

// Covers U+0000 to U+001F, and U+007F to U+009F, which is delete and the second block of control
// characters.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Works on decoded characters, not bytes: "À" is stored as C3 80, and its second byte taken alone
// would look like a control character. The loop has no step of its own because next_char moves pos
// forward.
bool has_space_or_control(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = kvr_core::unicode::next_char(text, pos);
    if (kvr_core::unicode::is_white_space(c) || is_control(c)) return true;
  }
  return false;
}

}  // namespace

// The kind is checked before the other fields are read. In list_web_links one row with an unknown
// kind therefore fails the whole list.
Result<WebLink> web_link_from_row(const sqlite::Row& row) {
  WebLink link;
  const std::string code = KVR_TRY(row.get_text(1));
  const auto kind = kvr_core::model::link_target_kind_from_code(code);
  if (!kind) return fail_message(fmt::format("unknown web link target {}", code));
  KVR_READ(link.id, row.get_int64(0));
  link.target.kind = *kind;
  KVR_READ(link.target.id, row.get_int64(2));
  KVR_READ(link.title, row.get_text(3));
  KVR_READ(link.url, row.get_text(4));
  return link;
}

Result<std::optional<WebLink>> get_web_link(Store& store, std::int64_t id) {
  return connection(store).query_optional<WebLink>(GET_LINK, {id}, web_link_from_row);
}

// Links with the same link_order fall back to their id, so the order stays the same from call to
// call.
Result<std::vector<WebLink>> list_web_links(Store& store, const LinkTarget& target) {
  std::vector<WebLink> links;
  KVR_TRY(connection(store).query(LIST_LINKS,
                                  {kvr_core::model::link_target_kind_code(target.kind), target.id},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    links.push_back(KVR_TRY(web_link_from_row(row)));
                                    return {};
                                  }));
  return links;
}

// With an id this edits the title and address and ignores the target argument, so an edit cannot
// move a link to another record. Without an id the target is required and a link is added. Both
// paths return the link's id.
Result<std::int64_t> save_web_link(Store& store, std::optional<std::int64_t> id,
                                   const std::optional<LinkTarget>& target, std::string_view title,
                                   std::string_view url) {
  // Comes before either branch, so a bad address fails before an edit opens.
  const std::string address = KVR_TRY(normalize_web_address(url));
  const std::string_view trimmed = kvr_core::unicode::trim(title);
  if (id) {
    return workspace_edit(store, "Edit web link", id_scope("web_link", id),
                          [&](sqlite::Connection& db) -> Result<std::int64_t> {
                            const auto changed =
                                KVR_TRY(db.execute("UPDATE web_link SET title=?1, url=?2, "
                                                   "updated_at=datetime('now') WHERE id=?3",
                                                   {trimmed, address, *id}));
                            if (changed == 0) return fail_message(std::string(LINK_GONE));
                            return *id;
                          });
  }
  if (!target) return fail_message("Choose the record this web link belongs to");
  KVR_TRY(validate_target(connection(store), *target));
  // Filled in by the body after the insert, so it has to outlive the workspace_edit call.
  std::optional<std::int64_t> added;
  return workspace_edit(
      store, "Add web link", id_scope("web_link", added),
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        // The new position is one more than the highest of the same record: 1 for the first link,
        // and 6 after links at 1, 2 and 5. It is computed within the insert, so no separate read
        // is needed.
        KVR_TRY(db.execute(
            "INSERT INTO web_link(target_kind, target_id, title, url, link_order) "
            "VALUES(?1, ?2, ?3, ?4, (SELECT COALESCE(MAX(link_order), 0) + 1 FROM web_link "
            "WHERE target_kind=?1 AND target_id=?2))",
            {kvr_core::model::link_target_kind_code(target->kind), target->id, trimmed, address}));
        added = db.last_insert_rowid();
        return *added;
      });
}

Result<void> delete_web_link(Store& store, std::int64_t id) {
  const std::optional<std::int64_t> scoped = id;
  return workspace_edit(store, "Delete web link", id_scope("web_link", scoped),
                        [&](sqlite::Connection& db) -> Result<void> {
                          const auto deleted =
                              KVR_TRY(db.execute("DELETE FROM web_link WHERE id=?1", {id}));
                          if (deleted == 0) return fail_message(std::string(LINK_GONE));
                          return {};
                        });
}

Result<std::string> normalize_web_address(std::string_view text) {
  const std::string_view trimmed = kvr_core::unicode::trim(text);
  if (trimmed.empty()) return fail_message("Web address is required");
  if (has_space_or_control(trimmed)) return fail_message("A web address cannot contain spaces");
  // The lowercase copy serves only the comparison; the result keeps the letters as typed.
  const std::string lower = kvr_core::unicode::ascii_lower(trimmed);
  if (lower.contains("://") || lower.starts_with("mailto:")) return std::string(trimmed);
  return "https://" + std::string(trimmed);
}

// Accepts only http and https, in any letter case, with something other than a slash after the
// prefix. An address with "mailto:" can thus be saved but is not openable by this test.
bool is_openable_web_address(std::string_view text) {
  const std::string lower = kvr_core::unicode::ascii_lower(text);
  // Stays empty when neither prefix matches, so a wrong scheme and a missing host fail the same
  // test. It points into lower, which must stay alive.
  std::string_view rest;
  for (std::string_view prefix : {"https://", "http://"})
    if (lower.starts_with(prefix)) rest = std::string_view(lower).substr(prefix.size());
  if (rest.empty() || rest.front() == '/') return false;
  return !has_space_or_control(text);
}

}  // namespace kvr_store::workflows

namespace kvr_store::workflows {

// These strings are the JSON keys of a link, independent of the column names in the SQL.
constexpr auto WEB_LINK_FIELDS = kvr_core::json::record<WebLink>(
    "struct WebLink", kvr_core::json::field("id", &WebLink::id),
    kvr_core::json::field("target", &WebLink::target),
    kvr_core::json::field("title", &WebLink::title), kvr_core::json::field("url", &WebLink::url));

void append_json(std::string& out, const WebLink& link) { WEB_LINK_FIELDS.write(out, link); }

}  // namespace kvr_store::workflows
