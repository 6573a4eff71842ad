// Values fixed when the program is built, each empty unless the build sets it (see
// app/CMakeLists.txt): the usage-analytics key, the crash-report address, and the update feed
// with the public key that checks its packages.
#pragma once

#include <string_view>

namespace kivora_app::build_settings {

inline constexpr std::string_view ANALYTICS_KEY = KIVORA_ANALYTICS_KEY;
inline constexpr std::string_view CRASH_REPORT_ADDRESS = KIVORA_CRASH_REPORT_ADDRESS;
inline constexpr std::string_view UPDATE_FEED = KIVORA_UPDATE_FEED;
inline constexpr std::string_view UPDATE_PUBLIC_KEY = KIVORA_UPDATE_PUBLIC_KEY;

}  // namespace kivora_app::build_settings
