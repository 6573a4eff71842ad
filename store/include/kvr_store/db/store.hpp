// The handle of one open tree document (a `.kvr` SQLite file): creating, validating, opening,
// migrating, checkpointing and closing it, its metadata and record counts, its settings and
// change log, and the record operations on people, names, facts, places, notes and sources.
// A Store is one SQLite connection and nothing else; it is used by one thread at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/db/records.hpp"

namespace kvr_store {

// "KIVR" and, from earlier documents, "OSMR", each read as a big-endian 32-bit integer.
inline constexpr std::int32_t APPLICATION_ID = 0x4B495652;
inline constexpr std::int32_t LEGACY_APPLICATION_ID = 0x4F534D52;
inline constexpr std::int64_t SCHEMA_VERSION = 19;
// The application's version, written into every document it opens.
inline constexpr std::string_view APP_VERSION = "0.4.2";

// The record counts of one tree.
struct TreeStats {
  std::int64_t persons = 0;
  std::int64_t relationships = 0;
  std::int64_t marriages = 0;
  std::int64_t facts = 0;
  std::int64_t master_sources = 0;
  std::int64_t citations = 0;
  std::int64_t notes = 0;
  std::int64_t media = 0;
  std::int64_t places = 0;
  std::int64_t tasks = 0;
  bool operator==(const TreeStats&) const = default;
};

// Every count under its field's name, in declaration order.
void append_json(std::string& out, const TreeStats& stats);

struct HeldRows;

class Store {
 public:
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  // --- The document file ---------------------------------------------------------------

  // Opens (creating when missing), migrates and stamps the file without validating it:
  // any SQLite file becomes a tree document. Use open_kvr for a file chosen by the user.
  static Result<Store> open(const std::filesystem::path& path);
  // Creates a new document; the path must not exist. Nothing is left behind on failure. Its
  // pages are of `page_bytes` (a power of two, 512 to 65536) when given, as for a file that a
  // bulk load fills (BULK_LOAD_PAGE_BYTES), else of SQLite's default size.
  static Result<Store> create_kvr(const std::filesystem::path& path, std::string_view tree_name,
                                  std::optional<int> page_bytes = std::nullopt);
  // Validates, opens and records the open in the metadata.
  static Result<Store> open_kvr(const std::filesystem::path& path);
  // Truncates the write-ahead log and closes; the connection is closed even when the
  // checkpoint fails.
  static Result<void> close_kvr(Store store);

  // These three open short-lived read-only connections and never write to the file.
  static Result<bool> is_kvr_file(const std::filesystem::path& path);
  static Result<std::int64_t> read_schema_version(const std::filesystem::path& path);
  static Result<void> validate_kvr(const std::filesystem::path& path);

  Result<void> verify_integrity();
  // A consistent copy of the tree, taken by the database itself, written to a new file.
  Result<void> vacuum_into(const std::filesystem::path& destination);
  // Copies the whole log into the file and empties it, once a copy begun by commit_large has
  // ended.
  Result<void> checkpoint();
  // Commits the open transaction, which wrote much, and copies its log into the file on a
  // thread of its own with a connection of its own, so that the caller need not wait for
  // it: the commit's own checkpoint would take as long as the writes did. The transaction
  // stays committed when the copy fails; the next checkpoint copies it.
  Result<void> commit_large();
  // Waits for that copy, before work that needs the log to itself.
  void wait_for_log_copy();
  // The main database file, or none for an in-memory or temporary database.
  Result<std::optional<std::filesystem::path>> database_file();
  Result<void> stamp_document();
  // Every missing schema migration, then the built-in rows the tree lacks.
  Result<void> migrate();

  // Writes a compacted, verified copy without undo history under a new name that must not
  // exist, its media copied beside it, published crash-safely. `tree_path` is the open
  // tree's path as the caller knows it; relative media names are read against its folder.
  Result<void> save_as(const std::filesystem::path& tree_path,
                       const std::filesystem::path& destination);
  // Publishes a new document that this connection made and filled on its own (it is private to
  // it: nobody else opens `path`), finished where it was written rather than copied: media
  // made portable and undo history cleared as save_as does, the modification stamped, the
  // file verified whole once nothing writes to it any more, closed, flushed, and moved or
  // linked to `destination`, which must not exist. The file goes to the disk while it is
  // verified. The destination exists afterwards only when all of it succeeded; media files
  // copied for it are removed on failure. `path` stays for the caller to remove when it fails.
  // Cheapest when `path` is on the destination's file system.
  static Result<void> publish_in_place(Store document, const std::filesystem::path& path,
                                       const std::filesystem::path& destination);
  // On the copy: media files copied into "media" beside `destination` and renamed to them,
  // missing ones and names leading outside the tree's folder made absolute. Returns the files
  // it created, which the caller deletes when the save fails later.
  Result<std::vector<std::filesystem::path>> make_media_portable(
      const std::filesystem::path& tree_path, const std::filesystem::path& destination);

