// Values fixed when the program is built, each empty unless the build sets it (see
// app/CMakeLists.txt): the usage-analytics key with the address its events go to, the
// crash-report DSN (which names its own address), the update feed with the public key that
// checks its packages, the addresses of the place map's online tiles (never empty) and of the
// online place-search service (empty when the build has none).
#pragma once

#include <string_view>

namespace kivora_app::build_settings {

inline constexpr std::string_view ANALYTICS_KEY = KIVORA_ANALYTICS_KEY;
inline constexpr std::string_view ANALYTICS_ENDPOINT = KIVORA_ANALYTICS_ENDPOINT;
inline constexpr std::string_view CRASH_DSN = KIVORA_CRASH_DSN;
inline constexpr std::string_view UPDATE_FEED = KIVORA_UPDATE_FEED;
inline constexpr std::string_view UPDATE_PUBLIC_KEY = KIVORA_UPDATE_PUBLIC_KEY;
inline constexpr std::string_view STREET_TILES = KIVORA_STREET_TILES;
inline constexpr std::string_view SATELLITE_TILES = KIVORA_SATELLITE_TILES;
inline constexpr std::string_view PLACE_SEARCH = KIVORA_PLACE_SEARCH;

}  // namespace kivora_app::build_settings
