// A local HTTPS server for the tests of what the program sends: it listens on 127.0.0.1 with a
// certificate made for the test, which the requests trust through `http::Settings::ca_file`,
// and keeps every request it was sent. `stall` makes it take connections and never answer.
// It answers 200 with no body, or what `reply` set for the request's path.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/http.hpp"

namespace kivora_app::test_http {

struct Request {
  std::string target;  // "/path"
  // The lines after the request line, without the blank line that ends them.
  std::string headers;
  // No more bytes than the request's Content-Length declared; empty if it declared none.
  std::string body;
};

// One thread takes the connections and answers them one after another. The tests' side and that
// thread share the requests and replies under `mutex_`, while the stop flag and the connection
// count are atomic. Check `ok()` after construction: if a step failed, nothing is being served.
class FakeHttpsServer {
 public:
  explicit FakeHttpsServer(bool stall = false) : stall_(stall) {
    // An answer to a client that already hung up must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    const auto key = dir_.path() / "key.pem";
    cert_ = dir_.path() / "cert.pem";
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert_.string() + "' 2>/dev/null";
    ok_ = std::system(command.c_str()) == 0;
    context_ = SSL_CTX_new(TLS_server_method());
    ok_ = ok_ && context_ != nullptr &&
          SSL_CTX_use_certificate_file(context_, cert_.c_str(), SSL_FILETYPE_PEM) == 1 &&
          SSL_CTX_use_PrivateKey_file(context_, key.c_str(), SSL_FILETYPE_PEM) == 1;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one; `getsockname` then reads back which
    // it was. Servers can thus run side by side.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ok_ = ok_ && listener_ >= 0 &&
          ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, 16) == 0 &&
          ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the context and the listener at once.
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  // The thread must have ended before the listener and the context it uses are released. An idle
  // loop notices the flag within about 20 ms; an answer in progress is finished first.
  ~FakeHttpsServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    SSL_CTX_free(context_);
  }

  bool ok() const { return ok_; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  http::Settings settings() const { return {.ca_file = cert_.string()}; }

  // What requests for `target` ("/path") are answered with from now on. `length` replaces the
  // body's own "Content-Length" header line with its own lines ("" sends none: the body then
  // ends with the connection).
  void reply(std::string target, int status, std::string body,
             std::optional<std::string> length = std::nullopt) {
    std::lock_guard lock(mutex_);
    replies_[std::move(target)] = {status, std::move(body), std::move(length)};
  }

  // Counts accepted connections, including stalled ones and those whose TLS handshake fails, so it
  // can be higher than the number of requests.
  int connections() const { return connections_; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits up to five seconds for `count` requests; what has arrived by then.
  std::vector<Request> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested under the lock before waiting and after each wake-up, so requests
    // that came earlier count too.
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= count; });
    return requests_;
  }

 private:
  void serve() {
    // Kept open until the server stops, so that the client waits for an answer instead of seeing
    // the connection close.
    std::vector<int> stalled;
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      // Waiting in `accept` could block for ever; the 20 ms limit brings the loop back to check
      // `stopping_`.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      if (stall_) {
        stalled.push_back(client);
        continue;
      }
      answer(client);
      ::close(client);
    }
    for (int client : stalled) ::close(client);
  }

  void answer(int client) {
    // A client that goes silent ends the read after five seconds and cannot hold the serving
    // thread, and with it the destructor, for good.
    timeval limit{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
      std::string text;
      char buffer[4096];
      std::size_t header_end = std::string::npos;
      std::size_t length = 0;
      for (;;) {
        // The 4 is the blank line's "\r\n\r\n". With the header ending at 100 and a length of 20,
        // the request is complete at 124 bytes.
        if (header_end != std::string::npos && text.size() >= header_end + 4 + length) break;
        int got = SSL_read(ssl, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Searches all the text so far, since the end of the header may be split over two reads.
        if (header_end == std::string::npos && (header_end = text.find("\r\n\r\n")) != text.npos) {
          auto at = text.find("Content-Length: ");
          // A match past the header's end belongs to the body and is ignored. The 16 skips
          // "Content-Length: ".
          if (at != std::string::npos && at < header_end) length = std::stoul(text.substr(at + 16));
        }
      }
      if (header_end != std::string::npos) {
        Request request;
        auto line_end = text.find("\r\n");
        auto first_space = text.find(' ');
        // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so two characters from position 5 are
        // taken: "/a".
        request.target =
            text.substr(first_space + 1, text.find(' ', first_space + 1) - first_space - 1);
        request.headers = text.substr(line_end + 2, header_end - line_end - 2);
        request.body = text.substr(header_end + 4, length);
        Reply chosen;
        {
          // The reply is copied and the request kept under the lock, but sending happens outside
          // it, so a slow client does not block the tests' calls. The request is kept before the
          // answer goes out, so a client that has its answer will find it in `requests()`.
          std::lock_guard lock(mutex_);
          if (auto found = replies_.find(request.target); found != replies_.end())
            chosen = found->second;
          requests_.push_back(std::move(request));
        }
        arrived_.notify_all();
        std::string reply = "HTTP/1.1 " + std::to_string(chosen.status) + " Answer\r\n";
        // A given length replaces the header line, and an empty one sends no such line. Otherwise
        // the body's size is sent, except with 204, which must not carry a Content-Length.
        if (chosen.length) {
          if (!chosen.length->empty()) reply += *chosen.length + "\r\n";
        } else if (chosen.status != 204) {
          reply += "Content-Length: " + std::to_string(chosen.body.size()) + "\r\n";
        }
        reply += "Connection: close\r\n\r\n";
        write_all(ssl, reply);
        write_all(ssl, chosen.body);
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  static void write_all(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
      // `SSL_write` takes its length as an `int`, so large bodies go out in pieces of at most 1
      // MiB.
      const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
      const int sent = SSL_write(ssl, data.data(), chunk);
      // The client has gone or the connection failed; the rest is dropped, which a test of an
      // aborted download may well cause.
      if (sent <= 0) return;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  struct Reply {
    int status = 200;
    std::string body;
    // None: the body's own size is sent. Empty: no length line at all.
    std::optional<std::string> length;
  };

  // The certificate's folder; the server is also used by benchmarks, which have no test library.
  struct Folder {
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "kvr-https-XXXXXX").string();
      // `mkdtemp` replaces the X's in `pattern` itself. If it fails, `path_` stays empty and the
      // destructor removes nothing.
      if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
      // With an error code `remove_all` reports failures without throwing a filesystem error,
      // which must not leave a destructor.
      std::error_code ignored;
      if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path path_;
  };
  Folder dir_;
  std::filesystem::path cert_;
  bool stall_;
  bool ok_ = false;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Request> requests_;
  std::map<std::string, Reply> replies_;
  std::thread thread_;
};

}  // namespace kivora_app::test_http
