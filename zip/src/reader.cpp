/*
 * Reads a ZIP archive: lists its entries from the central directory and copies their data out,
 * checked against the directory's sizes and CRC-32. Opening works from the end of the file, where
 * the end records give the directory's place, and turns the directory into the entry list. Copying
 * an entry reads its local header to find where the data starts, then passes the bytes, inflated
 * if need be, through a check into the caller's sink. Reads use absolute offsets, so none depends
 * on a file position. Extraction to disk builds on the copy.
 */
#include "kvr_zip/reader.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <span>

#include "kvr_core/try.hpp"
#include "le.hpp"
#include "signatures.hpp"
#include "utf8.hpp"

namespace kvr_zip {

using kvr_core::file::File;
using kvr_core::file::last_error;

namespace {

// Sizes of the fixed parts of the records; names, extra fields and comments come after these where
// a record has them.
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_END_SIZE = 56;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
// The tail searched for the end record: the record with the longest comment it can carry
// (22 + 65,535 bytes) and one byte more.
constexpr std::uint64_t END_SEARCH_WINDOW = 65558;
// In a 32-bit size or offset this value says that the real number stands in ZIP64 data.
constexpr std::uint32_t MAX32 = 0xFFFFFFFF;
constexpr std::size_t CHUNK = 64 * 1024;
// Deflate data can't inflate to more than this many times its size: a 258-byte match costs
// at least two bits.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;

std::unexpected<ZipError> fail(ZipError error) { return std::unexpected(std::move(error)); }

std::unexpected<ZipError> corrupt(std::string message) {
  return fail({ZipError::Corrupt{std::move(message)}});
}

// Returns true on wrap-around. The operands come from the archive as full 64-bit values, so a
// plain sum could wrap to a small number and pass the range check after it.
bool add_overflows(std::uint64_t a, std::uint64_t b, std::uint64_t& sum) {
  return __builtin_add_overflow(a, b, &sum);
}

// Reads exactly buffer.size() bytes at `offset`.
std::expected<void, ZipError> read_exact_at(int fd, std::span<std::uint8_t> buffer,
                                            std::uint64_t offset) {
  // pread may return fewer bytes than asked for, so the span shrinks and the offset advances until
  // nothing is left to fill.
  while (!buffer.empty()) {
    ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ZipError::io(last_error()));
    }
    // The file ends before the buffer is full; without this return the loop would never end.
    if (n == 0) return fail(ZipError::unexpected_eof());
    buffer = buffer.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

// Allocates the whole length before reading, so callers bound it first: the tail by its search
// window, the directory by the range check in parse.
std::expected<Bytes, ZipError> read_at(int fd, std::uint64_t offset, std::uint64_t length) {
  Bytes bytes(length);
  KVR_TRY(read_exact_at(fd, bytes, offset));
  return bytes;
}

// The directory's place in absolute file offsets and its claimed entry count, as read from the end
// records; parse checks them before use.
struct Directory {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;  // the directory must end at or before this offset
};

// Finds the end records and takes the directory's place and entry count from them.
std::expected<Directory, ZipError> find_directory(int fd, std::uint64_t file_size) {
  if (file_size < END_SIZE) return fail({ZipError::NotZip{}});
  std::uint64_t window = std::min(file_size, END_SEARCH_WINDOW);
  auto tail = KVR_TRY(read_at(fd, file_size - window, window));
  // The last position where a whole end record fits. The search runs backwards from here, so the
  // signature nearest the end of the file wins.
  std::size_t at = static_cast<std::size_t>(window - END_SIZE);
  while (le::get32(tail, at) != END_SIGNATURE) {
    if (at == 0) return fail({ZipError::NotZip{}});
    --at;
  }
  // Turns the position in the tail into a file offset. In a 100,000-byte file the tail starts at
  // 34,442, so a record found at 65,536 lies at 99,978.
  std::uint64_t end = file_size - window + at;
  Directory dir{le::get16(tail, at + 10), le::get32(tail, at + 12), le::get32(tail, at + 16), end};

  // A ZIP64 locator stands directly before the end record. If there is one, the ZIP64 record it
  // points to replaces the narrow values above, whatever they hold.
  if (end >= LOCATOR_SIZE) {
    std::array<std::uint8_t, LOCATOR_SIZE> locator{};
    KVR_TRY(read_exact_at(fd, locator, end - LOCATOR_SIZE));
    if (le::get32(locator, 0) == ZIP64_LOCATOR_SIGNATURE) {
      std::uint64_t zip64_end = le::get64(locator, 8);
      std::uint64_t record_end = 0;
      // The ZIP64 record has to end at or before the first byte of the locator.
      if (add_overflows(zip64_end, ZIP64_END_SIZE, record_end) || record_end > end - LOCATOR_SIZE) {
        return corrupt("ZIP64 end record out of range");
      }
      std::array<std::uint8_t, ZIP64_END_SIZE> record{};
      KVR_TRY(read_exact_at(fd, record, zip64_end));
      if (le::get32(record, 0) != ZIP64_END_SIGNATURE) return corrupt("ZIP64 end record missing");
      // The directory must now end before the ZIP64 record, not just before the classic end
      // record.
      return Directory{le::get64(record, 32), le::get64(record, 40), le::get64(record, 48),
                       zip64_end};
    }
  }
  // Without a locator these values are markers with no real number behind them, so they can't
  // serve as a count, size or offset.
  if (dir.count == 0xFFFF || dir.size == MAX32 || dir.offset == MAX32) {
    return corrupt("too many entries or too large without a ZIP64 end record");
  }
  return dir;
}

// Replaces the 32-bit fields that read 0xFFFFFFFF by the values of the ZIP64 extra field.
std::expected<void, ZipError> apply_zip64(ZipEntry& entry, std::span<const std::uint8_t> extra,
                                          std::uint32_t usize, std::uint32_t csize,
                                          std::uint32_t offset) {
  auto missing = [&] { return corrupt(fmt::format("ZIP64 sizes missing for {}", entry.name)); };
  if (extra.size() < 4) return missing();
  std::size_t at = 0;
  // Walks the blocks of the extra field, each a 2-byte id, a 2-byte length and that many bytes. Up
  // to three bytes left over can't hold a block header and are ignored.
  while (extra.size() - at > 3) {
    std::uint16_t id = le::get16(extra, at);
    std::size_t length = le::get16(extra, at + 2);
    if (length > extra.size() - at - 4) return missing();
    if (id == 1) {
      std::span<const std::uint8_t> values = extra.subspan(at + 4, length);
      std::size_t next = 0;
      // The block holds 8-byte values just for the fields that carry the marker, in this fixed
      // order. If only the compressed size and the offset carry it, they stand at bytes 0 and 8.
      for (auto [field, value] :
           {std::pair{&entry.uncompressed_size, usize}, std::pair{&entry.compressed_size, csize},
            std::pair{&entry.local_header_offset, offset}}) {
        if (value != MAX32) continue;
        if (next + 8 > values.size()) {
          return corrupt(fmt::format("ZIP64 sizes incomplete for {}", entry.name));
        }
        *field = le::get64(values, next);
        next += 8;
      }
      return {};
    }
    at += 4 + length;
  }
  return missing();
}

// Keeps the order of the directory. The count sizes the reservation, so the caller must have
// checked it against the directory's length.
std::expected<std::vector<ZipEntry>, ZipError> parse_entries(std::span<const std::uint8_t> dir,
                                                             std::uint64_t count) {
  std::vector<ZipEntry> entries;
  entries.reserve(count);
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    // The subtraction can't wrap: each round checks the full length of its record before `at`
    // moves past it.
    if (dir.size() - at < CENTRAL_SIZE || le::get32(dir, at) != CENTRAL_SIGNATURE) {
      return corrupt(fmt::format("central directory entry {} missing", i));
    }
    std::size_t name_length = le::get16(dir, at + 28);
    std::size_t extra_length = le::get16(dir, at + 30);
    std::size_t comment_length = le::get16(dir, at + 32);
    std::size_t rest = dir.size() - at - CENTRAL_SIZE;
    // The name is checked on its own first, so that the error for the other lengths can quote it.
    if (name_length > rest) return corrupt("truncated entry name");
    auto name_bytes = dir.subspan(at + CENTRAL_SIZE, name_length);
    ZipEntry entry;
    entry.name = decode_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(name_bytes.data()), name_bytes.size()));
    if (name_length + extra_length + comment_length > rest) {
      return corrupt(fmt::format("truncated central directory entry for {}", entry.name));
    }
    entry.method = le::get16(dir, at + 10);
    entry.crc32 = le::get32(dir, at + 16);
    std::uint32_t csize = le::get32(dir, at + 20);
    std::uint32_t usize = le::get32(dir, at + 24);
    std::uint32_t offset = le::get32(dir, at + 42);
    entry.compressed_size = csize;
    entry.uncompressed_size = usize;
    entry.local_header_offset = offset;
    if (usize == MAX32 || csize == MAX32 || offset == MAX32) {
      auto extra = dir.subspan(at + CENTRAL_SIZE + name_length, extra_length);
      KVR_TRY(apply_zip64(entry, extra, usize, csize, offset));
    }
    entries.push_back(std::move(entry));
    at += CENTRAL_SIZE + name_length + extra_length + comment_length;
  }
  return entries;
}

