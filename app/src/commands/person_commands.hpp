// The people of the calling window's tree: pages of the person list, creating a person from the
// short form or from a name alone, deleting with and without the usage check, merging a
// duplicate, which ids still name people, a person's linked-record counts, the duplicate and
// candidate searches, the ancestor and descendant charts, the family group, attaching
// relatives, portraits and the hover summary of a person.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store/media/portraits.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/people/queries.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::int64_t DEFAULT_PERSON_PAGE = 500;
inline constexpr std::int64_t MAX_PERSON_PAGE = 1'000'000;
// Above this many facts, notes, citation and media links, parent links, couples and their
// children, delete_person asks the user to confirm first.
inline constexpr std::int64_t MAX_UNCONFIRMED_LINKS = 25;
inline constexpr unsigned MAX_CHART_GENERATIONS = 8;
inline constexpr unsigned DEFAULT_ANCESTOR_GENERATIONS = 3;
inline constexpr unsigned DEFAULT_DESCENDANT_GENERATIONS = 4;
inline constexpr std::int64_t DEFAULT_DUPLICATE_PAIRS = 100;

// One page: 500 people when no limit is given, at most 1,000,000, none for a negative limit.
// Surname order only for the sort word "family".
Reply<std::vector<kvr_core::model::PersonSummary>> list_persons(
    const std::string& query, std::optional<std::int64_t> limit, std::optional<std::int64_t> offset,
    const std::optional<std::string>& sort, const std::optional<std::vector<std::int64_t>>& ids,
    AppState& state);

// The short form checked and normalised without a tree: a name, the dates, the places, the
// death not before the birth.
Reply<kvr_store::editing::NewPerson> new_person_input(
    const std::string& given, const std::string& surname, const std::string& sex,
    const std::optional<std::string>& birth_date, const std::optional<std::string>& birth_place,
    const std::optional<std::string>& death_date, const std::optional<std::string>& death_place,
    const std::optional<std::string>& note);

// "Add person" with its birth, death and note; the form's messages come before the tree lock.
Reply<std::int64_t> create_person(
    const std::string& given, const std::string& surname, const std::string& sex,
    const std::optional<std::string>& birth_date, const std::optional<std::string>& birth_place,
    const std::optional<std::string>& death_date, const std::optional<std::string>& death_place,
    const std::optional<std::string>& note, AppState& state, AppHandle& app);
// A person from a name alone; two blank names make a person without a name.
Reply<std::int64_t> create_person_quick(const std::string& given, const std::string& surname,
                                        const std::string& sex, AppState& state, AppHandle& app);

// Refused, changing nothing, when more than 25 records would go with the person.
Reply<void> delete_person(std::int64_t person_id, AppState& state, AppHandle& app);
// After the user confirmed a deletion that delete_person refused.
Reply<void> force_delete_person(std::int64_t person_id, AppState& state, AppHandle& app);

// Everything of the duplicate moves to the kept person; the duplicate is deleted.
Reply<kvr_store::editing::MergeResult> merge_persons(std::int64_t keep_id,
                                                     std::int64_t duplicate_id, AppState& state,
                                                     AppHandle& app);
Reply<kvr_store::editing::MergePreview> merge_preview(std::int64_t keep_id,
                                                      std::int64_t duplicate_id, AppState& state);

// The ids that name people, first occurrences in the order given.
Reply<std::vector<std::int64_t>> existing_persons(const std::vector<std::int64_t>& ids,
                                                  AppState& state);
Reply<kvr_store::queries::PersonUsage> person_usage(std::int64_t person_id, AppState& state);

Reply<kvr_store::PersonDetail> get_person(std::int64_t person_id, AppState& state);
// "Edit person" with an id; a new person without one. The person's id.
Reply<std::int64_t> save_person(std::optional<std::int64_t> person_id,
                                const kvr_store::PersonInput& input, AppState& state,
                                AppHandle& app);
// The ancestors to `generations` levels: 3 when not given, at most 8.
Reply<kvr_store::AncestorNode> ancestor_tree(std::int64_t person_id,
                                             std::optional<std::uint64_t> generations,
                                             AppState& state);

// The descendants to `generations` levels: 4 when not given, at most 8.
Reply<kvr_store::queries::DescendantNode> descendant_tree(std::int64_t person_id,
                                                          std::optional<std::uint64_t> generations,
                                                          AppState& state);
Reply<kvr_store::queries::FamilyGroup> family_group(std::int64_t person_id, AppState& state);

// Pairs of possible duplicates: 100 when no limit is given, with no upper bound.
Reply<std::vector<kvr_store::queries::DuplicateCandidate>> find_duplicates(
    std::optional<std::int64_t> limit, AppState& state);
// Every person with the texts of a fact tag, or of their names for "NAME".
Reply<std::vector<kvr_store::queries::IndividualCandidate>> find_individual_candidates(
    const std::string& property, AppState& state);

// "Add or attach relative"; the id of the relative added or attached.
Reply<std::int64_t> attach_relative(const kvr_store::relationships::AttachRelative& request,
                                    AppState& state, AppHandle& app);

// The portraits of the listed people; private ones only when asked for.
Reply<std::vector<kvr_store::portraits::PersonPortrait>> person_portraits(
    const std::vector<std::int64_t>& person_ids, std::optional<bool> include_private,
    AppState& state);

// A media item as the person's portrait; none removes the portrait.
Reply<void> set_person_portrait(std::int64_t person_id, std::optional<std::int64_t> media_id,
                                AppState& state, AppHandle& app);

}  // namespace kivora_app::commands

namespace kivora_app::edit_tools {

Reply<kvr_store::relationships::PersonTooltip> person_tooltip(std::int64_t person_id,
                                                              AppState& state);

}  // namespace kivora_app::edit_tools
