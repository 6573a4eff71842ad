// One command call through the shell's handler, as a page makes it from a window ("main"
// unless told), with the application handle when one is given; the payload is read as the
// shell reads it. Waits for the answer, which a long-running command sends from its worker.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "run/run.hpp"

namespace kivora_app {
inline void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? (answer.binary ? "binary reply " : "reply ") : "rejection ") << answer.text;
}
}  // namespace kivora_app

namespace kivora_app::test_calls {

// Hands the call to the handler and returns the answer still to come.
inline std::future<Answer> start(AppState& state, std::string_view command,
                                 std::string_view payload, AppHandle* app = nullptr,
                                 std::string_view label = "main",
                                 commands::Table table = commands::table()) {
  std::promise<Answer> answer;
  auto future = answer.get_future();
  Invoke in;
  in.command = std::string(command);
  in.payload = *kvr_core::json::parse_arguments(payload);
  in.label = std::string(label);
  in.app = app;
  in.responder = Responder([answer = std::make_shared<std::promise<Answer>>(std::move(answer))](
                               Answer a) { answer->set_value(std::move(a)); });
  if (!run::invoke_handler(&state, in, table)) {
    ADD_FAILURE() << command << " is not a command";
    return {};
  }
  return future;
}

inline Answer call(AppState& state, std::string_view command, std::string_view payload,
                   AppHandle* app = nullptr, std::string_view label = "main",
                   commands::Table table = commands::table()) {
  auto answer = start(state, command, payload, app, label, table);
  return answer.valid() ? answer.get() : Answer{};
}

}  // namespace kivora_app::test_calls
