/*
 * Finds, counts, copies, moves and deletes the rows that hang on a record through a (target_kind,
 * target_id) pair, a layout several tables share. person_scope and relationship_scope gather the
 * targets of a deletion; that list can go to snapshot_attached and then to purge, in this order,
 * because purge removes the rows to be copied. Work over several tables skips those that
 * table_applies rejects and binds the targets as JSON arrays to a fixed condition. Nothing is kept
 * between calls: the state is in the database, and the multi-table writes run in a savepoint. The
 * last part writes results as JSON.
 */
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "facts/targets.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::attachments {

namespace {

using kvr_core::model::link_target_kind_code;

// Must equal both the number of link target kinds and the number of parameters in TARGETS_WHERE.
// The numeric value of a kind is used as an array index, so a further kind needs a larger count,
// another branch in the condition and another value in each full parameter list.
constexpr std::size_t KIND_COUNT = 8;

// Rows attached to any of the targets: one JSON list of ids a kind, bound as ?1 to ?8 in the
// kinds' declaration order, so that the text is the same for every scope and each branch is a
// search of the table's (target_kind, target_id) index.
constexpr char TARGETS_WHERE[] =
    "(target_kind='person' AND target_id IN (SELECT value FROM json_each(?1)))"
    " OR (target_kind='relationship' AND target_id IN (SELECT value FROM json_each(?2)))"
    " OR (target_kind='fact' AND target_id IN (SELECT value FROM json_each(?3)))"
    " OR (target_kind='master_source' AND target_id IN (SELECT value FROM json_each(?4)))"
    " OR (target_kind='citation' AND target_id IN (SELECT value FROM json_each(?5)))"
    " OR (target_kind='repository' AND target_id IN (SELECT value FROM json_each(?6)))"
    " OR (target_kind='media_item' AND target_id IN (SELECT value FROM json_each(?7)))"
    " OR (target_kind='place' AND target_id IN (SELECT value FROM json_each(?8)))";
// The same for people, couples and facts only, the targets of every person-level edit: a
// third of the work to prepare and to run.
constexpr char GENEALOGY_TARGETS_WHERE[] =
    "(target_kind='person' AND target_id IN (SELECT value FROM json_each(?1)))"
    " OR (target_kind='relationship' AND target_id IN (SELECT value FROM json_each(?2)))"
    " OR (target_kind='fact' AND target_id IN (SELECT value FROM json_each(?3)))";

// The bound values of the condition for the targets a table accepts.
struct TargetLists {
  // JSON text by kind, where ids[0] fills ?1, ids[1] fills ?2 and so on. A kind without targets
  // holds "[]", for which json_each gives no rows, so its branch matches nothing.
  std::array<std::string, KIND_COUNT> ids;
  // Stays true while the accepted targets are all people, couples or facts; the first target of
  // another kind turns it off for good.
  bool genealogy_only = true;
};

// None when the table accepts no target of the list, which the callers take as nothing
// attached.
std::optional<TargetLists> target_lists(std::span<const LinkTarget> targets,
                                        AttachmentTable table) {
  // Person 5 and fact 9 for table note give "[5]" in slot 0, "[9]" in slot 2 and "[]" elsewhere,
  // with genealogy_only still true. Adding place 4 changes nothing for note, which rejects places,
  // but for task it fills slot 7 and turns genealogy_only off.
  std::array<nlohmann::json, KIND_COUNT> ids;
  // Without this fill an unused slot would be a JSON null and dump as "null" instead of an empty
  // list.
  ids.fill(nlohmann::json::array());
  TargetLists lists;
  bool any = false;
  for (const LinkTarget& target : targets) {
    if (!table_applies(table, target.kind)) continue;
    ids[static_cast<std::size_t>(target.kind)].push_back(target.id);
    lists.genealogy_only = lists.genealogy_only && is_person_couple_or_fact(target.kind);
    any = true;
  }
  // Tells "no target fits this table" apart from lists that are merely partly empty, so that
  // callers can skip the SQL altogether.
  if (!any) return std::nullopt;
  for (std::size_t i = 0; i < KIND_COUNT; ++i) lists.ids[i] = ids[i].dump();
  return lists;
}

// `run(where, params)` with the shortest condition that covers the lists, and its values.
template <typename Run>
auto with_condition(const TargetLists& lists, Run&& run) {
  const auto& l = lists.ids;
  // Dropping the last five lists loses nothing, as genealogy_only guarantees that they are empty.
  // The number of values has to match the parameters of the condition passed beside them.
  if (lists.genealogy_only) return run(GENEALOGY_TARGETS_WHERE, {l[0], l[1], l[2]});
  return run(TARGETS_WHERE, {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]});
}

