#include "shell.hpp"

#include <gtk/gtk.h>
#include <sodium.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge_script.hpp"
#include "commands/app_handle.hpp"
#include "commands/task_queue.hpp"
#include "file_dialogs.hpp"
#include "kvr_core/json_writer.hpp"
#include "menus/menu.hpp"
#include "message_dialogs.hpp"
#include "platform/content_policy.hpp"
#include "platform/permissions.hpp"
#include "run/assets.hpp"
#include "run/drag_drop.hpp"
#include "run/launch.hpp"
#include "run/run.hpp"
#include "trees/documents.hpp"
#include "trees/tree_windows.hpp"

namespace kivora_app::platform {

namespace {

constexpr const char* SCHEME = "kivora";

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// Runs `task` on the GTK main thread: at once when called there, else from the main loop.
void run_on_main(Task task) {
  if (on_main_thread()) {
    task();
    return;
  }
  auto* heap = new Task(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<Task*>(data); });
}

// Runs `work` on the main thread and waits for its result. Callers hold no document lock, so
// the main thread never waits for them in turn.
template <typename F>
auto on_main_and_wait(F work) -> decltype(work()) {
  if (on_main_thread()) return work();
  std::packaged_task<decltype(work())()> task(std::move(work));
  auto result = task.get_future();
  run_on_main([&task] { task(); });
  return result.get();
}

template <typename T>
using GPtr = std::unique_ptr<T, decltype(&g_free)>;
GPtr<char> owned(char* text) { return GPtr<char>(text, &g_free); }

struct Shell;

struct Window {
  Shell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* bar = nullptr;
  GtkAccelGroup* accelerators = nullptr;
  WebKitWebView* view = nullptr;
  // Given to the bridge of the window's main frame alone; a message without it is not answered.
  std::string key;
  // The drag of files from another program that is over the window, and its display context.
  drag_drop::FileDrag drag;
  GdkDragContext* drag_context = nullptr;
};

// The application handle over the shell's windows. Window work runs on the main thread: from
// another thread a call posts it, and waits when it needs an answer.
class ShellHandle final : public AppHandle {
 public:
  explicit ShellHandle(Shell& shell) : shell_(shell) {}
  AppState* state() override;
  bool set_title(std::string_view label, std::string_view title) override;
  void emit(std::string_view event, std::string_view payload) override;
  menu::MenuState* menu_state() override;
  std::vector<OpenWindow> open_windows() override;
  std::unique_ptr<menu::MenuFacility> menu_facility(std::string_view label) override;
  std::expected<void, std::string> create_window(std::string_view label,
                                                 std::string_view title) override;
  std::expected<void, std::string> request(std::string_view label, WindowRequest request) override;
  std::optional<bool> maximized(std::string_view label) override;
  std::optional<std::string> title(std::string_view label) override;
  void start_task(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
  void on_display_thread(std::function<void()> work) override { run_on_main(std::move(work)); }
  dialogs::FileDialogs* file_dialogs() override { return &dialogs_; }
  dialogs::MessageDialogs* message_dialogs() override { return &messages_; }
  void exit(int code) override;

  // The labels of the windows on screen, kept by the main thread for callers that must not wait
  // for it.
  void opened(std::string_view label) {
    std::lock_guard lock(mutex_);
    labels_.emplace(label);
  }
  void closed(std::string_view label) {
    std::lock_guard lock(mutex_);
    labels_.erase(std::string(label));
  }

 private:
  bool exists(std::string_view label) {
    std::lock_guard lock(mutex_);
    return labels_.contains(std::string(label));
  }

  Shell& shell_;
  std::mutex mutex_;
  std::set<std::string> labels_;
  GtkFileDialogs dialogs_{[](Task task) { run_on_main(std::move(task)); }};
  GtkMessageDialogs messages_{[](Task task) { run_on_main(std::move(task)); }};
};

struct Shell {
  Shell(const config::Context& c, AppState& s, const ShellOptions& o)
      : context(c), state(s), options(o), handle(*this) {}

