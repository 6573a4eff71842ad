// Minisign signatures, checked with libsodium: a public key and a signature are each given as
// the Base64 text of the file minisign writes (the ".pub" file and the ".minisig" file). Both
// the plain "Ed" form and the "ED" form (over the BLAKE2b-512 hash of the data) are accepted;
// the trusted comment is covered by the signature's global signature.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "commands/reply.hpp"

namespace kivora_app::minisign {

inline constexpr std::string_view VERIFICATION_FAILED = "The signature verification failed";

// Success when `signature` was made over `data` by the secret key of `public_key`.
Reply<void> verify(std::span<const unsigned char> data, std::string_view public_key,
                   std::string_view signature);

}  // namespace kivora_app::minisign
