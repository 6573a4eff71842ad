/*
 * Each command runs one callback on the calling window's store and turns the store's result into a
 * reply with `as_text`. Reads go through `with_tree`. Edits go through `edit_tree`, or through
 * `counted_edit` where the store answers with a count and a count of 0 must stay silent. The
 * genealogical rules live in the `editing` and `relationships` calls; this layer adds the default
 * child nature, the refusal to delete a couple with children, and the assembly of a couple's
 * detail.
 */
#include "commands/family_commands.hpp"

#include <fmt/format.h>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/people/references.hpp"

namespace kivora_app::commands {

namespace {

using kvr_store::Store;
namespace editing = kvr_store::editing;
namespace relationships = kvr_store::relationships;
using kvr_core::model::LinkTargetKind;

// Only an absent nature becomes "birth"; a given one passes through as it is, even when empty. The
// result is a view into the caller's string, so it must not outlive `nature`. The explicit
// `string_view` gives both branches one type without copying.
std::string_view nature_or_birth(const std::optional<std::string>& nature) {
  return nature ? std::string_view(*nature) : DEFAULT_CHILD_NATURE;
}

// An edit whose store call answers how many rows it changed: 0 wrote nothing, so the windows
// are told only of a count above 0.
template <typename F>
Reply<std::int64_t> counted_edit(AppState& state, AppHandle& app, F&& body) {
  // `body` returns the store's own result, since the conversion to a reply happens here; a body
  // that already called `as_text` would be converted twice.
  auto count = with_tree(state, [&](Store& store) { return as_text(body(store)); });
  // Success has to be tested first, because reading the count of a failed reply is undefined. A
  // failure goes back to the caller without a call to `changed`.
  if (count && *count > 0) changed(app);
  return count;
}

}  // namespace

// Either parent may be absent, and both optionals go to the store as given. Only the nature gets a
// default here.
Reply<std::int64_t> set_parents(std::int64_t child_id, std::optional<std::int64_t> father,
                                std::optional<std::int64_t> mother,
                                const std::optional<std::string>& nature, AppState& state,
                                AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::set_parents(store, child_id, father, mother, nature_or_birth(nature)));
  });
}

// Unlike a child's nature, the status has no default: the caller must supply it, and it is passed
// on unchanged.
Reply<std::int64_t> link_spouse(std::int64_t person_id, std::optional<std::int64_t> spouse,
                                const std::string& status, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::link_spouse(store, person_id, spouse, status));
  });
}

Reply<relationships::RelationshipDetail> get_relationship(std::int64_t couple_id, AppState& state) {
  // The return type is spelled out because the early exits return an error and the end returns a
  // detail, from which no single type could be deduced. All reads share this one callback, and the
  // first failure ends it, so a half-filled detail is never replied.
  return with_tree(state, [&](Store& store) -> Reply<relationships::RelationshipDetail> {
    relationships::RelationshipDetail detail;
    const kvr_core::model::LinkTarget target{LinkTargetKind::Relationship, couple_id};
    detail.relationship = KVR_TRY(as_text(store.get_relationship(couple_id)));
    detail.facts = KVR_TRY(as_text(store.facts_for(target)));
    // The kind goes along with the id, because the number alone does not tell a couple from
    // another kind of record.
    detail.auto_reference =
        KVR_TRY(as_text(kvr_store::references::auto_reference(store, couple_id, target.kind)));
    detail.notes = KVR_TRY(as_text(store.notes_for(target)));
    const auto& couple = detail.relationship;
    // Both values are computed from the row just read, without another store call. The type
    // depends on nature and status together, the status on the stored status alone; the raw row
    // stays in the reply beside them.
    detail.couple_type = relationships::couple_type(couple.nature, couple.status);
    detail.couple_status = relationships::couple_status(couple.status);
    return detail;
  });
}

// The optionals are handed on without defaults. Filling one in here, as `nature_or_birth` does for
// a new link, would turn "keep the stored value" into a write.
Reply<void> update_relationship(std::int64_t couple_id, const std::optional<std::string>& status,
                                const std::optional<std::string>& nature,
                                std::optional<std::int64_t> order1,
                                std::optional<std::int64_t> order2, AppState& state,
                                AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::update_relationship(store, couple_id, status, nature, order1, order2));
  });
}

