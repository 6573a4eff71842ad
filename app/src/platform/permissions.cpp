/*
 * Answers by text comparison alone whether an address lies on the program's own origin and whether
 * a window label fits the event grant; nothing is stored between calls.
 */
#include "platform/permissions.hpp"

#include <algorithm>

namespace kivora_app::permissions {

namespace {

bool has_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  // Classic two-pointer glob with backtracking to the last "*".
  std::size_t p = 0;
  std::size_t l = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // The last star takes one more character and the pattern after it is tried again.
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool may_listen(std::string_view label) {
  return std::ranges::any_of(
      EVENT_WINDOWS, [&](std::string_view pattern) { return label_matches(pattern, label); });
}

bool is_app_page(std::string_view uri, bool development) {
  return has_origin(uri, APP_ORIGIN) || (development && has_origin(uri, DEV_ORIGIN));
}

}  // namespace kivora_app::permissions
