// What the tests of the tree commands share: an application with a headless handle, calls
// from any window through the handler, and direct access to a window's open store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "command_call.hpp"
#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "kvr_test/testdata.hpp"
#include "trees/windows.hpp"

namespace kivora_app::test_calls {

// A file of the shared GEDCOM test data, in the folder that KVR_REQUIRE_TESTDATA found: a test
// without the shared files skips.
inline std::filesystem::path gedcom_file(const std::filesystem::path& testdata,
                                         std::string_view relative) {
  return testdata / "gedcom" / relative;
}

struct TreeApp {
  kvr_test::TempDir dir;
  AppState state;
  HeadlessApp app{&state};

  Answer run(std::string_view label, std::string_view command, std::string_view payload = "{}") {
    return call(state, command, payload, &app, label);
  }
  // {"path":"<dir>/<name>"} for a path argument.
  std::string path_of(std::string_view name) const { return (dir.path() / name).string(); }
  std::string path_arg(std::string_view name) const {
    std::string out = "{\"path\":";
    kvr_core::json::append_string(out, path_of(name));
    return out + "}";
  }
  // Runs `body(Store&)` on the window's open tree; fails the test when it has none.
  template <typename F>
  void with_store(std::string_view label, F&& body) {
    windows::InvokingLabel calling(label);
    auto held = windows::lock_document(state.store);
    ASSERT_TRUE(held->has_value()) << label << " has no tree";
    body(**held);
  }
  std::optional<std::string> path_in(std::string_view label) {
    windows::InvokingLabel calling(label);
    return *windows::lock_document(state.path);
  }
};

}  // namespace kivora_app::test_calls
