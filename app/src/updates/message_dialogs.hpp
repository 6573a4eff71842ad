// Free-standing message dialogs (attached to no window): a message with the system's single
// default button, and a question with an accept and a cancel button. The shell shows them on
// the display's thread; tests answer with a fake.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/reply.hpp"

namespace kivora_app::dialogs {

// In the order of their gravity; shown in the desktop's informational, warning and error styles.
enum class MessageKind { Info, Warning, Error };

// Both calls wait for the user; called from a worker thread, never the display's.
class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // Returns once the dialog has been dismissed.
  virtual void show(std::string_view title, std::string_view message, MessageKind kind) = 0;
  // True for the accept button, false for cancel or any other way of closing it; the failure
  // sentence when the dialog could not appear.
  virtual Reply<bool> confirm(std::string_view title, std::string_view message, MessageKind kind,
                              std::string_view accept, std::string_view cancel) = 0;
};

}  // namespace kivora_app::dialogs
