// SipHash (Aumasson and Bernstein) with a chosen number of compression and finalisation
// rounds; version tokens use SipHash-1-3 with both keys 0.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace kvr_store {

// Each full 8-byte word is mixed in with CompressionRounds rounds, then one last word with the
// remaining bytes and the length. Empty input still absorbs that last word.
template <int CompressionRounds, int FinalRounds>
std::uint64_t siphash(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  const auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  };
  const auto absorb = [&](std::uint64_t m) {
    v3 ^= m;
    for (int i = 0; i < CompressionRounds; ++i) round();
    v0 ^= m;
  };
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t m = 0;
    // Going from byte 7 down to 0 builds a little-endian word on every host. The unsigned cast
    // stops bytes from 0x80 up from being sign-extended over the rest.
    for (int i = 7; i >= 0; --i) m = (m << 8) | static_cast<unsigned char>(bytes[at + i]);
    absorb(m);
  }
  // The length modulo 256 takes the top byte; at most 7 tail bytes fill those below. "ab" gives
  // 0x0200000000006261.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
  for (std::size_t i = whole; i < bytes.size(); ++i)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i - whole));
  absorb(last);
  v2 ^= 0xff;
  for (int i = 0; i < FinalRounds; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace kvr_store
