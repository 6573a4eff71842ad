// The couples and parent links of the calling window's tree: setting a child's parents, linking
// a spouse, editing and deleting a couple, a child's links to couples, the review of parent
// natures, and the order of a person's spouses.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kivora_app/app_state.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::string_view DEFAULT_CHILD_NATURE = "birth";

// The parents' couple, made when missing; the link's nature "birth" unless given.
std::expected<std::int64_t, std::string> set_parents(std::int64_t child_id,
                                                     std::optional<std::int64_t> father,
                                                     std::optional<std::int64_t> mother,
                                                     const std::optional<std::string>& nature,
                                                     AppState& state, AppHandle& app);
std::expected<std::int64_t, std::string> link_spouse(std::int64_t person_id,
                                                     std::optional<std::int64_t> spouse,
                                                     const std::string& status, AppState& state,
                                                     AppHandle& app);
// Absent values keep the stored ones.
std::expected<void, std::string> update_relationship(std::int64_t couple_id,
                                                     const std::optional<std::string>& status,
                                                     const std::optional<std::string>& nature,
                                                     std::optional<std::int64_t> order1,
                                                     std::optional<std::int64_t> order2,
                                                     AppState& state, AppHandle& app);
// Refused while the couple has child links, private ones included: deleting would detach them.
std::expected<void, std::string> delete_relationship(std::int64_t couple_id, AppState& state,
                                                     AppHandle& app);
std::expected<void, std::string> add_child_to_relationship(std::int64_t couple_id,
                                                           std::int64_t child_id,
                                                           const std::optional<std::string>& nature,
                                                           AppState& state, AppHandle& app);
std::expected<void, std::string> remove_child_link(std::int64_t child_id, std::int64_t couple_id,
                                                   AppState& state, AppHandle& app);
std::expected<void, std::string> update_child_link(std::int64_t child_id, std::int64_t couple_id,
                                                   const std::optional<std::string>& father_nature,
                                                   const std::optional<std::string>& mother_nature,
                                                   std::optional<std::int64_t> child_order,
                                                   std::optional<bool> preferred, AppState& state,
                                                   AppHandle& app);
std::expected<void, std::string> mark_parent_nature_reviewed(std::int64_t child_id,
                                                             std::int64_t couple_id,
                                                             AppState& state, AppHandle& app);
// The number of couples renumbered; an order already stored changes nothing and sends nothing.
std::expected<std::int64_t, std::string> set_spouse_order(std::int64_t person_id,
                                                          const std::vector<std::int64_t>& couples,
                                                          AppState& state, AppHandle& app);

}  // namespace kivora_app::commands
