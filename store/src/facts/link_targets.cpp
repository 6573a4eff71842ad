// The titles that lists of notes, tasks, links and media show for the record each row belongs
// to. Every label is read unqualified, so that a privatized tree shows what its views allow.
#include <fmt/format.h>

#include <array>

#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::attachments {

namespace {

// The workspace is handed back for live and deleted records alike, while the label is read only
// when the record is gone.
struct KindText {
  std::string_view label;  // of a deleted record
  std::string_view workspace;
};

// In the order of LinkTargetKind.
constexpr std::array<KindText, 8> KIND_TEXTS = {{
    {"Person", "people"},
    {"Relationship", "people"},
    {"Fact", "people"},
    {"Source", "sources"},
    {"Citation", "sources"},
    {"Repository", "sources"},
    {"Media item", "media"},
    {"Place", "places"},
}};

// Partners in a couple and owners of a fact read this way too, because both get their text through
// person_label.
constexpr std::string_view UNNAMED_PERSON = "Unnamed person";
// Shared by sources and citations, so a citation of a source without a title reads the same as the
// source itself.
constexpr std::string_view UNTITLED_SOURCE = "Untitled source";

// The one text column of `sql` for the id, trimmed; none for no row, NULL or blank text.
Result<std::optional<std::string>> optional_text(Store& store, std::string_view sql,
                                                 std::int64_t id) {
  // Two optionals are nested here: the outer one is empty when no row matches, the inner one when
  // the column is NULL.
  auto found = KVR_TRY(connection(store).query_optional<std::optional<std::string>>(
      sql, {id}, [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  if (!found || !*found) return std::nullopt;
  // The trimmed text is a view into the string held by found, so it is copied into a new string
  // before it is returned.
  const auto trimmed = kvr_core::unicode::trim(**found);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Gives the fallback wherever optional_text finds nothing, so a name of blanks only reads the same
// as a missing row. A failed query is still returned as an error and is not hidden by the
// fallback.
Result<std::string> text_or(Store& store, std::string_view sql, std::int64_t id,
                            std::string_view fallback) {
  auto text = KVR_TRY(optional_text(store, sql, id));
  return text ? std::move(*text) : std::string(fallback);
}

Result<std::string> person_label(Store& store, std::int64_t person_id) {
  return text_or(store, "SELECT display_name FROM person WHERE id=?1", person_id, UNNAMED_PERSON);
}

// The person_id is the first partner present, person1 before person2, and is empty only when the
// couple has neither.
struct CoupleLabel {
  std::string label;
  std::optional<std::int64_t> person_id;
};

// "A & B" of the partners present (a missing partner row reads "Unnamed person").
Result<CoupleLabel> relationship_label(Store& store, std::int64_t relationship_id) {
  using Partners = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
  // Expects the relationship to exist; both callers get here only after record_exists has
  // confirmed it.
  const auto [first, second] = KVR_TRY(connection(store).query_row<Partners>(
      "SELECT person1_id, person2_id FROM relationship WHERE id=?1", {relationship_id},
      [](const sqlite::Row& row) -> Result<Partners> {
        return Partners{KVR_TRY(row.get_optional_int64(0)), KVR_TRY(row.get_optional_int64(1))};
      }));
  // With person1_id NULL and person2_id 7, the couple's person is 7.
  CoupleLabel couple{"", first ? first : second};
  for (const auto& partner : {first, second}) {
    if (!partner) continue;
    // The separator depends on the label built so far, not on the position, so a couple with only
    // a second partner does not start with " & ".
    if (!couple.label.empty()) couple.label += " & ";
    couple.label += KVR_TRY(person_label(store, *partner));
  }
  // Reached only when both partner columns are NULL, since person_label gives a text even for a
  // person without a name.
  if (couple.label.empty()) couple.label = "Relationship";
  return couple;
}

// Builds "type: owner" from the fact's type name and the label of the person or couple it belongs
// to, and sets person_id to that owner. The fact row itself must exist, which resolve_target has
// checked.
Result<void> label_fact(Store& store, ResolvedTarget& resolved) {
  struct FactRow {
    std::optional<std::string> type_name;
    std::string tag;
    std::string target_kind;
    std::int64_t target_id = 0;
  };
  // The type name comes from a subquery, so a fact whose tag has no fact_type row is still
  // returned, with NULL as its type name; an inner join would drop it.
  const auto fact = KVR_TRY(connection(store).query_row<FactRow>(
      "SELECT (SELECT t.name FROM fact_type t WHERE t.tag=f.tag), f.tag, f.target_kind, "
      "f.target_id FROM fact f WHERE f.id=?1",
      {resolved.target.id}, [](const sqlite::Row& row) -> Result<FactRow> {
        return FactRow{KVR_TRY(row.get_optional_text(0)), KVR_TRY(row.get_text(1)),
                       KVR_TRY(row.get_text(2)), KVR_TRY(row.get_int64(3))};
      }));
  // A missing or blank type name falls back to the default name for the tag.
  const std::string type_name = fact.type_name && !kvr_core::unicode::trim(*fact.type_name).empty()
                                    ? *fact.type_name
                                    : kvr_core::fact_types::default_name_for_tag(fact.tag);
  // Stays in the label, with person_id left empty, when the fact's target is of another kind, has
  // an unreadable code or no longer exists.
  std::string owner = "an unknown record";
  using kvr_core::model::LinkTargetKind;
  const auto kind = kvr_core::model::link_target_kind_from_code(fact.target_kind);
  // An unreadable code gives an empty kind, which equals neither value, so kind is dereferenced
  // only when it holds one.
  if ((kind == LinkTargetKind::Relationship || kind == LinkTargetKind::Person) &&
      KVR_TRY(workflows::record_exists(connection(store), *kind, fact.target_id))) {
    if (kind == LinkTargetKind::Relationship) {
      auto couple = KVR_TRY(relationship_label(store, fact.target_id));
      owner = std::move(couple.label);
      resolved.person_id = couple.person_id;
    } else {
      owner = KVR_TRY(person_label(store, fact.target_id));
      resolved.person_id = fact.target_id;
    }
  }
  resolved.label = fmt::format("{}: {}", type_name, owner);
  return {};
}

// Joins the source title and the page, so title "Parish register" and page "12" give "Parish
// register, 12"; a blank page leaves the title alone.
Result<void> label_citation(Store& store, ResolvedTarget& resolved) {
  const auto id = resolved.target.id;
  const auto title = KVR_TRY(text_or(store,
                                     "SELECT s.title FROM citation c JOIN master_source s ON "
                                     "s.id=c.master_source_id WHERE c.id=?1",
                                     id, UNTITLED_SOURCE));
  const auto page =
      KVR_TRY(optional_text(store, "SELECT page_number FROM citation WHERE id=?1", id));
  resolved.label = page ? fmt::format("{}, {}", title, *page) : title;
  // Read from the citation alone, without the join used for the title, so the id is filled in even
  // where the source has no usable title.
  resolved.source_id = KVR_TRY(connection(store).query_optional<std::int64_t>(
      "SELECT master_source_id FROM citation WHERE id=?1", {id},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  return {};
}

// Fills in the label, and person_id or source_id where the kind has one, for a record that the
// caller has found to exist.
Result<void> label_existing(Store& store, ResolvedTarget& resolved) {
  using kvr_core::model::LinkTargetKind;
  const auto id = resolved.target.id;
  switch (resolved.target.kind) {
    case LinkTargetKind::Person:
      resolved.label = KVR_TRY(person_label(store, id));
      resolved.person_id = id;
      return {};
    case LinkTargetKind::Relationship: {
      auto couple = KVR_TRY(relationship_label(store, id));
      resolved.label = std::move(couple.label);
      resolved.person_id = couple.person_id;
      return {};
    }
    case LinkTargetKind::Fact:
      return label_fact(store, resolved);
    case LinkTargetKind::MasterSource:
      resolved.label = KVR_TRY(
          text_or(store, "SELECT title FROM master_source WHERE id=?1", id, UNTITLED_SOURCE));
      return {};
    case LinkTargetKind::Citation:
      return label_citation(store, resolved);
    case LinkTargetKind::Repository:
      resolved.label = KVR_TRY(
          text_or(store, "SELECT name FROM repository WHERE id=?1", id, "Unnamed repository"));
      return {};
    case LinkTargetKind::MediaItem:
      // A caption that is NULL or only spaces gives way to the file name, and text_or supplies the
      // last fallback if that is blank as well.
      resolved.label = KVR_TRY(text_or(
          store,
          "SELECT COALESCE(NULLIF(trim(caption), ''), file_name) FROM media_item WHERE id=?1", id,
          "Untitled media item"));
      return {};
    case LinkTargetKind::Place:
      resolved.label = KVR_TRY(text_or(
          store, "SELECT COALESCE(NULLIF(trim(name), ''), display_name) FROM place WHERE id=?1", id,
          "Unnamed place"));
      return {};
  }
  // The switch has no default, so a compiler that warns about unhandled enum values can point out
  // a newly added kind.
  return {};
}

}  // namespace

// Checks that the record exists before it reads any label, so a deleted target is an ordinary
// result with exists false, not an error.
Result<ResolvedTarget> resolve_target(Store& store, const LinkTarget& target) {
  // The enum value is used directly as the index, so a new or moved LinkTargetKind needs the same
  // change in KIND_TEXTS.
  const auto& kind = KIND_TEXTS[static_cast<std::size_t>(target.kind)];
  ResolvedTarget resolved{target, "", std::nullopt, std::nullopt, kind.workspace, false};
  resolved.exists = KVR_TRY(workflows::record_exists(connection(store), target.kind, target.id));
  if (!resolved.exists) {
    // Person 12, once deleted, reads "Person #12 (deleted)"; the id is all that is left to tell
    // such rows apart.
    resolved.label = fmt::format("{} #{} (deleted)", kind.label, target.id);
    return resolved;
  }
  KVR_TRY(label_existing(store, resolved));
  return resolved;
}

}  // namespace kvr_store::attachments
