#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace kvr_store::test {
namespace {

class PrivacyTest : public EditTest {};

TEST_F(PrivacyTest, PrivacyIsNotAppliedOnAFreshConnection) {
  EXPECT_FALSE(store.privacy_applied());
  ok(store.db().execute_batch("CREATE TEMP TABLE privatized_living(id INTEGER PRIMARY KEY)"));
  EXPECT_TRUE(store.privacy_applied());
}

}  // namespace
}  // namespace kvr_store::test