// Prepares, binds and runs a statement for which no rows are read back. The SQL may be assembled
// by the caller from table names and fixed clauses, while ids and kinds travel as bound values.
Result<void> run_prepared(sqlite::Connection& db, const std::string& sql, sqlite::Params params) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  KVR_TRY(stmt->bind(params));
  return stmt->run();
}

Result<std::int64_t> count_prepared(sqlite::Connection& db, const std::string& sql,
                                    sqlite::Params params) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  KVR_TRY(stmt->bind(params));
  // COUNT(*) without GROUP BY yields exactly one row even over an empty table, so the step is
  // checked for an error but not for a missing row.
  KVR_TRY(stmt->step());
  return stmt->row().get_int64(0);
}

// Appends to the scope instead of returning a new list, which keeps the owner in front of its
// facts. The owner_kind text has to be the code stored in fact.target_kind. After an error the
// scope may be partly filled, and both callers drop it.
Result<void> append_facts(sqlite::Connection& db, std::string_view owner_kind, std::int64_t id,
                          std::vector<LinkTarget>& scope) {
  return db.query("SELECT id FROM fact WHERE target_kind=?1 AND target_id=?2", {owner_kind, id},
                  [&](const sqlite::Row& row) -> Result<void> {
                    auto fact = row.get_int64(0);
                    if (!fact) return std::unexpected(std::move(fact.error()));
                    scope.push_back({LinkTargetKind::Fact, *fact});
                    return {};
                  });
}

// The verb is pasted into the SQL, so it must be a fixed text such as the two passed by the
// wrappers below. One savepoint spans the loop, so that a failure at a later table does not leave
// the earlier ones moved.
Result<void> retarget(sqlite::Connection& db, std::string_view verb, const LinkTarget& from,
                      const LinkTarget& to, std::span<const AttachmentTable> tables) {
  return in_savepoint(db, "attachments", [&]() -> Result<void> {
    for (AttachmentTable table : tables) {
      // Both ends must be accepted: moving from a person to a citation skips tag_link, which takes
      // no citations, and its rows stay with the person.
      if (!table_applies(table, from.kind) || !table_applies(table, to.kind)) continue;
      KVR_TRY(run_prepared(
          db,
          fmt::format("{} {} SET target_kind=?1, target_id=?2 "
                      "WHERE target_kind=?3 AND target_id=?4",
                      verb, table_name(table)),
          {link_target_kind_code(to.kind), to.id, link_target_kind_code(from.kind), from.id}));
    }
    return {};
  });
}

// Opens no savepoint itself. delete_attached and purge wrap it in theirs, and purge can thereby
// put the deletion of facts in the same unit.
Result<void> delete_in(sqlite::Connection& db, std::span<const LinkTarget> targets,
                       std::span<const AttachmentTable> tables) {
  for (AttachmentTable table : tables) {
    const auto lists = target_lists(targets, table);
    // A table that takes none of the targets is left alone; this also makes an empty target list a
    // successful call that deletes nothing.
    if (!lists) continue;
    KVR_TRY(with_condition(*lists, [&](std::string_view where, sqlite::Params params) {
      return run_prepared(db, fmt::format("DELETE FROM {} WHERE {}", table_name(table), where),
                          params);
    }));
  }
  return {};
}

