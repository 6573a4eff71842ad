/*
 * Checks new_uuid_v4 in two ways: a long run of draws for form and repeats, and a draw on each
 * side of a fork, compared through a pipe. Both go through made(), which turns a failed draw into
 * an empty string, so that it also fails the form check.
 */
#include "kvr_store/db/uuid.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "uuid_form.hpp"

namespace kvr_store {
namespace {

std::string made() {
  auto uuid = new_uuid_v4();
  EXPECT_TRUE(uuid.has_value());
  return uuid.value_or("");
}

// More than one block of the kernel's bytes, so that a refill is crossed.
TEST(Uuid, ManyAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string uuid = made();
    EXPECT_TRUE(test::is_uuid_v4(uuid)) << uuid;
    EXPECT_TRUE(seen.insert(uuid).second) << uuid;
  }
}

// A child made while the parent's thread holds unused random bytes gets others.
TEST(Uuid, ForkedChildMakesOthersThanItsParent) {
  (void)made();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string uuid = made();
    const bool written =
        ::write(pipe_ends[1], uuid.data(), uuid.size()) == static_cast<ssize_t>(uuid.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  // Drawn after the fork, so parent and child both go on from the state copied there; a child
  // reusing it would send this same value.
  const std::string parents = made();
  char buffer[64] = {};
  std::size_t got = 0;
  // One read may give fewer than 36 bytes. A child that exits early ends the loop, because the
  // parent has closed its own write end.
  while (got < 36) {
    const ssize_t n = ::read(pipe_ends[0], buffer + got, sizeof buffer - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string childs(buffer, got);
  EXPECT_TRUE(test::is_uuid_v4(childs)) << childs;
  EXPECT_NE(childs, parents);
}

}  // namespace
}  // namespace kvr_store
