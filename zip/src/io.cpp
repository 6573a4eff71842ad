#include "kvr_zip/io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "kvr_core/try.hpp"

namespace kvr_zip {

using kvr_core::file::File;
using kvr_core::file::last_error;

std::expected<std::size_t, std::error_code> SpanReader::read(std::span<std::uint8_t> buffer) {
  std::size_t n = std::min(buffer.size(), rest_.size());
  std::copy_n(rest_.begin(), n, buffer.begin());
  rest_ = rest_.subspan(n);
  return n;
}

std::expected<std::size_t, std::error_code> FdReader::read(std::span<std::uint8_t> buffer) {
  ssize_t n = ::read(fd_, buffer.data(), buffer.size());
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

std::expected<void, std::error_code> VectorWriter::write(std::span<const std::uint8_t> data) {
  bytes.insert(bytes.end(), data.begin(), data.end());
  return {};
}

std::expected<void, std::error_code> FdWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

BufferedFile::BufferedFile(File file) : file_(std::move(file)) { buffer_.reserve(CAPACITY); }

BufferedFile::~BufferedFile() {
  if (file_.is_open()) (void)flush();
}

std::expected<void, std::error_code> BufferedFile::write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > CAPACITY) {
    if (auto flushed = flush(); !flushed) return flushed;
  }
  // Large writes skip the buffer rather than being copied through it.
  if (bytes.size() >= CAPACITY) return FdWriter(file_.fd()).write(bytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<void, std::error_code> BufferedFile::flush() {
  auto written = FdWriter(file_.fd()).write(buffer_);
  // What was written stays written; a retry must not repeat it. On failure the buffer is
  // dropped as well, since the file's state after a failed write is unknown anyway.
  buffer_.clear();
  return written;
}

std::expected<File, std::error_code> BufferedFile::into_file() && {
  KVR_TRY(flush());
  return std::move(file_);
}

}  // namespace kvr_zip
