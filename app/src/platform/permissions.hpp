// What a page may reach beyond the program's own commands, and which pages may reach anything.
//
// Only pages of the program's own origin ("kivora://localhost", or the development server in a
// development build) may invoke commands; frames never navigate elsewhere. Beyond the commands,
// the shell offers pages one operation, subscribing to the back end's events, and grants it to
// the windows "main" and "tree-*".
#pragma once

#include <array>
#include <string_view>

namespace kivora_app::permissions {

inline constexpr std::string_view APP_ORIGIN = "kivora://localhost";
inline constexpr std::string_view DEV_ORIGIN = "http://localhost:5173";

// The window labels granted the event subscription, as glob patterns.
inline constexpr std::array<std::string_view, 2> EVENT_WINDOWS = {"main", "tree-*"};

// A glob match: "*" stands for any run of characters, every other character for itself.
bool label_matches(std::string_view pattern, std::string_view label);

// Whether the page of window `label` may subscribe to the back end's events.
bool may_listen(std::string_view label);

// Whether `uri` is a page of the program's own origin: exactly that scheme, host and port,
// followed by nothing or by a path, query or fragment. `development` also trusts DEV_ORIGIN.
bool is_app_page(std::string_view uri, bool development);

}  // namespace kivora_app::permissions
