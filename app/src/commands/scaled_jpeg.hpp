// A JPEG made smaller for a thumbnail: decoded at the coarsest of the decoder's own scales that
// still leaves enough pixels, which costs a fraction of a full decode, and encoded again. The page
// then decodes a picture of about the thumbnail's size instead of the whole photograph.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kivora_app::media {

// The part of a picture that its crop keeps, as fractions (0, 1] of its width and height.
struct KeptPart {
  double width = 1;
  double height = 1;
};

// The file decoded at the smallest scale (n/8 of each side) whose kept part still has at least
// `limit` pixels on its longer side, whichever way the file's orientation tag turns it, then
// encoded again with the file's orientation tag and colour profile. None when no smaller scale
// keeps that many pixels, the file is not a JPEG the decoder reads as grey or colour, or it has
// more than 100 million pixels.
std::optional<std::vector<std::uint8_t>> scaled_jpeg(std::span<const std::uint8_t> file,
                                                     KeptPart kept, int limit);

}  // namespace kivora_app::media
