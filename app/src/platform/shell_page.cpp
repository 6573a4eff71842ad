// The page's side of a window: serving the embedded page on the "kivora" scheme, the commands
// that the page's bridge sends and their replies, and where pages may go.
#include <gtk/gtk.h>
#include <sodium.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kvr_core/json.hpp"
#include "kvr_core/json_writer.hpp"
#include "platform/permissions.hpp"
#include "platform/shell_parts.hpp"
#include "run/assets.hpp"
#include "run/run.hpp"

namespace kivora_app::platform {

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

namespace {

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

}  // namespace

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

// --- Files the page saves ---------------------------------------------------------------------

namespace {

// The page saves what it made itself (a report, say) as a download of a `blob:` address of its
// own; the user picks the file in the save dialog. Every other download is cancelled.
bool is_page_download(std::string_view uri, bool development) {
  constexpr std::string_view BLOB = "blob:";
  return uri.starts_with(BLOB) && permissions::is_app_page(uri.substr(BLOB.size()), development);
}

void on_download_destination(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<WebKitDownload, decltype(&g_object_unref)> download(
      static_cast<WebKitDownload*>(data), &g_object_unref);
  const auto uri =
      owned(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))
                                            : nullptr);
  g_object_unref(dialog);
  if (!uri) {
    webkit_download_cancel(download.get());
    return;
  }
  // The chooser asked before it returned an existing file; nothing else is replaced.
  GFile* file = g_file_new_for_uri(uri.get());
  webkit_download_set_allow_overwrite(download.get(), g_file_query_exists(file, nullptr));
  g_object_unref(file);
  webkit_download_set_destination(download.get(), uri.get());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  auto* chooser =
      gtk_file_chooser_native_new(nullptr, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested);
  g_signal_connect(chooser, "response", G_CALLBACK(on_download_destination),
                   g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

}  // namespace

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const Shell& shell = *static_cast<Shell*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (uri == nullptr || !is_page_download(uri, shell.options.development)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

// --- Where pages may go --------------------------------------------------------------------

namespace {

bool is_web_link(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

}  // namespace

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
  if (is_page_download(uri, shell.options.development)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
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

}  // namespace kivora_app::platform
