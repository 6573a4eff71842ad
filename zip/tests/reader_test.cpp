/*
 * Builds small archives in memory with the fixture's helpers, damages some of them, and checks
 * what ZipArchive and extract_entry make of them. A test saves its bytes into a temporary folder,
 * opens the file, and compares entries, contents or the exact error text. Damage to the directory
 * has to show when the archive is opened, while damage to an entry must leave opening intact and
 * show only when that entry is copied. The extraction tests add a target folder beside the archive
 * and look at the disk afterwards, to see what was or was not written.
 */
#include "kvr_zip/reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "kvr_test/testdata.hpp"
#include "zip_fixture.hpp"

namespace kvr_zip {
namespace {

using kvr_core::file::File;

using namespace fixture;
namespace fs = std::filesystem;

class ReaderTest : public ::testing::Test {
 protected:
  fs::path save(const Bytes& bytes, const std::string& name = "test.zip") {
    fs::path path = dir_.path() / name;
    write_file(path, bytes);
    return path;
  }
  // Goes through a real file, since ZipArchive reads entry data from disk after opening. The name
  // is the same on every call, so a second call in one test writes over the file of an archive
  // opened earlier.
  std::expected<ZipArchive, ZipError> open(const Bytes& bytes) {
    return ZipArchive::open(save(bytes));
  }

