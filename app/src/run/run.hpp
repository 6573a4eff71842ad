// The desktop application: how a command call from a page reaches its command, and the run of
// the application itself.
#pragma once

#include <span>

#include "commands/app_state.hpp"
#include "commands/commands.hpp"
#include "commands/invoke.hpp"

namespace kivora_app::run {

// The shell's command handler. Records the calling window in the registry (unknown names
// too), makes it the thread's invoking window while the command runs and dispatches. True when
// the name was known; its answer has then been sent. An exception from a command is answered
// once with "internal error: " and its text; a slot lock held at that moment is poisoned.
// `state` is null when no application state is managed.
bool invoke_handler(AppState* state, Invoke& invoke, commands::Table table = commands::table());

// Inside a catch block: answers the exception being handled, "internal error: " and its text.
void reject_exception(Responder& responder);

// Hands the invoke to the command of that exact name; false, answering nothing, when none has it.
bool dispatch_command(AppState* state, Invoke& invoke, commands::Table table);

// What the shell does with every call: the handler, and for an unknown name the rejection
// "Command <name> not found".
void deliver(AppState* state, Invoke invoke, commands::Table table = commands::table());

// Builds and runs the desktop application on the main thread; returns the exit code with which
// the event loop ended, or 101 after a fatal start-up failure (one line on standard error).
// `arguments` is the whole command line; "--automation" lets WebDriver drive the windows (and
// lets a second instance run, unless "--unique" is given too).
int run(std::span<char* const> arguments);

}  // namespace kivora_app::run
