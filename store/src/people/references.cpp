/*
 * Gives people and relationships running reference numbers and formats them as text. How each kind
 * is numbered is kept as JSON in one setting, the numbers themselves in auto_reference. Both
 * look-ups first go through prepared, which loads the options and numbers the records that still
 * lack one, so a read can write to the store. set_options saves the options and creates or deletes
 * the numbers in the same savepoint. A record with a reference fact of its own is not numbered,
 * and a number it already has is held back.
 */
#include "kvr_store/people/references.hpp"

#include <array>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::references {

namespace {

using kvr_core::model::LinkTargetKind;

// Lacks the "ui:" start, so a privatized tree refuses to change it.
constexpr std::string_view SETTING = "references";
// Indexed by the numeric value of RefFormat when writing, so the order here must follow the order
// of that enum.
constexpr std::array<std::string_view, 3> FORMAT_NAMES = {"number", "prefix", "suffix"};

// A numbered kind: its target kind text (also its table) and the tag of its own reference fact.
struct NumberedKind {
  // Bound as target_kind for both auto_reference and fact, and used by assign_sql to choose the
  // statement.
  std::string_view kind;
  // A fact with this tag on the record takes the place of the automatic number.
  std::string_view own_tag;
  // Points to the kind's scheme inside ReferenceOptions, so the same code serves both kinds.
  RefScheme ReferenceOptions::* scheme;
};

// The one place that decides which kinds are numbered; any other kind gives an empty result, and
// the look-ups then return nothing.
std::optional<NumberedKind> numbered(LinkTargetKind kind) {
  if (kind == LinkTargetKind::Person)
    return NumberedKind{"person", "REFN", &ReferenceOptions::individual};
  if (kind == LinkTargetKind::Relationship)
    return NumberedKind{"relationship", "REFNU", &ReferenceOptions::relationship};
  return std::nullopt;
}

// The insert of each numbered kind; the table comes from this closed list.
std::string_view assign_sql(std::string_view kind) {
  // ?3 is the highest number in use, and the window function counts on from it in id order. With
  // 12 as the highest and records 3 and 8 unnumbered, 3 gets 13 and 8 gets 14. A record that
  // already has a number is not touched, so repeated runs change nothing.
  static constexpr std::string_view PEOPLE =
      "INSERT INTO auto_reference(target_kind, target_id, number) "
      "SELECT ?1, t.id, ?3 + ROW_NUMBER() OVER (ORDER BY t.id) FROM person t "
      "WHERE NOT EXISTS (SELECT 1 FROM auto_reference a WHERE a.target_kind=?1 AND "
      "a.target_id=t.id) AND NOT EXISTS (SELECT 1 FROM fact f WHERE f.target_kind=?1 AND "
      "f.target_id=t.id AND f.tag=?2)";
  static constexpr std::string_view COUPLES =
      "INSERT INTO auto_reference(target_kind, target_id, number) "
      "SELECT ?1, t.id, ?3 + ROW_NUMBER() OVER (ORDER BY t.id) FROM relationship t "
      "WHERE NOT EXISTS (SELECT 1 FROM auto_reference a WHERE a.target_kind=?1 AND "
      "a.target_id=t.id) AND NOT EXISTS (SELECT 1 FROM fact f WHERE f.target_kind=?1 AND "
      "f.target_id=t.id AND f.tag=?2)";
  // Every kind but "person" gets the relationship statement, so a third numbered kind needs its
  // own branch here.
  return kind == "person" ? PEOPLE : COUPLES;
}

// Numbers the records of the kind that have none, after the highest number it ever kept.
Result<void> assign_missing_numbers(Store& store, const NumberedKind& kind) {
  auto& db = connection(store);
  // With no numbers yet this is 0, so the first record gets 1. Gaps are not filled: after 1, 2 and
  // 5 the next is 6.
  auto highest = KVR_TRY(db.query_int64(
      "SELECT COALESCE(MAX(number), 0) FROM auto_reference WHERE target_kind=?1", {kind.kind}));
  KVR_TRY(db.execute(assign_sql(kind.kind), {kind.kind, kind.own_tag, highest}));
  return {};
}

// For number 12 and affix "I", Prefix gives "I12", Suffix "12I" and Number "12", where the affix
// is ignored.
std::string format_reference(const RefScheme& scheme, std::int64_t number) {
  const std::string digits = std::to_string(number);
  switch (scheme.format) {
    case RefFormat::Prefix:
      return scheme.affix + digits;
    case RefFormat::Suffix:
      return digits + scheme.affix;
    case RefFormat::Number:
      break;
  }
  return digits;
}

// The kind with its scheme when it is numbered and switched on, after numbering what it lacks
// (unless the tree is privatized).
Result<std::optional<std::pair<NumberedKind, RefScheme>>> prepared(Store& store,
                                                                   LinkTargetKind kind) {
  const auto numbered_kind = numbered(kind);
  if (!numbered_kind) return std::nullopt;
  // Read anew on each call, so a changed scheme takes effect at once, even for numbers stored
  // earlier; only the bare number is stored.
  auto stored = KVR_TRY(options(store));
  const RefScheme scheme = stored.*(numbered_kind->scheme);
  // A kind that is switched off is neither numbered nor looked up.
  if (!scheme.enabled) return std::nullopt;
  // A privatized tree refuses the insert; its reads give the numbers already stored.
  if (!store.privacy_applied()) KVR_TRY(assign_missing_numbers(store, *numbered_kind));
  return std::pair{*numbered_kind, scheme};
}

constexpr auto REF_SCHEME_FIELDS = kvr_core::json::record<RefScheme>(
    "struct RefScheme", kvr_core::json::defaulted("enabled", &RefScheme::enabled),
    kvr_core::json::defaulted("format", &RefScheme::format,
                              kvr_core::json::variants<RefFormat>(FORMAT_NAMES)),
    kvr_core::json::defaulted("affix", &RefScheme::affix));

// Wraps the record as a plain function, the form in which REFERENCE_OPTIONS_FIELDS takes the
// reader of its nested schemes.
kvr_core::json::Result<RefScheme> read_scheme(const kvr_core::json::Value& v) {
  return REF_SCHEME_FIELDS(v);
}

}  // namespace