  kvr_test::TempDir dir_;
};

TEST_F(ReaderTest, ReadsStoredAndDeflatedEntriesAcrossManyChunks) {
  // Text that compresses well and noise that hardly does take the inflater through very different
  // ratios of input to output.
  Bytes text = lines(20000);  // about 600 KB
  Bytes random = noise(200000);
  auto archive = open(build({stored("a.txt", text), deflated("dir/b.txt", text),
                             deflated("random.bin", random), stored("empty", {})})
                          .bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->entries().size(), 4u);
  EXPECT_EQ(archive->entries()[1].name, "dir/b.txt");
  EXPECT_EQ(archive->entries()[1].method, 8);
  EXPECT_EQ(archive->entries()[1].uncompressed_size, text.size());
  // An expected compares equal to a plain value only when it holds one, so these lines check
  // success and content together.
  EXPECT_EQ(archive->read(0), text);
  EXPECT_EQ(archive->read(1), text);
  EXPECT_EQ(archive->read(2), random);
  EXPECT_EQ(archive->read(3), Bytes{});
  VectorWriter sink;
  EXPECT_EQ(archive->copy_entry(1, sink), text.size());
  EXPECT_EQ(sink.bytes, text);
}

TEST_F(ReaderTest, FindsTheEndRecord) {
  // The end record takes 22 bytes without a comment, so 21 bytes cannot hold one. The noise below
  // is long enough and has to fail on the search for the signature instead.
  EXPECT_TRUE(open(Bytes(21, 0)).error().is<ZipError::NotZip>());
  EXPECT_EQ(open(noise(5000)).error().message(),
            "not a ZIP archive (missing end-of-central-directory)");
  auto empty = open(build({}).bytes);
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE(empty->entries().empty());

  // A comment that itself holds an end record: the last signature in the file wins.
  Bytes comment = build({}).bytes;
  // The outer archive has one entry and the one inside its comment has none, so an empty list
  // shows which end record was used.
  auto fooled = open(build({stored("a.txt", bytes_of("hello"))}, false, comment).bytes);
  ASSERT_TRUE(fooled) << fooled.error().message();
  EXPECT_TRUE(fooled->entries().empty());

  // A comment of the greatest length still leaves the end record in the searched tail.
  Bytes longest(0xFFFF, 'c');
  // The record then starts 22 + 65535 = 65557 bytes before the end of the file, the farthest back
  // a reader has to look.
  auto commented = open(build({stored("a.txt", bytes_of("hello"))}, false, longest).bytes);
  ASSERT_TRUE(commented) << commented.error().message();
  EXPECT_EQ(commented->entries().size(), 1u);
}

TEST_F(ReaderTest, ReadsZip64Fields) {
  RawEntry entry = stored("big.txt", bytes_of("hello world"));
  // 0xFFFFFFFF in a 32-bit field means that the real value is in the ZIP64 extra block.
  entry.usize32 = entry.csize32 = entry.offset32 = 0xFFFFFFFF;
  Bytes other;  // an unrelated extra block before the ZIP64 one is skipped
  // Id, data size 1 and one data byte: the reader must step over 4 + 1 = 5 bytes to reach the next
  // block.
  put16(other, 0x5455);
  put16(other, 1);
  other.push_back(0);
  entry.central_extra = other;
  // The order is fixed: uncompressed size, compressed size, offset. "hello world" has 11 bytes and
  // is stored, so both sizes are 11, and the only local header is at 0.
  Bytes zip64 = zip64_extra({11, 11, 0});
  entry.central_extra.insert(entry.central_extra.end(), zip64.begin(), zip64.end());
  auto archive = open(build({entry}, true).bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  ASSERT_EQ(archive->entries().size(), 1u);
  EXPECT_EQ(archive->entries()[0].uncompressed_size, 11u);
  EXPECT_EQ(archive->entries()[0].local_header_offset, 0u);
  EXPECT_EQ(text_of(*archive->read(0)), "hello world");
}

// One archive that must not open, with the whole message expected. The bytes come from a function,
// so a case builds its archive only when the loop reaches it.
struct OpenFailure {
  const char* what;
  std::function<Bytes()> make;
  std::string message;
};

// Gives the archive that most damage cases start from: "hello" stored as a.txt. An empty `change`
// has to be tested for, because calling an empty std::function throws. Both the name and the data
// have 5 bytes, which the offsets in the cases rely on.
Built one_entry(const std::function<void(RawEntry&)>& change = {}, bool zip64 = false) {
  RawEntry entry = stored("a.txt", bytes_of("hello"));
  if (change) change(entry);
  return build({entry}, zip64);
}

// Overwrites one field of a finished archive. `built` is a copy, so callers can pass their archive
// and compute `at` from its offsets in the same call.
Bytes patched(Built built, std::size_t at, std::uint64_t value, int width) {
  patch(built.bytes, at, value, width);
  return built.bytes;
}

TEST_F(ReaderTest, RefusesBrokenDirectories) {
  // Puts the ZIP64 marker in both size fields, so that the reader has to find the sizes in the
  // extra field, which the cases then leave out or damage.
  auto sizes_ff = [](RawEntry& e) { e.usize32 = e.csize32 = 0xFFFFFFFF; };
  const std::vector<OpenFailure> cases = {
      {"count 0xFFFF without ZIP64",
       [] {
         // Offset 10 of the end record is the total entry count. 0xFFFF there sends the reader to
         // a ZIP64 end record, and this archive has none.
         Built b = one_entry();
         return patched(b, b.end_offset + 10, 0xFFFF, 2);
       },
       "corrupt archive: too many entries or too large without a ZIP64 end record"},
      {"offset 0xFFFFFFFF without ZIP64",
       [] {
         // Offset 16 is the directory's offset, with the same kind of marker in 32 bits.
         Built b = one_entry();
         return patched(b, b.end_offset + 16, 0xFFFFFFFF, 4);
       },
       "corrupt archive: too many entries or too large without a ZIP64 end record"},
      {"ZIP64 locator past the end",
       [] {
         // The ZIP64 end record takes 56 bytes and must end where the locator starts or before.
         // Starting at locator - 55, it would end one byte too late.
         Built b = one_entry({}, true);
         return patched(b, b.locator_offset + 8, b.locator_offset - 55, 8);
       },
       "corrupt archive: ZIP64 end record out of range"},
      {"ZIP64 locator overflowing",
       [] {
         // Adding the record's 56 bytes to this offset wraps around to 45, so a range check made
         // on the plain sum would let it pass.
         Built b = one_entry({}, true);
         return patched(b, b.locator_offset + 8, ~0ull - 10, 8);
       },
       "corrupt archive: ZIP64 end record out of range"},
      {"ZIP64 locator at the wrong place",
       [] {
         // Offset 0 is in range but holds a local header, so here it is the signature that must be
         // refused.
         Built b = one_entry({}, true);
         return patched(b, b.locator_offset + 8, 0, 8);
       },
       "corrupt archive: ZIP64 end record missing"},
      {"directory past the end record",
       [] {
         // The directory's size is unchanged, so moving its start by one makes it end one byte
         // inside the end record.
         Built b = one_entry();
         return patched(b, b.end_offset + 16, b.dir_offset + 1, 4);
       },
       "corrupt archive: central directory out of range"},
      {"ZIP64 directory overflowing",
       [] {
         // The ZIP64 end record starts 56 bytes before the locator, and its offset 48 is the
         // directory's offset. Adding any size to the largest 64-bit value wraps around.
         Built b = one_entry({}, true);
         return patched(b, b.locator_offset - 56 + 48, ~0ull, 8);
       },
       "corrupt archive: central directory out of range"},
      {"10 entries in 100 bytes",
       [] {
         // The end record declares a 100-byte directory at offset 0 with 10 entries. A directory
         // record takes at least 46 bytes, so 10 of them need 460.
         Bytes bytes(100, 0);
         put32(bytes, 0x06054b50);
         for (int v : {0, 0, 10, 10}) put16(bytes, static_cast<std::uint16_t>(v));
         put32(bytes, 100);
         put32(bytes, 0);
         put16(bytes, 0);
         return bytes;
       },
       "corrupt archive: central directory too short for its entry count"},
      {"huge ZIP64 count",
       [] {
         // Offset 32 of the ZIP64 end record is the total entry count. The message shows that it
         // is held against the directory's size, not found wrong one record at a time.
         Built b = one_entry({}, true);
         return patched(b, b.locator_offset - 56 + 32, ~0ull, 8);
       },
       "corrupt archive: central directory too short for its entry count"},
      {"bad record signature",
       [] {
         Built b = one_entry();
         // The entry's name has not been read at this point, so the message can give only its
         // index.
         return patched(b, b.central[0], 0x12345678, 4);
       },
       "corrupt archive: central directory entry 0 missing"},
      {"name past the directory",
       [] {
         // Offset 28 is the name length. The directory has 46 + 5 = 51 bytes, too few for a name
         // of 200.
         Built b = one_entry();
         return patched(b, b.central[0] + 28, 200, 2);
       },
       "corrupt archive: truncated entry name"},
      {"extra field past the directory",
       [] {
         // Offset 30 is the length of the extra field. The name before it is intact, so the
         // message can give it.
         Built b = one_entry();
         return patched(b, b.central[0] + 30, 200, 2);
       },
       "corrupt archive: truncated central directory entry for a.txt"},
      {"no ZIP64 extra field", [=] { return one_entry(sizes_ff).bytes; },
       "corrupt archive: ZIP64 sizes missing for a.txt"},
      {"ZIP64 extra field of 3 bytes",
       [=] {
         return one_entry([&](RawEntry& e) {
                  sizes_ff(e);
                  // A block header takes 4 bytes, an id and a size; this field stops in the middle
                  // of the size.
                  e.central_extra = {1, 0, 0};
                })
             .bytes;
       },
       "corrupt archive: ZIP64 sizes missing for a.txt"},
      {"extra block running past the field",
       [=] {
         return one_entry([&](RawEntry& e) {
                  sizes_ff(e);
                  // The id is right, but the block claims 9 bytes and only 2 follow.
                  e.central_extra = {1, 0, 9, 0, 0, 0};
                })
             .bytes;
       },
       "corrupt archive: ZIP64 sizes missing for a.txt"},
      {"only other extra blocks",
       [=] {
         return one_entry([&](RawEntry& e) {
                  sizes_ff(e);
                  // A well-formed block of one byte with another id: the search must pass over it
                  // and reach the end of the field.
                  e.central_extra = {0x55, 0x54, 1, 0, 7};
                })
             .bytes;
       },
       "corrupt archive: ZIP64 sizes missing for a.txt"},
      {"ZIP64 block holding only the uncompressed size",
       [=] {
         return one_entry([&](RawEntry& e) {
                  sizes_ff(e);
                  // One 8-byte value where both marked sizes need one. The block is found, so the
                  // sizes are called incomplete, not missing.
                  e.central_extra = zip64_extra({5});
                })
             .bytes;
       },
       "corrupt archive: ZIP64 sizes incomplete for a.txt"},
  };
  // The assertion has to come before error(), which may be called only on an expected that holds
  // an error.
  for (const OpenFailure& c : cases) {
    auto archive = open(c.make());
    ASSERT_FALSE(archive) << c.what;
    EXPECT_EQ(archive.error().message(), c.message) << c.what;
  }
}

TEST_F(ReaderTest, ListsNamesAsText) {
  // Bytes that are not valid UTF-8 come out as U+FFFD, EF BF BD. E2 82 is a valid start of a
  // character and gives one replacement, but ED cannot be followed by A0, so ED, A0 and 80 are
  // replaced one by one. The literals with \xFF are split before "b" because b is a hex digit and
  // would be taken into the escape.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"caf\xC3\xA9.ged", "caf\xC3\xA9.ged"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82x", "\xEF\xBF\xBDx"},                            // cut short: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: three
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  std::vector<RawEntry> entries;
  for (const auto& [raw, shown] : names) entries.push_back(stored(raw, {}));
  auto archive = open(build(entries).bytes);
  ASSERT_TRUE(archive) << archive.error().message();
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(archive->entries()[i].name, names[i].second);
}

// One archive that opens but whose first entry cannot be copied, with the whole message expected.
struct CopyFailure {
  const char* what;
  std::function<Bytes()> make;
  std::string message;
};

TEST_F(ReaderTest, RefusesBrokenEntries) {
  const std::vector<CopyFailure> cases = {
      {"altered stored data",
       [] {
         Built b = one_entry();
         // The data starts after the 30-byte header and the 5-byte name, so this turns "hello"
         // into "jello". The size still fits, and only the CRC can tell.
         b.bytes[b.local[0] + 35] = 'j';
         return b.bytes;
       },
       "CRC mismatch for entry a.txt: expected 0x3610a686, got 0x4cd0f5e6"},
      {"declared size too small",
       [] { return one_entry([](RawEntry& e) { e.uncompressed_size = 4; }).bytes; },
       "size mismatch for entry a.txt"},
      {"declared size too large",
       [] { return one_entry([](RawEntry& e) { e.uncompressed_size = 6; }).bytes; },
       "size mismatch for entry a.txt"},
      {"bzip2", [] { return one_entry([](RawEntry& e) { e.method = 12; }).bytes; },
       "unsupported compression method 12 for entry a.txt"},
      {"local header signature",
       [] {
         Built b = one_entry();
         return patched(b, b.local[0], 0, 4);
       },
       "corrupt archive: local header missing for a.txt"},
      {"local header past the end",
       [] {
         Built b = one_entry();
         // Offset 42 of the directory record is the local header's offset. Only 10 bytes are left
         // there, and a local header needs 30.
         return patched(b, b.central[0] + 42, b.bytes.size() - 10, 4);
       },
       "corrupt archive: local header missing for a.txt"},
      {"data past the end",
       [] {
         Built b = one_entry();
         // Offset 20 is the compressed size, here far more than the whole archive holds.
         return patched(b, b.central[0] + 20, 100000, 4);
       },
       "corrupt archive: truncated data for a.txt"},
      {"local extra length past the end",
       [] {
         Built b = one_entry();
         // Offset 28 is the extra field's length in the local header. It has to count in finding
         // the data, since it may differ from the directory's; here it pushes the start beyond the
         // file.
         return patched(b, b.local[0] + 28, 0xFFFF, 2);
       },
       "corrupt archive: truncated data for a.txt"},
      {"damaged deflate data",
       [] {
         RawEntry e = deflated("a.txt", bytes_of("hello"));
         // The lowest three bits of 0xFF announce a final block of type 3, which deflate does not
         // define.
         e.data = {0xFF, 0xFF, 0xFF};
         return build({e}).bytes;
       },
       "corrupt archive: damaged data for a.txt: invalid block type"},
      {"deflate data cut short",
       [] {
         RawEntry e = deflated("a.txt", lines(1000));
         // What remains is sound but stops early, so it is the missing output that gives the entry
         // away, not the decoder.
         e.data.resize(e.data.size() / 2);
         return build({e}).bytes;
       },
       "size mismatch for entry a.txt"},
  };
  for (const CopyFailure& c : cases) {
    auto archive = open(c.make());
    // Opening must succeed, which shows that the damage is found by the copy and not by the
    // directory checks.
    ASSERT_TRUE(archive) << c.what << ": " << archive.error().message();
    VectorWriter sink;
    auto copied = archive->copy_entry(0, sink);
    ASSERT_FALSE(copied) << c.what;
    EXPECT_EQ(copied.error().message(), c.message) << c.what;
  }
}

TEST_F(ReaderTest, NeverWritesPastTheDeclaredSize) {
  Bytes text = lines(20000);
  const std::uint64_t declared = 100000;
  RawEntry entry = deflated("bomb.txt", text);
  // The stream unpacks to about 600 KB while the directory promises 100000 bytes.
  entry.uncompressed_size = declared;
  auto archive = open(build({entry}).bytes);
  ASSERT_TRUE(archive);
  VectorWriter sink;
  auto copied = archive->copy_entry(0, sink);
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().is<ZipError::SizeMismatch>());
  // The copy may stop at a chunk boundary before the declared size, so the test sets a bound and
  // then checks that what was written is the true beginning of the text.
  EXPECT_LE(sink.bytes.size(), declared);
  EXPECT_EQ(sink.bytes,
            Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sink.bytes.size())));
}