  // --- Metadata and statistics ---------------------------------------------------------

  Result<std::optional<std::string>> get_metadata(std::string_view key);
  Result<void> init_kvr_metadata(std::string_view tree_name);
  Result<void> touch_modified();
  Result<std::string> tree_id();    // "unknown" when absent
  Result<std::string> tree_name();  // "Untitled Tree" when absent
  // The current UTC time as YYYY-MM-DDTHH:MM:SS.
  static std::string now_timestamp();
  Result<TreeStats> stats();

  // --- Settings ------------------------------------------------------------------------

  Result<std::optional<std::string>> get_setting(std::string_view name);
  Result<void> set_setting(std::string_view name, std::string_view value);
  // A missing row is no failure.
  Result<void> delete_setting(std::string_view name);
  // The name and value of every setting whose name matches the LIKE pattern.
  Result<std::vector<std::pair<std::string, std::string>>> settings_like(std::string_view pattern);

  // --- The change log ------------------------------------------------------------------
  // Record rows never fail the operation that writes them; the change list pages through the
  // edit rows only, newest first.

  void log_change(std::string_view entity, std::int64_t entity_id, std::string_view action,
                  std::string_view detail);
  // For a long run of writes in one transaction (an import writes a record row for nearly
  // every row it makes): the record rows wait, in order, and go in many to a statement at
  // flush_change_log, which ends the wait. Nothing may read the change log in between.
  void defer_change_log();
  Result<void> flush_change_log();
  Result<std::vector<ChangeLogEntry>> change_log(std::int64_t limit, std::int64_t offset);
  // The id of the newest change row, 0 without any.
  Result<std::int64_t> last_change_id();
  // The number of edit rows after the change row `change_id`.
  Result<std::int64_t> edits_since(std::int64_t change_id);

  // --- People and names ----------------------------------------------------------------
  // Every write ends with refresh_person_cache. Every write of more than one statement is
  // all-or-nothing: a failure part-way leaves nothing of it, also inside a caller's
  // transaction.

  Result<std::int64_t> create_person(const PersonInput& input);
  // create_person for a person whose facts are known before they are written (an import):
  // the cached columns go in with the row, from the names and from the dates that the first
  // preferred BIRT and DEAT will hold, so its facts follow through add_known_fact and no
  // refresh is needed. The name rows' ids come back in the order of the names written.
  Result<NewPerson> create_known_person(const PersonInput& input, const KnownDates& dates);
  // Fails with "person not found" and writes nothing when the id has no row.
  Result<void> update_person(std::int64_t person_id, const PersonInput& input);
  // At most the first 32 entries, blank ones skipped, stored ids kept where they belong to
  // the person; one name is made preferred when none is.
  Result<void> replace_names(std::int64_t person_id,
                             const std::vector<kvr_core::model::PersonName>& names);
  Result<bool> person_exists(std::int64_t person_id);
  // The smallest person id, or none in a tree without people.
  Result<std::optional<std::int64_t>> first_person_id();
  Result<kvr_core::model::PersonSummary> person_summary(std::int64_t person_id);
  // One page of the people list: display names containing `search` (LIKE, "%" ignored),
  // optionally only the given ids, in display order or in family (surname, given) order.
  Result<std::vector<kvr_core::model::PersonSummary>> list_persons_in(
      std::string_view search, std::int64_t limit, std::int64_t offset, bool family_order,
      const std::optional<std::vector<std::int64_t>>& ids);

