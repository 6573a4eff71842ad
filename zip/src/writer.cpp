/*
 * Writes a ZIP archive entry by entry to a seekable file, deflating the data as it streams in. An
 * entry's sizes and CRC-32 are known only after its data, so its local header goes out with
 * placeholders that are patched in place afterwards. Each completed entry is remembered, and
 * finishing turns that list into the central directory and the end records. After a failed entry
 * the writer refuses both further entries and finishing. Numbers too large for their 16- or 32-bit
 * fields go into ZIP64 data.
 */
#include "kvr_zip/writer.hpp"

#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "kvr_core/try.hpp"
#include "signatures.hpp"

namespace kvr_zip {

using kvr_core::file::File;
using kvr_core::file::last_error;

namespace {

// Marker for a field whose real number stands in ZIP64 data; MAX_COUNT does the same for the entry
// count.
constexpr std::uint32_t MAX32 = 0xFFFFFFFF;
constexpr std::uint16_t MAX_COUNT = 0xFFFF;
// Entries expected to reach this size are written in ZIP64 form from the start: deflate can
// grow incompressible data slightly, and the header's form can't change once written.
constexpr std::uint64_t ZIP64_THRESHOLD = 0xE0000000;
constexpr std::uint16_t VERSION = 20;
constexpr std::uint16_t VERSION_ZIP64 = 45;
constexpr std::uint16_t METHOD_DEFLATE = 8;
constexpr std::uint16_t FLAG_UTF8 = 0x0800;
// "Made by" Unix: Info-ZIP's unzip then takes names flagged UTF-8 as UTF-8 (for MS-DOS it
// reads them as code page 437) and applies the mode in the external attributes, a regular
// file of mode 0644 (with a zero mode it would create unreadable files).
constexpr std::uint16_t HOST_UNIX = 3 << 8;
// The Unix mode sits in the upper 16 bits: 0x81A4 is octal 100644.
constexpr std::uint32_t EXTERNAL_REGULAR_0644 = 0x81A40000;
// Years since 1980 start at bit 9, the month at bit 5 and the day at bit 0, so 0x5821 is 44, 1 and
// 1. Entries carry this fixed time, so their headers don't depend on the clock.
constexpr std::uint16_t DATE = 0x5821;  // 1 January 2024
constexpr std::uint16_t TIME = 0;       // 00:00:00
// The length field has 16 bits, so the longest name that fits has 65,535 bytes.
constexpr std::size_t NAME_LIMIT = 0x10000;
constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t DEFLATE_CHUNK = 32 * 1024;

std::unexpected<ZipError> fail(ZipError error) { return std::unexpected(std::move(error)); }

std::unexpected<ZipError> io_failure(std::error_code code) { return fail(ZipError::io(code)); }

// The limit itself also becomes the marker, since a reader would take a real 0xFFFFFFFF for one.
std::uint32_t field32(std::uint64_t value, std::uint64_t max32) {
  return value >= max32 ? MAX32 : static_cast<std::uint32_t>(value);
}

// Positional writes don't move the file position, so buffered writes after a patch go on at the
// end of the data.
std::expected<void, ZipError> write_at(int fd, const Bytes& bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_failure(last_error());
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Low byte first: 0x1234 is stored as 34 12. The wider versions build on this one and keep the
// order.
void put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

void put64(Bytes& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// zlib keeps a pointer to its stream, so the stream lives on the heap and never moves.
struct ZipWriter::Deflater {
  z_stream stream{};
  Bytes input = Bytes(READ_CHUNK);
  Bytes output = Bytes(DEFLATE_CHUNK);
};

void ZipWriter::DeflaterEnd::operator()(Deflater* deflater) const {
  deflateEnd(&deflater->stream);
  delete deflater;
}

ZipWriter::ZipWriter(BufferedFile out, std::uint64_t base, ZipLimits limits,
                     std::unique_ptr<Deflater, DeflaterEnd> deflater)
    : out_(std::move(out)), base_(base), limits_(limits), deflater_(std::move(deflater)) {}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

std::expected<ZipWriter, ZipError> ZipWriter::create(File file, ZipLimits limits) {
  // The archive begins at the file's current position, and offsets in its records count from
  // there; only the patches add base_. A pipe can't be patched and already fails here, as it can't
  // seek.
  off_t base = ::lseek(file.fd(), 0, SEEK_CUR);
  if (base < 0) return io_failure(last_error());
  std::unique_ptr<Deflater, DeflaterEnd> deflater(new Deflater);
  // Negative window bits produce raw deflate without zlib's header and checksum. The setup is done
  // once, and deflate_source resets it for each entry.
  if (deflateInit2(&deflater->stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return io_failure(std::make_error_code(std::errc::not_enough_memory));
  }
  // The caller can lower the limits, so that ZIP64 starts earlier, but not raise them beyond what
  // the fields can hold.
  limits.max32 = std::min<std::uint64_t>(limits.max32, MAX32);
  limits.max_count = std::min<std::uint64_t>(limits.max_count, MAX_COUNT);
  return ZipWriter(BufferedFile(std::move(file)), static_cast<std::uint64_t>(base), limits,
                   std::move(deflater));
}

// A failure lasts: the file may hold half an entry, and offset_ may no longer match it. A name
// that is too long counts as a failure too, although nothing has been written.
std::expected<EntrySizes, ZipError> ZipWriter::add_entry(std::string_view name, ByteReader& source,
                                                         std::uint64_t size_hint) {
  if (failed_) return fail({ZipError::Corrupt{"an earlier entry could not be written"}});
  auto sizes = write_entry(name, source, size_hint);
  if (!sizes) failed_ = true;
  return sizes;
}

std::expected<EntrySizes, ZipError> ZipWriter::write_entry(std::string_view name,
                                                           ByteReader& source,
                                                           std::uint64_t size_hint) {
  if (name.size() >= NAME_LIMIT) {
    return fail({ZipError::TooLarge{fmt::format("the name of {} is too long", name)}});
  }
  // The hint has to decide, because the header goes out before the size is known. With too low a
  // hint, an entry that reaches max32 fails in deflate_source; too high a hint only costs 20
  // bytes.
  bool zip64 = size_hint >= std::min(limits_.max32, ZIP64_THRESHOLD);
  bool non_ascii = std::any_of(name.begin(), name.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::uint16_t flags = non_ascii ? FLAG_UTF8 : 0;

  Bytes header;
  put32(header, LOCAL_SIGNATURE);
  put16(header, zip64 ? VERSION_ZIP64 : VERSION);
  put16(header, flags);
  put16(header, METHOD_DEFLATE);
  put16(header, TIME);
  put16(header, DATE);
  put32(header, 0);                   // CRC-32, patched
  put32(header, zip64 ? MAX32 : 0);  // compressed size, patched unless ZIP64
  put32(header, zip64 ? MAX32 : 0);  // uncompressed size, likewise
  put16(header, static_cast<std::uint16_t>(name.size()));
  // Four bytes of id and length and two 8-byte sizes.
  put16(header, zip64 ? 20 : 0);
  header.insert(header.end(), name.begin(), name.end());
  if (zip64) {
    put16(header, 1);
    put16(header, 16);
    put64(header, 0);  // uncompressed size, patched
    put64(header, 0);  // compressed size, patched
  }
  std::uint64_t header_offset = offset_;
  if (auto written = out_.write(header); !written) return io_failure(written.error());
  offset_ += header.size();

  auto sizes = deflate_source(name, source, zip64);
  if (!sizes) return sizes;

  // A small entry may still sit in the buffer with its header. Without the flush, the patch would
  // go to the file first and the buffered placeholders would then overwrite it.
  if (auto flushed = out_.flush(); !flushed) return io_failure(flushed.error());
  Bytes patch;
  put32(patch, sizes->crc32);
  if (!zip64) {
    put32(patch, static_cast<std::uint32_t>(sizes->compressed_size));
    put32(patch, static_cast<std::uint32_t>(sizes->uncompressed_size));
  }
  // The CRC follows 14 bytes of signature, version, flags, method, time and date. Without ZIP64
  // the two sizes come right after it, so one write covers them as well.
  KVR_TRY(write_at(out_.fd(), patch, base_ + header_offset + 14));
  if (zip64) {
    patch.clear();
    put64(patch, sizes->uncompressed_size);
    put64(patch, sizes->compressed_size);
    // Skips the 30 fixed bytes, the name and the block's id and length: for a 5-byte name, 39
    // bytes from the start of the header.
    KVR_TRY(write_at(out_.fd(), patch, base_ + header_offset + 30 + name.size() + 4));
  }
  // Recorded only once the patches are written, so the directory lists no unfinished entry.
  written_.push_back({std::string(name), sizes->uncompressed_size, sizes->compressed_size,
                      sizes->crc32, header_offset, flags, METHOD_DEFLATE});
  return sizes;
}

std::expected<EntrySizes, ZipError> ZipWriter::deflate_source(std::string_view name,
                                                              ByteReader& source, bool zip64) {
  z_stream& stream = deflater_->stream;
  deflateReset(&stream);
  EntrySizes sizes;
  // Refused as soon as it happens rather than after gigabytes more have been written.
  auto too_large = [&] {
    return !zip64 &&
           (sizes.uncompressed_size >= limits_.max32 || sizes.compressed_size >= limits_.max32);
  };
  auto grew = [&] {
    return fail({ZipError::TooLarge{
        fmt::format("{} grew to 4 GiB or more while it was being added", name)}});
  };
  for (;;) {
    auto n = source.read(deflater_->input);
    if (!n && n.error() == std::errc::interrupted) continue;
    if (!n) return io_failure(n.error());
    if (*n == 0) break;
    sizes.crc32 = static_cast<std::uint32_t>(crc32_z(sizes.crc32, deflater_->input.data(), *n));
    sizes.uncompressed_size += *n;
    stream.next_in = deflater_->input.data();
    stream.avail_in = static_cast<uInt>(*n);
    // A full output buffer may mean that more is waiting. Once a step leaves room, zlib has taken
    // the whole chunk and the input buffer can be reused.
    do {
      KVR_TRY(deflate_step(Z_NO_FLUSH, sizes));
    } while (stream.avail_out == 0);
    if (too_large()) return grew();
  }
  // The encoder holds data back, so finishing may fill several output buffers. An empty source
  // comes straight here and still gets a complete stream.
  for (;;) {
    auto step = KVR_TRY(deflate_step(Z_FINISH, sizes));
    if (step == Z_STREAM_END) break;
  }
  if (too_large()) return grew();
  return sizes;
}

// Runs the encoder once into its output buffer and passes what it produced on to the file.
std::expected<int, ZipError> ZipWriter::deflate_step(int flush, EntrySizes& sizes) {
  z_stream& stream = deflater_->stream;
  stream.next_out = deflater_->output.data();
  stream.avail_out = static_cast<uInt>(DEFLATE_CHUNK);
  int rc = deflate(&stream, flush);
  // Z_BUF_ERROR is let through: it occurs when the last step filled the output exactly and this
  // one finds nothing left to do.
  if (rc == Z_STREAM_ERROR) return io_failure(std::make_error_code(std::errc::io_error));
  std::size_t produced = DEFLATE_CHUNK - stream.avail_out;
  if (produced > 0) {
    if (auto written = out_.write(std::span(deflater_->output).first(produced)); !written) {
      return io_failure(written.error());
    }
  }
  sizes.compressed_size += produced;
  offset_ += produced;
  return rc;
}

// Nothing is written after the last entry, so offset_ is where the directory starts. The records
// may still be in the returned file's buffer; the caller should use flush or into_file to learn of
// a write error, because the destructor drops it.
std::expected<BufferedFile, ZipError> ZipWriter::finish() && {
  if (failed_) return fail({ZipError::Corrupt{"an entry could not be written"}});
  Bytes bytes = central_directory();
  Bytes end = end_records(offset_, bytes.size());
  bytes.insert(bytes.end(), end.begin(), end.end());
  if (auto written = out_.write(bytes); !written) return io_failure(written.error());
  return std::move(out_);
}

Bytes ZipWriter::central_directory() const {
  Bytes dir;
  for (const Written& w : written_) {
    Bytes zip64;
    // Readers assign these values by position, so the order must stay. If only the offset is too
    // large, the block has 8 bytes and the extra field 12. The real values decide here, so an
    // entry may have ZIP64 sizes in its local header and none in the directory.
    for (std::uint64_t value : {w.uncompressed_size, w.compressed_size, w.local_header_offset}) {
      if (value >= limits_.max32) put64(zip64, value);
    }
    std::uint16_t version = zip64.empty() ? VERSION : VERSION_ZIP64;
    put32(dir, CENTRAL_SIGNATURE);
    put16(dir, HOST_UNIX | version);
    put16(dir, version);
    put16(dir, w.flags);
    put16(dir, w.method);
    put16(dir, TIME);
    put16(dir, DATE);
    put32(dir, w.crc32);
    put32(dir, field32(w.compressed_size, limits_.max32));
    put32(dir, field32(w.uncompressed_size, limits_.max32));
    put16(dir, static_cast<std::uint16_t>(w.name.size()));
    put16(dir, static_cast<std::uint16_t>(zip64.empty() ? 0 : 4 + zip64.size()));
    put16(dir, 0);  // comment length
    put16(dir, 0);  // disk number start
    put16(dir, 0);  // internal attributes
    put32(dir, EXTERNAL_REGULAR_0644);
    put32(dir, field32(w.local_header_offset, limits_.max32));
    dir.insert(dir.end(), w.name.begin(), w.name.end());
    if (!zip64.empty()) {
      put16(dir, 1);
      put16(dir, static_cast<std::uint16_t>(zip64.size()));
      dir.insert(dir.end(), zip64.begin(), zip64.end());
    }
  }
  return dir;
}

Bytes ZipWriter::end_records(std::uint64_t dir_offset, std::uint64_t dir_size) const {
  std::uint64_t count = written_.size();
  bool many = count >= limits_.max_count;
  Bytes out;
  // One number at its limit is enough to bring in the ZIP64 record, which then repeats the count,
  // size and offset in full width.
  if (many || dir_size >= limits_.max32 || dir_offset >= limits_.max32) {
    put32(out, ZIP64_END_SIGNATURE);
    // The record's length without its signature and this field: 56 - 12.
    put64(out, 44);
    put16(out, VERSION_ZIP64);
    put16(out, VERSION_ZIP64);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, dir_size);
    put64(out, dir_offset);
    put32(out, ZIP64_LOCATOR_SIGNATURE);
    put32(out, 0);
    // The ZIP64 record directly follows the directory: one at 1,000 with 200 bytes puts it at
    // 1,200.
    put64(out, dir_offset + dir_size);
    put32(out, 1);
  }
  std::uint16_t count16 = many ? MAX_COUNT : static_cast<std::uint16_t>(count);
  put32(out, END_SIGNATURE);
  put16(out, 0);
  put16(out, 0);
  put16(out, count16);
  put16(out, count16);
  put32(out, field32(dir_size, limits_.max32));
  put32(out, field32(dir_offset, limits_.max32));
  put16(out, 0);
  return out;
}

}  // namespace kvr_zip