// Does not ask table_applies, which is left to attachment_counts; task and web_link need no check,
// as they accept every kind.
Result<std::int64_t> count_in(sqlite::Connection& db, AttachmentTable table,
                              const LinkTarget& target) {
  return count_prepared(db,
                        fmt::format("SELECT COUNT(*) FROM {} WHERE target_kind=?1 AND target_id=?2",
                                    table_name(table)),
                        {link_target_kind_code(target.kind), target.id});
}

}  // namespace

// These names are inserted into SQL text, where a table cannot be a bound parameter, and also
// serve as the keys of the row images. They must therefore match the schema exactly.
std::string_view table_name(AttachmentTable table) {
  switch (table) {
    case AttachmentTable::Note:
      return "note";
    case AttachmentTable::CitationLink:
      return "citation_link";
    case AttachmentTable::MediaLink:
      return "media_link";
    case AttachmentTable::TagLink:
      return "tag_link";
    case AttachmentTable::Task:
      return "task";
    case AttachmentTable::WebLink:
      return "web_link";
    case AttachmentTable::RecordNote:
      return "record_note";
  }
  return "note";
}

// The single rule for which kind may own rows in which table, consulted before rows are copied,
// moved or deleted. Notes are split in two: people, couples and facts use note, while sources,
// citations, repositories and media items use record_note. A place has neither.
bool table_applies(AttachmentTable table, LinkTargetKind kind) {
  switch (table) {
    case AttachmentTable::Note:
    case AttachmentTable::CitationLink:
    case AttachmentTable::TagLink:
      return is_person_couple_or_fact(kind);
    case AttachmentTable::MediaLink:
      return is_media_link_kind(kind);
    case AttachmentTable::Task:
    case AttachmentTable::WebLink:
      return true;
    case AttachmentTable::RecordNote:
      return kind == LinkTargetKind::MasterSource || kind == LinkTargetKind::Citation ||
             kind == LinkTargetKind::Repository || kind == LinkTargetKind::MediaItem;
  }
  return false;
}

Result<std::vector<LinkTarget>> relationship_scope(sqlite::Connection& db,
                                                   std::int64_t relationship_id) {
  std::vector<LinkTarget> scope{{LinkTargetKind::Relationship, relationship_id}};
  KVR_TRY(append_facts(db, "relationship", relationship_id, scope));
  return scope;
}

// Person 5 with fact 9 and couple 3, which has fact 12, gives person 5, fact 9, couple 3, fact 12.
// The queries set no ORDER BY, so the order among several facts or several couples is up to
// SQLite.
Result<std::vector<LinkTarget>> person_scope(sqlite::Connection& db, std::int64_t person_id) {
  std::vector<LinkTarget> scope{{LinkTargetKind::Person, person_id}};
  KVR_TRY(append_facts(db, "person", person_id, scope));
  // The couple ids are collected first, so that the fact queries for each couple start after this
  // one has finished reading.
  std::vector<std::int64_t> couples;
  KVR_TRY(db.query("SELECT id FROM relationship WHERE person1_id=?1 OR person2_id=?1", {person_id},
                   [&](const sqlite::Row& row) -> Result<void> {
                     auto id = row.get_int64(0);
                     if (!id) return std::unexpected(std::move(id.error()));
                     couples.push_back(*id);
                     return {};
                   }));
  for (std::int64_t couple : couples) {
    auto part = relationship_scope(db, couple);
    if (!part) return std::unexpected(std::move(part.error()));
    scope.insert(scope.end(), part->begin(), part->end());
  }
  return scope;
}