  const config::Context& context;
  AppState& state;
  ShellOptions options;
  const std::string policy = content_policy::page_policy(assets::embedded_script_hashes(),
                                                         content_policy::online_origins());
  GtkApplication* app = nullptr;
  WebKitWebContext* web_context = nullptr;
  // Touched on the main thread only.
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  bool started = false;
  std::optional<int> exit_code;  // set when the application asked to end the event loop
  menu::MenuState menus;
  CommandThreads commands;
  ShellHandle handle;

  Window* find(std::string_view label) {
    auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }
  std::string start_uri() const {
    if (options.development) {
      const auto& dev = context.dev_server;
      return dev.scheme + "://" + dev.host + ":" + std::to_string(dev.port) + "/";
    }
    return std::string(permissions::APP_ORIGIN) + "/" + std::string(context.main_window.page);
  }
};

AppState* ShellHandle::state() { return &shell_.state; }
menu::MenuState* ShellHandle::menu_state() { return &shell_.menus; }

// Retitling follows an edit, whose caller may hold the tree's locks: it is posted, not waited for.
bool ShellHandle::set_title(std::string_view label, std::string_view title) {
  if (!exists(label)) return false;
  run_on_main([&shell = shell_, label = std::string(label), title = std::string(title)] {
    if (Window* window = shell.find(label)) {
      gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
    }
  });
  return true;
}

// The page's bridge listens for "kivora-event" and hands the payload to its listeners.
std::string event_script(std::string_view event, std::string_view payload) {
  std::string script = "window.dispatchEvent(new CustomEvent(\"kivora-event\",{detail:{event:";
  kvr_core::json::append_string(script, event);
  script += ",payload:";
  script += payload;
  script += "}}));";
  return script;
}

void run_script(const Window& window, const std::string& script) {
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void ShellHandle::emit(std::string_view event, std::string_view payload) {
  run_on_main([&shell = shell_, script = event_script(event, payload)] {
    for (auto& [label, window] : shell.windows) run_script(*window, script);
  });
}

std::vector<OpenWindow> ShellHandle::open_windows() {
  return on_main_and_wait([&] {
    std::vector<OpenWindow> open;
    for (auto& [label, window] : shell_.windows) {
      open.push_back({label, gtk_window_is_active(GTK_WINDOW(window->window)) != FALSE});
    }
    return open;
  });
}

std::expected<void, std::string> ShellHandle::request(std::string_view label,
                                                      WindowRequest request) {
  return on_main_and_wait([&]() -> std::expected<void, std::string> {
    Window* window = shell_.find(label);
    if (window == nullptr) return std::unexpected(std::string(label) + " is not open");
    GtkWindow* native = GTK_WINDOW(window->window);
    switch (request) {
      case WindowRequest::Maximize:
        gtk_window_maximize(native);
        break;
      case WindowRequest::Unmaximize:
        gtk_window_unmaximize(native);
        break;
      case WindowRequest::Minimize:
        gtk_window_iconify(native);
        break;
      case WindowRequest::Unminimize:
        gtk_window_deiconify(native);
        break;
      case WindowRequest::Focus:
        gtk_window_present(native);
        break;
      case WindowRequest::Close:
        gtk_window_close(native);
        break;
    }
    return {};
  });
}

std::optional<bool> ShellHandle::maximized(std::string_view label) {
  return on_main_and_wait([&]() -> std::optional<bool> {
    Window* window = shell_.find(label);
    if (window == nullptr) return std::nullopt;
    return gtk_window_is_maximized(GTK_WINDOW(window->window)) != FALSE;
  });
}

std::optional<std::string> ShellHandle::title(std::string_view label) {
  return on_main_and_wait([&]() -> std::optional<std::string> {
    Window* window = shell_.find(label);
    if (window == nullptr) return std::nullopt;
    const char* text = gtk_window_get_title(GTK_WINDOW(window->window));
    if (text == nullptr) return std::nullopt;
    return std::string(text);
  });
}

// --- The menu bar of a window ----------------------------------------------------------------

// "Alt+CmdOrCtrl+Shift+Z" as GTK writes it: "<Alt><Primary><Shift>z".
std::string gtk_accelerator(std::string_view accelerator) {
  std::string out;
  for (;;) {
    auto plus = accelerator.find('+');
    if (plus == std::string_view::npos) break;
    auto modifier = accelerator.substr(0, plus);
    out += modifier == "CmdOrCtrl" ? "<Primary>" : "<" + std::string(modifier) + ">";
    accelerator.remove_prefix(plus + 1);
  }
  if (accelerator == ",") return out + "comma";
  if (accelerator.size() == 1) {
    return out + static_cast<char>(std::tolower(static_cast<unsigned char>(accelerator[0])));
  }
  return out + std::string(accelerator);
}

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
    g_object_ref_sink(bar_);
    shells_.push_back(GTK_MENU_SHELL(bar_));
  }
  ~GtkFacility() override {
    g_object_unref(bar_);
    g_object_unref(accelerators_);
  }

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
    shells_.pop_back();
    return {};
  }
  Step item(std::string_view id, std::string_view title,
            std::optional<std::string_view> accelerator, bool enabled,
            std::optional<bool> checked) override {
    std::string label(title);
    GtkWidget* item = checked ? gtk_check_menu_item_new_with_label(label.c_str())
                              : gtk_menu_item_new_with_label(label.c_str());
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
    std::string label = title ? std::string(*title) : standard.title;
    GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
    if (standard.accelerator != nullptr) add_accelerator(item, standard.accelerator);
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
    if (window_.bar != nullptr) gtk_widget_destroy(window_.bar);
    if (window_.accelerators != nullptr) {
      gtk_window_remove_accel_group(GTK_WINDOW(window_.window), window_.accelerators);
      g_object_unref(window_.accelerators);
    }
    window_.bar = bar_;
    window_.accelerators = GTK_ACCEL_GROUP(g_object_ref(accelerators_));
    gtk_window_add_accel_group(GTK_WINDOW(window_.window), accelerators_);
    gtk_box_pack_start(GTK_BOX(window_.box), bar_, FALSE, FALSE, 0);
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
      webkit_web_view_execute_editing_command(window.view, std::string(action).c_str());
    }
  }

 private:
  void add_accelerator(GtkWidget* item, const std::string& accelerator) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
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