  // Recomputes the display name, soundex, initial and the birth and death columns of one
  // person from its chosen name and preferred birth and death facts.
  Result<void> refresh_person_cache(std::int64_t person_id);
  // For bulk writes inside one transaction: until flush_person_cache, writes only note whose
  // cached columns (and search-index entries) are stale, and the flush recomputes each of them
  // once. Reads of those columns in between see old values.
  void defer_person_cache();
  // Ends the deferral, also when it fails.
  Result<void> flush_person_cache();
  // For a long run of new records in one transaction (an import): the rows that
  // create_known_person, add_known_fact and add_known_note write are numbered in advance and
  // go in many to a statement, the last of them at flush_new_rows, which ends the wait (also
  // when it fails). Until then nothing may read the person, person_name, fact and note tables,
  // no other call may add rows to them, and a failure fails the whole transaction.
  void defer_new_rows();
  Result<void> flush_new_rows();
  // Whether the cached columns already hold what refresh_person_cache would write (false when
  // the person has no row). Writes nothing.
  Result<bool> person_cache_current(std::int64_t person_id);

  // --- Couples and parent links -------------------------------------------------------
  // None of these opens an edit frame or records history; several write more than one
  // statement without a savepoint of their own, so callers run them inside an edit frame or a
  // transaction.

  // Fails with "relationship not found".
  Result<kvr_core::model::Relationship> get_relationship(std::int64_t relationship_id);
  // The person's couples in the person's own spouse order, then by id.
  Result<std::vector<kvr_core::model::Relationship>> relationships_of(std::int64_t person_id);
  Result<std::vector<kvr_core::model::Relationship>> all_relationships();
  // One past the highest number the person holds; numbers freed by deleted couples stay unused.
  Result<std::int64_t> next_spouse_order(std::int64_t person_id);
  // The couple of the two people in either order, else a new one numbered on both sides.
  Result<std::int64_t> find_or_create_relationship(std::optional<std::int64_t> person1,
                                                   std::optional<std::int64_t> person2);
  // A new couple of the two people (either may be absent), numbered on both sides.
  Result<std::int64_t> create_relationship(std::optional<std::int64_t> person1,
                                           std::optional<std::int64_t> person2);
  // Last among the couple's children, with the nature on both sides ("birth" when blank);
  // preferred when the child has no preferred link yet. An existing link stays as it is.
  Result<void> add_child_to_relationship(std::int64_t relationship_id, std::int64_t child_id,
                                         std::string_view nature);
  Result<void> set_relationship_status(std::int64_t relationship_id, std::string_view status);
  // Numbers the listed couples 1, 2, ... on the person's side, then the person's other couples;
  // the number of rows whose number changed.
  Result<std::int64_t> write_spouse_order(std::int64_t person_id,
                                          const std::vector<std::int64_t>& relationship_ids);
  // Fails with "relationship not found" unless nothing is given.
  Result<void> update_relationship_row(std::int64_t relationship_id,
                                       const std::optional<std::string>& status,
                                       const std::optional<std::string>& nature,
                                       std::optional<std::int64_t> order1,
                                       std::optional<std::int64_t> order2);
  // Removes the couple with its facts, attachments and child links.
  Result<void> delete_relationship_row(std::int64_t relationship_id);
  Result<std::optional<PreferredParentSet>> preferred_parent_set(std::int64_t child_id);
  // Children whose preferred link goes to any couple of the person.
  Result<std::vector<std::int64_t>> preferred_child_ids(std::int64_t person_id);
  Result<std::vector<PublishedChild>> published_children_of_relationship(
      std::int64_t relationship_id, bool include_private);

  // --- Couple and parent-link checks ---------------------------------------------------
  // Read-only; each fails with the sentence the user sees.

  Result<void> check_couple_persons(std::optional<std::int64_t> first,
                                    std::optional<std::int64_t> second);
  Result<std::optional<std::int64_t>> find_couple(std::optional<std::int64_t> first,
                                                  std::optional<std::int64_t> second);
  Result<void> check_child_link(std::int64_t child_id, std::int64_t relationship_id,
                                const std::optional<std::string>& father_nature,
                                const std::optional<std::string>& mother_nature,
                                std::optional<std::int64_t> child_order);
  Result<void> check_parent_set_unique(std::int64_t child_id, std::optional<std::int64_t> first,
                                       std::optional<std::int64_t> second,
                                       std::optional<std::int64_t> excluded_relationship);
  Result<void> check_no_ancestor_cycle(std::int64_t child_id, std::optional<std::int64_t> first,
                                       std::optional<std::int64_t> second);

  // --- Guarded couple and parent-link writes -------------------------------------------

