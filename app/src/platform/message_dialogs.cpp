/*
 * Shows modal GTK message boxes for worker threads and holds the worker until the user has
 * answered. Plain messages and questions take the same path: a Request is posted to the main
 * thread, turned into a dialog there, and its promise is fulfilled by the response handler. The
 * Request is owned by one stage at a time and ends with the dialog.
 */
#include "message_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/reply.hpp"

namespace kivora_app::platform {

namespace {

constexpr std::string_view ON_MAIN = "A message dialog cannot wait on the window's own thread.";

GtkMessageType type_for(dialogs::MessageKind kind) {
  switch (kind) {
    case dialogs::MessageKind::Info:
      return GTK_MESSAGE_INFO;
    case dialogs::MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case dialogs::MessageKind::Error:
      return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_INFO;
}

struct Request {
  std::string title;
  std::string message;
  dialogs::MessageKind kind;
  // With both labels: a question; without: a message with the default button.
  std::optional<std::pair<std::string, std::string>> buttons;
  std::promise<bool> accepted;
};

// Takes back the Request that open_dialog released, and destroys the dialog so that no second
// response can reach it. Closing the window counts as false, and so does the plain OK button,
// whose response is not ACCEPT.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  request->accepted.set_value(response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void open_dialog(std::unique_ptr<Request> request) {
  // The "%s" keeps percent signs in the message from being read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type_for(request->kind),
                                             request->buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK,
                                             "%s", request->message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request->title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  if (request->buttons) {
    // The pair holds the accept label first and the cancel label second; the cancel button is
    // added first, and Enter picks accept.
    gtk_dialog_add_button(GTK_DIALOG(dialog), request->buttons->second.c_str(),
                          GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request->buttons->first.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request.release());
  gtk_widget_show_all(dialog);
}

Reply<bool> ask(const std::function<void(Task)>& post, std::unique_ptr<Request> request) {
  // The dialog needs the main loop, which could not run while its own thread waited here.
  if (g_main_context_is_owner(g_main_context_default())) {
    return std::unexpected(std::string(ON_MAIN));
  }
  // Must come before the Request is moved into the task.
  auto accepted = request->accepted.get_future();
  post([request = std::move(request)]() mutable { open_dialog(std::move(request)); });
  try {
    // If the task is destroyed without running, its promise goes too, and get() throws instead of
    // waiting for ever.
    return accepted.get();
  } catch (const std::future_error&) {
    // The main loop ended before the dialog could be shown.
    return std::unexpected(std::string("The dialog was not shown."));
  }
}

}  // namespace

// Also blocks until the message is dismissed; the answer carries no meaning here and is dropped.
void GtkMessageDialogs::show(std::string_view title, std::string_view message,
                             dialogs::MessageKind kind) {
  (void)ask(post_, std::make_unique<Request>(
                       Request{std::string(title), std::string(message), kind, std::nullopt, {}}));
}

Reply<bool> GtkMessageDialogs::confirm(std::string_view title, std::string_view message,
                                       dialogs::MessageKind kind, std::string_view accept,
                                       std::string_view cancel) {
  return ask(post_,
             std::make_unique<Request>(Request{std::string(title),
                                               std::string(message),
                                               kind,
                                               std::pair{std::string(accept), std::string(cancel)},
                                               {}}));
}

}  // namespace kivora_app::platform