std::unique_ptr<menu::MenuFacility> ShellHandle::menu_facility(std::string_view label) {
  Window* window = shell_.find(label);
  if (window == nullptr) return nullptr;
  return std::make_unique<GtkFacility>(*window);
}

// Before a page describes its menus, its bar holds the application menu alone.
void initial_bar(Window& window) {
  GtkFacility facility(window);
  (void)menu::build_bar(facility, {menu::plan_macos({}).front()});
}

// --- Serving the embedded page -----------------------------------------------------------

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& shell = *static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<assets::Response> response;
  if (permissions::is_app_page(uri, false)) {
    response = assets::serve(shell.context.assets, webkit_uri_scheme_request_get_path(request));
  }
  if (!response) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto size = static_cast<gint64>(response->body.size());
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  std::string type(response->content_type);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(answer, type.c_str());
  // Without the header a fetch sees no type, and WebAssembly refuses to compile a stream.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  // On every answer, so that a worker (pdf.js's) is held to the page's policy too.
  soup_message_headers_replace(headers, "Content-Security-Policy", shell.policy.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_response_set_status(answer, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- Commands from the page --------------------------------------------------------------

// A reply that WebKit waits for, with the script context that makes its value. Both are let go
// on the main thread, where WebKit wants them.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCValue* message)
      : reply(webkit_script_message_reply_ref(r)),
        js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  WebKitScriptMessageReply* reply;
  JSCContext* js;
  ~PendingReply() {
    run_on_main([reply = reply, js = js] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }
};

// The page's bridge reads {"ok":true,"value":…}, {"ok":false,"error":"…"}, or for binary data
// {"ok":true,"bytes":"<base64>"}, which it hands on as an ArrayBuffer. WebKit's reply channel
// carries strings, numbers and plain objects but no ArrayBuffer, so the bytes travel as text.
std::string envelope(const Answer& answer) {
  std::string out;
  {
    kvr_core::json::ObjectWriter object(out);
    if (answer.binary) {
      const auto encoded = owned(
          g_base64_encode(reinterpret_cast<const guchar*>(answer.text.data()), answer.text.size()));
      object.field("ok", true).field("bytes", std::string_view(encoded.get()));
    } else if (answer.ok) {
      object.field("ok", true).key("value") += answer.text;  // already JSON
    } else {
      object.field("ok", false).field("error", answer.text);
    }
  }
  return out;
}

Responder responder_for(std::shared_ptr<PendingReply> pending) {
  return Responder([pending = std::move(pending)](Answer answer) {
    run_on_main([pending, text = envelope(answer)] {
      JSCValue* value = jsc_value_new_string(pending->js, text.c_str());
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    });
  });
}

std::string property_text(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) text = owned(jsc_value_to_string(value)).get();
  g_object_unref(value);
  return text;
}

// Whether a message comes from the bridge of the window's main frame while it shows the
// program's own page. Any frame of the page can post to the handler, and WebKit does not say
// which one did: a sandboxed or data: frame has no origin of its own, and the view's address is
// the main frame's. The window's key is known to the main frame's bridge alone.
bool from_own_page(const Window& window, JSCValue* message) {
  const char* page = webkit_web_view_get_uri(window.view);
  if (page == nullptr || !permissions::is_app_page(page, window.shell->options.development)) {
    return false;
  }
  if (!jsc_value_is_object(message)) return false;
  const std::string key = property_text(message, "key");
  return key.size() == window.key.size() &&
         sodium_memcmp(key.data(), window.key.data(), key.size()) == 0;
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto& window = *static_cast<Window*>(data);
  Shell& shell = *window.shell;
  if (!from_own_page(window, message)) {
    // No reply: a frame that is not the page learns nothing, not even that the command exists.
    const char* page = webkit_web_view_get_uri(window.view);
    g_printerr(
        "kivora: ignored a command message to window %s that did not come from the main "
        "frame of the program's page (now %s)\n",
        window.label.c_str(), page != nullptr ? page : "no page");
    return TRUE;
  }
  auto pending = std::make_shared<PendingReply>(reply, message);
  Invoke invoke;
  invoke.label = window.label;
  invoke.responder = responder_for(pending);
  invoke.app = &shell.handle;
  invoke.command = property_text(message, "command");
  auto payload = kvr_core::json::parse_arguments(property_text(message, "args"));
  if (!payload) {
    invoke.responder.reject("invalid args for command `" + invoke.command +
                            "`: " + payload.error().message());
    return TRUE;
  }
  invoke.payload = std::move(*payload);
  shell.commands.post(window.label, [&state = shell.state, invoke = std::move(invoke)]() mutable {
    run::deliver(&state, std::move(invoke));
  });
  return TRUE;
}

// --- Where pages may go --------------------------------------------------------------------

bool is_web_link(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const Shell& shell = *static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool own_page = permissions::is_app_page(uri, shell.options.development) ||
                  uri == "about:blank" || uri == "about:srcdoc";
  if (own_page && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  bool clicked =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (clicked && webkit_navigation_action_is_user_gesture(action) && is_web_link(uri)) {
    g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- Files dragged onto a window -----------------------------------------------------------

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

void forget_drag(Window& window) {
  if (window.drag_context != nullptr) g_object_unref(window.drag_context);
  window.drag_context = nullptr;
  window.drag = {};
}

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

void accept_file_drops(Window& window) {
  g_signal_connect(window.view, "drag-motion", G_CALLBACK(on_drag_motion), &window);
  g_signal_connect(window.view, "drag-leave", G_CALLBACK(on_drag_leave), &window);
  g_signal_connect(window.view, "drag-drop", G_CALLBACK(on_drag_drop), &window);
  g_signal_connect(window.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &window);
}

// --- Windows ---------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
  std::string out;
  kvr_core::json::append_string(out, text);
  return out;
}

std::string bridge_for(std::string_view label, std::string_view key) {
  std::string script(BRIDGE_SCRIPT);
  auto put = [&](std::string_view placeholder, std::string_view value) {
    auto at = script.find(placeholder);
    if (at != std::string::npos) script.replace(at, placeholder.size(), value);
  };
  put("__KIVORA_LABEL__", quoted(label));
  put("__KIVORA_MAY_LISTEN__", permissions::may_listen(label) ? "true" : "false");
  put("__KIVORA_KEY__", quoted(key));
  return script;
}

// 32 random bytes as hexadecimal digits.
std::string new_key() {
  // It fails only without a source of randomness, where no key can be made.
  if (sodium_init() < 0) g_error("kivora: no source of randomness for a window's key");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), bytes.size() * 2);
}

WebKitUserContentManager* content_for(Window& window) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_invoke),
                   &window);
  std::string app_pages = std::string(permissions::APP_ORIGIN) + "/*";
  std::string dev_pages = std::string(permissions::DEV_ORIGIN) + "/*";
  const char* allowed[] = {
      app_pages.c_str(), window.shell->options.development ? dev_pages.c_str() : nullptr, nullptr};
  std::string source = bridge_for(window.label, window.key);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

