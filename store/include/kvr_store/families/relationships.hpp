// The codes of couples and child links and what is built on a person's couples: the spouse
// label of messages and lists, the spouse order and its undoable rewrite, the marriage count,
// the tooltip of a person, and the one-time search for child links whose parent natures may
// sit on the wrong side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::relationships {

// The setting whose presence means the search of upgrade_parent_natures has run.
inline constexpr std::string_view PARENT_NATURE_UPGRADE_SETTING =
    "genealogy:parent-nature-upgrade-0.2";

// One couple in a person's spouse order, with its marriage.
struct SpouseOrderRow {
  std::int64_t relationship_id = 0;
  std::int64_t spouse_id = 0;
  std::string name;
  std::optional<std::string> marriage_date;
  std::optional<std::string> marriage_place;
  std::optional<std::string> marriage_sort;
  bool operator==(const SpouseOrderRow&) const = default;
};

// What the pointer resting on a person shows.
struct PersonTooltip {
  std::string name;
  std::optional<std::string> birth_date;
  std::optional<std::string> birth_place;
  std::optional<std::string> marriage_date;
  std::optional<std::string> marriage_place;
  std::optional<std::string> spouse;
  std::optional<std::string> death_date;
  std::optional<std::string> death_place;
  bool operator==(const PersonTooltip&) const = default;
};

// The child nature code of any text: a code (trimmed, ASCII case folded), "birth" for blank
// text, else "unknown".
std::string child_type(std::string_view text);
// The couple status code: a code (trimmed, ASCII case folded), else "ongoing".
std::string couple_status(std::string_view status);

// The person's display name, or "[No Spouse Entered]" for no person, one that cannot be read
// or a blank name. Never fails.
std::string spouse_label(Store& store, std::optional<std::int64_t> person_id);

// The person's couples with an existing partner other than the person, in spouse order.
Result<std::vector<SpouseOrderRow>> spouse_order(Store& store, std::int64_t person_id);
// Renumbers the couples of spouse_order in the wanted order, as one undoable edit; refuses a
// list that is not a reordering of them. The number of rows whose number changed.
Result<std::int64_t> set_spouse_order(Store& store, std::int64_t person_id,
                                      const std::vector<std::int64_t>& relationship_ids);

Result<PersonTooltip> person_tooltip(Store& store, std::int64_t person_id);

// The couple type code of a stored nature and status: the nature when it is a type code
// (trimmed, ASCII case folded), else "partner" for the status "partnered", else "spouse".
std::string couple_type(std::string_view nature, std::string_view status);

// Couples with both partners whose couple type is "spouse".
Result<std::int64_t> marriage_count(Store& store);

// Run by every open: once per tree, records the child links that an applied nature edit
// changed on one side only, against the parent's sex, for the user to review.
Result<void> upgrade_parent_natures(Store& store);

// --- Attaching a relative -------------------------------------------------------------------

// An existing person (by id; name and sex then ignored) or a new one from a name and sex code.
struct RelativePerson {
  std::optional<std::int64_t> id;
  std::string name;
  std::string sex;
  bool operator==(const RelativePerson&) const = default;
};

// A spouse, child or parents for the selected person.
struct AttachRelative {
  std::int64_t person_id = 0;
  std::string role;  // "spouse", "child" or "parents"
  // "child": a couple of the person; "parents": the person's parent set to complete.
  std::optional<std::int64_t> relationship_id;
  std::optional<RelativePerson> first;   // the spouse, the child, or the person1 parent
  std::optional<RelativePerson> second;  // the person2 parent
  std::string nature;                    // parent-link nature code
  std::string status;                    // status of a new spouse couple, may be empty
  bool operator==(const AttachRelative&) const = default;
};

// "Add or attach relative" as one undo step: picks the couple to use or makes one, fills the
// empty place of a one-parent set when the request completes it, and returns the relative
// attached (for parents, the parent added).
Result<std::int64_t> attach_relative(Store& store, const AttachRelative& request);
// The relative's id: the existing person, or a new one whose id is appended to `created`;
// none for no relative or a blank name. Only for use inside an edit frame.
Result<std::optional<std::int64_t>> resolve_relative(Store& store,
                                                     std::vector<std::int64_t>& created,
                                                     const std::optional<RelativePerson>& relative);

// --- Manage Relationships -------------------------------------------------------------------

enum class RelationshipGroup : std::uint8_t { Couple, ParentChild };

