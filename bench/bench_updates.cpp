// Checking the signature of a 100 MB update, in both of minisign's forms: over the BLAKE2b-512
// hash of the file (the default) and over the file itself (the legacy form); and a whole
// 100 MB update from a local server, from the check to the installed file.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base64_text.hpp"
#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/reply.hpp"
#include "fake_https_server.hpp"
#include "platform/minisign.hpp"
#include "updates/update_check.hpp"
#include "updates/updates.hpp"

namespace {

// 104,857,600 bytes. The install check and both throughput figures use the same constant, so they
// stay right if the size changes.
constexpr std::size_t DOWNLOAD_BYTES = 100u << 20;

// Encodes the whole file, comment lines included, not just the line with the key or signature. A
// file that can't be opened gives the encoding of no bytes, not an error, so call this only once
// signed_download has returned true.
std::string base64_of_file(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return kivora_app::test_calls::to_base64(text.str());
}

// A 100 MB program file in `scratch`, signed by the minisign program; false without minisign.
bool signed_download(const kvr_bench::Scratch& scratch, std::string& data, bool prehashed) {
  data.resize(DOWNLOAD_BYTES);
  // 131 is odd, so the low byte runs through all 256 values before it repeats: 0, 131, 6 (262 -
  // 256), and so on.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before minisign reads it.
  std::ofstream(scratch.path() / "kivora", std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
  const auto at = [&](const char* name) { return "'" + (scratch.path() / name).string() + "'"; };
  // -W makes a key without a password, so nothing has to be typed; && signs only if the key pair
  // was made. -l asks for the legacy form, over the file itself.
  const std::string script = "minisign -G -W -p " + at("k.pub") + " -s " + at("k.sec") +
                             " && minisign -S " + (prehashed ? "" : "-l ") + "-s " + at("k.sec") +
                             " -m " + at("kivora") + " -x " + at("sig");
  // The parentheses make the redirections cover both commands. The result is 0 only when both
  // succeed; a shell that can't find minisign returns another status, which gives false here.
  return std::system(("(" + script + ") </dev/null >/dev/null 2>&1").c_str()) == 0;
}

void VerifyDownload(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  std::string text;
  if (!signed_download(scratch, text, bench.range(0) != 0)) {
    bench.SkipWithError("minisign is missing");
    return;
  }
  // A view of the bytes in `text`, not a copy, so `text` must stay alive and unchanged through the
  // loop.
  const std::span data(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const std::string key = base64_of_file(scratch.path() / "k.pub");
  const std::string signature = base64_of_file(scratch.path() / "sig");
  for (auto _ : bench) {
    auto checked = kivora_app::minisign::verify(data, key, signature);
    if (!checked) bench.SkipWithError(checked.error().c_str());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * DOWNLOAD_BYTES));
}
// Argument 1 measures the prehashed form and 0 the legacy one; the name makes them show as
// prehashed:1 and prehashed:0.
BENCHMARK(VerifyDownload)->Arg(1)->Arg(0)->ArgName("prehashed")->Unit(benchmark::kMillisecond);

// Accepts every offer; shows nothing.
class Accepting final : public kivora_app::dialogs::MessageDialogs {
 public:
  void show(std::string_view, std::string_view message, kivora_app::dialogs::MessageKind) override {
    last = std::string(message);
  }
  // Answers at once, so an update goes from offer to installation with no one at the screen.
  kivora_app::Reply<bool> confirm(std::string_view, std::string_view,
                                  kivora_app::dialogs::MessageKind, std::string_view,
                                  std::string_view) override {
    return true;
  }
  std::string last;  // the last message shown: none unless the update failed
};

// The least an update needs from its application: no state, a title that can't be set, a count of
// emitted events and dialogs that agree to everything.
class BenchApp final : public kivora_app::AppHandle {
 public:
  kivora_app::AppState* state() override { return nullptr; }
  bool set_title(std::string_view, std::string_view) override { return false; }
  void emit(std::string_view, std::string_view) override { ++events; }
  kivora_app::dialogs::MessageDialogs* message_dialogs() override { return &dialogs; }
  Accepting dialogs;
  int events = 0;
};

void UpdateFromLocalServer(benchmark::State& bench) {
  using namespace kivora_app;
  kvr_bench::Scratch scratch;
  std::string data;
  if (!signed_download(scratch, data, true)) {
    bench.SkipWithError("minisign is missing");
    return;
  }
  http::init();
  test_http::FakeHttpsServer server;
  server.reply("/kivora", 200, data);
  // The offer names version 2.0.0 against the current 1.0.0. The configured version stays the same
  // between rounds, so the offer is still newer each time.
  server.reply("/latest.json", 200,
               R"({"version":"2.0.0","url":")" + server.origin() + R"(/kivora","signature":")" +
                   base64_of_file(scratch.path() / "sig") + R"("})");
  const auto program = scratch.path() / "bin" / "kivora";
  std::filesystem::create_directories(program.parent_path());
  // These 19 bytes stand in for the installed program. Their size differs from the download's, so
  // the size test in the loop can't pass before a first installation.
  std::ofstream(program) << "the running program";
  updates::Configuration configuration;
  configuration.endpoints = {server.origin() + "/latest.json"};
  configuration.public_key = base64_of_file(scratch.path() / "k.pub");
  configuration.http = server.settings();
  configuration.current_version = "1.0.0";
  configuration.installation = {program, {program.string()}, std::nullopt, {}};
  updates::configure(std::move(configuration));
  BenchApp app;
  for (auto _ : bench) {
    updates::check(app, false);
    // Cleared by hand after each round, so that the next check doesn't start with the flag set.
    updates::CHECKING = false;
    // A shown message counts as failure even if the size is right; without a message, a wrong size
    // is reported as "not installed".
    if (!app.dialogs.last.empty() || std::filesystem::file_size(program) != DOWNLOAD_BYTES) {
      bench.SkipWithError(app.dialogs.last.empty() ? "not installed" : app.dialogs.last.c_str());
      break;
    }
  }
  // The count runs over all rounds, so dividing gives the mean number of events per update.
  bench.counters["progress_events"] = app.events / static_cast<double>(bench.iterations());
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * DOWNLOAD_BYTES));
}
// Wall-clock time includes waiting for the server, which the CPU time of this thread would leave
// out.
BENCHMARK(UpdateFromLocalServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
