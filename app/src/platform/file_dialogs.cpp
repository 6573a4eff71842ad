/*
 * Lets a worker thread show the native GTK file chooser and wait for the user's choice. The worker
 * posts a task to the main thread and blocks on a future; the task builds the chooser and returns
 * to the main loop, and the response handler later fulfils the promise. The promise has one owner
 * at a time: the worker, then the posted task, then the signal connection.
 */
#include "file_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "trees/documents.hpp"

namespace kivora_app::platform {

namespace {

constexpr std::string_view NOT_LOCAL = "The chosen location is not a file on this computer.";
constexpr std::string_view ON_MAIN = "A file dialog cannot wait on the window's own thread.";

GtkFileChooserAction action_for(dialogs::DialogMode mode) {
  switch (mode) {
    case dialogs::DialogMode::OpenFile:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case dialogs::DialogMode::SaveFile:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case dialogs::DialogMode::PickFolder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// One dialog on screen: the promise its response keeps.
struct Showing {
  std::promise<dialogs::DialogAnswer> answer;
};

// An empty optional means that the chooser gave no URI; an error means that the URI did not turn
// into a local path. GTK allocates the URI string, so it is released with g_free.
dialogs::DialogAnswer chosen_path(GtkFileChooser* chooser) {
  std::unique_ptr<char, decltype(&g_free)> uri(gtk_file_chooser_get_uri(chooser), &g_free);
  if (!uri) return std::optional<std::filesystem::path>();
  auto path = documents::file_url_path(uri.get());
  if (!path) return std::unexpected(std::string(NOT_LOCAL));
  return std::optional<std::filesystem::path>(std::move(*path));
}

// Takes back the Showing that open_dialog released, so it must run once per dialog. Every response
// other than accept counts as no choice.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Showing> showing(static_cast<Showing*>(data));
  if (response == GTK_RESPONSE_ACCEPT) {
    showing->answer.set_value(chosen_path(GTK_FILE_CHOOSER(dialog)));
  } else {
    showing->answer.set_value(std::optional<std::filesystem::path>());
  }
  // Drops the reference held since the chooser was created; the dialog must not be used after
  // this.
  g_object_unref(dialog);
}

void open_dialog(const dialogs::DialogRequest& request, std::unique_ptr<Showing> showing) {
  auto* chooser =
      gtk_file_chooser_native_new(nullptr, nullptr, action_for(request.mode), nullptr, nullptr);
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(file_chooser, TRUE);
  if (request.mode == dialogs::DialogMode::SaveFile) {
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  }
  if (request.filter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter->name.c_str());
    for (const auto& extension : request.filter->extensions) {
      gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(file_chooser, filter);  // takes the floating reference
  }
  if (request.start_folder) {
    gtk_file_chooser_set_current_folder(file_chooser, request.start_folder->c_str());
  }
  if (request.suggested_name) {
    gtk_file_chooser_set_current_name(file_chooser, request.suggested_name->c_str());
  }
  // From here the signal connection carries the promise, and on_response deletes it.
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), showing.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    // A character without letter case stands as it is: "7z" gives "*.7[zZ]".
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

dialogs::DialogAnswer GtkFileDialogs::show(const dialogs::DialogRequest& request) {
  // The posted task needs the main loop to run, so waiting here on the loop's own thread would
  // never end.
  if (g_main_context_is_owner(g_main_context_default())) {
    return std::unexpected(std::string(ON_MAIN));
  }
  auto showing = std::make_unique<Showing>();
  // The future must be taken before the promise moves into the task.
  auto answer = showing->answer.get_future();
  post_([request, showing = std::move(showing)]() mutable {
    open_dialog(request, std::move(showing));
  });
  return answer.get();
}

}  // namespace kivora_app::platform
