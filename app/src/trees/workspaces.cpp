/*
 * Carries out commands on the calling side's open tree: each hands `with_tree` a lambda that makes
 * its store calls, and returns what that lambda replied. Interface settings are read and written
 * through `ui_name`, which keeps their names apart from others in the same table. The note edit is
 * the one command here that reports a change to the app.
 */
#include "trees/workspaces.hpp"

#include "commands/reply.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/people/editing.hpp"

namespace kivora_app::workspaces {

namespace {

using commands::as_sql_text;
using commands::as_text;
using commands::with_tree;
using kvr_store::Store;

std::string ui_name(std::string_view name) {
  return std::string(UI_SETTING_PREFIX) + std::string(name);
}

}  // namespace

Reply<std::optional<std::string>> ui_setting_get(const std::string& name, AppState& state) {
  return with_tree(state, [&](Store& store) { return as_text(store.get_setting(ui_name(name))); });
}

Reply<void> ui_setting_set(const std::string& name, const std::optional<std::string>& value,
                           AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<void> {
    const std::string setting = ui_name(name);
    // No value deletes the row, while an empty text is stored like any other.
    if (!value) {
      return as_sql_text(store.delete_setting(setting));
    }
    return as_text(store.set_setting(setting, *value));
  });
}

Reply<std::optional<std::int64_t>> home_person(AppState& state) {
  return with_tree(state, [](Store& store) -> Reply<std::optional<std::int64_t>> {
    auto stored = KVR_TRY(as_text(store.get_setting("ui:home_person")));
    if (stored) {
      // Text that is no number, or the id of a person who is gone, falls through to the first
      // person instead of failing.
      if (auto id = kvr_core::parse_number<std::int64_t>(kvr_core::unicode::trim(*stored))) {
        if (KVR_TRY(as_sql_text(store.person_exists(*id)))) return *id;
      }
    }
    return as_sql_text(store.first_person_id());
  });
}

Reply<void> update_note(std::int64_t note_id, const std::string& text,
                        std::optional<bool> is_private, const std::optional<std::string>& format,
                        const std::optional<std::string>& category, AppState& state,
                        AppHandle& app) {
  auto edited = with_tree(state, [&](Store& store) {
    return as_text(
        kvr_store::editing::update_note(store, note_id, text, is_private, format, category));
  });
  // Stands outside the lambda, so the news goes out after `with_tree` has returned.
  if (edited) commands::changed(app);
  return edited;
}

}  // namespace kivora_app::workspaces
