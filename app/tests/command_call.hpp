// One command call through the shell's handler, as a page makes it from a window ("main"
// unless told), with the application handle when one is given; the payload is read as the
// shell reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kivora_app/app_handle.hpp"
#include "kivora_app/app_state.hpp"
#include "kivora_app/run.hpp"

namespace kivora_app::test_calls {

inline Answer call(AppState& state, std::string_view command, std::string_view payload,
                   AppHandle* app = nullptr, std::string_view label = "main") {
  Answer answer;
  Invoke in;
  in.command = std::string(command);
  in.payload = *kvr_core::json::parse_arguments(payload);
  in.label = std::string(label);
  in.app = app;
  in.responder = Responder([&answer](Answer a) { answer = std::move(a); });
  EXPECT_TRUE(run::invoke_handler(&state, in)) << command;
  return answer;
}

}  // namespace kivora_app::test_calls
