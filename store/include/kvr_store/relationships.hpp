// The codes of couples and child links and what is built on a person's couples: the spouse
// label of messages and lists, the spouse order and its undoable rewrite, the marriage count,
// the tooltip of a person, and the one-time search for child links whose parent natures may
// sit on the wrong side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/error.hpp"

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

}  // namespace kvr_store::relationships
