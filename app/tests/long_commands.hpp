// What the tests of the long-running commands share: a window "main" with a new tree, an
// application data folder, and a usage client that sends to a local server.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_https_server.hpp"
#include "telemetry/telemetry.hpp"
#include "tree_commands.hpp"

namespace kivora_app::test_calls {

inline std::string text_arg(std::string_view key, std::string_view value) {
  std::string out = "\"";
  out += key;
  out += "\":";
  kvr_core::json::append_string(out, value);
  return out;
}

// A window "main" with a new tree, an application data folder, and a usage client that sends
// to a local server; consent starts off.
struct UsageTree : ::testing::Test {
  TreeApp t;
  test_http::FakeHttpsServer server;
  std::optional<telemetry::UsageReportGuard> usage = telemetry::init_usage_reports(
      "A-EU-0123456789", server.origin() + "/events", server.settings());

  void SetUp() override {
    *t.state.recent.lock() = recent::RecentStore::load(t.dir.path() / "appdata");
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Tree.kvr")).ok);
  }
  void TearDown() override { telemetry::set_consents(false, false); }

  // The usage events that reached the server: `count` of them, as {event, properties}.
  std::vector<nlohmann::json> events(std::size_t count) {
    telemetry::flush();
    std::vector<nlohmann::json> out;
    for (const auto& request : server.wait_for(count)) {
      auto body = nlohmann::json::parse(request.body);
      out.push_back({{"event", body["event"]}, {"properties", body["properties"]}});
    }
    return out;
  }
  // True when no usage event was sent.
  bool no_events() {
    telemetry::flush();
    return server.connections() == 0;
  }
};

// The same with consent on.
struct LongCommands : UsageTree {
  void SetUp() override {
    UsageTree::SetUp();
    telemetry::set_consents(true, false);
  }
};

}  // namespace kivora_app::test_calls