  // No savepoint of its own: run it inside an edit frame or a transaction.
  Result<std::int64_t> link_spouse(std::int64_t person_id, std::optional<std::int64_t> spouse,
                                   std::string_view status);
  Result<std::int64_t> set_parents(std::int64_t child_id, std::optional<std::int64_t> parent1,
                                   std::optional<std::int64_t> parent2, std::string_view nature);
  Result<void> update_child_link_row(std::int64_t child_id, std::int64_t relationship_id,
                                     const std::optional<std::string>& father_nature,
                                     const std::optional<std::string>& mother_nature,
                                     std::optional<std::int64_t> child_order,
                                     std::optional<bool> preferred);
  // The unchecked bodies of the two writes above, each in a nested savepoint named like the
  // edit frame: callers test the partners, the link and the natures first.
  Result<std::int64_t> set_parents_savepoint(std::optional<std::int64_t> person1,
                                             std::optional<std::int64_t> person2,
                                             std::int64_t child_id, std::string_view nature);
  Result<void> apply_child_link_update(std::int64_t child_id, std::int64_t relationship_id,
                                       const std::optional<std::string>& father_nature,
                                       const std::optional<std::string>& mother_nature,
                                       std::optional<std::int64_t> child_order,
                                       std::optional<bool> preferred);

  // --- Person detail and ancestor tree -------------------------------------------------

  // Fails with "person not found". Relatives whose row cannot be read are left out.
  Result<PersonDetail> load_person(std::int64_t person_id, bool include_siblings);
  // Every person as load_person(id, true) reads it, by id, read table by table rather than
  // person by person.
  Result<std::vector<PersonDetail>> load_all_people();
  // load_person with the siblings and the automatic reference number.
  Result<PersonDetail> get_person(std::int64_t person_id);
  Result<AncestorNode> ancestor_node(std::int64_t person_id, unsigned generations,
                                     const std::optional<std::string>& slot);

  // --- Facts and places ----------------------------------------------------------------

  // Inserts a fact (made preferred when the input asks) and refreshes a person owner.
  Result<std::int64_t> upsert_fact(const FactInput& input);
  // upsert_fact without the refresh of the owner and the clearing of its other preferred
  // facts, for a fact that is not preferred or is the first preferred of its tag of a person
  // made by create_known_person; `place_id` is find_or_create_place of the input's place.
  Result<std::int64_t> add_known_fact(const FactInput& input, std::optional<std::int64_t> place_id);
  // Rewrites everything but the owner and the preferred flag; follow with
  // refresh_after_fact_edit.
  Result<void> update_fact_row(std::int64_t fact_id, const FactInput& input);
  Result<void> refresh_after_fact_edit(const kvr_core::model::LinkTarget& owner,
                                       std::int64_t fact_id);
  // Makes the fact the only preferred one of its owner and tag.
  Result<void> set_preferred_fact(std::int64_t fact_id);
  // Dated facts first by their sort key, then undated ones, ties by id.
  Result<std::vector<kvr_core::model::Fact>> facts_for(const kvr_core::model::LinkTarget& target);
  // The facts of every owner of one kind, by owner id and then as facts_for orders them.
  Result<std::vector<kvr_core::model::Fact>> facts_of_kind(kvr_core::model::LinkTargetKind kind);
  Result<std::vector<FactTypeEntry>> list_fact_types();
  // The place named exactly by the trimmed text, created when missing; none for blank text.
  Result<std::optional<std::int64_t>> find_or_create_place(std::string_view text);
  Result<std::optional<std::string>> place_name(std::int64_t place_id);
  // Gives the place these coordinates when it has none yet; a place with coordinates keeps
  // them.
  Result<void> fill_place_coordinates(std::int64_t place_id, double latitude, double longitude);

  // --- Notes ---------------------------------------------------------------------------

  // The format is "plain" or "markup"; the target must exist.
  Result<std::int64_t> add_note_formatted(const kvr_core::model::LinkTarget& target,
                                          std::string_view category, std::string_view text,
                                          bool is_private, std::string_view format);
  // A plain note of a record this run has just made: while new rows are deferred it waits with
  // them, without the check that its owner exists (whose row may wait too).
  Result<std::int64_t> add_known_note(const kvr_core::model::LinkTarget& target,
                                      std::string_view text, bool is_private);
  Result<std::vector<kvr_core::model::Note>> notes_for(const kvr_core::model::LinkTarget& target);
  // The notes of every owner of one kind, by owner id and then by id.
  Result<std::vector<kvr_core::model::Note>> notes_of_kind(kvr_core::model::LinkTargetKind kind);