TEST_F(ReaderTest, ReadsAtMostOneGibibyteIntoMemory) {
  RawEntry exact = stored("exact.bin", bytes_of("hello"));
  // Only the declared size is large; the data remains five bytes, so the archive itself is tiny.
  exact.uncompressed_size = MAX_IN_MEMORY_ENTRY;
  RawEntry over = exact;
  over.name = "big.bin";
  over.uncompressed_size = MAX_IN_MEMORY_ENTRY + 1;
  auto archive = open(build({exact, over}).bytes);
  ASSERT_TRUE(archive);
  // Exactly 1 GiB passes the limit; these five bytes then fail the size check.
  EXPECT_EQ(archive->read(0).error().message(), "size mismatch for entry exact.bin");
  // This entry's size is wrong too, so the message also shows that the limit is checked before the
  // data is unpacked.
  EXPECT_EQ(archive->read(1).error().message(),
            "too large for a ZIP archive: big.bin is too large to load into memory");
}

TEST_F(ReaderTest, RefusesIndexesPastTheList) {
  auto archive = open(one_entry().bytes);
  ASSERT_TRUE(archive);
  VectorWriter sink;
  const std::string message = "corrupt archive: entry index out of range";
  // With one entry, 1 is the first index out of range. All three ways to an entry must refuse it
  // alike.
  EXPECT_EQ(archive->copy_entry(1, sink).error().message(), message);
  EXPECT_EQ(archive->read(1).error().message(), message);
  EXPECT_EQ(extract_entry(*archive, 1, dir_.path() / "out").error().message(), message);
}

