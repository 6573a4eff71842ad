// Showing a file in the desktop's file manager.
#pragma once

#include <expected>
#include <string>

#include "commands/reply.hpp"

namespace kivora_app::platform {

// Asks the file manager to show the item (org.freedesktop.FileManager1.ShowItems); when none
// answers, opens its folder with the default handler. Never runs a shell. The failure is the
// error text of the last attempt.
Reply<void> show_in_file_manager(const std::string& path);

}  // namespace kivora_app::platform
