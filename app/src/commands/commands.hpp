// The table of commands that pages may invoke, matched by exact name.
//
// Each entry pairs a name with its wrapper, which reads the arguments from the invoke by key,
// runs the command's body and sends the one answer. Adding a command is one entry in
// src/commands.cpp (see src/wrappers.hpp for how an entry declares its arguments).
#pragma once

#include <span>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/invoke.hpp"

namespace kivora_app::commands {

// Reads the arguments, runs the body and answers through `invoke.responder`. `state` is null
// when no application state is managed. The invoke stays the caller's, so that a wrapper that
// throws leaves its responder to the caller.
using Wrapper = void (*)(AppState* state, Invoke& invoke);

struct Command {
  std::string_view name;
  Wrapper wrapper;
};

// Entries ordered by name length, then by name, as `find` expects.
using Table = std::span<const Command>;

// The program's commands.
Table table();

// The entry whose name equals `name` byte for byte, or null. Only entries of the same length are
// compared; nothing is allocated or hashed.
const Command* find(Table table, std::string_view name);

}  // namespace kivora_app::commands
