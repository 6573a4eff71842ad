#include "commands/scaled_jpeg.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

namespace kivora_app::media {

namespace {

// The quality of the smaller copy: high, since the page encodes its thumbnail from it again.
constexpr int COPY_QUALITY = 95;
constexpr unsigned FULL_SCALE = 8;
constexpr unsigned MARKER_LIMIT = 0xFFFF;
// A larger picture is left to the page: the decoder holds a progressive file's coefficients at
// full size whatever the scale, gigabytes for the largest sides a JPEG header may claim.
constexpr std::uint64_t MOST_PIXELS = 100'000'000;
// What the smaller copy keeps of the file's own markers: the orientation tag travels in Exif,
// and the colour profile changes how the picture looks.
constexpr std::string_view EXIF_HEAD{"Exif\0\0", 6};
constexpr std::string_view ICC_HEAD{"ICC_PROFILE\0", 12};

// libjpeg reports a fatal error through `error_exit`, which must not return: it jumps back to
// `guarded`, across libjpeg's C frames and the step's, which hold nothing to destroy.
struct Failure {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void jump_back(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

// A damaged file is counted as warnings (and left to the page, which decodes the file itself).
void stay_quiet(j_common_ptr) {}

jpeg_error_mgr* quiet_errors(Failure& failure) {
  jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jump_back;
  failure.manager.output_message = stay_quiet;
  return &failure.manager;
}

// Runs one step of libjpeg calls; false when libjpeg gave up. The step must create no object
// with a destructor.
template <typename Step>
bool guarded(Failure& failure, Step step) {
  if (setjmp(failure.jump)) return false;
  step();
  return true;
}

// A libjpeg codec whose fatal errors jump back to `guarded`; destroyed once created.
template <typename Info, void (*Destroy)(Info*)>
struct Codec {
  Failure failure;
  Info info{};
  bool created = false;
  Codec() { info.err = quiet_errors(failure); }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  ~Codec() {
    if (created) Destroy(&info);
  }
};

using Decompressor = Codec<jpeg_decompress_struct, jpeg_destroy_decompress>;
using Compressor = Codec<jpeg_compress_struct, jpeg_destroy_compress>;

struct Marker {
  int code = 0;
  std::vector<std::uint8_t> data;
};

struct Pixels {
  unsigned width = 0;
  unsigned height = 0;
  int components = 0;
  std::vector<std::uint8_t> bytes;
};

// The file's orientation tag may turn the picture before its crop applies, so the kept part is
// measured both ways and the smaller taken.
bool keeps_enough(unsigned width, unsigned height, KeptPart kept, int limit) {
  const double upright = std::max(width * kept.width, height * kept.height);
  const double turned = std::max(width * kept.height, height * kept.width);
  return std::min(upright, turned) >= limit;
}

// Out of range fractions count as the whole side: a larger copy, never a blurred one.
double usable_fraction(double fraction) { return fraction > 0 && fraction <= 1 ? fraction : 1; }

// The decoder's output size set to the smallest scale that keeps enough; FULL_SCALE when none
// smaller does.
unsigned choose_scale(jpeg_decompress_struct& info, KeptPart kept, int limit) {
  for (unsigned numerator = 1; numerator < FULL_SCALE; ++numerator) {
    info.scale_num = numerator;
    info.scale_denom = FULL_SCALE;
    jpeg_calc_output_dimensions(&info);
    if (keeps_enough(info.output_width, info.output_height, kept, limit)) return numerator;
  }
  return FULL_SCALE;
}

bool kept_marker(const jpeg_marker_struct& marker) {
  const std::string_view data(reinterpret_cast<const char*>(marker.data), marker.data_length);
  return (marker.marker == JPEG_APP0 + 1 && data.starts_with(EXIF_HEAD)) ||
         (marker.marker == JPEG_APP0 + 2 && data.starts_with(ICC_HEAD));
}

std::vector<Marker> kept_markers(const jpeg_decompress_struct& info) {
  std::vector<Marker> markers;
  for (auto* marker = info.marker_list; marker; marker = marker->next)
    if (kept_marker(*marker))
      markers.push_back({marker->marker, {marker->data, marker->data + marker->data_length}});
  return markers;
}

void read_rows(jpeg_decompress_struct& info, Pixels& pixels) {
  const std::size_t stride =
      std::size_t{pixels.width} * static_cast<std::size_t>(pixels.components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.bytes.data() + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
}

std::optional<std::vector<std::uint8_t>> encoded(const Pixels& pixels,
                                                 const std::vector<Marker>& markers) {
  Compressor out;
  // Room for the worst case, so that libjpeg never replaces the buffer with one of its own.
  std::size_t room = pixels.bytes.size() + 65536;
  for (const auto& marker : markers) room += marker.data.size() + 4;
  std::vector<std::uint8_t> buffer(room);
  unsigned char* written = buffer.data();
  unsigned long written_size = buffer.size();
  const std::size_t stride =
      std::size_t{pixels.width} * static_cast<std::size_t>(pixels.components);
  const bool done = guarded(out.failure, [&] {
    jpeg_create_compress(&out.info);
    out.created = true;
    jpeg_mem_dest(&out.info, &written, &written_size);
    out.info.image_width = pixels.width;
    out.info.image_height = pixels.height;
    out.info.input_components = pixels.components;
    out.info.in_color_space = pixels.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&out.info);
    jpeg_set_quality(&out.info, COPY_QUALITY, TRUE);
    jpeg_start_compress(&out.info, TRUE);
    for (const auto& marker : markers)
      jpeg_write_marker(&out.info, marker.code, marker.data.data(),
                        static_cast<unsigned>(marker.data.size()));
    while (out.info.next_scanline < out.info.image_height) {
      auto* row = const_cast<JSAMPROW>(pixels.bytes.data() + out.info.next_scanline * stride);
      jpeg_write_scanlines(&out.info, &row, 1);
    }
    jpeg_finish_compress(&out.info);
  });
  if (!done || written != buffer.data()) return std::nullopt;
  buffer.resize(written_size);
  return buffer;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> scaled_jpeg(std::span<const std::uint8_t> file,
                                                     KeptPart kept, int limit) {
  kept = {usable_fraction(kept.width), usable_fraction(kept.height)};
  Decompressor in;
  bool scalable = false;
  unsigned scale = FULL_SCALE;
  const bool read = guarded(in.failure, [&] {
    jpeg_create_decompress(&in.info);
    in.created = true;
    jpeg_mem_src(&in.info, file.data(), file.size());
    jpeg_save_markers(&in.info, JPEG_APP0 + 1, MARKER_LIMIT);
    jpeg_save_markers(&in.info, JPEG_APP0 + 2, MARKER_LIMIT);
    jpeg_read_header(&in.info, TRUE);
    const auto space = in.info.jpeg_color_space;
    scalable = (space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB) &&
               std::uint64_t{in.info.image_width} * in.info.image_height <= MOST_PIXELS;
    if (!scalable) return;
    in.info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    scale = choose_scale(in.info, kept, limit);
  });
  if (!read || !scalable || scale == FULL_SCALE) return std::nullopt;

  Pixels pixels{in.info.output_width, in.info.output_height, in.info.out_color_components, {}};
  pixels.bytes.resize(std::size_t{pixels.width} * pixels.height *
                      static_cast<std::size_t>(pixels.components));
  const auto markers = kept_markers(in.info);
  const bool decoded = guarded(in.failure, [&] {
    jpeg_start_decompress(&in.info);
    read_rows(in.info, pixels);
    jpeg_finish_decompress(&in.info);
  });
  if (!decoded || in.failure.manager.num_warnings > 0) return std::nullopt;
  return encoded(pixels, markers);
}

}  // namespace kivora_app::media
