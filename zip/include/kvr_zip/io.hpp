// Byte sources and sinks of the ZIP reader and writer, over the files of kvr_core/file.hpp.
// Readers and writers report failures as std::error_code; a reader may report
// std::errc::interrupted, which means "ask again".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "kvr_core/file.hpp"

namespace kvr_zip {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills at most buffer.size() bytes; 0 means the end.
  virtual std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Writes all of `bytes` or fails.
  virtual std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) = 0;
};

// Reads bytes held in memory; they must outlive the reader.
class SpanReader final : public ByteReader {
 public:
  explicit SpanReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override;

 private:
  std::span<const std::uint8_t> rest_;
};

// Reads a file descriptor it does not own from its current position.
class FdReader final : public ByteReader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_;
};

// Collects the bytes in memory.
class VectorWriter final : public ByteWriter {
 public:
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override;
  Bytes bytes;
};

// Writes to a file descriptor it does not own, unbuffered.
class FdWriter final : public ByteWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override;

 private:
  int fd_;
};

// A file behind an 8 KiB write buffer. Dropping it flushes what is buffered (a failure then
// is lost: call flush() to see it) and closes the file.
class BufferedFile final : public ByteWriter {
 public:
  static constexpr std::size_t CAPACITY = 8 * 1024;

  explicit BufferedFile(kvr_core::file::File file);
  BufferedFile(BufferedFile&& other) noexcept = default;
  BufferedFile& operator=(BufferedFile&&) = delete;
  ~BufferedFile() override;

  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::error_code> flush();
  int fd() const { return file_.fd(); }
  // Flushes and hands the file over.
  std::expected<kvr_core::file::File, std::error_code> into_file() &&;

 private:
  kvr_core::file::File file_;
  Bytes buffer_;
};

}  // namespace kvr_zip
