/*
 * Runs the desktop program as one GTK application whose windows each hold a WebKit page. run_shell
 * makes the Shell, and the GTK and WebKit callbacks receive its address or that of one of its
 * Windows. Window work belongs to the thread that runs the main context, so the ShellHandle
 * methods that touch windows go through run_on_main when no answer is needed and on_main_and_wait
 * when one is. open_window builds a window with its own key and bridge script, and on_destroyed
 * takes it apart in a fixed order.
 */
#include "shell.hpp"

#include <gtk/gtk.h>
#include <sodium.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge_script.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "platform/permissions.hpp"
#include "platform/shell_parts.hpp"
#include "run/launch.hpp"
#include "run/run.hpp"
#include "trees/documents.hpp"
#include "trees/tree_windows.hpp"

namespace kivora_app::platform {

namespace {

// Must stay the scheme of permissions::APP_ORIGIN: the web context serves pages under this name,
// while content_for gives the bridge to pages by that origin.
constexpr const char* SCHEME = "kivora";

}  // namespace

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// On the main thread the task has run when this returns; from another thread it is queued and may
// run later, so a task must own what it captures instead of pointing into the caller's frame.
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

AppState* ShellHandle::state() { return &shell_.state; }
menu::MenuState* ShellHandle::menu_state() { return &shell_.menus; }

// Retitling follows an edit, whose caller may hold the tree's locks: it is posted, not waited for.
bool ShellHandle::set_title(std::string_view label, std::string_view title) {
  // The label is looked up again when the task runs, since the window may close in between; true
  // therefore means that the label was known at the call, not that the title is set.
  if (!exists(label)) return false;
  run_on_main([&shell = shell_, label = std::string(label), title = std::string(title)] {
    if (Window* window = shell.find(label)) {
      gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
    }
  });
  return true;
}

// The event name is written as a JSON string, while the payload goes in untouched and must already
// be JSON text: event "a" with payload "1" gives detail:{event:"a",payload:1}.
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

// The script is built once, on the calling thread, because what the two views point to may be gone
// when the posted task runs.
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

// Success means that the window was there and was asked: the window manager may carry out the
// change later or not at all, and Close goes through the window's delete event as its close button
// does.
Reply<void> ShellHandle::request(std::string_view label, WindowRequest request) {
  return on_main_and_wait([&]() -> Reply<void> {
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

namespace {

std::string quoted(std::string_view text) {
  std::string out;
  kvr_core::json::append_string(out, text);
  return out;
}

// Fills the bridge script's placeholders with JavaScript literals, the first occurrence of each; a
// placeholder that is not found is skipped. For the label "main" they become "main" in quotes,
// true, since EVENT_WINDOWS lists it, and the quoted key.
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
  // 32 bytes make 64 digits, and sodium_bin2hex adds a null, hence 65 characters; the returned
  // string leaves the null out.
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), bytes.size() * 2);
}

// Reads the label, key and shell of the window, so these must be set before; the caller owns the
// manager that comes back. The "ipc" in the signal's detail must match the registered handler
// name, or on_invoke is not called.
WebKitUserContentManager* content_for(Window& window) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_invoke),
                   &window);
  std::string app_pages = std::string(permissions::APP_ORIGIN) + "/*";
  std::string dev_pages = std::string(permissions::DEV_ORIGIN) + "/*";
  // The list ends at its first null: outside development the second entry is already null, so the
  // bridge goes to pages of APP_ORIGIN alone.
  const char* allowed[] = {
      app_pages.c_str(), window.shell->options.development ? dev_pages.c_str() : nullptr, nullptr};
  std::string source = bridge_for(window.label, window.key);
  // Only the top frame gets the bridge, and it runs before the page's own scripts, which may use
  // it at once.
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
    // The flag is set before the wake-up: the other way round, the loop could wake, still read
    // false and block again with nothing left to wake it.
    g_main_context_wakeup(g_main_context_default());
  });
  while (!ended) g_main_context_iteration(g_main_context_default(), TRUE);
  ender.join();
}

// The command thread ends first, while the Window is still listed, because its last command may
// still ask the main thread about windows.
void on_destroyed(GtkWidget*, gpointer data) {
  auto& closed = *static_cast<Window*>(data);
  Shell& shell = *closed.shell;
  std::string label = closed.label;
  end_command_thread(shell, label);
  shell.handle.closed(label);
  if (closed.accelerators != nullptr) g_object_unref(closed.accelerators);
  forget_drag(closed);
  // Moved out before the erase, the Window lives until this handler returns, while the run event
  // already finds a window list without it.
  auto owned_window = std::move(shell.windows.find(label)->second);
  shell.windows.erase(label);
  run::on_run_event(shell.handle, run::WindowDestroyed{label});
}

