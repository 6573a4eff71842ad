// Little-endian integers at an offset of a byte buffer; the caller has checked the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvr_zip::le {

inline std::uint64_t get(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

inline std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(get(bytes, at, 2));
}
inline std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(get(bytes, at, 4));
}
inline std::uint64_t get64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return get(bytes, at, 8);
}

}  // namespace kvr_zip::le