// The window's command thread may be waiting for this thread itself (a command that asks the
// display, such as the window list), so it is ended on a helper thread while this one keeps
// serving the main context; joining it here would never return.
void end_command_thread(Shell& shell, std::string_view label) {
  std::unique_ptr<TaskQueue> queue = shell.commands.release(label);
  if (!queue) return;
  std::atomic<bool> ended = false;
  std::thread ender([&queue, &ended] {
    queue.reset();
    ended = true;
    g_main_context_wakeup(g_main_context_default());
  });
  while (!ended) g_main_context_iteration(g_main_context_default(), TRUE);
  ender.join();
}

void on_destroyed(GtkWidget*, gpointer data) {
  auto& closed = *static_cast<Window*>(data);
  Shell& shell = *closed.shell;
  std::string label = closed.label;
  end_command_thread(shell, label);
  shell.handle.closed(label);
  if (closed.accelerators != nullptr) g_object_unref(closed.accelerators);
  forget_drag(closed);
  auto owned_window = std::move(shell.windows.find(label)->second);
  shell.windows.erase(label);
  run::on_run_event(shell.handle, run::WindowDestroyed{label});
}

gboolean on_focus_changed(GtkWidget*, GdkEvent* event, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  bool gained = event->focus_change.in != 0;
  run::on_run_event(window.shell->handle, run::WindowFocus{window.label, gained});
  return FALSE;
}

