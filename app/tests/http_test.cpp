/*
 * Posts JSON to a local HTTPS server and checks that it arrives whole when the server's
 * certificate is supplied, and that a post fails without that certificate or to a plain http
 * address.
 */
#include "platform/http.hpp"

#include <gtest/gtest.h>

#include "fake_https_server.hpp"

namespace {

using namespace kivora_app;

TEST(Http, EveryHandleAcceptsTheProgramsTlsSettings) {
  http::init();
  EXPECT_TRUE(http::new_handle());
}

TEST(Http, PostsJsonOnlyOverTls) {
  http::init();
  test_http::FakeHttpsServer server;
  ASSERT_TRUE(server.ok());
  const std::vector<std::string> headers = {"X-Test: 1"};
  auto sent = http::post_json(server.origin() + "/in", R"({"a":1})", headers, server.settings());
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->status, 200);
  auto got = server.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, "/in");
  EXPECT_EQ(got[0].body, R"({"a":1})");
  EXPECT_NE(got[0].headers.find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(got[0].headers.find("X-Test: 1"), std::string::npos);

  // Without the test's certificate the server is not trusted; a plain address is not used.
  EXPECT_FALSE(http::post_json(server.origin() + "/in", "{}", {}, {}));
  EXPECT_FALSE(http::post_json("http://127.0.0.1:9/in", "{}", {}, server.settings()));
  // The count still stands at the one accepted post, so the attempt without the certificate failed
  // before the server had a request to record.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
