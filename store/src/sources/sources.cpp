// The source side of a tree: citations of a record and the creation of a citation with its
// first link, master sources and repositories.
#include <algorithm>

#include "db/held_rows.hpp"
#include "db/records_db.hpp"
#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/targets.hpp"
#include "history/history_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

using kvr_core::model::Citation;
using kvr_core::model::LinkTarget;
using kvr_core::model::MasterSource;
using kvr_core::model::Repository;

Result<std::vector<Citation>> Store::citations_for(const LinkTarget& target) {
  std::vector<Citation> citations;
  KVR_TRY(state_->db.query(
      "SELECT c.id, c.master_source_id, ms.title, c.page_number, c.comment, c.footnote, "
      "c.abbreviated, c.include_comment\n"
      "FROM citation_link l JOIN citation c ON c.id = l.citation_id\n"
      "LEFT JOIN master_source ms ON ms.id = c.master_source_id\n"
      "WHERE l.target_kind=?1 AND l.target_id=?2\n"
      "ORDER BY c.id",
      {kvr_core::model::link_target_kind_code(target.kind), target.id},
      [&](const sqlite::Row& row) -> Result<void> {
        citations.push_back(KVR_TRY(citation_from_row(row)));
        return {};
      }));
  return citations;
}

namespace {

// The citation's own row; its id. Held back, the row goes in at once unless `wait`.
Result<std::int64_t> insert_citation(sqlite::Connection& db, HeldRows* held,
                                     const CitationInput& input, const CitationTexts& texts,
                                     bool wait) {
  const std::int64_t include_comment = input.include_comment.value_or(false) ? 1 : 0;
  std::string template_values = texts.template_values.value_or("{}");
  if (held != nullptr) {
    // Numbered in advance, so that the import need not wait for the row to learn its id.
    HeldTable& citations = held->citations;
    const std::int64_t id = KVR_TRY(citations.next_id(db));
    citations.rows.hold(id, input.master_source_id, optional_value(input.page_number),
                        optional_value(input.comment), include_comment,
                        optional_value(texts.footnote), optional_value(texts.abbreviated),
                        std::move(template_values));
    if (!wait) KVR_TRY(citations.rows.flush(db));
    return id;
  }
  KVR_TRY(db.execute(
      "INSERT INTO citation(master_source_id, page_number, comment, include_comment, footnote,\n"
      "  abbreviated, template_values)\n"
      "VALUES(?1,?2,?3,?4,?5,?6,?7)",
      {input.master_source_id, input.page_number, input.comment, include_comment, texts.footnote,
       texts.abbreviated, template_values}));
  return db.last_insert_rowid();
}

}  // namespace

Result<std::int64_t> Store::create_citation(const CitationInput& input,
                                            const CitationTexts& texts) {
  // Refused before anything is written, so a citation is never left without the link that
  // the caller asked for.
  if (input.target) KVR_TRY(check_citation_kind(input.target->kind));
  // Inside an import's whole transaction nothing rolls back to this step's savepoint, so the
  // row and its link may wait to go in many to a statement.
  const bool wait = held_rows_ && state_->db.savepoints_elided();
  auto id = in_savepoint(state_->db, "create_citation", [&]() -> Result<std::int64_t> {
    const std::int64_t citation =
        KVR_TRY(insert_citation(state_->db, held_rows_.get(), input, texts, wait));
    if (input.target) {
      const std::int64_t certainty = std::clamp<std::int64_t>(input.certainty.value_or(0), 0, 3);
      std::string kind(kvr_core::model::link_target_kind_code(input.target->kind));
      // A new citation has no link yet, so a waiting one cannot collide.
      if (wait) {
        held_rows_->citation_links.hold(citation, std::move(kind), input.target->id, certainty);
      } else {
        // Nothing reads the link back: it may go in on the writer thread.
        KVR_TRY(state_->db.execute_owned(
            "INSERT OR IGNORE INTO citation_link(citation_id, target_kind, target_id, "
            "certainty)\n"
            "VALUES(?1,?2,?3,?4)",
            {citation, std::move(kind), input.target->id, certainty}));
      }
    }
    if (wait) KVR_TRY(held_rows_->citation_added(state_->db));
    return citation;
  });
  if (id) log_change("citation", *id, "create", "");
  return id;
}

Result<MasterSource> master_source_from_row(const sqlite::Row& row) {
  MasterSource source;
  KVR_READ(source.id, row.get_int64(0));
  KVR_READ(source.title, row.get_text(1));
  KVR_READ(source.author, row.get_optional_text(2));
  KVR_READ(source.publisher_name, row.get_optional_text(3));
  KVR_READ(source.publisher_location, row.get_optional_text(4));
  KVR_READ(source.publish_date, row.get_optional_text(5));
  KVR_READ(source.repository_id, row.get_optional_int64(6));
  KVR_READ(source.call_number, row.get_optional_text(7));
  KVR_READ(source.comments, row.get_optional_text(8));
  KVR_READ(source.source_type, row.get_int64(9));
  KVR_READ(source.template_data, row.get_optional_text(10));
  return source;
}

Result<std::vector<MasterSource>> Store::list_master_sources() {
  std::vector<MasterSource> sources;
  KVR_TRY(state_->db.query(
      "SELECT id, title, author, publisher_name, publisher_location, publish_date,\n"
      "repository_id, call_number, comments, source_type, template_data\n"
      "FROM master_source ORDER BY title COLLATE NOCASE",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        auto source = KVR_TRY(master_source_from_row(row));
        sources.push_back(std::move(source));
        return {};
      }));
  return sources;
}

Result<std::int64_t> Store::create_master_source(const MasterSourceInput& input) {
  if (kvr_core::unicode::trim(input.title).empty()) return fail_message("source title required");
  KVR_TRY(state_->db.execute(
      "INSERT INTO master_source(title, author, publisher_name, publisher_location, "
      "publish_date, repository_id, call_number, comments)\n"
      "VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
      {input.title, input.author, input.publisher_name, input.publisher_location,
       input.publish_date, input.repository_id, input.call_number, input.comments}));
  const std::int64_t id = state_->db.last_insert_rowid();
  log_change("master_source", id, "create", input.title);
  return id;
}

Result<std::vector<Repository>> Store::list_repositories() {
  std::vector<Repository> repositories;
  KVR_TRY(state_->db.query(
      "SELECT id, name, contact, address, phone, email FROM repository ORDER BY name COLLATE "
      "NOCASE",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        Repository repository;
        KVR_READ(repository.id, row.get_int64(0));
        KVR_READ(repository.name, row.get_text(1));
        KVR_READ(repository.contact, row.get_optional_text(2));
        KVR_READ(repository.address, row.get_optional_text(3));
        KVR_READ(repository.phone, row.get_optional_text(4));
        KVR_READ(repository.email, row.get_optional_text(5));
        repositories.push_back(std::move(repository));
        return {};
      }));
  return repositories;
}

}  // namespace kvr_store
