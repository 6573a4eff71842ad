/*
 * Checks with libsodium that data was signed by the holder of a minisign key. The key and the
 * signature each arrive as base64 of a whole minisign text file, so they are decoded twice: first
 * into lines, then the base64 lines into fixed-size fields. Verification needs matching key ids, a
 * valid signature over the data and a valid global signature over the trusted comment. Malformed
 * input gets its own message, while a failed check gives the general one.
 */
#include "platform/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "commands/reply.hpp"

namespace kivora_app::minisign {

namespace {

constexpr std::size_t ALGORITHM_BYTES = 2;
constexpr std::size_t KEY_ID_BYTES = 8;
// 2 + 8 + 32 = 42 bytes for a key; the signature below takes 2 + 8 + 64 = 74.
constexpr std::size_t PUBLIC_KEY_FILE_BYTES =
    ALGORITHM_BYTES + KEY_ID_BYTES + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t SIGNATURE_FILE_BYTES = ALGORITHM_BYTES + KEY_ID_BYTES + crypto_sign_BYTES;
constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment:";
// The space at the end belongs to the prefix: left in the comment, it would change the signed
// bytes and the global signature would fail.
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

constexpr std::string_view BAD_KEY = "The update public key is not a minisign public key";
constexpr std::string_view BAD_SIGNATURE = "The update signature is not a minisign signature";

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Four characters hold three bytes, and the extra 3 cover an incomplete group. The 56 characters
  // of a public key get 45 bytes of room for 42.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Blanks and line ends are skipped. Because `end` is passed, libsodium can succeed after
  // stopping at a foreign character, so reaching the end of the text is checked separately.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The lines of a minisign file, without their line ends; blank lines are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\n\nb" gives "a" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    text = end == text.npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

std::optional<std::string> file_text(std::string_view base64) {
  auto bytes = from_base64(base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

struct PublicKey {
  std::array<unsigned char, KEY_ID_BYTES> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

std::optional<PublicKey> parse_public_key(std::string_view setting) {
  auto text = file_text(setting);
  if (!text) return std::nullopt;
  auto lines = lines_of(*text);
  // The comment line is optional for a key, but exactly one line must be left after it.
  if (!lines.empty() && lines.front().starts_with(UNTRUSTED_PREFIX)) lines.erase(lines.begin());
  if (lines.size() != 1) return std::nullopt;
  auto bytes = from_base64(lines.front());
  if (!bytes || bytes->size() != PUBLIC_KEY_FILE_BYTES || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::nullopt;
  PublicKey key;
  std::memcpy(key.id.data(), bytes->data() + ALGORITHM_BYTES, KEY_ID_BYTES);
  std::memcpy(key.key.data(), bytes->data() + ALGORITHM_BYTES + KEY_ID_BYTES, key.key.size());
  return key;
}

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, KEY_ID_BYTES> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

std::optional<Signature> parse_signature(std::string_view base64) {
  auto text = file_text(base64);
  if (!text) return std::nullopt;
  auto lines = lines_of(*text);
  // The order is fixed: untrusted comment, signature, trusted comment, global signature.
  if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX))
    return std::nullopt;
  auto bytes = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  if (!bytes || bytes->size() != SIGNATURE_FILE_BYTES || !global ||
      global->size() != crypto_sign_BYTES || (*bytes)[0] != 'E')
    return std::nullopt;
  Signature signature;
  // "ED" marks a signature over the BLAKE2b hash of the data, "Ed" one over the data itself.
  if ((*bytes)[1] == 'D')
    signature.prehashed = true;
  else if ((*bytes)[1] != 'd')
    return std::nullopt;
  std::memcpy(signature.key_id.data(), bytes->data() + ALGORITHM_BYTES, KEY_ID_BYTES);
  std::memcpy(signature.signature.data(), bytes->data() + ALGORITHM_BYTES + KEY_ID_BYTES,
              crypto_sign_BYTES);
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  std::memcpy(signature.global_signature.data(), global->data(), crypto_sign_BYTES);
  return signature;
}

// libsodium reads a fixed 64 bytes of signature whatever the span's size, so callers must pass
// exactly that many.
bool signed_by(std::span<const unsigned char> signature, std::span<const unsigned char> message,
               const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.key.data()) == 0;
}

}  // namespace

Reply<void> verify(std::span<const unsigned char> data, std::string_view public_key,
                   std::string_view signature) {
  // Repeated calls are fine: sodium_init returns 1 when it has already run, and only a negative
  // value is a failure.
  if (sodium_init() < 0) return std::unexpected(std::string(VERIFICATION_FAILED));
  auto key = parse_public_key(public_key);
  if (!key) return std::unexpected(std::string(BAD_KEY));
  auto parsed = parse_signature(signature);
  if (!parsed) return std::unexpected(std::string(BAD_SIGNATURE));
  // The id merely names the key, so a match proves nothing yet; the signature checks below decide.
  if (parsed->key_id != key->id) return std::unexpected(std::string(VERIFICATION_FAILED));

  // Declared outside the branch because `message` may point at it until the checks are done.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  std::span<const unsigned char> message = data;
  if (parsed->prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  // The global signature covers the data's signature followed by the trusted comment.
  std::vector<unsigned char> global_message(parsed->signature.begin(), parsed->signature.end());
  // A trusted comment of 20 bytes makes a message of 64 + 20 = 84 bytes.
  global_message.insert(global_message.end(), parsed->trusted_comment.begin(),
                        parsed->trusted_comment.end());
  // The first check ties the data to the key, the second the trusted comment to that same
  // signature; either failing rejects the data.
  if (!signed_by(parsed->signature, message, *key) ||
      !signed_by(parsed->global_signature, global_message, *key))
    return std::unexpected(std::string(VERIFICATION_FAILED));
  return {};
}

}  // namespace kivora_app::minisign
