/*
 * Creates, links, unlinks and lists research tags in the calling window's tree. The writes run
 * inside edit_tree and the reads inside with_tree, with store failures turned into reply text on
 * the way out. The id that create_tag returns is the tag_id that link_tag and unlink_tag expect.
 */
#include "commands/research_tag_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/people/research_tags.hpp"

namespace kivora_app::commands {

using kvr_core::model::LinkTarget;
using kvr_core::model::Tag;

Reply<std::int64_t> create_tag(const std::string& name, std::optional<std::int64_t> color,
                               AppState& state, AppHandle& app) {
  // Trimming comes before the check and before the tree is opened: a name of spaces becomes empty
  // and is refused without starting an edit, and " Census " reaches the store as "Census".
  const std::string trimmed(kvr_core::unicode::trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Tag name is required"));
  return edit_tree(state, app, [&](kvr_store::Store& store) {
    return as_text(kvr_store::tags::create(store, trimmed, color));
  });
}

Reply<void> link_tag(std::int64_t tag_id, const LinkTarget& target, AppState& state,
                     AppHandle& app) {
  return edit_tree(state, app, [&](kvr_store::Store& store) {
    return as_text(kvr_store::tags::link(store, tag_id, target));
  });
}

Reply<void> unlink_tag(std::int64_t tag_id, const LinkTarget& target, AppState& state,
                       AppHandle& app) {
  return edit_tree(state, app, [&](kvr_store::Store& store) {
    return as_text(kvr_store::tags::unlink(store, tag_id, target));
  });
}

Reply<std::vector<Tag>> tags_for(const LinkTarget& target, AppState& state) {
  return with_tree(state, [&](kvr_store::Store& store) {
    return as_sql_text(kvr_store::tags::tags_of(store, target));
  });
}

Reply<std::vector<Tag>> list_tags(AppState& state) {
  return with_tree(
      state, [](kvr_store::Store& store) { return as_sql_text(kvr_store::tags::all(store)); });
}

}  // namespace kivora_app::commands