void append_json(std::string& out, RefFormat format) {
  // The enum value is the index, so it has to stay below the three names in the array.
  kvr_core::json::append_string(out, FORMAT_NAMES[static_cast<std::size_t>(format)]);
}

void append_json(std::string& out, const RefScheme& scheme) {
  REF_SCHEME_FIELDS.write(out, scheme);
}

constexpr auto REFERENCE_OPTIONS_FIELDS = kvr_core::json::record<ReferenceOptions>(
    "struct ReferenceOptions",
    kvr_core::json::defaulted("individual", &ReferenceOptions::individual, read_scheme),
    kvr_core::json::defaulted("relationship", &ReferenceOptions::relationship, read_scheme));

void append_json(std::string& out, const ReferenceOptions& options) {
  REFERENCE_OPTIONS_FIELDS.write(out, options);
}

kvr_core::json::Result<ReferenceOptions> read_reference_options(const kvr_core::json::Value& v) {
  return REFERENCE_OPTIONS_FIELDS(v);
}

std::string options_json(const ReferenceOptions& options) {
  return kvr_core::json::to_text(options);
}

// Text that does not parse gives an empty result; the reason is not passed on.
std::optional<ReferenceOptions> parse_options(std::string_view text) {
  auto options = kvr_core::json::read_text(text, read_reference_options);
  if (!options) return std::nullopt;
  return *options;
}

// A missing setting and an unreadable one both give the default options, but a failure to read the
// store is returned as such.
Result<ReferenceOptions> options(Store& store) {
  auto stored = KVR_TRY(store.get_setting(SETTING));
  if (!stored) return ReferenceOptions{};
  return parse_options(*stored).value_or(ReferenceOptions{});
}

Result<void> set_options(Store& store, const ReferenceOptions& options) {
  const std::string value = options_json(options);
  auto& db = connection(store);
  // The setting and the numbers change together. If numbering one kind fails, the saved options do
  // not remain without their numbers.
  return in_savepoint(db, "references_options", [&]() -> Result<void> {
    KVR_TRY(db.execute(
        "INSERT INTO setting(name, value) VALUES(?1,?2) ON CONFLICT(name) DO UPDATE SET value=?2",
        {SETTING, value}));
    for (LinkTargetKind kind : {LinkTargetKind::Person, LinkTargetKind::Relationship}) {
      // Taken without a test because the loop names just the two kinds that numbered knows.
      const auto numbered_kind = *numbered(kind);
      // Switching a kind off deletes its numbers. Switched on again it starts from 1 in id order,
      // so a person who had 7 may get a different number; changing only the format or affix keeps
      // them.
      if ((options.*(numbered_kind.scheme)).enabled)
        KVR_TRY(assign_missing_numbers(store, numbered_kind));
      else
        KVR_TRY(
            db.execute("DELETE FROM auto_reference WHERE target_kind=?1", {numbered_kind.kind}));
    }
    return {};
  });
}

Result<std::optional<std::string>> auto_reference(Store& store, std::int64_t target_id,
                                                  LinkTargetKind kind) {
  auto ready = KVR_TRY(prepared(store, kind));
  if (!ready) return std::nullopt;
  const auto& [numbered_kind, scheme] = *ready;
  // The own fact is tested again here because it may have been added after the number was given.
  // The stored row stays, so the same number returns once that fact is deleted.
  auto number = KVR_TRY(connection(store).query_optional<std::int64_t>(
      "SELECT a.number FROM auto_reference a WHERE a.target_kind=?1 AND a.target_id=?2 "
      "AND NOT EXISTS (SELECT 1 FROM fact f WHERE f.target_kind=?1 AND f.target_id=?2 AND "
      "f.tag=?3)",
      {numbered_kind.kind, target_id, numbered_kind.own_tag},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (!number) return std::nullopt;
  return format_reference(scheme, *number);
}

// Numbers missing records once for the whole kind and reads all in one query, ordered by target id
// in the map. The map is empty both when the kind is off and when no record has a number to show.
Result<std::map<std::int64_t, std::string>> auto_references(Store& store, LinkTargetKind kind) {
  std::map<std::int64_t, std::string> numbers;
  auto ready = KVR_TRY(prepared(store, kind));
  if (!ready) return numbers;
  const auto& [numbered_kind, scheme] = *ready;
  // Applies the same own-fact rule as the single look-up, so both agree on every record.
  KVR_TRY(connection(store).query(
      "SELECT a.target_id, a.number FROM auto_reference a WHERE a.target_kind=?1 "
      "AND NOT EXISTS (SELECT 1 FROM fact f WHERE f.target_kind=?1 AND f.target_id=a.target_id "
      "AND f.tag=?2)",
      {numbered_kind.kind, numbered_kind.own_tag}, [&](const sqlite::Row& row) -> Result<void> {
        auto id = KVR_TRY(row.get_int64(0));
        auto number = KVR_TRY(row.get_int64(1));
        numbers[id] = format_reference(scheme, number);
        return {};
      }));
  return numbers;
}

}  // namespace kvr_store::references
