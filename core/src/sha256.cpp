/*
 * Computes SHA-256 digests with libsodium and returns them as hex text. Sha256 takes its input in
 * pieces, and finish_hex ends the run. The functions below drive one such object over a byte span,
 * an open descriptor or a path.
 */
#include "kvr_core/sha256.hpp"

#include <sodium/utils.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "kvr_core/file.hpp"

namespace kvr_core {

Sha256::Sha256() { crypto_hash_sha256_init(&state_); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  crypto_hash_sha256_update(&state_, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view text) {
  crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(text.data()),
                            text.size());
}

// Finalizing uses up the state, so neither update nor a second finish_hex may follow on this
// object.
std::string Sha256::finish_hex() {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state_, digest.data());
  // sodium_bin2hex also writes a terminating NUL: 32 digest bytes need 65 characters here, of
  // which the returned string takes the first 64.
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data(), crypto_hash_sha256_BYTES * 2);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish_hex();
}

// Hashes from the descriptor's current offset to end of file and leaves the descriptor open.
std::expected<std::string, std::error_code> sha256_fd(int fd) {
  Sha256 hash;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    if (got == 0) return hash.finish_hex();
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
}

std::expected<std::string, std::error_code> sha256_file(const std::filesystem::path& path) {
  auto opened = file::open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  return sha256_fd(opened->file.fd());
}

}  // namespace kvr_core
