// The record signatures of the archive format, shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace kvr_zip {

inline constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
inline constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
inline constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
inline constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
inline constexpr std::uint32_t END_SIGNATURE = 0x06054b50;

}  // namespace kvr_zip
