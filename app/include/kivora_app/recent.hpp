// Recent trees and the application's state files. For now: when two tree paths are one tree.
#pragma once

#include <string_view>

namespace kivora_app::recent {

// Two tree paths name the same tree when their texts are equal, or when both name one existing
// file (same device and inode; symbolic links followed). Linux file names are case-sensitive,
// so texts that differ only in letter case are different trees unless they are one file.
bool same_path(std::string_view a, std::string_view b);

}  // namespace kivora_app::recent
