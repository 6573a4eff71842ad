/*
 * Writes archives with ZipWriter and checks them in two ways: by reading them back through
 * ZipArchive, and by looking at raw fields at computed offsets, so that a mistake shared by writer
 * and reader still shows. A writer takes over its file, then takes entries through add_entry;
 * finish uses it up and gives the file back to be flushed. Lowered ZipLimits bring out the ZIP64
 * forms in archives of a few kilobytes. After a failed copy the tests also check that the same
 * writer refuses to go on.
 */
#include "kvr_zip/writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <span>

#include "kvr_test/testdata.hpp"
#include "kvr_zip/reader.hpp"
#include "le.hpp"
#include "zip_fixture.hpp"

namespace kvr_zip {
namespace {

using kvr_core::file::File;

using namespace fixture;
namespace fs = std::filesystem;

std::uint64_t get(const Bytes& bytes, std::size_t at, int width) {
  return le::get(bytes, at, width);
}

// `hint` is the size announced to add_entry, and it need not match the content. It decides the
// form of the local header, so tests set it apart from the real size.
struct Input {
  std::string name;
  Bytes content;
  std::uint64_t hint = 0;
};

// Gives `fail_after` chunks, then fails; an interruption comes before every chunk.
class FlakyReader final : public ByteReader {
 public:
  explicit FlakyReader(int fail_after) : left_(fail_after) {}
  // With fail_after 3, calls 2, 4 and 6 give 100 bytes each, the odd calls are interrupted, and
  // call 8 fails. The buffer must have room for at least 100 bytes.
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override {
    interrupt_ = !interrupt_;
    if (interrupt_) return std::unexpected(std::make_error_code(std::errc::interrupted));
    if (left_-- == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    std::fill(buffer.begin(), buffer.begin() + 100, 'x');
    return 100;
  }

 private:
  int left_;
  bool interrupt_ = false;
};

class WriterTest : public ::testing::Test {
 protected:
  fs::path path() const { return dir_.path() / "out.zip"; }

