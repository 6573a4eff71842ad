#include "kvr_store/db/uuid.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace kvr_store {

namespace {

// Random bytes taken from the kernel a block at a time: an import makes a uuid for every
// person, and one call for each cost more than the rest of the uuid. Each thread has its own
// block, and a forked child drops what it inherited so that no two processes share bytes.
struct RandomBlock {
  std::array<unsigned char, 4096> bytes{};
  std::size_t used = 4096;
};

thread_local RandomBlock block;

void drop_block_in_child() { block.used = block.bytes.size(); }

Result<void> refill(RandomBlock& random) {
  static const int registered = ::pthread_atfork(nullptr, nullptr, drop_block_in_child);
  (void)registered;
  std::size_t filled = 0;
  while (filled < random.bytes.size()) {
    const ssize_t got =
        ::getrandom(random.bytes.data() + filled, random.bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(StoreError::from_io(std::error_code(errno, std::system_category())));
    }
    filled += static_cast<std::size_t>(got);
  }
  random.used = 0;
  return {};
}

}  // namespace

Result<std::string> new_uuid_v4() {
  std::array<unsigned char, 16> bytes{};
  if (block.used + bytes.size() > block.bytes.size()) KVR_TRY(refill(block));
  std::copy_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(block.used), bytes.size(),
              bytes.begin());
  // Each byte is given out once.
  std::fill_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(block.used), bytes.size(), 0);
  block.used += bytes.size();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // An import makes one for every person, so the digits are written without a formatter.
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += DIGITS[bytes[i] >> 4];
    text += DIGITS[bytes[i] & 0x0F];
  }
  return text;
}

bool is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace kvr_store