TEST_F(ReaderTest, ReportsInputOutputFailures) {
  EXPECT_EQ(ZipArchive::open(dir_.path() / "missing.zip").error().message(),
            "io: No such file or directory");

  // The lambda replaces the whole entry with a longer one, so that cutting the file to 100 bytes
  // leaves the 35 bytes of local header and name but not all of the data.
  fs::path path = save(one_entry([](RawEntry& e) { e = deflated("a.txt", lines(5000)); }).bytes);
  auto archive = ZipArchive::open(path);
  ASSERT_TRUE(archive);
  // The file shrinks under the open archive.
  fs::resize_file(path, 100);
  VectorWriter sink;
  auto copied = archive->copy_entry(0, sink);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(), "io: unexpected end of file");
  // A file that ends early is not a failed system call, so there is no error code to pass on.
  EXPECT_FALSE(copied.error().get<ZipError::Io>()->code);

  // The size given is 1000 but the file now has 100 bytes, so parse has to run into the end.
  auto parsed = ZipArchive::parse(*File::open(path, O_RDONLY), 1000);
  EXPECT_EQ(parsed.error().message(), "io: unexpected end of file");
}

TEST(SafeEntryName, AcceptsOnlyNamesThatStayInsideTheFolder) {
  // Both slashes separate parts, and a part that is exactly ".." is refused even where the path
  // would stay inside, as in "a/..". Dots within a longer name are fine. The last name needs its
  // length of 3, or the string would end at the null byte and become "a".
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.txt", true},
      {"dir/sub/a.txt", true},
      {"dir\\sub\\a.txt", true},
      {"a//b", true},
      {"./a", true},
      {"a/./b", true},
      {"..a", true},
      {"a..", true},
      {"a/..b/c", true},
      {"...", true},
      {"a", true},
      {":", true},
      {"", false},
      {"/etc/passwd", false},
      {"\\a", false},
      {"\\\\server\\s", false},
      {"C:a", false},
      {"c:\\a", false},
      {"..", false},
      {"../a", false},
      {"a/../b", false},
      {"a\\..\\b", false},
      {"a/..", false},
      {"a\\..", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(safe_entry_name(name), safe) << name;
}

class ExtractTest : public ReaderTest {
 protected:
  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  ZipArchive archive(const std::vector<RawEntry>& entries) {
    auto opened = open(build(entries).bytes);
    EXPECT_TRUE(opened) << opened.error().message();
    return std::move(*opened);
  }
  // The folder is not created here, so extract_entry has to make it along with any subfolders.
  fs::path out() const { return dir_.path() / "out"; }
};

TEST_F(ExtractTest, WritesEntriesIntoSubfolders) {
  Bytes text = lines(3000);
  // Covers a name with backslashes, which must become folders, a subfolder, a name ending in a
  // slash, which stands for a folder, and a file directly in the target.
  ZipArchive zip = archive({deflated("dir\\sub\\a.txt", text), stored("b/c.txt", bytes_of("hello")),
                            stored("e/f/", {}), stored("top.txt", bytes_of("top"))});
  auto a = extract_entry(zip, 0, out());
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(*a, out() / "dir/sub/a.txt");
  EXPECT_EQ(read_file(out() / "dir" / "sub" / "a.txt"), text);
  EXPECT_EQ(extract_entry(zip, 1, out()), out() / "b/c.txt");
  EXPECT_EQ(read_file(out() / "b" / "c.txt"), bytes_of("hello"));
  // Paths are compared part by part, and a trailing slash counts, so the returned path must keep
  // it.
  EXPECT_EQ(extract_entry(zip, 2, out()), out() / "e/f/");
  EXPECT_TRUE(fs::is_directory(out() / "e" / "f"));
  EXPECT_EQ(extract_entry(zip, 3, out()), out() / "top.txt");
  EXPECT_EQ(read_file(out() / "top.txt"), bytes_of("top"));
}

TEST_F(ExtractTest, RefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "\\evil.txt",
                           "C:evil.txt", "..\\evil.txt"}) {
    ZipArchive zip = archive({stored(name, bytes_of("x"))});
    auto done = extract_entry(zip, 0, out());
    ASSERT_FALSE(done) << name;
    EXPECT_EQ(done.error().message(), std::string("unsafe entry name: ") + name);
  }
  // From the target folder, both "../evil.txt" and "a/../../evil.txt" lead to this path.
  EXPECT_FALSE(fs::exists(dir_.path() / "evil.txt"));
}