// Serves both focus signals, told apart by the event's in field; returning FALSE lets GTK go on
// with its own focus handling.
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
  // The error code turns a missing /dev/dri into an empty listing, hence false; "renderD128"
  // counts, while "card0" alone does not.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// Must run on the main thread with a label not yet in use, which create_window sees to. The shell,
// label and key are set first because content_for reads them.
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
  // The web context, content manager and automation flag can only be given at construction, hence
  // g_object_new; the view takes its own references to settings and content, so both are released
  // right after.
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
  // The handlers keep the Window's plain address, which stays valid when the unique_ptr moves into
  // shell.windows; on_destroyed ends its life.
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

// --- Automation (tests only) ---------------------------------------------------------------

}  // namespace

std::vector<std::string> request_origins(const ShellOptions& options) {
  std::vector<std::string> origins;
  if (auto built = content_policy::place_search_origin()) origins.push_back(*built);
  if (options.automation) {
    if (auto stand_in = content_policy::loopback_origin_of(options.test_place_search))
      origins.push_back(*stand_in);
  }
  return origins;
}

namespace {

// A test's stand-in service on 127.0.0.1 answers with a certificate of its own making.
void trust_test_certificate(WebKitWebContext* web_context, const std::string& path) {
  if (path.empty()) return;
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(path.c_str(), &error);
  if (!certificate) {
    g_printerr("kivora: the test certificate %s cannot be read: %s\n", path.c_str(),
               error->message);
    g_error_free(error);
    return;
  }
  // The exception is bound to this certificate and this host; others are still checked as usual.
  webkit_web_context_allow_tls_certificate_for_host(web_context, certificate, "127.0.0.1");
  g_object_unref(certificate);
}

// The view offered must have been made as controlled by automation, which open_window does under
// the same option; the result is null when "main" is not open.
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
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), &shell);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);
  if (shell.options.automation) {
    trust_test_certificate(web_context, shell.options.test_certificate);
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
    // Set before the work, so an activation that arrives while it is under way counts as a reopen
    // and does not build "main" again.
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
  // Trees may arrive before the first activation; the setup hook must then run before the Opened
  // event.
  if (!shell.started) on_activate(GTK_APPLICATION(app), data);
  run::Opened opened;
  for (gint i = 0; i < count; ++i) opened.urls.emplace_back(owned(g_file_get_uri(files[i])).get());
  run::on_run_event(shell.handle, opened);
}

}  // namespace

void ShellHandle::exit(int code) {
  run_on_main([this, code] {
    bool prevented = false;
    // The callback writes to a local, so a handler that wants to stop the exit must call it before
    // on_run_event returns.
    run::on_run_event(*this, run::ExitRequested{code, [&prevented] { prevented = true; }});
    if (prevented) return;
    // g_application_quit takes no exit code, so it is kept here for run_shell to return.
    shell_.exit_code = code;
    g_application_quit(G_APPLICATION(shell_.app));
  });
}

Reply<void> ShellHandle::create_window(std::string_view label, std::string_view title) {
  return on_main_and_wait([&]() -> Reply<void> {
    // Check and creation share one main-thread task, so two callers with the same label cannot
    // both find it free.
    if (shell_.find(label) != nullptr) return std::unexpected(std::string(label) + " is open");
    open_window(shell_, label, title);
    return {};
  });
}

Reply<void> open_display() {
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
  // Only automation without unique lets instances run side by side; otherwise a second launch
  // finds the first on the session bus.
  auto flags =
      GApplicationFlags(G_APPLICATION_HANDLES_OPEN |
                        (options.automation && !options.unique ? G_APPLICATION_NON_UNIQUE : 0));
  shell.app = gtk_application_new(identifier.c_str(), flags);
  shell.web_context = make_web_context(shell);
  g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
  g_signal_connect(shell.app, "open", G_CALLBACK(on_open), &shell);
  int code = 0;
  // Registering before the run shows which role this process has; if registering fails, the &&
  // takes the other branch and runs the application here.
  if (g_application_register(G_APPLICATION(shell.app), nullptr, nullptr) &&
      g_application_get_is_remote(G_APPLICATION(shell.app))) {
    // Another instance runs: it gets this launch's trees, or a reopen without any.
    std::vector<GFile*> files;
    for (std::size_t i = 1; i < options.arguments.size(); ++i) {
      if (documents::is_kvr(options.arguments[i])) {
        // A relative path is resolved against this process's working folder, which the running
        // instance need not share; the loop starts at 1 to skip the program name and passes over
        // other arguments.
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
    // After exit(3) the run itself returns 0 and 3 is the result; when the last window just
    // closes, no code was stored and the run's own status stands.
    code = shell.exit_code.value_or(code);
  }
  shell.windows.clear();
  g_object_unref(shell.web_context);
  g_object_unref(shell.app);
  return code;
}

}  // namespace kivora_app::platform
