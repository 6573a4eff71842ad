// The program's own result: a command's answer, or the sentence the user reads when it failed.
// Every library's failure becomes this text at the command that called it (command_frame.hpp).
#pragma once

#include <expected>
#include <string>

namespace kivora_app {

template <typename T>
using Reply = std::expected<T, std::string>;

}  // namespace kivora_app
