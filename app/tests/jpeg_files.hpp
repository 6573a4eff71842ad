// Small JPEG files for tests, written and read back with libjpeg: a picture of a given size and
// colour space with the markers a test wants, and what a file holds (size, components, markers).
#pragma once

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kivora_app::test_jpeg {

struct Marker {
  int code = 0;
  std::string data;
  bool operator==(const Marker&) const = default;
};

// A gradient `width` × `height` in RGB, grey (one component) or CMYK (four).
inline std::vector<std::uint8_t> picture(unsigned width, unsigned height, int components = 3,
                                         const std::vector<Marker>& markers = {}) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  for (const auto& marker : markers)
    jpeg_write_marker(&info, marker.code, reinterpret_cast<const JOCTET*>(marker.data.data()),
                      static_cast<unsigned>(marker.data.size()));
  std::vector<std::uint8_t> row(std::size_t{width} * static_cast<std::size_t>(components));
  while (info.next_scanline < height) {
    for (std::size_t at = 0; at < row.size(); ++at)
      row[at] = static_cast<std::uint8_t>((at + info.next_scanline) % 256);
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&info, &rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

struct Read {
  unsigned width = 0;
  unsigned height = 0;
  int components = 0;
  std::vector<Marker> markers;  // APP0 to APP15 but JFIF's own
};

inline Read read(const std::vector<std::uint8_t>& file) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  for (int code = JPEG_APP0 + 1; code <= JPEG_APP0 + 15; ++code)
    jpeg_save_markers(&info, code, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  Read read{info.image_width, info.image_height, info.num_components, {}};
  for (auto* marker = info.marker_list; marker; marker = marker->next)
    read.markers.push_back({marker->marker, std::string(reinterpret_cast<const char*>(marker->data),
                                                        marker->data_length)});
  jpeg_destroy_decompress(&info);
  return read;
}

}  // namespace kivora_app::test_jpeg
