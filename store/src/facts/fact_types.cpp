/*
 * Lists, creates, edits and deletes the rows of the fact_type table, and converts them to and from
 * JSON. A save trims and checks the name and class, refuses a name that another type has, then
 * adds a type when no tag was given or edits the tagged one; both write inside workspace_edit, as
 * deletion does. Facts refer to their type by tag, so a tag is chosen once, at creation, and edits
 * leave it alone. Finding or creating a type by name writes straight to the connection, with no
 * workspace_edit of its own.
 */
#include "kvr_store/facts/fact_types.hpp"

#include <fmt/format.h>

#include "db/store_state.hpp"
#include "history/id_scope.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/tools/tools.hpp"

namespace kvr_store::tools {

namespace {

constexpr std::string_view TYPE_GONE = "That fact type no longer exists";

// The name trimmed, and the class checked, in the order the user is told about them.
Result<std::string> checked_name(std::string_view name, std::string_view fact_class) {
  std::string trimmed(kvr_core::unicode::trim(name));
  if (trimmed.empty()) return fail_message("Enter a fact name");
  // The parsed class is dropped and the caller's own text is what gets stored, so this check is
  // what stops an unknown class before the insert or update.
  if (!kvr_core::fact_types::fact_class_from_text(fact_class))
    return fail_message(fmt::format("Unknown fact type \u201c{}\u201d", fact_class));
  return trimmed;
}

// Goes by the prefix alone: a class starting with "person" counts as individual, anything else as
// shared. The LIKE patterns in ensure_fact_type draw the same line in SQL.
bool is_person_class(std::string_view fact_class) { return fact_class.starts_with("person"); }

struct StoredType {
  std::int64_t id = 0;
  std::string name;
  std::string fact_class;
  bool custom = false;
  // Number of facts carrying the type's tag, counted when the row is read; above zero it blocks
  // deletion and a switch between individual and shared.
  std::int64_t usage = 0;
};

// An empty optional means no row has this tag, which callers report as TYPE_GONE; a failed query
// stays a separate error.
Result<std::optional<StoredType>> stored_type(sqlite::Connection& db, std::string_view tag) {
  return db.query_optional<StoredType>(
      "SELECT id, name, class, custom, (SELECT COUNT(*) FROM fact f WHERE f.tag=t.tag) "
      "FROM fact_type t WHERE tag=?1",
      {tag}, [](const sqlite::Row& row) -> Result<StoredType> {
        StoredType type;
        KVR_READ(type.id, row.get_int64(0));
        KVR_READ(type.name, row.get_text(1));
        KVR_READ(type.fact_class, row.get_text(2));
        type.custom = KVR_TRY(row.get_int64(3)) != 0;
        KVR_READ(type.usage, row.get_int64(4));
        return type;
      });
}

Result<std::string> add_type(Store& store, const std::string& name, const FactTypeInput& input,
                             const std::optional<std::string>& sentence) {
  // Declared outside the callback because the row has no id until the insert has run; the callback
  // fills it in.
  std::optional<std::int64_t> id;
  return workspace_edit(store, fmt::format("Add fact {}", name), id_scope("fact_type", id),
                        [&](sqlite::Connection& db) -> Result<std::string> {
                          // The tag is picked in the same callback as the insert, and a failure
                          // here returns before anything is written.
                          std::string tag = KVR_TRY(unique_custom_tag(store, name));
                          KVR_TRY(
                              db.execute("INSERT INTO fact_type(tag, name, class, category, "
                                         "sentence_format, custom) VALUES(?1,?2,?3,'Custom',?4,1)",
                                         {tag, name, input.fact_class, sentence}));
                          id = db.last_insert_rowid();
                          return tag;
                        });
}

Result<std::string> edit_type(Store& store, const std::string& tag, const std::string& name,
                              const FactTypeInput& input,
                              const std::optional<std::string>& sentence) {
  const auto stored = KVR_TRY(stored_type(connection(store), tag));
  if (!stored) return fail_message(std::string(TYPE_GONE));
  // The comparison is exact, unlike the clash check in save_fact_type, which ignores case.
  // Renaming a built-in "Birth" to "birth" gets past that check, since the type's own tag is
  // excluded there, and is refused here.
  if (!stored->custom && (name != stored->name || input.fact_class != stored->fact_class))
    return fail_message("Built-in facts keep their name and type; only the sentence can change");
  // Existing facts already belong to one kind of owner, so only crossing the person line is
  // refused. A type with 3 facts may move between two classes that start with "person", but not
  // from one of them to a relationship class; with no facts either change passes.
  if (stored->usage > 0 && is_person_class(input.fact_class) != is_person_class(stored->fact_class))
    return fail_message(fmt::format(
        "{} is used by {} fact(s); it cannot change between individual and shared facts",
        stored->name, stored->usage));
  const std::optional<std::int64_t> id = stored->id;
  KVR_TRY(workspace_edit(store, fmt::format("Edit fact {}", name), id_scope("fact_type", id),
                         [&](sqlite::Connection& db) -> Result<void> {
                           // The tag is not among the columns set, because facts find their type
                           // through it and would lose it if it followed the name.
                           KVR_TRY(db.execute(
                               "UPDATE fact_type SET name=?2, class=?3, sentence_format=?4 "
                               "WHERE id=?1",
                               {*id, name, input.fact_class, sentence}));
                           return {};
                         }));
  return tag;
}

}  // namespace

Result<std::vector<FactTypeUsage>> fact_type_usage(Store& store) {
  std::vector<FactTypeUsage> types;
  // NAME and SEX are left out of this list, though Store::list_fact_types does include them. The
  // subquery gives 0 for a type that no fact uses, so unused types are listed too.
  KVR_TRY(connection(store).query(
      "SELECT t.id, t.tag, t.name, t.class, t.category, t.sentence_format, t.custom, "
      "(SELECT COUNT(*) FROM fact f WHERE f.tag=t.tag) "
      "FROM fact_type t WHERE t.tag NOT IN ('NAME','SEX') ORDER BY t.name COLLATE NOCASE",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        FactTypeUsage type;
        KVR_READ(type.id, row.get_int64(0));
        KVR_READ(type.tag, row.get_text(1));
        KVR_READ(type.name, row.get_text(2));
        KVR_READ(type.fact_class, row.get_text(3));
        KVR_READ(type.category, row.get_optional_text(4));
        KVR_READ(type.sentence_format, row.get_optional_text(5));
        type.custom = KVR_TRY(row.get_int64(6)) != 0;
        KVR_READ(type.usage, row.get_int64(7));
        types.push_back(std::move(type));
        return {};
      }));
  return types;
}

