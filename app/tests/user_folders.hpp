// XDG_DATA_HOME and XDG_CONFIG_HOME pointed at folders of the test program's own while a suite
// runs, so that what the program keeps per user (the spell checker's learned words, which it
// opens once per process) never lands in the real home. The folders live until the program
// exits, as the spell checker may still write to them after the suite.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kvr_test/testdata.hpp"

namespace kivora_app::test_calls {

class PrivateUserFolders {
 public:
  PrivateUserFolders() {
    static const kvr_test::TempDir folders;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name, (folders.path() / name).c_str(), 1);
    }
  }
  ~PrivateUserFolders() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  PrivateUserFolders(const PrivateUserFolders&) = delete;
  PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kivora_app::test_calls
