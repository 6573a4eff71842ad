// Writing ZIP archives into a seekable file, one deflated entry at a time. Sizes and CRC-32
// are patched into each local header after its data (no data descriptors), ZIP64 records
// appear only where a value needs them, and every entry is dated 1 January 2024, 00:00:00.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_zip/error.hpp"
#include "kvr_zip/io.hpp"

namespace kvr_zip {

// Append an integer to `out` in little-endian order.
void put16(Bytes& out, std::uint16_t value);
void put32(Bytes& out, std::uint32_t value);
void put64(Bytes& out, std::uint64_t value);

struct EntrySizes {
  std::uint64_t uncompressed_size = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t crc32 = 0;
};

// The format's limits: a size or offset at or above `max32` is written as 0xFFFFFFFF plus a
// ZIP64 value, a count at or above `max_count` as 0xFFFF plus a ZIP64 end record. Only tests
// lower them (to reach those forms with small archives); they are never raised.
struct ZipLimits {
  std::uint64_t max32 = 0xFFFFFFFF;
  std::uint64_t max_count = 0xFFFF;
};

class ZipWriter {
 public:
  // Takes over a file open for writing that can be repositioned; the archive starts at its
  // current position, and every offset in the archive is relative to it.
  static Result<ZipWriter> create(kvr_core::file::File file, ZipLimits limits = {});

  ZipWriter(ZipWriter&&) noexcept;
  ~ZipWriter();  // an unfinished writer flushes its buffer and closes its file

  // Deflates everything `source` gives into a new entry. `size_hint` is the expected size: a
  // hint of 3.5 GiB or more writes the entry in ZIP64 form. After a failure the writer
  // refuses every further call, so that an archive with a half-written entry is never
  // completed.
  Result<EntrySizes> add_entry(std::string_view name, ByteReader& source, std::uint64_t size_hint);

  // Writes the central directory and the end records and hands back the file, not yet
  // flushed: the caller flushes it, syncs it and may read the archive through it.
  Result<BufferedFile> finish() &&;

 private:
  struct Written {
    std::string name;
    std::uint64_t uncompressed_size;
    std::uint64_t compressed_size;
    std::uint32_t crc32;
    std::uint64_t local_header_offset;
    std::uint16_t flags;
    std::uint16_t method;
  };
  struct Deflater;
  struct DeflaterEnd {
    void operator()(Deflater* deflater) const;
  };

  ZipWriter(BufferedFile out, std::uint64_t base, ZipLimits limits,
            std::unique_ptr<Deflater, DeflaterEnd> deflater);

  Result<EntrySizes> write_entry(std::string_view name, ByteReader& source,
                                 std::uint64_t size_hint);
  Result<EntrySizes> deflate_source(std::string_view name, ByteReader& source, bool zip64);
  Result<int> deflate_step(int flush, EntrySizes& sizes);
  Bytes central_directory() const;
  Bytes end_records(std::uint64_t dir_offset, std::uint64_t dir_size) const;

  BufferedFile out_;
  std::uint64_t base_;
  std::uint64_t offset_ = 0;
  std::vector<Written> written_;
  bool failed_ = false;
  ZipLimits limits_;
  std::unique_ptr<Deflater, DeflaterEnd> deflater_;
};

}  // namespace kvr_zip
