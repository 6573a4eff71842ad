/*
 * Shows a path in the file manager by a blocking D-Bus call and, if that fails, by opening its
 * folder with the default handler, passing one GError pointer from step to step.
 */
#include "platform/reveal.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "commands/reply.hpp"

namespace kivora_app::platform {

namespace {

constexpr int CALL_TIMEOUT_MS = 5000;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

std::string uri_of(const std::string& path, GError** error) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, error);
  if (uri == nullptr) return {};
  std::string out(uri);
  g_free(uri);
  return out;
}

bool show_items(const std::string& uri, GError** error) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error);
  if (bus == nullptr) return false;
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri.c_str());
  // The call consumes the floating parameter tuple, and g_variant_new has emptied the builder into
  // it, so neither is freed here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, error);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Reply<void> show_in_file_manager(const std::string& path) {
  GError* raw = nullptr;
  const std::string uri = uri_of(path, &raw);
  if (uri.empty()) {
    Error error(raw);
    return std::unexpected(std::string(error ? error->message : "not a file path"));
  }
  if (show_items(uri, &raw)) return {};
  // GLib wants the error pointer null before the next call; clearing it also leaves the second
  // attempt's text as the one reported.
  g_clear_error(&raw);
  std::error_code status;
  const std::filesystem::path target(path);
  // is_directory yields false for a missing path instead of throwing, so "/a/b.kvr" opens "/a",
  // while a folder "/a/b" opens itself.
  const auto folder = std::filesystem::is_directory(target, status) ? target : target.parent_path();
  const std::string folder_uri = uri_of(folder.string(), &raw);
  if (folder_uri.empty() || !g_app_info_launch_default_for_uri(folder_uri.c_str(), nullptr, &raw)) {
    Error error(raw);
    return std::unexpected(std::string(error ? error->message : "no file manager"));
  }
  return {};
}

}  // namespace kivora_app::platform
