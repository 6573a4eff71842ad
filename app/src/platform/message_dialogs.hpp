// Message dialogs behind `dialogs::MessageDialogs`: a GtkMessageDialog with no parent window,
// shown on the GTK main thread and answered to the waiting worker through a promise.
#pragma once

#include <functional>

#include "commands/reply.hpp"
#include "commands/task_queue.hpp"
#include "updates/message_dialogs.hpp"

namespace kivora_app::platform {

class GtkMessageDialogs final : public dialogs::MessageDialogs {
 public:
  // `post` runs a task on the GTK main thread.
  explicit GtkMessageDialogs(std::function<void(Task)> post) : post_(std::move(post)) {}
  void show(std::string_view title, std::string_view message, dialogs::MessageKind kind) override;
  Reply<bool> confirm(std::string_view title, std::string_view message, dialogs::MessageKind kind,
                      std::string_view accept, std::string_view cancel) override;

 private:
  std::function<void(Task)> post_;
};

}  // namespace kivora_app::platform
