// Runs the ZIP reader over arbitrary bytes: parse, list, and read every entry, checking that
// whatever is read matches its directory record. Seeds: fuzz/corpus/zip_reader.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "kvr_zip/reader.hpp"

namespace {

// Counts and drops the bytes, so that entries of any size are read without holding them.
class Discard final : public kvr_zip::ByteWriter {
 public:
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override {
    count += bytes.size();
    return {};
  }
  std::uint64_t count = 0;
};

// Decoded bytes allowed per input: entries may overlap, so a small input can name gigabytes.
constexpr std::uint64_t BUDGET = 32u << 20;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = ::memfd_create("zip", MFD_CLOEXEC);
  if (fd < 0) return 0;
  kvr_core::file::File file(fd);
  if (!kvr_zip::FdWriter(fd).write(std::span(data, size))) return 0;

  auto archive = kvr_zip::ZipArchive::parse(std::move(file), size);
  if (!archive) {
    check(!archive.error().message().empty());
    return 0;
  }
  const auto& entries = archive->entries();
  std::uint64_t budget = BUDGET;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const kvr_zip::ZipEntry& entry = entries[i];
    (void)kvr_zip::safe_entry_name(entry.name);
    if (entry.uncompressed_size > budget) continue;
    budget -= entry.uncompressed_size;
    if (i % 2 == 0) {
      auto bytes = archive->read(i);
      if (bytes)
        check(bytes->size() == entry.uncompressed_size);
      else
        check(!bytes.error().message().empty());
    } else {
      Discard sink;
      auto copied = archive->copy_entry(i, sink);
      if (copied) check(*copied == entry.uncompressed_size);
      check(sink.count <= entry.uncompressed_size);
    }
  }
  check(!archive->read(entries.size()));
  return 0;
}