Result<RowImages> snapshot_attached(sqlite::Connection& db, std::span<const LinkTarget> targets,
                                    std::span<const AttachmentTable> tables) {
  RowImages images;
  for (AttachmentTable table : tables) {
    const auto lists = target_lists(targets, table);
    if (!lists) {
      // The table is still entered, with no rows, so the result names it even when no target fits.
      images[std::string(table_name(table))] = {};
      continue;
    }
    // Each condition goes to the image as written: images take only fixed clauses.
    const auto& l = lists->ids;
    auto part = lists->genealogy_only
                    ? workflows::snapshot(db, table_name(table), GENEALOGY_TARGETS_WHERE,
                                          {l[0], l[1], l[2]})
                    : workflows::snapshot(db, table_name(table), TARGETS_WHERE,
                                          {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]});
    if (!part) return std::unexpected(std::move(part.error()));
    history::merge_images(images, std::move(*part));
  }
  return images;
}

Result<std::vector<std::int64_t>> cited_citations(sqlite::Connection& db,
                                                  std::span<const LinkTarget> targets) {
  std::vector<std::int64_t> ids;
  // citation_link accepts people, couples and facts, so other targets are dropped here, and a list
  // with nothing else returns empty without a query.
  const auto lists = target_lists(targets, AttachmentTable::CitationLink);
  if (!lists) return ids;
  auto stmt = with_condition(
      *lists, [&](std::string_view where, sqlite::Params params) -> Result<sqlite::Statement> {
        auto prepared = db.prepare(
            fmt::format("SELECT DISTINCT citation_id FROM citation_link WHERE {}", where));
        // A failed prepare skips the binding and is handed back unchanged, to be reported after
        // with_condition returns.
        if (prepared) KVR_TRY(prepared->bind(params));
        return prepared;
      });
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  for (;;) {
    auto more = stmt->step();
    if (!more) return std::unexpected(std::move(more.error()));
    // A step that succeeds without a row marks the end of the result, the one successful way out
    // of the loop.
    if (!*more) return ids;
    // A value that is not an integer names no citation row.
    if (auto id = stmt->row().get_int64(0)) ids.push_back(*id);
  }
}

Result<RowImages> exchange_snapshot(sqlite::Connection& db, std::span<const LinkTarget> targets) {
  // Each target becomes one setting name, for instance "gedcom-extra:fact:12" for fact 12. The
  // names are bound as a single JSON list, which keeps the clause the same for any number of
  // targets.
  nlohmann::json names = nlohmann::json::array();
  for (const LinkTarget& target : targets)
    names.push_back(
        fmt::format("gedcom-extra:{}:{}", link_target_kind_code(target.kind), target.id));
  return workflows::snapshot(db, "setting", "name IN (SELECT value FROM json_each(?1))",
                             {names.dump()});
}

Result<void> retarget_attached(sqlite::Connection& db, const LinkTarget& from, const LinkTarget& to,
                               std::span<const AttachmentTable> tables) {
  return retarget(db, "UPDATE", from, to, tables);
}

Result<void> retarget_attached_or_ignore(sqlite::Connection& db, const LinkTarget& from,
                                         const LinkTarget& to,
                                         std::span<const AttachmentTable> tables) {
  return retarget(db, "UPDATE OR IGNORE", from, to, tables);
}

Result<void> delete_attached(sqlite::Connection& db, std::span<const LinkTarget> targets,
                             std::span<const AttachmentTable> tables) {
  return in_savepoint(db, "attachments", [&] { return delete_in(db, targets, tables); });
}

// Facts of a person or couple are deleted only if they are targets themselves, so the caller
// should pass a gathered scope and not just the owner. The savepoint joins the attached rows and
// the facts into one unit.
Result<void> purge(sqlite::Connection& db, std::span<const LinkTarget> targets) {
  return in_savepoint(db, "attachments", [&]() -> Result<void> {
    KVR_TRY(delete_in(db, targets, ATTACHMENT_TABLES));
    nlohmann::json facts = nlohmann::json::array();
    for (const LinkTarget& target : targets)
      if (target.kind == LinkTargetKind::Fact) facts.push_back(target.id);
    if (facts.empty()) return {};
    return run_prepared(db, "DELETE FROM fact WHERE id IN (SELECT value FROM json_each(?1))",
                        {facts.dump()});
  });
}