// Without a GPU device WebKit composites its layers through Mesa's software GL, which
// costs more per frame than painting the page straight into the window's buffer (a
// scrolled list of people draws at half the frame rate). With a render node the GPU
// does that work, and WebKit's own choice stands.
bool gpu_present() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

Window& open_window(Shell& shell, std::string_view label, std::string_view title) {
  const config::WindowDefinition& definition = shell.context.main_window;
  auto window = std::make_unique<Window>();
  window->shell = &shell;
  window->label = std::string(label);
  window->key = new_key();

  WebKitUserContentManager* content = content_for(*window);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, shell.options.development);
  // Under test, the page's console goes to standard output, where a warning fails the test.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, shell.options.automation);
  if (!gpu_present()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  window->view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", content,
      "settings", settings, "is-controlled-by-automation", shell.options.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  accept_file_drops(*window);

  window->window = gtk_application_window_new(shell.app);
  gtk_window_set_title(GTK_WINDOW(window->window), std::string(title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), definition.width, definition.height);
  gtk_window_set_resizable(GTK_WINDOW(window->window), definition.resizable);
  GdkGeometry limits{};
  limits.min_width = definition.min_width;
  limits.min_height = definition.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window->window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  window->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window->window), window->box);
  gtk_box_pack_end(GTK_BOX(window->box), GTK_WIDGET(window->view), TRUE, TRUE, 0);
  initial_bar(*window);
  // A page (or WebDriver) that closes itself closes its window.
  g_signal_connect_swapped(window->view, "close", G_CALLBACK(gtk_widget_destroy), window->window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroyed), window.get());
  g_signal_connect(window->window, "focus-in-event", G_CALLBACK(on_focus_changed), window.get());
  g_signal_connect(window->window, "focus-out-event", G_CALLBACK(on_focus_changed), window.get());

  std::string uri = shell.start_uri();
  webkit_web_view_load_uri(window->view, uri.c_str());
  gtk_widget_show_all(window->window);
  Window& made = *window;
  shell.handle.opened(made.label);
  shell.windows.emplace(made.label, std::move(window));
  return made;
}

void ShellHandle::exit(int code) {
  run_on_main([this, code] {
    bool prevented = false;
    run::on_run_event(*this, run::ExitRequested{code, [&prevented] { prevented = true; }});
    if (prevented) return;
    shell_.exit_code = code;
    g_application_quit(G_APPLICATION(shell_.app));
  });
}