// Returns the type's tag on both paths: a fresh one for a new type, the given one for an edit.
Result<std::string> save_fact_type(Store& store, const std::optional<std::string>& tag,
                                   const FactTypeInput& input) {
  const std::string name = KVR_TRY(checked_name(input.name, input.fact_class));
  std::optional<std::string> sentence;
  if (input.sentence_format) {
    const std::string_view trimmed = kvr_core::unicode::trim(*input.sentence_format);
    // A sentence of nothing but spaces is treated like a missing one, so an edit with a blank
    // sentence clears the stored one.
    if (!trimmed.empty()) sentence = std::string(trimmed);
  }
  // IS NOT is needed because ?2 is NULL for a new type: a comparison with <> would then yield NULL
  // for every row and no clash would be found. With a tag given, it leaves out the type being
  // edited, so saving it under its own name works.
  const auto clash = KVR_TRY(connection(store).query_optional<std::string>(
      "SELECT tag FROM fact_type WHERE name=?1 COLLATE NOCASE AND tag IS NOT ?2", {name, tag},
      [](const sqlite::Row& row) { return row.get_text(0); }));
  if (clash) return fail_message(fmt::format("A fact named \u201c{}\u201d already exists", name));
  if (!tag) return add_type(store, name, input, sentence);
  return edit_type(store, *tag, name, input, sentence);
}

