/*
 * Checks that the generated application context carries the expected identity, version, main
 * window and development server, and that the two parsers behind such values refuse malformed text
 * instead of repairing it.
 */
#include "state/config.hpp"

#include <gtest/gtest.h>

#include "telemetry/telemetry.hpp"

namespace {

using namespace kivora_app::config;

TEST(Config, TheContextDescribesTheMainWindow) {
  auto context = generate_context({});
  // Stops the test on failure, because every later line dereferences the context.
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->identity.identifier, "org.kivtree.app");
  EXPECT_EQ(context->identity.product_name, "Kivora");
  EXPECT_EQ(context->package.version, (SemanticVersion{0, 4, 2}));
  EXPECT_EQ(context->package.package_name, "kivora");
  const auto& window = context->main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, "Kivora");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(1600, 1000));
  EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(1024, 640));
  EXPECT_EQ(context->dev_server, (Url{"http", "localhost", 5173}));
}

TEST(Config, VersionsAndAddressesMustBeWellFormed) {
  EXPECT_EQ(parse_version("10.0.3"), (SemanticVersion{10, 0, 3}));
  for (auto bad : {"", "1.2", "1.2.3.4", "1.02.3", "1.2.x", "1..3", "1.2.3-beta", "1.2.3+b"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
  // A missing port reads as 0, so an explicit port 0 is refused below, as is 70000, which exceeds
  // 65535.
  EXPECT_EQ(parse_url("kivora://localhost/"), (Url{"kivora", "localhost", 0}));
  for (auto bad : {"localhost:5173", "http://", "http://h:0", "http://h:70000", "http://h/x"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

}  // namespace
