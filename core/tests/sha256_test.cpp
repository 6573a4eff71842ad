/*
 * Compares SHA-256 digests with known values, for a single call and for a text fed in pieces.
 */
#include "kvr_core/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr_core {
namespace {

// The FIPS 180-2 examples, and the same text fed in uneven pieces.
TEST(Sha256Test, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string expected = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
  // The text has 56 bytes: sizes 1 and 7 need 56 and 8 updates, while 64 and 1000 pass it whole.
  for (std::size_t piece : {1u, 7u, 64u, 1000u}) {
    Sha256 hash;
    for (std::size_t at = 0; at < text.size(); at += piece)
      hash.update(std::string_view(text).substr(at, piece));
    EXPECT_EQ(hash.finish_hex(), expected) << piece;
  }
}

}  // namespace
}  // namespace kvr_core