// The part of the archive holding one entry's data, read at absolute offsets.
class RangeReader {
 public:
  // Needs start <= end, or the remaining length computed in read would wrap. The descriptor is
  // borrowed and must stay open while the reader is in use.
  RangeReader(int fd, std::uint64_t start, std::uint64_t end)
      : fd_(fd), offset_(start), end_(end) {}

  // At most buffer.size() bytes by one positional read; 0 at the end of the range.
  std::expected<std::size_t, ZipError> read(std::span<std::uint8_t> buffer) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end_ - offset_));
    if (want == 0) return 0;
    for (;;) {
      ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(ZipError::io(last_error()));
      // The file has become shorter than its directory says.
      if (n == 0) return fail(ZipError::unexpected_eof());
      offset_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t end_;
};

// Holds an entry's bytes to its directory record while they pass into the sink.
class EntryCheck {
 public:
  // Keeps references to the entry and the sink, so both must outlive the check.
  EntryCheck(const ZipEntry& entry, ByteWriter& sink) : entry_(entry), sink_(sink) {}

  // Tests the total before the write, so the sink never gets more than the declared size, however
  // far the data inflates.
  std::expected<void, ZipError> pass(std::span<const std::uint8_t> chunk) {
    total_ += chunk.size();
    if (total_ > entry_.uncompressed_size) return fail({ZipError::SizeMismatch{entry_.name}});
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, chunk.data(), chunk.size()));
    if (auto written = sink_.write(chunk); !written) return fail(ZipError::io(written.error()));
    return {};
  }

  // Finds what can't be known earlier: data that ended short, or a wrong CRC over the right number
  // of bytes.
  std::expected<std::uint64_t, ZipError> finish() const {
    if (total_ != entry_.uncompressed_size) return fail({ZipError::SizeMismatch{entry_.name}});
    if (crc_ != entry_.crc32) return fail({ZipError::CrcMismatch{entry_.name, entry_.crc32, crc_}});
    return total_;
  }

 private:
  const ZipEntry& entry_;
  ByteWriter& sink_;
  std::uint64_t total_ = 0;
  std::uint32_t crc_ = 0;
};

