// How a command table declares a long-running command.
//
//   async_command<"archive_info", &archive_info, Label::Kept, Arg<"path", std::string>>()
//
// The dispatcher moves the whole call (name, payload, calling window, responder) into a task of
// the async runtime and returns at once, so that the handler's invoking label is gone before the
// task runs. The task reads the arguments as a table entry does, sets the calling window's label
// around the body when the entry says `Label::Set`, and answers the page itself, exactly once.
// An exception leaving the body is answered as a rejection; the label is restored first.
#pragma once

#include <utility>

#include "commands/async_frame.hpp"
#include "commands/wrappers.hpp"
#include "run/run.hpp"

namespace kivora_app::commands {

// Whether a long-running command works on the calling window's tree and so needs its label.
enum class Label : bool { Kept, Set };

template <auto Body, Label Labelling, typename... Params>
void async_wrapper(AppState* state, Invoke& invoke) {
  async_frame::runtime().spawn([state, call = std::move(invoke)]() mutable {
    try {
      run_command<Body, Labelling == Label::Set, Params...>(state, call);
    } catch (...) {
      run::reject_exception(call.responder);
    }
  });
}

template <Name CommandName, auto Body, Label Labelling, typename... Params>
constexpr Command async_command() {
  return {CommandName.view(), &async_wrapper<Body, Labelling, Params...>};
}

}  // namespace kivora_app::commands
