// Saves what the whole X display shows as a PNG, for the end-to-end tests that look at what a
// page's screenshot leaves out: the native menus and the windows' frames.
//   screen_grab FILE.png
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: screen_grab FILE.png\n", stderr);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("screen_grab: no display\n", stderr);
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  GError* error = nullptr;
  if (shot == nullptr || !gdk_pixbuf_save(shot, argv[1], "png", &error, nullptr)) {
    std::fprintf(stderr, "screen_grab: %s\n", error != nullptr ? error->message : "no picture");
    return 1;
  }
  g_object_unref(shot);
  return 0;
}
