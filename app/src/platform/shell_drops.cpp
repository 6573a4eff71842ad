// Files dragged onto a window from another program: the shell takes such a drag from WebKit and
// hands the page its steps as events, and the paths once the files are dropped.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/shell_parts.hpp"
#include "run/drag_drop.hpp"

namespace kivora_app::platform {

namespace {

// A drag from another program that offers files is the shell's: the page gets its paths as
// events. Every other drag, within the page or of plain text, is left to WebKit.
bool is_file_drag(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  GtkTargetList* files = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(files, 0);
  bool offered = gtk_drag_dest_find_target(view, context, files) != GDK_NONE;
  gtk_target_list_unref(files);
  return offered;
}

bool owns_drag(const Window& window, GdkDragContext* context) {
  return context == window.drag_context && window.drag.active();
}

void take_step(Window& window, GdkDragContext* context, const drag_drop::FileDrag::Step& step,
               guint time) {
  for (const auto& event : step.events) run_script(window, event_script(event.name, event.payload));
  if (step.fetch) {
    gtk_drag_get_data(GTK_WIDGET(window.view), context,
                      gdk_atom_intern_static_string("text/uri-list"), time);
  }
  if (step.finish) gtk_drag_finish(context, step.accepted, FALSE, time);
}

}  // namespace

void forget_drag(Window& window) {
  if (window.drag_context != nullptr) g_object_unref(window.drag_context);
  window.drag_context = nullptr;
  window.drag = {};
}

namespace {

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                        gpointer data) {
  auto& window = *static_cast<Window*>(data);
  if (!is_file_drag(view, context)) return FALSE;
  if (context != window.drag_context) {
    forget_drag(window);
    window.drag_context = GDK_DRAG_CONTEXT(g_object_ref(context));
  }
  GdkDragAction offered = gdk_drag_context_get_actions(context);
  gdk_drag_status(context,
                  (offered & GDK_ACTION_COPY) != 0 ? GDK_ACTION_COPY
                                                   : gdk_drag_context_get_suggested_action(context),
                  time);
  take_step(window, context, window.drag.motion(), time);
  return TRUE;
}

struct Settle {
  Shell* shell;
  std::string label;
};

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint time, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  if (!owns_drag(window, context)) return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  take_step(window, context, window.drag.left(), time);
  // The display reports a leave just before a drop: whether it was one shows once it is idle.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer pending) -> gboolean {
        const auto& settle = *static_cast<Settle*>(pending);
        if (Window* left = settle.shell->find(settle.label)) {
          if (left->drag_context != nullptr) {
            take_step(*left, left->drag_context, left->drag.settle(), GDK_CURRENT_TIME);
            if (!left->drag.active()) forget_drag(*left);
          }
        }
        return G_SOURCE_REMOVE;
      },
      new Settle{window.shell, window.label},
      [](gpointer pending) { delete static_cast<Settle*>(pending); });
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  if (!owns_drag(window, context)) return FALSE;
  take_step(window, context, window.drag.dropped(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  if (!owns_drag(window, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  std::vector<std::string> urls;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri != nullptr; ++uri) urls.emplace_back(*uri);
    g_strfreev(uris);
  }
  take_step(window, context, window.drag.received(drag_drop::dropped_paths(urls)), time);
}

}  // namespace

void accept_file_drops(Window& window) {
  g_signal_connect(window.view, "drag-motion", G_CALLBACK(on_drag_motion), &window);
  g_signal_connect(window.view, "drag-leave", G_CALLBACK(on_drag_leave), &window);
  g_signal_connect(window.view, "drag-drop", G_CALLBACK(on_drag_drop), &window);
  g_signal_connect(window.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &window);
}

}  // namespace kivora_app::platform
