#include "run/run.hpp"

#include <exception>
#include <string>

#include "trees/windows.hpp"

namespace kivora_app::run {

bool dispatch_command(AppState* state, Invoke& invoke, commands::Table table) {
  const commands::Command* command = commands::find(table, invoke.command);
  if (command == nullptr) return false;
  command->wrapper(state, invoke);
  return true;
}

bool invoke_handler(AppState* state, Invoke& invoke, commands::Table table) {
  if (state != nullptr) state->registry.invoked(invoke.label);
  windows::InvokingLabel calling(invoke.label);
  // The one place where an exception from a command stops: a command throws only on a fault of
  // its own, and GTK must never see it.
  try {
    return dispatch_command(state, invoke, table);
  } catch (...) {
    reject_exception(invoke.responder);
  }
  return true;
}

void reject_exception(Responder& responder) {
  try {
    throw;
  } catch (const std::exception& error) {
    responder.reject(std::string("internal error: ") + error.what());
  } catch (...) {
    responder.reject("internal error: unknown exception");
  }
}

void deliver(AppState* state, Invoke invoke, commands::Table table) {
  if (!invoke_handler(state, invoke, table)) {
    invoke.responder.reject("Command " + invoke.command + " not found");
  }
}

}  // namespace kivora_app::run
