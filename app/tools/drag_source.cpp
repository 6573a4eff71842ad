// A window that offers files for dragging, as a file manager does: the end-to-end tests drag
// from it onto the program's windows with the pointer (XTEST).
//   drag_source X Y FILE...   shows a 200 × 200 window at X, Y; prints "ready" once it is shown
// and "refused" when a drag of the files ends without a drop that took them.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;

void on_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  std::vector<gchar*> list;
  for (auto& uri : uris) list.push_back(uri.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(selection, list.data());
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  std::puts("refused");
  return TRUE;  // no animation of the files flying back
}

gboolean on_shown(GtkWidget*, GdkEvent*, gpointer) {
  std::puts("ready");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gtk_init(&argc, &argv);
  if (argc < 4) {
    std::fputs("usage: drag_source X Y FILE...\n", stderr);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (uri == nullptr) return 2;
    uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(area);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_get), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_shown), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
