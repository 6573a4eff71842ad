/*
 * Tells whether two paths name one file: equal text suffices, otherwise both must exist and share
 * device and inode, so links to it match.
 */
#include "kivora_app/recent.hpp"

#include <sys/stat.h>

#include <string>

namespace kivora_app::recent {

bool same_path(std::string_view a, std::string_view b) {
  if (a == b) return true;
  struct stat first{};
  struct stat second{};
  if (::stat(std::string(a).c_str(), &first) != 0) return false;
  if (::stat(std::string(b).c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace kivora_app::recent
