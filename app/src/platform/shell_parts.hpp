// What the parts of the desktop shell share: a window with its view and menu bar, the shell
// that owns the windows, the application handle over them, and running work on the GTK main
// thread. Each part (menus, the page, file drops) gives the window set-up its entry points.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/reply.hpp"
#include "commands/task_queue.hpp"
#include "menus/menu.hpp"
#include "platform/content_policy.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/message_dialogs.hpp"
#include "platform/permissions.hpp"
#include "platform/shell.hpp"
#include "run/assets.hpp"
#include "run/drag_drop.hpp"

namespace kivora_app::platform {

bool on_main_thread();

// Runs `task` on the GTK main thread: at once when called there, else from the main loop.
void run_on_main(Task task);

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
inline GPtr<char> owned(char* text) { return GPtr<char>(text, &g_free); }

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
  Reply<void> create_window(std::string_view label, std::string_view title) override;
  Reply<void> request(std::string_view label, WindowRequest request) override;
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

// The origins the page may send requests to: the built-in place-search service, and under
// automation the stand-in one a test names.
std::vector<std::string> request_origins(const ShellOptions& options);

struct Shell {
  Shell(const config::Context& c, AppState& s, const ShellOptions& o)
      : context(c), state(s), options(o), handle(*this) {}

  const config::Context& context;
  AppState& state;
  ShellOptions options;
  const std::string policy = content_policy::page_policy(
      assets::embedded_script_hashes(), content_policy::online_origins(), request_origins(options));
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

// The page's bridge listens for "kivora-event" and hands the payload to its listeners.
std::string event_script(std::string_view event, std::string_view payload);

void run_script(const Window& window, const std::string& script);

// The parts' entry points.

// Before a page describes its menus, its bar holds the application menu alone.
void initial_bar(Window& window);

// Answers a request for the "kivora" scheme from the embedded page; `data` is the Shell.
void serve(WebKitURISchemeRequest* request, gpointer data);

// A command message from a page; `data` is its Window.
gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data);

// Where a page may go: its own pages, and web links the user clicked, which go to the browser.
// `data` is the Shell.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data);

// A download has started; only the page's own `blob:` addresses go on, to a file the user
// picks. `data` is the Shell.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data);

// Files dragged onto the window from another program; forget_drag lets a drag go.
void accept_file_drops(Window& window);
void forget_drag(Window& window);

}  // namespace kivora_app::platform
