// Building archives byte by byte, so that tests can lay out (and damage) every field.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_zip/io.hpp"
#include "kvr_zip/writer.hpp"

namespace kvr_zip::fixture {

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Reads through stream buffer iterators, so whitespace and zero bytes come through unchanged; a
// file that cannot be opened gives an empty result.
inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// crc32_z takes a size_t length, so the size is not narrowed to uInt as in raw_deflate. Empty
// input gives 0.
inline std::uint32_t crc_of(const Bytes& bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

inline Bytes raw_deflate(const Bytes& data) {
  z_stream stream{};
  // Negative window bits make zlib emit bare deflate data without its own header and checksum, the
  // form a ZIP entry of method 8 holds.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it comes after the init. A buffer this large
  // lets the single Z_FINISH call below write everything.
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<std::uint8_t*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Text that compresses well, spanning several 64 KiB chunks.
inline Bytes lines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += "1 NAME Person " + std::to_string(i) + " /Family/\n";
  return bytes_of(text);
}

// The standard fixes the mt19937 sequence, so a given seed yields the same poorly compressible
// bytes on every run.
inline Bytes noise(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// build() writes these values as given and does not check that method, crc and sizes agree with
// data, so a test can make them contradict each other. stored() and deflated() fill the members by
// position, so their order matters.
struct RawEntry {
  std::string name;
  Bytes data;  // as stored in the archive
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t uncompressed_size = 0;
  // Goes into the directory record only; the local header is written with an extra length of 0.
  Bytes central_extra;
  // The directory's 32-bit fields, when they should not hold the real values.
  std::optional<std::uint32_t> usize32, csize32, offset32;
};

inline RawEntry stored(std::string name, const Bytes& content) {
  return {std::move(name), content, 0, crc_of(content), content.size(), {}, {}, {}, {}};
}

// The checksum and uncompressed size come from the content before compression, while data holds
// the deflated bytes.
inline RawEntry deflated(std::string name, const Bytes& content) {
  return {
      std::move(name), raw_deflate(content), 8, crc_of(content), content.size(), {}, {}, {}, {}};
}

// Offsets count from the start of bytes, ready to use with patch(). local[i] and central[i] both
// belong to entries[i].
struct Built {
  Bytes bytes;
  std::vector<std::size_t> local;    // offset of each local header
  std::vector<std::size_t> central;  // offset of each directory record
  std::size_t dir_offset = 0;
  std::size_t end_offset = 0;      // the end-of-central-directory record
  std::size_t locator_offset = 0;  // the ZIP64 locator, when written
};

// Overwrites in place, low byte first, so recorded offsets stay valid: value 0x0102 with width 2
// writes 02, then 01. The range must already lie within bytes, and width must not exceed 8.
inline void patch(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Local headers with their data, the directory, then (with `zip64`) a ZIP64 end record and
// locator whose end record defers to them, and the end record with `comment`.
inline Built build(const std::vector<RawEntry>& entries, bool zip64 = false,
                   const Bytes& comment = {}) {
  Built b;
  Bytes& out = b.bytes;
  for (const RawEntry& e : entries) {
    b.local.push_back(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x5821);
    put32(out, e.crc);
    // The local header takes its sizes from the entry itself; the 32-bit overrides apply only to
    // the directory.
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put32(out, static_cast<std::uint32_t>(e.uncompressed_size));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  b.dir_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    b.central.push_back(out.size());
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x5821);
    put32(out, e.crc);
    put32(out, e.csize32.value_or(static_cast<std::uint32_t>(e.data.size())));
    put32(out, e.usize32.value_or(static_cast<std::uint32_t>(e.uncompressed_size)));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(e.central_extra.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, e.offset32.value_or(static_cast<std::uint32_t>(b.local[i])));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.central_extra.begin(), e.central_extra.end());
  }
  // Measured before the ZIP64 records are appended, so it covers the directory records alone.
  std::size_t dir_size = out.size() - b.dir_offset;
  if (zip64) {
    std::size_t record = out.size();
    put32(out, 0x06064b50);
    // Counts the bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, dir_size);
    put64(out, b.dir_offset);
    b.locator_offset = out.size();
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record);
    put32(out, 1);
  }
  b.end_offset = out.size();
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // All-ones values send a reader to the ZIP64 record for the real counts, size and offset.
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint16_t>(entries.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(dir_size));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(b.dir_offset));
  // The comment starts 22 bytes after end_offset, and its length must fit 16 bits.
  put16(out, static_cast<std::uint16_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return b;
}

// A ZIP64 extra field (id 1) holding `values`.
inline Bytes zip64_extra(const std::vector<std::uint64_t>& values) {
  Bytes out;
  put16(out, 1);
  // The length leaves out the 4-byte id and length header: two values give 16, in a field of 20
  // bytes. Values keep the caller's order, which ZIP64 fixes as uncompressed size, compressed
  // size, then offset, for those present.
  put16(out, static_cast<std::uint16_t>(8 * values.size()));
  for (std::uint64_t v : values) put64(out, v);
  return out;
}

}  // namespace kvr_zip::fixture
