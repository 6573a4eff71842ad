// The couples and parent links of the calling window's tree: setting a child's parents, linking
// a spouse, reading, editing and deleting a couple, a child's links to couples, the review of
// parent natures, the order of a person's spouses, and the Manage Relationships list with its
// bulk change.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_store/families/relationships.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::string_view DEFAULT_CHILD_NATURE = "birth";

// The parents' couple, made when missing; the link's nature "birth" unless given.
Reply<std::int64_t> set_parents(std::int64_t child_id, std::optional<std::int64_t> father,
                                std::optional<std::int64_t> mother,
                                const std::optional<std::string>& nature, AppState& state,
                                AppHandle& app);
Reply<std::int64_t> link_spouse(std::int64_t person_id, std::optional<std::int64_t> spouse,
                                const std::string& status, AppState& state, AppHandle& app);
// The couple with its facts, notes, automatic reference number and normalised type and status.
Reply<kvr_store::relationships::RelationshipDetail> get_relationship(std::int64_t couple_id,
                                                                     AppState& state);
// Absent values keep the stored ones.
Reply<void> update_relationship(std::int64_t couple_id, const std::optional<std::string>& status,
                                const std::optional<std::string>& nature,
                                std::optional<std::int64_t> order1,
                                std::optional<std::int64_t> order2, AppState& state,
                                AppHandle& app);
// Refused while the couple has child links, private ones included: deleting would detach them.
Reply<void> delete_relationship(std::int64_t couple_id, AppState& state, AppHandle& app);
Reply<void> add_child_to_relationship(std::int64_t couple_id, std::int64_t child_id,
                                      const std::optional<std::string>& nature, AppState& state,
                                      AppHandle& app);
Reply<void> remove_child_link(std::int64_t child_id, std::int64_t couple_id, AppState& state,
                              AppHandle& app);
Reply<void> update_child_link(std::int64_t child_id, std::int64_t couple_id,
                              const std::optional<std::string>& father_nature,
                              const std::optional<std::string>& mother_nature,
                              std::optional<std::int64_t> child_order,
                              std::optional<bool> preferred, AppState& state, AppHandle& app);
// The child links still to review, of one child or of every child.
Reply<std::vector<kvr_store::relationships::ParentNatureAmbiguity>> parent_nature_ambiguities(
    std::optional<std::int64_t> child_id, AppState& state);
Reply<void> mark_parent_nature_reviewed(std::int64_t child_id, std::int64_t couple_id,
                                        AppState& state, AppHandle& app);
}  // namespace kivora_app::commands

// The editing tools on a person's couples.
namespace kivora_app::edit_tools {

Reply<std::vector<kvr_store::relationships::SpouseOrderRow>> spouse_order(std::int64_t person_id,
                                                                          AppState& state);
// The number of couples renumbered; an order already stored changes nothing and sends nothing.
Reply<std::int64_t> set_spouse_order(std::int64_t person_id,
                                     const std::vector<std::int64_t>& couples, AppState& state,
                                     AppHandle& app);

// The rows of the Manage Relationships tool with the type and, when given, the status.
Reply<std::vector<kvr_store::relationships::ManagedRelationship>> manage_relationships_list(
    kvr_store::relationships::RelationshipGroup group, const std::string& rel_type,
    const std::optional<std::string>& status, AppState& state);
// The number of couples and links changed; 0 changes nothing and sends nothing.
Reply<std::int64_t> manage_relationships_apply(
    const std::vector<kvr_store::relationships::RelationshipKey>& keys,
    const std::optional<std::string>& rel_type, const std::optional<std::string>& status,
    AppState& state, AppHandle& app);

}  // namespace kivora_app::edit_tools
