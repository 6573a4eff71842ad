// Streaming SHA-256: bytes are added as they pass, so a digest costs no second read.
#pragma once

#include <sodium/crypto_hash_sha256.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvr_core {

class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  // The digest as 64 lower-case hexadecimal digits. The hash is spent afterwards.
  std::string finish_hex();

 private:
  crypto_hash_sha256_state state_;
};

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace kvr_core
