// What the user interface keeps inside the open tree, so that it travels with the file: its
// settings under names that begin with "ui:" (opaque texts, outside the undo history, writable
// on a privatized tree), and the person the tree opens on.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kivora_app/app_state.hpp"
#include "kivora_app/command_frame.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::workspaces {

inline constexpr std::string_view UI_SETTING_PREFIX = "ui:";

// The value stored under "ui:" + name, or none.
std::expected<std::optional<std::string>, std::string> ui_setting_get(const std::string& name,
                                                                      AppState& state);
// Stores the value unchecked, or deletes the row for none (a missing row is no failure). No
// undo entry and no `changed`.
std::expected<void, std::string> ui_setting_set(const std::string& name,
                                                const std::optional<std::string>& value,
                                                AppState& state);
// The person stored in "ui:home_person" (trimmed) while it exists, else the smallest person
// id, else none. The stored value is never rewritten.
std::expected<std::optional<std::int64_t>, std::string> home_person(AppState& state);

// Edits a note's text and, when given, its privacy, format and category as one undoable edit;
// `changed` follows a success.
std::expected<void, std::string> update_note(std::int64_t note_id, const std::string& text,
                                             std::optional<bool> is_private,
                                             const std::optional<std::string>& format,
                                             const std::optional<std::string>& category,
                                             AppState& state, AppHandle& app);

}  // namespace kivora_app::workspaces
