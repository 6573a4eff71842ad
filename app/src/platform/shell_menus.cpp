// The menu bar of a window: the native bar that a page's menu description is built into, and
// the clicks on it that go back to the menus.
#include <gtk/gtk.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/menu.hpp"
#include "platform/shell_parts.hpp"
#include "trees/tree_windows.hpp"

namespace kivora_app::platform {

namespace {

// "Alt+CmdOrCtrl+Shift+Z" as GTK writes it: "<Alt><Primary><Shift>z".
std::string gtk_accelerator(std::string_view accelerator) {
  std::string out;
  // Takes one modifier per pass, up to the next plus sign: "Alt+CmdOrCtrl+Shift+Z" goes round
  // three times and leaves "Z" as the key.
  for (;;) {
    auto plus = accelerator.find('+');
    if (plus == std::string_view::npos) break;
    auto modifier = accelerator.substr(0, plus);
    out += modifier == "CmdOrCtrl" ? "<Primary>" : "<" + std::string(modifier) + ">";
    accelerator.remove_prefix(plus + 1);
  }
  // GTK looks keys up by name, so the comma sign has to be spelled out.
  if (accelerator == ",") return out + "comma";
  if (accelerator.size() == 1) {
    return out + static_cast<char>(std::tolower(static_cast<unsigned char>(accelerator[0])));
  }
  return out + std::string(accelerator);
}

// One item's click data, owned by its signal connection. The label and id are copies, so the item
// does not depend on the strings it was built from.
struct Click {
  Shell* shell;
  std::string window;
  std::string id;
  std::optional<bool> checked;  // a check item's state as the page gave it
  bool restoring = false;
};

// Builds a window's bar; the bar replaces the old one only in `set_bar`.
class GtkFacility final : public menu::MenuFacility {
 public:
  explicit GtkFacility(Window& window)
      : window_(window), accelerators_(gtk_accel_group_new()), bar_(gtk_menu_bar_new()) {
    // A new widget has a floating reference; sinking it makes the facility an owner, so the
    // destructor can release the bar whether or not set_bar put it in the window.
    g_object_ref_sink(bar_);
    shells_.push_back(GTK_MENU_SHELL(bar_));
  }
  ~GtkFacility() override {
    g_object_unref(bar_);
    g_object_unref(accelerators_);
  }

