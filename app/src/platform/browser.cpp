// The desktop's default handler for a web address, started and never waited for: GIO runs it
// as its own process with no shell in between.
#include <gio/gio.h>

#include "commands/app_handle.hpp"
#include "commands/reply.hpp"

namespace kivora_app {

Reply<void> AppHandle::open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr ? error->message : "no handler for web addresses";
  g_clear_error(&error);
  return std::unexpected(std::move(text));
}

}  // namespace kivora_app