// A couple row of the list.
struct CoupleKey {
  std::int64_t relationship_id = 0;
  bool operator==(const CoupleKey&) const = default;
};
// One parent's side of a child link: "father" is the couple's person1 and the father nature,
// "mother" its person2 and the mother nature.
struct ParentChildKey {
  std::int64_t relationship_id = 0;
  std::int64_t child_id = 0;
  std::string side;
  bool operator==(const ParentChildKey&) const = default;
};
using RelationshipKey = std::variant<CoupleKey, ParentChildKey>;

struct ManagedRelationship {
  RelationshipKey key;
  std::string person1;  // a couple's first partner, or the parent
  std::string person2;  // a couple's second partner, or the child
  std::string rel_type;
  std::optional<std::string> status;  // couples only
  bool operator==(const ManagedRelationship&) const = default;
};

// The couples of both partners (or the parent links) whose normalised type, and for couples
// status, equal the given codes byte for byte, sorted by the lower-cased names.
Result<std::vector<ManagedRelationship>> list(Store& store, RelationshipGroup group,
                                              std::string_view rel_type,
                                              const std::optional<std::string>& status);
// Sets the type (couples' nature, parent links' side nature) and the status (couples only) of
// the keyed rows as one undo step; the number of rows changed. Every key and code is checked
// before anything is written.
Result<std::int64_t> apply(Store& store, const std::vector<RelationshipKey>& keys,
                           const std::optional<std::string>& rel_type,
                           const std::optional<std::string>& status);

// --- Parent natures to review ----------------------------------------------------------------

// A child link found by upgrade_parent_natures and not yet reviewed.
struct ParentNatureAmbiguity {
  std::int64_t child_id = 0;
  std::int64_t relationship_id = 0;
  std::string father_nature;
  std::string mother_nature;
  bool recorded_nature_edit = true;
  bool operator==(const ParentNatureAmbiguity&) const = default;
};

// The open review items, of one child or of every child (by child, then couple).
Result<std::vector<ParentNatureAmbiguity>> parent_nature_ambiguities(
    Store& store, std::optional<std::int64_t> child_id);
// "Mark parent types as reviewed" for the link of the child to the couple; marking it again
// records nothing.
Result<void> mark_parent_nature_reviewed(Store& store, std::int64_t child_id,
                                         std::int64_t couple_id);

// --- The couple view --------------------------------------------------------------------------

// What the couple view shows of one couple: the couple, its facts and notes, its automatic
// reference number, and its type and status normalised to the codes of the view's selectors.
struct RelationshipDetail {
  kvr_core::model::Relationship relationship;
  std::vector<kvr_core::model::Fact> facts;
  std::optional<std::string> auto_reference;
  std::vector<kvr_core::model::Note> notes;
  std::string couple_type;    // a code of couple_type
  std::string couple_status;  // a code of couple_status
  bool operator==(const RelationshipDetail&) const = default;
};

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const SpouseOrderRow& row);
void append_json(std::string& out, const PersonTooltip& tooltip);
// "kind" first ("couple" or "parent_child"), then the key's own fields.
void append_json(std::string& out, const RelationshipKey& key);
void append_json(std::string& out, const ManagedRelationship& row);
void append_json(std::string& out, const ParentNatureAmbiguity& ambiguity);
void append_json(std::string& out, const RelationshipDetail& detail);

// "kind" is read first wherever it stands, then every field of that kind is required. The side
// is not checked here: `apply` refuses a side other than "father" or "mother".
kvr_core::json::Result<RelationshipKey> read_relationship_key(const kvr_core::json::Value& value);
// "couple" or "parent_child".
kvr_core::json::Result<RelationshipGroup> read_relationship_group(
    const kvr_core::json::Value& value);
// Every key may be left out: no existing person, empty name and sex code; null is refused for
// `name` and `sex`.
kvr_core::json::Result<RelativePerson> read_relative_person(const kvr_core::json::Value& value);
// `person_id`, `role`, `nature` and `status` are required; the role, nature and status texts are
// checked by `attach_relative`, not here.
kvr_core::json::Result<AttachRelative> read_attach_relative(const kvr_core::json::Value& value);

}  // namespace kvr_store::relationships

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::relationships::RelationshipKey> {
  Result<kvr_store::relationships::RelationshipKey> operator()(const Value& v) const {
    return kvr_store::relationships::read_relationship_key(v);
  }
};
template <>
struct DefaultReader<kvr_store::relationships::RelationshipGroup> {
  Result<kvr_store::relationships::RelationshipGroup> operator()(const Value& v) const {
    return kvr_store::relationships::read_relationship_group(v);
  }
};
template <>
struct DefaultReader<kvr_store::relationships::AttachRelative> {
  Result<kvr_store::relationships::AttachRelative> operator()(const Value& v) const {
    return kvr_store::relationships::read_attach_relative(v);
  }
};
}  // namespace kvr_core::json