std::expected<void, std::string> ShellHandle::create_window(std::string_view label,
                                                            std::string_view title) {
  return on_main_and_wait([&]() -> std::expected<void, std::string> {
    if (shell_.find(label) != nullptr) return std::unexpected(std::string(label) + " is open");
    open_window(shell_, label, title);
    return {};
  });
}

// --- Automation (tests only) ---------------------------------------------------------------

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  Window* main = shell.find(windows::MAIN_LABEL);
  return main != nullptr ? main->view : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  std::string name(shell.context.identity.product_name);
  webkit_application_info_set_name(info, name.c_str());
  const auto& version = shell.context.package.version;
  webkit_application_info_set_version(info, version.major, version.minor, version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), &shell);
}

// --- The application -------------------------------------------------------------------------

WebKitWebContext* make_web_context(Shell& shell) {
  std::filesystem::path data =
      std::filesystem::path(g_get_user_data_dir()) / std::string(shell.context.identity.identifier);
  std::string web_data = (data / "webkit").string();
  std::string web_cache = (data / "webkit-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(web_context, SCHEME, serve, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
  if (shell.options.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
  return web_context;
}

// The first activation makes "main" and runs the setup hook with this process's command line;
// a later one (another launch without trees) is a reopen.
void on_activate(GtkApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (!shell.started) {
    shell.started = true;
    (void)windows::build_window(shell.handle, windows::MAIN_LABEL);
    run::setup(shell.handle, {shell.options.arguments, documents::app_data_folder()});
    return;
  }
  run::on_run_event(shell.handle, run::Reopen{false});
}

// Trees handed over by a later launch.
void on_open(GApplication* app, GFile** files, gint count, const gchar*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (!shell.started) on_activate(GTK_APPLICATION(app), data);
  run::Opened opened;
  for (gint i = 0; i < count; ++i) opened.urls.emplace_back(owned(g_file_get_uri(files[i])).get());
  run::on_run_event(shell.handle, opened);
}

}  // namespace

std::expected<void, std::string> open_display() {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(std::string("cannot open the display ") +
                           (display != nullptr ? display : "(DISPLAY is not set)"));
  }
  return {};
}

int run_shell(const config::Context& context, AppState& state, const ShellOptions& options) {
  Shell shell{context, state, options};
  std::string identifier(context.identity.identifier);
  auto flags =
      GApplicationFlags(G_APPLICATION_HANDLES_OPEN |
                        (options.automation && !options.unique ? G_APPLICATION_NON_UNIQUE : 0));
  shell.app = gtk_application_new(identifier.c_str(), flags);
  shell.web_context = make_web_context(shell);
  g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
  g_signal_connect(shell.app, "open", G_CALLBACK(on_open), &shell);
  int code = 0;
  if (g_application_register(G_APPLICATION(shell.app), nullptr, nullptr) &&
      g_application_get_is_remote(G_APPLICATION(shell.app))) {
    // Another instance runs: it gets this launch's trees, or a reopen without any.
    std::vector<GFile*> files;
    for (std::size_t i = 1; i < options.arguments.size(); ++i) {
      if (documents::is_kvr(options.arguments[i])) {
        files.push_back(g_file_new_for_commandline_arg(options.arguments[i].c_str()));
      }
    }
    if (files.empty()) {
      g_application_activate(G_APPLICATION(shell.app));
    } else {
      g_application_open(G_APPLICATION(shell.app), files.data(), static_cast<gint>(files.size()),
                         "");
    }
    for (GFile* file : files) g_object_unref(file);
    // The hand-over is queued on the bus connection's own thread; this process may end before
    // that thread has written it unless the connection is flushed first.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(shell.app))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
  } else {
    // The command line is the program's own: GApplication sees only the program's name, and the
    // first launch's trees reach the setup hook.
    char* name[] = {const_cast<char*>("kivora"), nullptr};
    code = g_application_run(G_APPLICATION(shell.app), 1, name);
    run::on_run_event(shell.handle, run::Exit{});
    code = shell.exit_code.value_or(code);
  }
  shell.windows.clear();
  g_object_unref(shell.web_context);
  g_object_unref(shell.app);
  return code;
}

}  // namespace kivora_app::platform