TEST_F(ExtractTest, NeverReplacesOrFollowsWhatIsThere) {
  fs::create_directories(out());
  fs::path outside = dir_.path() / "outside";
  fs::create_directories(outside);
  write_file(out() / "kept.txt", bytes_of("old"));
  write_file(outside / "victim.txt", bytes_of("old"));
  // Two ways out of the target folder: a link in place of the file itself, and below, a link in
  // place of a folder on the way to it.
  fs::create_symlink(outside / "victim.txt", out() / "link.txt");
  fs::create_directory_symlink(outside, out() / "linked");

  ZipArchive zip = archive(
      {stored("kept.txt", bytes_of("new")), stored("link.txt", bytes_of("new")),
       stored("linked/victim.txt", bytes_of("new")), stored("linked/fresh.txt", bytes_of("new"))});
  EXPECT_EQ(extract_entry(zip, 0, out()).error().message(), "io: File exists");
  EXPECT_FALSE(extract_entry(zip, 1, out()));
  EXPECT_FALSE(extract_entry(zip, 2, out()));
  // Nothing named fresh.txt exists, so refusing to replace files would not stop this one; the
  // linked folder itself has to be refused.
  EXPECT_FALSE(extract_entry(zip, 3, out()));
  EXPECT_EQ(read_file(out() / "kept.txt"), bytes_of("old"));
  // An error alone is not enough: the file behind the links must also be unchanged, since it could
  // have been emptied before the failure.
  EXPECT_EQ(read_file(outside / "victim.txt"), bytes_of("old"));
  EXPECT_FALSE(fs::exists(outside / "fresh.txt"));
}

TEST_F(ExtractTest, RemovesTheFileOfAFailedCopy) {
  RawEntry bad = stored("bad.txt", bytes_of("hello"));
  // Data and size are right, so the mismatch comes out only after all bytes have been copied, when
  // the file already exists and has to be removed.
  bad.crc ^= 1;
  ZipArchive zip = archive({bad});
  auto done = extract_entry(zip, 0, out());
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().is<ZipError::CrcMismatch>());
  EXPECT_FALSE(fs::exists(out() / "bad.txt"));
}

}  // namespace
}  // namespace kvr_zip