  // --- Citations, master sources, repositories and media files -------------------------

  Result<std::vector<kvr_core::model::Citation>> citations_for(
      const kvr_core::model::LinkTarget& target);
  // The citation and its first link are written together or not at all.
  Result<std::int64_t> create_citation(const CitationInput& input, const CitationTexts& texts = {});
  Result<std::vector<kvr_core::model::MasterSource>> list_master_sources();
  Result<std::int64_t> create_master_source(const MasterSourceInput& input);
  Result<std::vector<kvr_core::model::Repository>> list_repositories();
  // The item and its first link are written together or not at all; a target of a kind that
  // media links cannot point at is refused before anything is written.
  Result<std::int64_t> add_media_file(std::string_view file_name,
                                      const std::optional<kvr_core::model::LinkTarget>& target);

  // --- Source templates ----------------------------------------------------------------

  // Every template with its fields, by category and name (byte order).
  Result<std::vector<kvr_core::source_templates::SourceTemplate>> list_source_templates_db();
  // The template whose id is exactly `template_id`, or none.
  Result<std::optional<kvr_core::source_templates::SourceTemplate>> get_source_template_db(
      std::string_view template_id);
  // The template's row id. A tree with one template per source saves it as an undoable edit;
  // an older tree replaces the row and its fields in place, all or nothing, without an entry.
  Result<std::int64_t> create_source_template(
      const kvr_core::source_templates::SourceTemplate& source_template);
  // A citation of the source made from the template's values: an undoable ordinary citation,
  // or in an older tree a `templated_citation` row; its id.
  Result<std::int64_t> save_templated_citation(std::int64_t master_source_id,
                                               std::string_view template_id,
                                               const kvr_core::source_templates::ValueMap& values);

  // --- Privatized mode ----------------------------------------------------------------

  // A privatized tree hides its living people's data from unqualified reads of `person`,
  // `person_name` and `fact` and refuses every write but "ui:" settings, through temporary
  // objects of this connection that the file never holds.

  // Whether this connection has the privatized objects; a failing test counts as not.
  bool privacy_applied();
  // Whether the file is privatized: the setting holds exactly "1".
  Result<bool> is_privatized();
  // Removes this connection's privatized objects and, when the file is privatized, builds
  // them again with today's living people; on a failure none are left.
  Result<void> apply_privacy();
  // Writes or removes the setting, then applies. Not an undoable edit.
  Result<void> set_privatized(bool on);
  // The living people hidden on this connection; none while privacy is not applied.
  Result<std::unordered_set<std::int64_t>> privatized_living_ids();

 private:
  // The connection and the rows that wait for it; complete only inside the store
  // (db/store_state.hpp), so that the layers above reach the file through the operations above.
  struct State;
  friend State& state_of(Store& store);

  explicit Store(std::unique_ptr<State> state);
  // The steps of the operations of the same name, without their savepoint.
  Result<void> write_names(std::int64_t person_id,
                           const std::vector<kvr_core::model::PersonName>& names);
  Result<void> write_person_cache(std::int64_t person_id);
  Result<std::int64_t> write_fact(const FactInput& input);
  Result<void> write_fact_row(std::int64_t fact_id, const FactInput& input);
  Result<void> write_preferred_fact(std::int64_t fact_id);

  std::unique_ptr<State> state_;
  // People whose cached columns wait for flush_person_cache, while it is deferred.
  std::optional<std::vector<std::int64_t>> stale_people_;
  // New rows waiting for flush_new_rows, while they are deferred.
  std::unique_ptr<HeldRows> held_rows_;
  // The background copy of a large commit's log; destroyed, so joined, before the connection.
  std::jthread log_copy_;
};

// "father" for a male, "mother" for a female, else "parent".
std::string_view parent_role_label(kvr_core::model::Sex sex);

// A name as an SQL identifier: in double quotes, every double quote inside it doubled.
std::string sql_identifier(std::string_view name);

// Each column name as an SQL identifier qualified by the table alias `t`: ‘t."name"’, with
// every double quote inside the name doubled.
std::vector<std::string> quote_identifier(const std::vector<std::string>& names);

}  // namespace kvr_store
