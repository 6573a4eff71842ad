// The desktop shell over GTK 3 and WebKitGTK: windows that show the embedded page, the
// "kivora" URL scheme that serves it, and the bridge through which pages invoke commands.
// The only code of the program that includes GTK or WebKit.
#pragma once

#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "state/config.hpp"

namespace kivora_app::platform {

struct ShellOptions {
  bool automation = false;   // WebDriver may drive the windows; a second instance may run
  bool unique = false;       // with `automation`: still the only instance on the session bus
  bool development = false;  // the page comes from the development server
  // With `automation`: a stand-in place-search service on this machine that the page may
  // reach, and the PEM certificate it answers with, which the windows then trust for 127.0.0.1.
  std::string test_place_search;
  std::string test_certificate;
  std::vector<std::string> arguments;  // the whole command line, for the setup hook
};

// Opens the display; the reason when there is none.
Reply<void> open_display();

// Runs the application until its last window closes; the exit code of the event loop. When
// another instance runs already, hands it this launch's trees (or a reopen) and returns 0.
int run_shell(const config::Context& context, AppState& state, const ShellOptions& options);

}  // namespace kivora_app::platform