  // Puts the new menu on top of the stack, where later items land until end_submenu. All submenus
  // share the bar's accelerator group.
  Step begin_submenu(std::string_view, std::string_view title, bool enabled) override {
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(title).c_str());
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators_);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    gtk_widget_set_sensitive(item, enabled);
    gtk_menu_shell_append(shells_.back(), item);
    shells_.push_back(GTK_MENU_SHELL(submenu));
    return {};
  }
  Step end_submenu() override {
    // Needs a matching begin_submenu: the bottom entry is the bar itself, and every append relies
    // on back() finding a menu.
    shells_.pop_back();
    return {};
  }
  Step item(std::string_view id, std::string_view title,
            std::optional<std::string_view> accelerator, bool enabled,
            std::optional<bool> checked) override {
    std::string label(title);
    // Having a value, not the value itself, picks the kind: false still makes a check item, only
    // without its mark.
    GtkWidget* item = checked ? gtk_check_menu_item_new_with_label(label.c_str())
                              : gtk_menu_item_new_with_label(label.c_str());
    // Comes before connect because setting the mark to true activates the item, which the handler
    // would otherwise report as a click.
    if (checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *checked);
    gtk_widget_set_sensitive(item, enabled);
    if (accelerator) add_accelerator(item, gtk_accelerator(*accelerator));
    connect(item, std::string(id), checked);
    gtk_menu_shell_append(shells_.back(), item);
    return {};
  }
  Step separator() override {
    gtk_menu_shell_append(shells_.back(), gtk_separator_menu_item_new());
    return {};
  }
  Step predefined(menu::PredefinedKind kind, std::optional<std::string_view> title) override {
    using menu::PredefinedKind;
    struct Standard {
      const char* title;
      const char* accelerator;
      const char* action;
    };
    Standard standard{};
    switch (kind) {
      // What only macOS has is left out.
      case PredefinedKind::Services:
      case PredefinedKind::Hide:
      case PredefinedKind::HideOthers:
      case PredefinedKind::ShowAll:
        return {};
      case PredefinedKind::Quit:
        standard = {"Quit Kivora", "<Primary>q", "quit"};
        break;
      case PredefinedKind::Cut:
        standard = {"Cut", "<Primary>x", WEBKIT_EDITING_COMMAND_CUT};
        break;
      case PredefinedKind::Copy:
        standard = {"Copy", "<Primary>c", WEBKIT_EDITING_COMMAND_COPY};
        break;
      case PredefinedKind::Paste:
        standard = {"Paste", "<Primary>v", WEBKIT_EDITING_COMMAND_PASTE};
        break;
      case PredefinedKind::SelectAll:
        standard = {"Select All", "<Primary>a", WEBKIT_EDITING_COMMAND_SELECT_ALL};
        break;
      case PredefinedKind::Minimize:
        standard = {"Minimize", "<Primary>m", "minimize"};
        break;
      case PredefinedKind::Zoom:
        standard = {"Zoom", nullptr, "zoom"};
        break;
      case PredefinedKind::CloseWindow:
        standard = {"Close Window", "<Primary>w", "close"};
        break;
    }
    // A given title changes the label alone; the shortcut and action stay the standard ones.
    std::string label = title ? std::string(*title) : standard.title;
    GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
    if (standard.accelerator != nullptr) add_accelerator(item, standard.accelerator);
    // The handler's one data argument is taken by the action, so the window travels on the item.
    // It is a bare pointer: the Window must outlive the bar.
    g_object_set_data(G_OBJECT(item), "kivora-window", &window_);
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer action) {
                       auto* window = static_cast<Window*>(
                           g_object_get_data(G_OBJECT(activated), "kivora-window"));
                       standard_action(*window, static_cast<const char*>(action));
                     }),
                     const_cast<char*>(standard.action));
    gtk_menu_shell_append(shells_.back(), item);
    return {};
  }
  Step set_bar() override {
    // The old bar and its group go first, or both bars would show and the old shortcuts would stay
    // active.
    if (window_.bar != nullptr) gtk_widget_destroy(window_.bar);
    if (window_.accelerators != nullptr) {
      gtk_window_remove_accel_group(GTK_WINDOW(window_.window), window_.accelerators);
      g_object_unref(window_.accelerators);
    }
    window_.bar = bar_;
    // The window takes its own reference because the destructor drops the facility's; the next
    // set_bar releases it.
    window_.accelerators = GTK_ACCEL_GROUP(g_object_ref(accelerators_));
    gtk_window_add_accel_group(GTK_WINDOW(window_.window), accelerators_);
    gtk_box_pack_start(GTK_BOX(window_.box), bar_, FALSE, FALSE, 0);
    // pack_start places the bar after what the box already holds, so it is moved to the front.
    gtk_box_reorder_child(GTK_BOX(window_.box), bar_, 0);
    gtk_widget_show_all(bar_);
    return {};
  }

  static void standard_action(Window& window, std::string_view action) {
    GtkWindow* native = GTK_WINDOW(window.window);
    if (action == "quit") {
      windows::close_all(window.shell->handle);
    } else if (action == "minimize") {
      gtk_window_iconify(native);
    } else if (action == "zoom") {
      if (gtk_window_is_maximized(native)) {
        gtk_window_unmaximize(native);
      } else {
        gtk_window_maximize(native);
      }
    } else if (action == "close") {
      gtk_window_close(native);
    } else {
      // Any other name goes to WebKit as an editing command, which is how the cut, copy, paste and
      // select-all items work.
      webkit_web_view_execute_editing_command(window.view, std::string(action).c_str());
    }
  }

 private:
  void add_accelerator(GtkWidget* item, const std::string& accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
    // The parser reports text it cannot read as key 0; the item then works without a shortcut.
    if (key == 0) return;
    gtk_widget_add_accelerator(item, "activate", accelerators_, key, modifiers, GTK_ACCEL_VISIBLE);
  }
  // A click does not flip a check item: the page decides, and its new state comes back as a new
  // bar. Setting the state back activates the item once more; that is no click.
  void connect(GtkWidget* item, std::string id, std::optional<bool> checked) {
    auto* click = new Click{window_.shell, window_.label, std::move(id), checked};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
          auto& c = *static_cast<Click*>(data);
          if (c.restoring) return;
          if (c.checked) {
            // With checked true, a click first makes GTK clear the mark; setting it again
            // re-enters the handler, which returns at once, so on_event runs a single time.
            c.restoring = true;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(activated), *c.checked);
            c.restoring = false;
          }
          menu::on_event(c.shell->handle, c.id, c.window);
        }),
        click, [](gpointer data, GClosure*) { delete static_cast<Click*>(data); }, GConnectFlags{});
  }

  Window& window_;
  GtkAccelGroup* accelerators_;
  GtkWidget* bar_;
  std::vector<GtkMenuShell*> shells_;
};

}  // namespace

// Looks through the shell's windows, so it belongs on the main thread, and gives null for an
// unknown label. The result refers to the Window and must not outlive it.
std::unique_ptr<menu::MenuFacility> ShellHandle::menu_facility(std::string_view label) {
  Window* window = shell_.find(label);
  if (window == nullptr) return nullptr;
  return std::make_unique<GtkFacility>(*window);
}

void initial_bar(Window& window) {
  // The facility can be local: a bar installed by set_bar is kept alive by the window's box and
  // its accelerators field.
  GtkFacility facility(window);
  (void)menu::build_bar(facility, {menu::plan_macos({}).front()});
}

}  // namespace kivora_app::platform
