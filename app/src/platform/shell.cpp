#include "shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_script.hpp"
#include "kivora_app/app_handle.hpp"
#include "kivora_app/permissions.hpp"
#include "kivora_app/run.hpp"
#include "kivora_app/task_queue.hpp"
#include "kvr_core/json.hpp"

namespace kivora_app::platform {

namespace {

constexpr const char* SCHEME = "kivora";

// Runs `task` on the GTK main thread: at once when called there, else from the main loop.
void run_on_main(Task task) {
  auto* heap = new Task(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<Task*>(data); });
}

template <typename T>
using GPtr = std::unique_ptr<T, decltype(&g_free)>;
GPtr<char> owned(char* text) { return GPtr<char>(text, &g_free); }

struct Shell;

struct Window {
  Shell* shell = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// The application handle over the shell's windows. Called from the command threads: the
// windows are reached on the main thread only, so a call records the work and returns.
class ShellHandle final : public AppHandle {
 public:
  explicit ShellHandle(Shell& shell) : shell_(shell) {}
  AppState* state() override;
  bool set_title(std::string_view label, std::string_view title) override;
  void emit(std::string_view event, std::string_view payload) override;

  // The labels of the windows on screen, kept by the main thread.
  void opened(std::string_view label) {
    std::lock_guard lock(mutex_);
    labels_.emplace_back(label);
  }
  void closed(std::string_view label) {
    std::lock_guard lock(mutex_);
    std::erase(labels_, label);
  }

 private:
  bool exists(std::string_view label) {
    std::lock_guard lock(mutex_);
    return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
  }

  Shell& shell_;
  std::mutex mutex_;
  std::vector<std::string> labels_;
};

struct Shell {
  Shell(const config::Context& c, AppState& s, const ShellOptions& o)
      : context(c), state(s), options(o), handle(*this) {}

  const config::Context& context;
  AppState& state;
  ShellOptions options;
  GtkApplication* app = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::unique_ptr<Window> main;
  CommandThreads commands;
  ShellHandle handle;

  std::string start_uri() const {
    if (options.development) {
      const auto& dev = context.dev_server;
      return dev.scheme + "://" + dev.host + ":" + std::to_string(dev.port) + "/";
    }
    return std::string(permissions::APP_ORIGIN) + "/" + std::string(context.main_window.page);
  }
};

AppState* ShellHandle::state() { return &shell_.state; }

bool ShellHandle::set_title(std::string_view label, std::string_view title) {
  if (!exists(label)) return false;
  run_on_main([&shell = shell_, label = std::string(label), title = std::string(title)] {
    if (shell.main && shell.main->label == label) {
      gtk_window_set_title(GTK_WINDOW(shell.main->window), title.c_str());
    }
  });
  return true;
}

void ShellHandle::emit(std::string_view event, std::string_view payload) {
  // The page's bridge listens for "kivora-event" and hands the payload to its listeners.
  std::string script = "window.dispatchEvent(new CustomEvent(\"kivora-event\",{detail:{event:";
  kvr_core::json::append_string(script, event);
  script += ",payload:";
  script += payload;
  script += "}}));";
  run_on_main([&shell = shell_, script = std::move(script)] {
    if (!shell.main) return;
    webkit_web_view_evaluate_javascript(shell.main->view, script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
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

// The page's bridge reads {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string envelope(const Answer& answer) {
  if (answer.ok) return "{\"ok\":true,\"value\":" + answer.text + "}";
  std::string out = "{\"ok\":false,\"error\":";
  kvr_core::json::append_string(out, answer.text);
  out += '}';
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

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto& window = *static_cast<Window*>(data);
  Shell& shell = *window.shell;
  auto pending = std::make_shared<PendingReply>(reply, message);
  Invoke invoke;
  invoke.label = window.label;
  invoke.responder = responder_for(pending);
  invoke.app = &shell.handle;
  const char* page = webkit_web_view_get_uri(window.view);
  if (page == nullptr || !permissions::is_app_page(page, shell.options.development)) {
    invoke.responder.reject("this page may not invoke commands");
    return TRUE;
  }
  if (!jsc_value_is_object(message)) {
    invoke.responder.reject("a command call must name a command");
    return TRUE;
  }
  invoke.command = property_text(message, "command");
  auto payload = kvr_core::json::parse(property_text(message, "args"));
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

// --- Windows ---------------------------------------------------------------------------------

std::string bridge_for(std::string_view label) {
  std::string script(BRIDGE_SCRIPT);
  std::string quoted;
  kvr_core::json::append_string(quoted, label);
  auto put = [&](std::string_view placeholder, std::string_view value) {
    auto at = script.find(placeholder);
    if (at != std::string::npos) script.replace(at, placeholder.size(), value);
  };
  put("__KIVORA_LABEL__", quoted);
  put("__KIVORA_MAY_LISTEN__", permissions::may_listen(label) ? "true" : "false");
  return script;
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
  std::string source = bridge_for(window.label);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

void open_window(Shell& shell, const config::WindowDefinition& definition) {
  auto window = std::make_unique<Window>();
  window->shell = &shell;
  window->label = std::string(definition.label);

  WebKitUserContentManager* content = content_for(*window);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, shell.options.development);
  window->view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", content,
      "settings", settings, "is-controlled-by-automation", shell.options.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);

  window->window = gtk_application_window_new(shell.app);
  std::string title(definition.title);
  gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), definition.width, definition.height);
  gtk_window_set_resizable(GTK_WINDOW(window->window), definition.resizable);
  GdkGeometry limits{};
  limits.min_width = definition.min_width;
  limits.min_height = definition.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window->window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
  // A page (or WebDriver) that closes itself closes its window.
  g_signal_connect_swapped(window->view, "close", G_CALLBACK(gtk_widget_destroy), window->window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& closed = *static_cast<Window*>(data);
                     closed.shell->commands.forget(closed.label);
                     closed.shell->handle.closed(closed.label);
                   }),
                   window.get());

  std::string uri = shell.start_uri();
  webkit_web_view_load_uri(window->view, uri.c_str());
  gtk_widget_show_all(window->window);
  shell.handle.opened(window->label);
  shell.main = std::move(window);
}

// --- Automation (tests only) ---------------------------------------------------------------

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  return shell.main ? shell.main->view : nullptr;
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

void on_activate(GtkApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.main) {
    gtk_window_present(GTK_WINDOW(shell.main->window));
    return;
  }
  open_window(shell, shell.context.main_window);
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
  auto flags = options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  shell.app = gtk_application_new(identifier.c_str(), flags);
  shell.web_context = make_web_context(shell);
  g_signal_connect(shell.app, "activate", G_CALLBACK(on_activate), &shell);
  // The command line is the program's own: GApplication sees only the program's name.
  char* name[] = {const_cast<char*>("kivora"), nullptr};
  int code = g_application_run(G_APPLICATION(shell.app), 1, name);
  shell.main.reset();
  g_object_unref(shell.web_context);
  g_object_unref(shell.app);
  return code;
}

}  // namespace kivora_app::platform
