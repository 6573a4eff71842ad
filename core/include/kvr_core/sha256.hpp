// Streaming SHA-256: bytes are added as they pass, so a digest costs no second read.
#pragma once

#include <sodium/crypto_hash_sha256.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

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

// The SHA-256 of a regular file's bytes, read in 64 KiB pieces; the failure of opening or
// reading it, or the refusal of anything but a regular file (kvr_core/file.hpp).
std::expected<std::string, std::error_code> sha256_file(const std::filesystem::path& path);
// The same for an open descriptor, read from where it stands to its end.
std::expected<std::string, std::error_code> sha256_fd(int fd);

}  // namespace kvr_core