// Same counts for callers that hold a Store and not its connection.
Result<AttachmentCounts> attachment_counts(Store& store, const LinkTarget& target) {
  return attachment_counts(connection(store), target);
}

Result<AttachmentCounts> attachment_counts(sqlite::Connection& db, const LinkTarget& target) {
  AttachmentCounts counts;
  // At most one of the two note tables accepts a kind, so a single field can serve both; for a
  // place it keeps its initial value.
  if (table_applies(AttachmentTable::Note, target.kind)) {
    KVR_READ(counts.notes, count_in(db, AttachmentTable::Note, target));
  } else if (table_applies(AttachmentTable::RecordNote, target.kind)) {
    KVR_READ(counts.notes, count_in(db, AttachmentTable::RecordNote, target));
  }
  // For a master source this counts the citations made from it, while for people, couples and
  // facts it counts link rows. Other kinds keep the initial value.
  if (target.kind == LinkTargetKind::MasterSource) {
    KVR_READ(
        counts.citations,
        count_prepared(db, "SELECT COUNT(*) FROM citation WHERE master_source_id=?1", {target.id}));
  } else if (table_applies(AttachmentTable::CitationLink, target.kind)) {
    KVR_READ(counts.citations, count_in(db, AttachmentTable::CitationLink, target));
  }
  // Open tasks are a subset of the total read next: three tasks of which one is complete give 2
  // open and 3 in total.
  KVR_READ(counts.tasks_open,
           count_prepared(db,
                          "SELECT COUNT(*) FROM task WHERE target_kind=?1 AND target_id=?2 "
                          "AND complete=0",
                          {link_target_kind_code(target.kind), target.id}));
  KVR_READ(counts.tasks_total, count_in(db, AttachmentTable::Task, target));
  KVR_READ(counts.web_links, count_in(db, AttachmentTable::WebLink, target));
  if (table_applies(AttachmentTable::MediaLink, target.kind))
    KVR_READ(counts.media, count_in(db, AttachmentTable::MediaLink, target));
  return counts;
}

}  // namespace kvr_store::attachments

namespace kvr_store::attachments {

// Ties each output name to a member at compile time. A new member of AttachmentCounts has to be
// added here as well to be written.
constexpr auto ATTACHMENT_COUNTS_FIELDS = kvr_core::json::record<AttachmentCounts>(
    "struct AttachmentCounts", kvr_core::json::field("notes", &AttachmentCounts::notes),
    kvr_core::json::field("tasks_open", &AttachmentCounts::tasks_open),
    kvr_core::json::field("tasks_total", &AttachmentCounts::tasks_total),
    kvr_core::json::field("web_links", &AttachmentCounts::web_links),
    kvr_core::json::field("media", &AttachmentCounts::media),
    kvr_core::json::field("citations", &AttachmentCounts::citations));

void append_json(std::string& out, const AttachmentCounts& counts) {
  ATTACHMENT_COUNTS_FIELDS.write(out, counts);
}

constexpr auto RESOLVED_TARGET_FIELDS = kvr_core::json::record<ResolvedTarget>(
    "struct ResolvedTarget", kvr_core::json::field("target", &ResolvedTarget::target),
    kvr_core::json::field("label", &ResolvedTarget::label),
    kvr_core::json::field("person_id", &ResolvedTarget::person_id),
    kvr_core::json::field("source_id", &ResolvedTarget::source_id),
    kvr_core::json::field("workspace", &ResolvedTarget::workspace),
    kvr_core::json::field("exists", &ResolvedTarget::exists));

// Appends to the caller's string, so the object can be placed inside a larger document.
void append_json(std::string& out, const ResolvedTarget& resolved) {
  RESOLVED_TARGET_FIELDS.write(out, resolved);
}

}  // namespace kvr_store::attachments
