// The one way to the network: every libcurl handle of the program is made here, so that all of
// them share the TLS settings (TLS 1.2 or later, the strong cipher suites and key-exchange
// groups), the system's certificate store, the environment's proxy and the time-outs.
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/reply.hpp"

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
Reply<Response> post_json(std::string_view url, std::string_view body,
                          std::span<const std::string> headers, const Settings& settings,
                          const std::atomic<bool>* cancel = nullptr);

// GETs `url` with the header lines given; otherwise as `post_json`.
Reply<Response> get(std::string_view url, std::span<const std::string> headers,
                    const Settings& settings, const std::atomic<bool>* cancel = nullptr);

// What is known of an answer once its headers have arrived.
struct Head {
  long status = 0;
  std::optional<std::string> content_length;  // the header's value, as sent
};

// GETs `url` and hands its body to `on_chunk` piece by piece as it arrives, with the head of the
// answer; `on_chunk` answers false to stop the transfer there. A transfer that keeps going has
// no overall time limit, only one on the time it may stall (`settings.timeout`).
Reply<Head> get_chunks(std::string_view url, std::span<const std::string> headers,
                       const Settings& settings,
                       const std::function<bool(const Head&, std::string_view)>& on_chunk,
                       const std::atomic<bool>* cancel = nullptr);

// The reason phrase of an HTTP status ("Not Found" for 404); empty for a status it does not know.
// HTTP/2 answers carry none, so the phrase comes from this table.
std::string_view reason_phrase(long status);

}  // namespace kivora_app::http