  // Truncates the file, so a later writer in the same test starts from an empty archive at the
  // same path.
  ZipWriter writer(ZipLimits limits = {}) {
    auto file = File::open(path(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_TRUE(file);
    auto made = ZipWriter::create(std::move(*file), limits);
    EXPECT_TRUE(made) << made.error().message();
    return std::move(*made);
  }

  // Writes the inputs, checks what add_entry reported, and gives the archive's bytes.
  Bytes write(const std::vector<Input>& inputs, ZipLimits limits = {}) {
    ZipWriter zip = writer(limits);
    for (const Input& in : inputs) {
      SpanReader source(in.content);
      auto sizes = zip.add_entry(in.name, source, in.hint);
      EXPECT_TRUE(sizes) << sizes.error().message();
      EXPECT_EQ(sizes->uncompressed_size, in.content.size());
      EXPECT_EQ(sizes->crc32, crc_of(in.content));
    }
    // finish is called on an rvalue because it ends the writer's use; the file it returns is what
    // can be flushed.
    auto file = std::move(zip).finish();
    EXPECT_TRUE(file) << file.error().message();
    EXPECT_TRUE(file->flush());
    return read_file(path());
  }

  // Reads the archive back with the reader and compares every entry.
  void expect_reads_back(const std::vector<Input>& inputs) {
    auto archive = ZipArchive::open(path());
    ASSERT_TRUE(archive) << archive.error().message();
    ASSERT_EQ(archive->entries().size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(archive->entries()[i].name, inputs[i].name);
      // Deflate is expected for all entries, even for noise and empty content.
      EXPECT_EQ(archive->entries()[i].method, 8);
      auto bytes = archive->read(i);
      ASSERT_TRUE(bytes) << bytes.error().message();
      EXPECT_EQ(*bytes, inputs[i].content) << inputs[i].name;
    }
  }

  kvr_test::TempDir dir_;
};

TEST_F(WriterTest, WritesEntriesThatReadBack) {
  const std::vector<Input> inputs = {{"tree.db", lines(30000)},
                                     {"media/photo.jpg", noise(150000)},
                                     {"empty", {}},
                                     {"media/caf\xC3\xA9.txt", bytes_of("hello")}};
  // The hints are left at 0, far below the real sizes, which is allowed while the data fits the
  // 32-bit fields.
  write(inputs);
  expect_reads_back(inputs);
}

TEST_F(WriterTest, LaysOutHeadersAndDirectory) {
  Bytes bytes = write({{"a.txt", bytes_of("hello")}, {"\xC3\xA9t\xC3\xA9.txt", bytes_of("hello")}});
  auto archive = ZipArchive::open(path());
  ASSERT_TRUE(archive);
  // Without a comment the end record is the last 22 bytes. The directory's offset is at 16 in it,
  // so 6 bytes before the end of the file.
  std::size_t dir = get(bytes, bytes.size() - 6, 4);
  EXPECT_EQ(get(bytes, bytes.size() - 22, 4), 0x06054b50u);
  EXPECT_EQ(get(bytes, bytes.size() - 10, 4), bytes.size() - 22 - dir);  // directory size
  for (std::size_t i = 0; i < 2; ++i) {
    const ZipEntry& entry = archive->entries()[i];
    std::size_t local = entry.local_header_offset;
    // Bit 11 marks a name as UTF-8 and is expected only for the name that is not plain ASCII.
    std::uint64_t flags = i == 0 ? 0 : 0x0800;
    EXPECT_EQ(get(bytes, local, 4), 0x04034b50u);
    EXPECT_EQ(get(bytes, local + 4, 2), 20u);
    EXPECT_EQ(get(bytes, local + 6, 2), flags);
    EXPECT_EQ(get(bytes, local + 8, 2), 8u);
    // Time and date are read as one value, with the date in the upper half: (2024 - 1980) << 9 | 1
    // << 5 | 1 = 0x5821.
    EXPECT_EQ(get(bytes, local + 10, 4), 0x58210000u);  // 1 January 2024, 00:00:00
    // The CRC and the sizes stand in the local header itself, and flag bit 3 is clear, so no data
    // descriptor follows the data.
    EXPECT_EQ(get(bytes, local + 14, 4), 0x3610a686u);
    EXPECT_EQ(get(bytes, local + 18, 4), entry.compressed_size);
    EXPECT_EQ(get(bytes, local + 22, 4), 5u);
    EXPECT_EQ(get(bytes, local + 28, 2), 0u);
    std::size_t record = dir;
    // A directory record is 46 bytes plus the name when it has no extra field or comment: 46 + 5 =
    // 51 for a.txt.
    if (i == 1) record += 46 + archive->entries()[0].name.size();
    EXPECT_EQ(get(bytes, record, 4), 0x02014b50u);
    EXPECT_EQ(get(bytes, record + 4, 4), 0x00140314u);  // made by Unix, 20; needed: 20
    EXPECT_EQ(get(bytes, record + 8, 2), flags);
    EXPECT_EQ(get(bytes, record + 12, 4), 0x58210000u);
    EXPECT_EQ(get(bytes, record + 30, 2), 0u);
    // The upper half holds the Unix mode: 0x8000 for a regular file plus 0x1A4, which is 0644 in
    // octal.
    EXPECT_EQ(get(bytes, record + 38, 4), 0x81A40000u);  // a regular file, mode 0644
  }
}

TEST_F(WriterTest, WritesTheEmptyDeflateStreamForAnEmptySource) {
  ZipWriter zip = writer();
  SpanReader source({});
  auto sizes = zip.add_entry("empty", source, 0);
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->crc32, 0u);
  EXPECT_EQ(sizes->uncompressed_size, 0u);
  // A final block with fixed codes needs 3 header bits and the 7-bit end code: 10 bits, so 2
  // bytes.
  EXPECT_EQ(sizes->compressed_size, 2u);
}

TEST_F(WriterTest, WritesZip64HeadersForLargeHints) {
  Bytes bytes = write({{"big.db", bytes_of("hello"), 0xE0000000}});
  EXPECT_EQ(get(bytes, 4, 2), 45u);
  // One 8-byte read covers both 32-bit size fields, which must both hold the ZIP64 marker.
  EXPECT_EQ(get(bytes, 18, 8), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(get(bytes, 28, 2), 20u);
  // The extra field starts after the 30-byte header and the 6 letters of "big.db". Its 4-byte
  // block header is followed by the uncompressed size at 40 and the compressed size at 48, so the
  // data starts at 56.
  EXPECT_EQ(get(bytes, 36, 4), 0x00100001u);  // id 1, 16 bytes
  EXPECT_EQ(get(bytes, 40, 8), 5u);
  std::uint64_t compressed = get(bytes, 48, 8);
  std::size_t dir = 56 + compressed;
  EXPECT_EQ(get(bytes, dir + 4, 2), 0x0314u);  // small values need no ZIP64 in the directory
  EXPECT_EQ(get(bytes, dir + 30, 2), 0u);
  expect_reads_back({{"big.db", bytes_of("hello")}});

  // One below the hint above, and the header keeps its short form: the switch comes before 4 GiB,
  // which leaves room for data that outgrows its hint.
  write({{"below", bytes_of("x"), 0xDFFFFFFF}});
  EXPECT_EQ(get(read_file(path()), 4, 2), 20u);
}

TEST_F(WriterTest, WritesZip64ValuesAtAndAboveTheLimits) {
  // Lowered limits put every ZIP64 form into a small archive.
  const ZipLimits limits{1000, 3};
  // "small" stays under both limits, "large" passes the size limit in hint and content, and "late"
  // is small but starts after 3000 bytes of noise, so only its offset is too large. Three entries
  // just reach the count limit.
  const std::vector<Input> inputs = {
      {"small", bytes_of("hello")}, {"large", noise(3000), 5000}, {"late", bytes_of("hello")}};
  Bytes bytes = write(inputs, limits);
  expect_reads_back(inputs);
  EXPECT_EQ(get(bytes, 4, 2), 20u);
  EXPECT_EQ(get(bytes, bytes.size() - 22 - 20, 4), 0x07064b50u);
  EXPECT_EQ(get(bytes, bytes.size() - 6, 4), 0xFFFFFFFFu);  // the directory's offset
  EXPECT_EQ(get(bytes, bytes.size() - 14, 2), 0xFFFFu);
  // The directory record of "large" carries both sizes in its ZIP64 field, "late" its offset.
  auto archive = ZipArchive::open(path());
  // Going back from the end: 22 bytes of end record, 20 of locator, 56 of ZIP64 end record, whose
  // offset 48 holds the directory's offset. Adding 46 + 5 skips the record of "small".
  std::size_t large = get(bytes, bytes.size() - 22 - 20 - 56 + 48, 8) + 46 + 5;
  EXPECT_EQ(get(bytes, large + 4, 2), 0x032Du);  // made by Unix, 4.5
  EXPECT_EQ(get(bytes, large + 20, 8), 0xFFFFFFFFFFFFFFFFu);
  EXPECT_EQ(get(bytes, large + 30, 2), 20u);
  EXPECT_EQ(get(bytes, large + 46 + 5, 4), 0x00100001u);
  EXPECT_EQ(get(bytes, large + 46 + 5 + 4, 8), 3000u);
  std::size_t late = large + 46 + 5 + 20;
  // A 4-byte block header and one 8-byte offset: the sizes of "late" fit their 32-bit fields and
  // must not be repeated here.
  EXPECT_EQ(get(bytes, late + 30, 2), 12u);
  EXPECT_EQ(get(bytes, late + 46 + 4 + 4, 8), archive->entries()[2].local_header_offset);
}

TEST_F(WriterTest, RefusesAnEntryThatOutgrowsItsForm) {
  ZipWriter zip = writer({1000, 0xFFFF});
  Bytes big = noise(5000);
  SpanReader source(big);
  // The hint of 10 chose a local header without room for 64-bit sizes, and 5000 bytes then pass
  // the limit of 1000. The message speaks of 4 GiB whatever limit is set.
  EXPECT_EQ(zip.add_entry("big.bin", source, 10).error().message(),
            "too large for a ZIP archive: big.bin grew to 4 GiB or more while it was being added");
  Bytes x = bytes_of("x");
  SpanReader small(x);
  EXPECT_EQ(zip.add_entry("next", small, 1).error().message(),
            "corrupt archive: an earlier entry could not be written");
  // finish must fail too, or an archive with a half-written entry would look complete.
  EXPECT_EQ(std::move(zip).finish().error().message(),
            "corrupt archive: an entry could not be written");
}

TEST_F(WriterTest, LimitsNameLength) {
  ZipWriter zip = writer();
  Bytes x = bytes_of("x");
  SpanReader source(x);
  // Name lengths are 16-bit fields, so 0xFFFF is the longest that fits and one more must be
  // refused.
  EXPECT_TRUE(zip.add_entry(std::string(0xFFFF, 'n'), source, 1));
  auto refused = zip.add_entry(std::string(0x10000, 'n'), source, 1);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is<ZipError::TooLarge>());
  // The message holds all 65536 letters, so only its ends are compared: 29 + 12 characters of text
  // and the first three letters.
  EXPECT_EQ(refused.error().message().substr(0, 44),
            "too large for a ZIP archive: the name of nnn");
  EXPECT_TRUE(refused.error().message().ends_with("n is too long"));
}

TEST_F(WriterTest, WritesZip64EndRecordsFromTheCountLimit) {
  // 65535 is 0xFFFF, which in the end record means "see the ZIP64 record", so 65534 is the largest
  // count that can be stored plainly.
  for (std::size_t count : {65534u, 65535u}) {
    ZipWriter zip = writer();
    for (std::size_t i = 0; i < count; ++i) {
      SpanReader source({});
      ASSERT_TRUE(zip.add_entry(std::to_string(i), source, 0));
    }
    ASSERT_TRUE(std::move(zip).finish()->flush());
    Bytes bytes = read_file(path());
    bool zip64 = count == 65535;
    EXPECT_EQ(get(bytes, bytes.size() - 22 - 20, 4) == 0x07064b50u, zip64) << count;
    EXPECT_EQ(get(bytes, bytes.size() - 12, 2), zip64 ? 0xFFFFu : count);
    EXPECT_EQ(get(bytes, bytes.size() - 14, 2), zip64 ? 0xFFFFu : count);
    auto archive = ZipArchive::open(path());
    ASSERT_TRUE(archive) << archive.error().message();
    EXPECT_EQ(archive->entries().size(), count);
    EXPECT_EQ(archive->entries().back().name, std::to_string(count - 1));
  }
}

TEST_F(WriterTest, StoresOffsetsFromWhereTheArchiveStarts) {
  auto file = File::open(path(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_TRUE(file);
  Bytes prefix(100, 'p');
  // Writing through the descriptor leaves the file position at 100, where the writer then starts.
  ASSERT_TRUE(FdWriter(file->fd()).write(prefix));
  auto zip = ZipWriter::create(std::move(*file));
  ASSERT_TRUE(zip);
  Bytes text = lines(100);
  SpanReader source(text);
  ASSERT_TRUE(zip->add_entry("a.txt", source, text.size()));
  ASSERT_TRUE(std::move(*zip).finish()->flush());
  Bytes bytes = read_file(path());
  // With the prefix cut off, the archive reads back only if its offsets were counted from its own
  // start and not from the start of the file.
  write_file(path(), Bytes(bytes.begin() + 100, bytes.end()));
  expect_reads_back({{"a.txt", text}});
}

TEST_F(WriterTest, ReportsInputOutputFailures) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  File read_end(pipe_ends[0]);
  // A pipe has no position, so create already fails when it asks where the archive starts.
  EXPECT_EQ(ZipWriter::create(File(pipe_ends[1])).error().message(), "io: Illegal seek");

  ZipWriter zip = writer();
  FlakyReader flaky(3);
  auto failed = zip.add_entry("flaky", flaky, 0);
  ASSERT_FALSE(failed);
  // The interruptions before this error must have been retried, or the message would tell of the
  // first of them.
  EXPECT_EQ(failed.error().message(), "io: Input/output error");
  Bytes x = bytes_of("x");
  SpanReader source(x);
  EXPECT_FALSE(zip.add_entry("next", source, 1));
}

}  // namespace
}  // namespace kvr_zip
