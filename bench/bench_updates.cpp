// Checking the signature of a 100 MB update, in both of minisign's forms: over the BLAKE2b-512
// hash of the file (the default) and over the file itself (the legacy form).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "big_tree.hpp"
#include "kivora_app/minisign.hpp"

namespace {

constexpr std::size_t DOWNLOAD_BYTES = 100u << 20;

std::string base64_of_file(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  const std::string bytes = text.str();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

void VerifyDownload(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  std::vector<unsigned char> data(DOWNLOAD_BYTES);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131);
  const auto file = scratch.path() / "kivora";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  const auto at = [&](const char* name) { return "'" + (scratch.path() / name).string() + "'"; };
  const std::string script = "minisign -G -W -p " + at("k.pub") + " -s " + at("k.sec") +
                             " && minisign -S " + (bench.range(0) ? "" : "-l ") + "-s " +
                             at("k.sec") + " -m " + at("kivora") + " -x " + at("sig");
  if (std::system(("(" + script + ") </dev/null >/dev/null 2>&1").c_str()) != 0) {
    bench.SkipWithError("minisign is missing");
    return;
  }
  const std::string key = base64_of_file(scratch.path() / "k.pub");
  const std::string signature = base64_of_file(scratch.path() / "sig");
  for (auto _ : bench) {
    auto checked = kivora_app::minisign::verify(data, key, signature);
    if (!checked) bench.SkipWithError(checked.error().c_str());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * DOWNLOAD_BYTES));
}
BENCHMARK(VerifyDownload)->Arg(1)->Arg(0)->ArgName("prehashed")->Unit(benchmark::kMillisecond);

}  // namespace