// Stored data has no end mark, so the end of the range is the end of the entry.
std::expected<std::uint64_t, ZipError> copy_stored(RangeReader& range, EntryCheck& check) {
  Bytes buffer(CHUNK);
  for (;;) {
    auto n = KVR_TRY(range.read(buffer));
    if (n == 0) return check.finish();
    KVR_TRY(check.pass(std::span(buffer).first(n)));
  }
}

struct InflateEnd {
  // Releases zlib's own state before the struct that leads to it. It also runs after a failed
  // setup, where inflateEnd finds no state and just returns an error code.
  void operator()(z_stream* stream) const {
    inflateEnd(stream);
    delete stream;
  }
};

std::expected<std::uint64_t, ZipError> copy_deflated(RangeReader& range, EntryCheck& check,
                                                     const std::string& name) {
  // zlib keeps a pointer to the stream, so the stream must stay where it was set up.
  std::unique_ptr<z_stream, InflateEnd> stream(new z_stream{});
  // Negative window bits select raw deflate, the form used inside ZIP entries, without zlib's
  // header and checksum.
  if (inflateInit2(stream.get(), -MAX_WBITS) != Z_OK) {
    return fail(ZipError::io(std::make_error_code(std::errc::not_enough_memory)));
  }
  Bytes input(CHUNK);
  Bytes output(CHUNK);
  bool input_done = false;
  for (;;) {
    // New input is read only when zlib has used up the last chunk, since the read overwrites the
    // buffer. After the range has ended, inflate still runs without input to hand out what it
    // holds.
    if (stream->avail_in == 0 && !input_done) {
      auto n = KVR_TRY(range.read(input));
      input_done = n == 0;
      stream->next_in = input.data();
      stream->avail_in = static_cast<uInt>(n);
    }
    stream->next_out = output.data();
    stream->avail_out = static_cast<uInt>(output.size());
    int rc = inflate(stream.get(), Z_NO_FLUSH);
    std::size_t produced = output.size() - stream->avail_out;
    if (produced > 0) {
      KVR_TRY(check.pass(std::span(output).first(produced)));
    }
    if (rc == Z_STREAM_END) return check.finish();
    // Z_BUF_ERROR only says that this call could make no progress, for example for lack of input,
    // so it doesn't count as damage.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      const char* why = stream->msg != nullptr ? stream->msg : zError(rc);
      return corrupt(fmt::format("damaged data for {}: {}", name, why));
    }
    // A stream cut short ends with the data it has; the size and CRC checks judge it.
    if (input_done && produced == 0) return check.finish();
  }
}

}  // namespace

