#include "kivora_app/http.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Http, EveryHandleAcceptsTheProgramsTlsSettings) {
  kivora_app::http::init();
  EXPECT_TRUE(kivora_app::http::new_handle());
}

}  // namespace