Reply<void> delete_relationship(std::int64_t couple_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    // The links are read in the same callback as the deletion, on the same store. `true` counts
    // private children as well; without it a couple with only private children would look empty
    // and be deleted.
    const auto links = KVR_TRY(as_text(store.published_children_of_relationship(couple_id, true)));
    if (!links.empty()) {
      // With two links the reply reads "relationship has 2 child links; …" and the deletion below
      // is not reached. The count has to fall to zero first, for instance through
      // `remove_child_link`.
      return std::unexpected(fmt::format(
          "relationship has {} child links; removing it detaches them — confirm in the UI",
          links.size()));
    }
    return as_text(editing::delete_relationship(store, couple_id));
  });
}

// The couple comes first here, while the other child link commands take the child first. Both ids
// are plain integers, so swapped arguments would compile without complaint.
Reply<void> add_child_to_relationship(std::int64_t couple_id, std::int64_t child_id,
                                      const std::optional<std::string>& nature, AppState& state,
                                      AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::add_child(store, couple_id, child_id, nature_or_birth(nature)));
  });
}

Reply<void> remove_child_link(std::int64_t child_id, std::int64_t couple_id, AppState& state,
                              AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::remove_child_link(store, child_id, couple_id));
  });
}

// The link has a separate nature for each parent. Absent values stay absent on their way to the
// store, with no "birth" put in.
Reply<void> update_child_link(std::int64_t child_id, std::int64_t couple_id,
                              const std::optional<std::string>& father_nature,
                              const std::optional<std::string>& mother_nature,
                              std::optional<std::int64_t> child_order,
                              std::optional<bool> preferred, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(editing::update_child_link(store, child_id, couple_id, father_nature,
                                              mother_nature, child_order, preferred));
  });
}

Reply<std::vector<relationships::ParentNatureAmbiguity>> parent_nature_ambiguities(
    std::optional<std::int64_t> child_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(relationships::parent_nature_ambiguities(store, child_id));
  });
}

// Marking a link as reviewed goes through `edit_tree` like the other edits, as it writes to the
// tree, whereas listing the ambiguities only reads.
Reply<void> mark_parent_nature_reviewed(std::int64_t child_id, std::int64_t couple_id,
                                        AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(relationships::mark_parent_nature_reviewed(store, child_id, couple_id));
  });
}

}  // namespace kivora_app::commands

namespace kivora_app::edit_tools {

using namespace commands;

// `Store`, `relationships` and `counted_edit` are found here through the using directive above,
// which also reaches the unnamed namespace inside `commands`.
Reply<std::vector<relationships::SpouseOrderRow>> spouse_order(std::int64_t person_id,
                                                               AppState& state) {
  return with_tree(
      state, [&](Store& store) { return as_text(relationships::spouse_order(store, person_id)); });
}

Reply<std::int64_t> set_spouse_order(std::int64_t person_id,
                                     const std::vector<std::int64_t>& couples, AppState& state,
                                     AppHandle& app) {
  return counted_edit(state, app, [&](Store& store) {
    return relationships::set_spouse_order(store, person_id, couples);
  });
}

Reply<std::vector<relationships::ManagedRelationship>> manage_relationships_list(
    relationships::RelationshipGroup group, const std::string& rel_type,
    const std::optional<std::string>& status, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(relationships::list(store, group, rel_type, status));
  });
}

// One call covers all the keys, so the windows are told at most once: if three keys lead to one
// changed row, the reply is 1 and `changed` runs a single time.
Reply<std::int64_t> manage_relationships_apply(
    const std::vector<relationships::RelationshipKey>& keys,
    const std::optional<std::string>& rel_type, const std::optional<std::string>& status,
    AppState& state, AppHandle& app) {
  return counted_edit(state, app, [&](Store& store) {
    return relationships::apply(store, keys, rel_type, status);
  });
}

}  // namespace kivora_app::edit_tools
