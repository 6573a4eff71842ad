// The steps of attachments that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/facts/attachments.hpp"

namespace kvr_store::attachments {

// The targets one deletion touches, in the order they were gathered: the person, its facts,
// then each of its couples followed by that couple's facts. Couples in which the person is
// only a child are not part of it.
Result<std::vector<LinkTarget>> person_scope(sqlite::Connection& db, std::int64_t person_id);
// The couple, then its facts.
Result<std::vector<LinkTarget>> relationship_scope(sqlite::Connection& db,
                                                   std::int64_t relationship_id);

// Every listed table, holding its rows attached to any of the targets (an empty list when the
// table accepts none of their kinds).
Result<RowImages> snapshot_attached(sqlite::Connection& db, std::span<const LinkTarget> targets,
                                    std::span<const AttachmentTable> tables);
// The citations that link to any of the targets, each once.
Result<std::vector<std::int64_t>> cited_citations(sqlite::Connection& db,
                                                  std::span<const LinkTarget> targets);
// Table `setting` with the kept GEDCOM data ("gedcom-extra:<kind>:<id>") of the targets.
Result<RowImages> exchange_snapshot(sqlite::Connection& db, std::span<const LinkTarget> targets);

// Moves the rows of each listed table that accepts both kinds from one owner to the other.
Result<void> retarget_attached(sqlite::Connection& db, const LinkTarget& from, const LinkTarget& to,
                               std::span<const AttachmentTable> tables);
// The same, but a row whose move would break a uniqueness constraint stays on `from` (for
// `delete_attached` to remove afterwards).
Result<void> retarget_attached_or_ignore(sqlite::Connection& db, const LinkTarget& from,
                                         const LinkTarget& to,
                                         std::span<const AttachmentTable> tables);
Result<void> delete_attached(sqlite::Connection& db, std::span<const LinkTarget> targets,
                             std::span<const AttachmentTable> tables);
// Deletes what ATTACHMENT_TABLES hold for the targets, then the fact rows among the targets.
// People and couples are left for the caller to delete.
Result<void> purge(sqlite::Connection& db, std::span<const LinkTarget> targets);

Result<AttachmentCounts> attachment_counts(sqlite::Connection& db, const LinkTarget& target);

}  // namespace kvr_store::attachments
