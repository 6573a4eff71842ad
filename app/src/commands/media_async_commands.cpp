/*
 * These commands sit between the page and the media functions that work on the tree: listing
 * passes straight through, while adding first settles whether the file becomes a person's
 * portrait.
 */
#include "commands/media_async_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/command_frame.hpp"
#include "commands/media_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_store/media/portraits.hpp"

namespace kivora_app::commands {

namespace {

// The person whose portrait the file becomes.
Reply<std::int64_t> portrait_person(const std::string& source_path,
                                    const std::optional<kvr_core::model::LinkTarget>& target) {
  // The target is tested before its kind is read, so a portrait without any target gets the same
  // refusal as one for a couple.
  if (!target || target->kind != kvr_core::model::LinkTargetKind::Person) {
    return std::unexpected(std::string("Only a person can have a portrait"));
  }
  if (!kvr_store::portraits::is_image(source_path)) {
    return std::unexpected(fmt::format("A portrait must be a picture ({}).",
                                       fmt::join(kvr_store::portraits::PICTURE_EXTENSIONS, ", ")));
  }
  return target->id;
}

}  // namespace

Reply<std::vector<MediaRecord>> media_for(const kvr_core::model::LinkTarget& target,
                                          std::string_view window, AppState& state) {
  return media_for_in_tree(state, window, target);
}

Reply<MediaRecord> media_add(const std::string& source_path,
                             const std::optional<kvr_core::model::LinkTarget>& target,
                             const std::optional<std::string>& caption,
                             const std::optional<bool>& portrait, std::string_view window,
                             AppState& state, AppHandle& app) {
  std::optional<std::int64_t> person;
  // An absent flag counts as false and leaves `person` empty. The portrait rules run before the
  // import, so a refused portrait has copied no file and changed no tree.
  if (portrait.value_or(false)) person = KVR_TRY(portrait_person(source_path, target));
  auto added = KVR_TRY(media_add_in_tree(state, window, target, source_path, person, caption));
  // Reached only when the import succeeded, as a failure has already returned above.
  changed(app);
  return added;
}

}  // namespace kivora_app::commands
