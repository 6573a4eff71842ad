// The desktop's file chooser behind `dialogs::FileDialogs`: a GtkFileChooserNative (which goes
// through the desktop portal where there is one), shown on the GTK main thread and answered
// to the waiting worker through a promise.
#pragma once

#include <functional>

#include "commands/file_dialogs.hpp"
#include "commands/task_queue.hpp"

namespace kivora_app::platform {

class GtkFileDialogs final : public dialogs::FileDialogs {
 public:
  // `post` runs a task on the GTK main thread.
  explicit GtkFileDialogs(std::function<void(Task)> post) : post_(std::move(post)) {}
  dialogs::DialogAnswer show(const dialogs::DialogRequest& request) override;

 private:
  std::function<void(Task)> post_;
};

// The glob that matches `extension` after a dot in any letter case: "ged" gives "*.[gG][eE][dD]".
std::string any_case_pattern(std::string_view extension);

}  // namespace kivora_app::platform