std::expected<ZipArchive, ZipError> ZipArchive::open(const std::filesystem::path& path) {
  auto opened = kvr_core::file::open_regular(path);
  if (!opened) return fail(ZipError::io(opened.error()));
  return parse(std::move(opened->file), opened->size);
}

std::expected<ZipArchive, ZipError> ZipArchive::parse(File file, std::uint64_t size) {
  auto dir = KVR_TRY(find_directory(file.fd(), size));
  std::uint64_t dir_end = 0;
  // Must come before read_at, which allocates dir.size bytes: this check keeps that number within
  // the file's size.
  if (add_overflows(dir.offset, dir.size, dir_end) || dir_end > dir.limit) {
    return corrupt("central directory out of range");
  }
  // Bounds the reservation in parse_entries. A directory of 460 bytes has room for at most 10
  // records of 46 bytes, so a count of 11 is refused.
  if (dir.count > dir.size / CENTRAL_SIZE) {
    return corrupt("central directory too short for its entry count");
  }
  auto bytes = KVR_TRY(read_at(file.fd(), dir.offset, dir.size));
  auto entries = KVR_TRY(parse_entries(bytes, dir.count));
  return ZipArchive(std::move(file), size, std::move(entries));
}

// Returns the uncompressed length. On failure the sink may already hold part or all of the data,
// since a short size or wrong CRC shows only at the end; the caller has to discard it.
std::expected<std::uint64_t, ZipError> ZipArchive::copy_entry(std::size_t index,
                                                              ByteWriter& sink) const {
  if (index >= entries_.size()) return corrupt("entry index out of range");
  const ZipEntry& entry = entries_[index];
  std::uint64_t header_end = 0;
  if (add_overflows(entry.local_header_offset, LOCAL_SIZE, header_end) || header_end > size_) {
    return corrupt(fmt::format("local header missing for {}", entry.name));
  }
  std::array<std::uint8_t, LOCAL_SIZE> header{};
  KVR_TRY(read_exact_at(file_.fd(), header, entry.local_header_offset));
  if (le::get32(header, 0) != LOCAL_SIGNATURE) {
    return corrupt(fmt::format("local header missing for {}", entry.name));
  }
  // The lengths come from the local header because its extra field can differ from the one in the
  // directory. With the header at 1,000, a 5-byte name and a 20-byte extra field, the data starts
  // at 1,055. The compressed size is the directory's.
  std::uint64_t data_start = header_end + le::get16(header, 26) + le::get16(header, 28);
  std::uint64_t data_end = 0;
  if (add_overflows(data_start, entry.compressed_size, data_end) || data_end > size_) {
    return corrupt(fmt::format("truncated data for {}", entry.name));
  }
  RangeReader range(file_.fd(), data_start, data_end);
  EntryCheck check(entry, sink);
  switch (entry.method) {
    case 0:
      return copy_stored(range, check);
    case 8:
      return copy_deflated(range, check, entry.name);
    default:
      return fail({ZipError::UnsupportedMethod{entry.name, entry.method}});
  }
}

