// Usage events and crash reports against an endpoint that never answers: a local socket that
// takes connections and says nothing, so every request waits until it is given up.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "commands/app_handle.hpp"
#include "platform/http.hpp"
#include "telemetry/telemetry.hpp"

namespace {

using namespace kivora_app;

// Listens on 127.0.0.1 and never accepts: connections complete and then stall.
class SilentEndpoint {
 public:
  SilentEndpoint() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 64);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentEndpoint() { ::close(socket_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_;
  std::uint16_t port_ = 0;
};

const std::string DSN_KEY = "0123456789abcdef0123456789abcdef";

// `track` with consent while the sender is stuck on its first request: the queue fills and
// then drops, and the caller never waits.
void BM_TrackWithTheSenderStalled(benchmark::State& state) {
  http::init();
  SilentEndpoint endpoint;
  auto usage =
      telemetry::init_usage_reports("A-EU-0123456789", "https://" + endpoint.host() + "/e");
  telemetry::set_consents(true, false);
  HeadlessApp app(nullptr);
  for (auto _ : state)
    telemetry::track(app, "gedcom_exported", R"({"gedcom_version":"7.0","people":120})");
  telemetry::set_consents(false, false);
}
BENCHMARK(BM_TrackWithTheSenderStalled);

// Exit with events and a crash report queued for an endpoint that never answers.
void BM_ExitWithAnUnreachableEndpoint(benchmark::State& state) {
  http::init();
  SilentEndpoint endpoint;
  HeadlessApp app(nullptr);
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    {
      auto usage =
          telemetry::init_usage_reports("A-EU-0123456789", "https://" + endpoint.host() + "/e");
      auto crashes = telemetry::init_crash_reports("https://" + DSN_KEY + "@" + endpoint.host() +
                                                   "/4500000000000001");
      telemetry::set_consents(true, true);
      for (int i = 0; i < 10; ++i) telemetry::track(app, "tree_created", "{}");
      telemetry::report_ui_error("TypeError: x", std::nullopt);
      telemetry::flush();
    }
    telemetry::set_consents(false, false);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
}
BENCHMARK(BM_ExitWithAnUnreachableEndpoint)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
