// Base64 of raw bytes, as minisign writes its key and signature files; for tests and benchmarks
// that hand keys and signatures to the updater as text.
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

namespace kivora_app::test_calls {

inline std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace kivora_app::test_calls