// The size limit is tested on the declared size, and it holds for the real data too because
// EntryCheck stops the copy there. An index out of range skips the block below and is reported by
// copy_entry.
std::expected<Bytes, ZipError> ZipArchive::read(std::size_t index) const {
  VectorWriter sink;
  if (index < entries_.size()) {
    const ZipEntry& entry = entries_[index];
    if (entry.uncompressed_size > MAX_IN_MEMORY_ENTRY) {
      return fail(
          {ZipError::TooLarge{fmt::format("{} is too large to load into memory", entry.name)}});
    }
    // Reserve no more than the data could hold, so that a lying size costs no memory.
    std::uint64_t stored = std::min(entry.compressed_size, size_);
    // A deflated entry with 100 stored bytes that claims 1 GiB reserves 103,200 bytes.
    std::uint64_t ceiling = entry.method == 8 ? stored * MAX_DEFLATE_RATIO : stored;
    sink.bytes.reserve(static_cast<std::size_t>(std::min(entry.uncompressed_size, ceiling)));
  }
  KVR_TRY(copy_entry(index, sink));
  return std::move(sink.bytes);
}

// Both slashes count as separators, since extract_entry turns backslashes into slashes. Only a
// whole component `..` is refused: `a/../b` fails at its second component, while `a..b` passes.
bool safe_entry_name(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() > 1 && name[1] == ':') return false;
  // A C string ends at its first NUL, so the name used on disk would be shorter than the one
  // checked here.
  if (name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = name.find_first_of("/\\", start);
    if (name.substr(start, end == std::string_view::npos ? end : end - start) == "..") {
      return false;
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Creates the folder and the entry's parent folders as needed and returns the path of the result.
// The name is checked before anything is created.
std::expected<std::filesystem::path, ZipError> extract_entry(const ZipArchive& archive,
                                                             std::size_t index,
                                                             const std::filesystem::path& folder) {
  if (index >= archive.entries().size()) return corrupt("entry index out of range");
  const std::string& name = archive.entries()[index].name;
  if (!safe_entry_name(name)) return fail({ZipError::UnsafeName{name}});
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::filesystem::path target = folder / relative;

  // Without a slash, npos + 1 wraps to 0 and `last` is the whole name. `a/b.txt` splits into the
  // folder `a` and the file `b.txt`; `a/b/` leaves `last` empty, so the whole name is folders.
  const std::size_t slash = relative.rfind('/');
  std::string last = relative.substr(slash + 1);
  bool is_folder = last.empty() || last == ".";
  const std::string_view folders =
      is_folder ? std::string_view(relative)
                : std::string_view(relative).substr(0, slash == std::string::npos ? 0 : slash);

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(ZipError::io(error));
  // Folders are entered from this descriptor and the file is created relative to the last of them;
  // `target` is only returned, never opened.
  auto root = File::open(folder, O_RDONLY | O_DIRECTORY);
  if (!root) return fail(ZipError::io(root.error()));
  auto dir = kvr_core::file::enter_folders(*root, folders);
  if (!dir) return fail(ZipError::io(dir.error()));
  if (is_folder) return target;

  // O_EXCL makes an existing file an error instead of overwriting it. It also means that the
  // removal below concerns a file this call has created.
  auto created = File::open_at(*dir, last, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!created) return fail(ZipError::io(created.error()));
  File file = std::move(*created);
  FdWriter sink(file.fd());
  auto copied = archive.copy_entry(index, sink);
  std::expected<void, ZipError> done;
  if (!copied) {
    done = std::unexpected(copied.error());
  } else if (auto flushed = kvr_core::file::flush(file); !flushed) {
    done = fail(ZipError::io(flushed.error()));
  }
  if (!done) {
    // A failed copy leaves no partial file under the entry's name, but folders created on the way
    // stay.
    file.close();
    ::unlinkat(dir->fd(), last.c_str(), 0);
    return std::unexpected(done.error());
  }
  return target;
}

}  // namespace kvr_zip
