// The ZIP writer and reader against zlib's own deflate and inflate of the same bytes, and
// listing a large archive. Archives go to one scratch folder under the system's temporary
// folder, at most one archive of each kind at a time, and are removed when a benchmark ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kvr_zip/reader.hpp"
#include "kvr_zip/writer.hpp"

namespace {

using kvr_zip::Bytes;
namespace fs = std::filesystem;

constexpr std::size_t FILES = 1000;
// 200 MiB, or 209,715,200 bytes; over FILES files that is a mean of about 210 kB.
constexpr std::size_t TOTAL = 200u << 20;

// A scratch folder for this process, removed with everything in it at exit.
const fs::path& scratch() {
  struct Folder {
    // The process number keeps two runs at the same time from sharing, and removing, one folder.
    // This initializer runs before the constructor's body, which needs the path.
    fs::path path = fs::temp_directory_path() / ("kvr-bench-zip-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
      // Taking an error code keeps a failed removal from throwing out of the destructor.
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static Folder folder;
  return folder.path;
}

// GEDCOM-like records: names, dates and places drawn from small lists, as a tree holds them.
void append_text(Bytes& out, std::size_t size, std::mt19937& random) {
  static constexpr std::array given = {"John",      "Mary",    "Anna",       "Peter",
                                       "Elisabeth", "Johann",  "Margaretha", "Thomas",
                                       "Sarah",     "Wilhelm", "Maria"};
  static constexpr std::array surnames = {"Smith", "Miller", "Schmidt",  "Jensen",    "Dubois",
                                          "Rossi", "Novak",  "Kowalski", "Andersson", "Brown"};
  static constexpr std::array places = {"Boston, Suffolk, Massachusetts, USA", "Hamburg, Germany",
                                        "Lyon, Rhone, France", "Bergen, Norway", "Krakow, Poland"};
  static constexpr std::array months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string record;
  // Whole records are added until the size is reached or passed, so the last one may run over; the
  // resize below cuts it, perhaps in mid-line. A size of 0 adds nothing.
  for (unsigned id = 1; out.size() < size; ++id) {
    record = "0 @I" + std::to_string(random() % 100000) + "@ INDI\n1 NAME " +
             given[random() % given.size()] + " /" + surnames[random() % surnames.size()] +
             "/\n1 SEX " + (random() % 2 ? "M" : "F") + "\n1 BIRT\n2 DATE " +
             std::to_string(1 + random() % 28) + " " + months[random() % 12] + " " +
             std::to_string(1600 + random() % 400) + "\n2 PLAC " +
             places[random() % places.size()] + "\n1 FAMS @F" + std::to_string(id) + "@\n";
    out.insert(out.end(), record.begin(), record.end());
  }
  out.resize(size);
}

// Database-like pages: small fixed-layout rows, then zero fill to the page's end.
void append_pages(Bytes& out, std::size_t size, std::mt19937& random) {
  while (out.size() < size) {
    std::size_t page_end = out.size() + 4096;
    // A row is 24 bytes: four 4-byte numbers and an 8-byte name. The test lets 127 rows in, 3,048
    // bytes, and leaves 1,048 bytes of the 4,096 as zeros.
    while (out.size() + 24 < page_end - 1024) {
      for (int i = 0; i < 4; ++i) {
        std::uint32_t value = random() % 5000;
        // Low byte first. Values stay below 5,000, so the upper two bytes are zero: 4,999 is
        // written as 135, 19, 0, 0.
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
      }
      for (char c : std::string("Smith   ")) out.push_back(static_cast<std::uint8_t>(c));
    }
    out.resize(page_end, 0);
  }
  // Pages are made whole, so the last one is cut to the size asked for.
  out.resize(size);
}

// Already compressed media: photographs and scans.
void append_noise(Bytes& out, std::size_t size, std::mt19937& random) {
  while (out.size() < size) out.push_back(static_cast<std::uint8_t>(random()));
}

// 1,000 files of 200 MB in all: three in five text, one database pages, one media.
const std::vector<Bytes>& files() {
  // Built on the first call and kept until exit. The fixed seed gives the benchmarks of one run,
  // and later runs of the same program, the same contents.
  static const std::vector<Bytes> all = [] {
    std::mt19937 random(42);
    // A lognormal spread gives many small files and a few large ones, all weights above zero.
    std::lognormal_distribution<double> spread(0.0, 1.0);
    std::vector<double> weights(FILES);
    double sum = 0;
    for (double& w : weights) sum += (w = spread(random));
    std::vector<Bytes> out(FILES);
    for (std::size_t i = 0; i < FILES; ++i) {
      // Each file gets its weight's share of TOTAL, rounded down, so the sum falls short by up to
      // about one byte per file. That is why total_bytes() adds the real sizes.
      auto size = static_cast<std::size_t>(weights[i] / sum * TOTAL);
      out[i].reserve(size);
      // Indexes 3, 8, 13 and so on are pages, and 4, 9, 14 and so on noise. The split is by number
      // of files; by bytes it is only approximate, since sizes differ.
      switch (i % 5) {
        case 3:
          append_pages(out[i], size, random);
          break;
        case 4:
          append_noise(out[i], size, random);
          break;
        default:
          append_text(out[i], size, random);
          break;
      }
    }
    return out;
  }();
  return all;
}

std::int64_t total_bytes() {
  std::int64_t total = 0;
  for (const Bytes& f : files()) total += static_cast<std::int64_t>(f.size());
  return total;
}

std::string entry_name(std::size_t i) { return "media/file-" + std::to_string(i) + ".bin"; }

// Truncates any archive already at `path`, then adds the contents in order, so entry i holds
// contents[i]. A failed entry, finish or flush aborts, since timing a partial archive would mean
// nothing.
void write_archive(const fs::path& path, const std::vector<Bytes>& contents) {
  auto file = kvr_core::file::File::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  auto zip = kvr_zip::ZipWriter::create(std::move(*file));
  for (std::size_t i = 0; i < contents.size(); ++i) {
    kvr_zip::SpanReader source(contents[i]);
    if (!zip->add_entry(entry_name(i), source, contents[i].size())) std::abort();
  }
  // Finishing uses up the writer, so `zip` must not be used after this.
  auto done = std::move(*zip).finish();
  if (!done || !done->flush()) std::abort();
}

// Reports success for every write and keeps nothing, so that reading is timed without the cost of
// storing the output.
class Discard final : public kvr_zip::ByteWriter {
 public:
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
};

void BM_ZipWrite(benchmark::State& state) {
  // Builds the contents before the clock starts; otherwise the first round would include
  // generating them.
  files();
  fs::path path = scratch() / "write.zip";
  for (auto _ : state) {
    write_archive(path, files());
    // Reading the size and removing the archive stay out of the time, and each round starts
    // without an old file.
    state.PauseTiming();
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
    fs::remove(path);
    state.ResumeTiming();
  }
  // Rates count uncompressed bytes, here and in the other throughput benchmarks, so that they can
  // be compared directly.
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_ZlibDeflate(benchmark::State& state) {
  z_stream stream{};
  // Negative window bits give raw deflate with no zlib header or checksum, the form that ZIP
  // entries hold.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out;
  for (auto _ : state) {
    for (const Bytes& f : files()) {
      // Resetting one stream for each file reuses its tables instead of allocating them again.
      deflateReset(&stream);
      // The bound covers the worst case, so one Z_FINISH call completes the file. `out` keeps its
      // capacity from file to file.
      out.resize(deflateBound(&stream, f.size()));
      stream.next_in = const_cast<std::uint8_t*>(f.data());
      stream.avail_in = static_cast<uInt>(f.size());
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, Z_FINISH);
      benchmark::DoNotOptimize(out.data());
    }
  }
  deflateEnd(&stream);
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_ZipRead(benchmark::State& state) {
  fs::path path = scratch() / "read.zip";
  write_archive(path, files());
  for (auto _ : state) {
    // Opening is inside the loop, so each round pays for reading the archive's listing as well as
    // for unpacking every entry.
    auto archive = kvr_zip::ZipArchive::open(path);
    Discard sink;
    for (std::size_t i = 0; i < archive->entries().size(); ++i) {
      if (!archive->copy_entry(i, sink)) std::abort();
    }
  }
  fs::remove(path);
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_ZlibInflate(benchmark::State& state) {
  std::vector<Bytes> compressed;
  {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (const Bytes& f : files()) {
      deflateReset(&stream);
      Bytes out(deflateBound(&stream, f.size()));
      stream.next_in = const_cast<std::uint8_t*>(f.data());
      stream.avail_in = static_cast<uInt>(f.size());
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, Z_FINISH);
      // total_out starts from 0 at each reset, so it is this file's compressed length; the unused
      // part of the bound is dropped.
      out.resize(stream.total_out);
      compressed.push_back(std::move(out));
    }
    deflateEnd(&stream);
  }
  z_stream stream{};
  // Must match the raw form chosen above; with positive window bits inflate would look for a
  // header that isn't there.
  inflateInit2(&stream, -MAX_WBITS);
  Bytes out(64 * 1024);
  for (auto _ : state) {
    for (const Bytes& c : compressed) {
      inflateReset(&stream);
      stream.next_in = const_cast<std::uint8_t*>(c.data());
      stream.avail_in = static_cast<uInt>(c.size());
      int rc = Z_OK;
      // Z_OK means there is more to come, and the same 64 KiB buffer is filled again: a file of
      // 200,000 bytes takes four calls, the last giving 3,392 bytes. Z_STREAM_END or an error ends
      // the loop.
      while (rc == Z_OK) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        benchmark::DoNotOptimize(out.data());
      }
      if (rc != Z_STREAM_END) std::abort();
    }
  }
  inflateEnd(&stream);
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

// Times opening and listing only; no entry is unpacked, so no byte rate is set. The count is
// checked each round so that a short listing can't pass as a fast one.
void BM_ZipList10k(benchmark::State& state) {
  fs::path path = scratch() / "list.zip";
  std::vector<Bytes> small(10000, Bytes(100, 'x'));
  write_archive(path, small);
  for (auto _ : state) {
    auto archive = kvr_zip::ZipArchive::open(path);
    if (!archive || archive->entries().size() != small.size()) std::abort();
    benchmark::DoNotOptimize(archive->entries().data());
  }
  fs::remove(path);
}

// Each writer or reader has the same clock and minimum time as its zlib counterpart, which keeps
// the pairs comparable. Wall-clock time also counts waiting on the disk.
BENCHMARK(BM_ZipWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_ZipRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ZipList10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
