// What the self-test's modes share: their output lines and the working folder they run in.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kivora_app::smoke {

// Writes the line and a line feed to standard error and returns `code`.
int fail_with(std::string_view line, int code);
// One report: a line of JSON and a line feed on standard output, flushed at once so that it
// stands before any later failure line.
void print_line(std::string_view line);

// A fresh folder "<prefix>-<pid>-<uuid>" in the temporary folder (TMPDIR, else /tmp), removed
// with everything in it when the value dies. Creating it may fail; the modes that care look at
// creation_error(), the others meet the failure in their next step. Removing it never fails loudly.
class WorkFolder {
 public:
  explicit WorkFolder(std::string_view prefix);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The system's error text of the creation, empty when it worked.
  const std::string& creation_error() const { return creation_error_; }

 private:
  std::filesystem::path path_;
  std::string creation_error_;
};

}  // namespace kivora_app::smoke
