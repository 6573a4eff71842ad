/*
 * Carries out the commands that change parents, couples, child links and the order of spouses.
 * Nearly all pass `edit_tree` a lambda that makes one store change and turns a failure into text
 * through `as_text`, and that outcome is the command's own result. Deleting a couple first looks
 * for child links, and ordering spouses goes through `with_tree` and reports the change itself.
 */
#include "kivora_app/family_commands.hpp"

#include <fmt/format.h>

#include "kivora_app/command_frame.hpp"
#include "kvr_store/editing.hpp"
#include "kvr_store/relationships.hpp"

namespace kivora_app::commands {

namespace {

using kvr_store::Store;
namespace editing = kvr_store::editing;

// Only a missing nature gets the default; an empty string is passed on as it is. The result is a
// view into `nature` or the constant, so the caller's string must outlive its use.
std::string_view nature_or_birth(const std::optional<std::string>& nature) {
  return nature ? std::string_view(*nature) : DEFAULT_CHILD_NATURE;
}

}  // namespace

std::expected<std::int64_t, std::string> set_parents(std::int64_t child_id,
                                                     std::optional<std::int64_t> father,
                                                     std::optional<std::int64_t> mother,
                                                     const std::optional<std::string>& nature,
                                                     AppState& state, AppHandle& app) {
  // The lambda captures the arguments by reference, which holds because the edit's result is
  // returned from this same call. A missing father or mother is passed on as none.
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::set_parents(store, child_id, father, mother, nature_or_birth(nature)));
  });
}

std::expected<std::int64_t, std::string> link_spouse(std::int64_t person_id,
                                                     std::optional<std::int64_t> spouse,
                                                     const std::string& status, AppState& state,
                                                     AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::link_spouse(store, person_id, spouse, status));
  });
}

std::expected<void, std::string> update_relationship(std::int64_t couple_id,
                                                     const std::optional<std::string>& status,
                                                     const std::optional<std::string>& nature,
                                                     std::optional<std::int64_t> order1,
                                                     std::optional<std::int64_t> order2,
                                                     AppState& state, AppHandle& app) {
  // No default is filled in here, unlike when a child is added: a missing status, nature or order
  // reaches the store function as none.
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::update_relationship(store, couple_id, status, nature, order1, order2));
  });
}

std::expected<void, std::string> delete_relationship(std::int64_t couple_id, AppState& state,
                                                     AppHandle& app) {
  // The return type is spelled out because the body returns both a `std::unexpected` and an
  // expected, from which a lambda cannot deduce one type.
  return edit_tree(state, app, [&](Store& store) -> std::expected<void, std::string> {
    const auto links = KVR_TRY(as_text(store.published_children_of_relationship(couple_id, true)));
    // Any child link stops the deletion and leaves the couple as it was. With two links the call
    // is rejected with "relationship has 2 child links; ...", the count coming from the list just
    // read.
    if (!links.empty()) {
      return std::unexpected(fmt::format(
          "relationship has {} child links; removing it detaches them — confirm in the UI",
          links.size()));
    }
    return as_text(editing::delete_relationship(store, couple_id));
  });
}

std::expected<void, std::string> add_child_to_relationship(std::int64_t couple_id,
                                                           std::int64_t child_id,
                                                           const std::optional<std::string>& nature,
                                                           AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // `add_child` takes the couple before the child, while the child link functions below take the
    // child first. Both ids are plain integers, so a swapped pair would still compile.
    return as_text(editing::add_child(store, couple_id, child_id, nature_or_birth(nature)));
  });
}

std::expected<void, std::string> remove_child_link(std::int64_t child_id, std::int64_t couple_id,
                                                   AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::remove_child_link(store, child_id, couple_id));
  });
}

std::expected<void, std::string> update_child_link(std::int64_t child_id, std::int64_t couple_id,
                                                   const std::optional<std::string>& father_nature,
                                                   const std::optional<std::string>& mother_nature,
                                                   std::optional<std::int64_t> child_order,
                                                   std::optional<bool> preferred, AppState& state,
                                                   AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // Each parent has a separate nature, and neither gets the birth default: what the caller left
    // out is passed on as none.
    return as_text(editing::update_child_link(store, child_id, couple_id, father_nature,
                                              mother_nature, child_order, preferred));
  });
}

std::expected<void, std::string> mark_parent_nature_reviewed(std::int64_t child_id,
                                                             std::int64_t couple_id,
                                                             AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(
        kvr_store::relationships::mark_parent_nature_reviewed(store, child_id, couple_id));
  });
}

std::expected<std::int64_t, std::string> set_spouse_order(std::int64_t person_id,
                                                          const std::vector<std::int64_t>& couples,
                                                          AppState& state, AppHandle& app) {
  // `with_tree` is not given the application handle, so the notice of a change has to be sent
  // below.
  auto renumbered = with_tree(state, [&](Store& store) {
    return as_text(kvr_store::relationships::set_spouse_order(store, person_id, couples));
  });
  // The success test must come first, since a failed result has no count to read. A count of 0 is
  // returned to the page without a notice; a count of 2 calls `changed` once.
  if (renumbered && *renumbered > 0) changed(app);
  return renumbered;
}

}  // namespace kivora_app::commands
