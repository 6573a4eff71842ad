// The one way to the network: every libcurl handle of the program is made here, so that all of
// them share the TLS settings (TLS 1.2 or later, the strong cipher suites and key-exchange
// groups), the system's certificate store, the environment's proxy and the time-outs.
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

using CURL = void;

namespace kivora_app::http {

struct HandleDeleter {
  void operator()(CURL* handle) const;
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

// How requests go out. The program uses the defaults; tests trust their own server through
// `ca_file`.
struct Settings {
  std::string ca_file{};  // a PEM file trusted in place of the system's store; empty: the system's
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds timeout{30'000};
};

// Sets up libcurl for the process; once, on the main thread, before any other thread starts.
void init();

// A new handle with the program's TLS settings, or null when libcurl refuses one of them.
Handle new_handle(const Settings& settings = {});

struct Response {
  long status = 0;
  std::string body;
};

// POSTs `body` as JSON to `url` with the extra header lines given ("Name: value"). Gives up
// within a moment when `cancel` becomes true. The failure is libcurl's sentence.
std::expected<Response, std::string> post_json(std::string_view url, std::string_view body,
                                               std::span<const std::string> headers,
                                               const Settings& settings,
                                               const std::atomic<bool>* cancel = nullptr);

// GETs `url` with the header lines given; otherwise as `post_json`.
std::expected<Response, std::string> get(std::string_view url, std::span<const std::string> headers,
                                         const Settings& settings,
                                         const std::atomic<bool>* cancel = nullptr);

}  // namespace kivora_app::http