Result<void> delete_fact_type(Store& store, std::string_view tag) {
  const auto stored = KVR_TRY(stored_type(connection(store), tag));
  if (!stored) return fail_message(std::string(TYPE_GONE));
  if (!stored->custom)
    return fail_message(fmt::format("{} is a built-in fact and cannot be deleted", stored->name));
  // Facts hold the tag rather than a copy of the type, so a type has to be unused before it can
  // go.
  if (stored->usage > 0)
    return fail_message(fmt::format("{} is used by {} fact(s). Delete or change those facts first.",
                                    stored->name, stored->usage));
  const std::optional<std::int64_t> id = stored->id;
  return workspace_edit(store, fmt::format("Delete fact {}", stored->name),
                        id_scope("fact_type", id), [&](sqlite::Connection& db) -> Result<void> {
                          KVR_TRY(db.execute("DELETE FROM fact_type WHERE id=?1", {*id}));
                          return {};
                        });
}

// Returns the tag of a type with this name on the same side of the person line, ignoring case, and
// adds a custom type without a sentence if there is none. A match on the other side is not reused,
// so two types may share a name, which save_fact_type would refuse.
Result<std::string> ensure_fact_type(Store& store, std::string_view name,
                                     std::string_view fact_class) {
  const std::string trimmed = KVR_TRY(checked_name(name, fact_class));
  auto& db = connection(store);
  const std::string_view side = is_person_class(fact_class) ? "person%" : "relationship%";
  // Built-in types have custom 0 and sort before custom ones with 1, so a built-in wins when
  // several match; among equals the lowest id does.
  const auto found = KVR_TRY(db.query_optional<std::string>(
      "SELECT tag FROM fact_type WHERE name=?1 COLLATE NOCASE AND class LIKE ?2 "
      "ORDER BY custom, id LIMIT 1",
      {trimmed, side}, [](const sqlite::Row& row) { return row.get_text(0); }));
  if (found) return *found;
  std::string tag = KVR_TRY(unique_custom_tag(store, trimmed));
  KVR_TRY(
      db.execute("INSERT INTO fact_type(tag, name, class, category, sentence_format, custom) "
                 "VALUES(?1,?2,?3,'Custom',NULL,1)",
                 {tag, trimmed, fact_class}));
  return tag;
}

// Tries the base alone, then with the numbers 1 to 999. For the base FACT that is _FACT, _FACT1
// and so on to _FACT999, after which it fails. The tag is not reserved: until the caller inserts
// it, a second call with the same name returns the same tag.
Result<std::string> unique_custom_tag(Store& store, std::string_view name) {
  std::string base = tag_chars(name, 12);
  if (base.empty()) base = "FACT";
  for (int n = 0; n <= 999; ++n) {
    std::string candidate = n == 0 ? "_" + base : fmt::format("_{}{}", base, n);
    const bool taken =
        KVR_TRY(connection(store).query_int64("SELECT EXISTS(SELECT 1 FROM fact_type WHERE tag=?1)",
                                              {candidate})) != 0;
    if (!taken) return candidate;
  }
  return fail_message("Could not choose a tag for the new fact");
}

kvr_core::json::Result<FactTypeInput> read_fact_type_input(const kvr_core::json::Value& value) {
  namespace json = kvr_core::json;
  // Built on the first call and reused afterwards. A missing name or class fails the read, while
  // blank names and unknown classes are left for save_fact_type to refuse.
  static const auto reader = json::record<FactTypeInput>(
      "struct FactTypeInput", json::required("name", &FactTypeInput::name),
      json::required("class", &FactTypeInput::fact_class),
      json::optional("sentence_format", &FactTypeInput::sentence_format));
  return reader(value);
}

// The JSON key is "class", but the member has to be called fact_class because class is a C++
// keyword.
constexpr auto FACT_TYPE_USAGE_FIELDS = kvr_core::json::record<FactTypeUsage>(
    "struct FactTypeUsage", kvr_core::json::field("id", &FactTypeUsage::id),
    kvr_core::json::field("tag", &FactTypeUsage::tag),
    kvr_core::json::field("name", &FactTypeUsage::name),
    kvr_core::json::field("class", &FactTypeUsage::fact_class),
    kvr_core::json::field("category", &FactTypeUsage::category),
    kvr_core::json::field("sentence_format", &FactTypeUsage::sentence_format),
    kvr_core::json::field("custom", &FactTypeUsage::custom),
    kvr_core::json::field("usage", &FactTypeUsage::usage));

void append_json(std::string& out, const FactTypeUsage& usage) {
  FACT_TYPE_USAGE_FIELDS.write(out, usage);
}

}  // namespace kvr_store::tools
