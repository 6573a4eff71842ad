/*
 * Sends single HTTPS requests through libcurl and returns the status and body, or an error text.
 * Each request gets its own handle with the TLS rules and time limits already set, adds its header
 * lines, and then runs in a loop that can be cancelled from another thread. `init` has to run
 * before the first request, while no other thread uses libcurl. An HTTP error status such as 404
 * still counts as a success here, so callers must check the status.
 */
#include "kivora_app/http.hpp"

#include <curl/curl.h>

namespace kivora_app::http {

namespace {

// In order of preference: the TLS 1.3 suites, then ECDHE with ECDSA, then with RSA keys.
constexpr const char* TLS13_SUITES =
    "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* TLS12_SUITES =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* GROUPS = "X25519:P-256:P-384";

// How often a request in progress looks at its cancel flag.
constexpr int CANCEL_POLL_MS = 20;

// libcurl may call this many times for one body. Returning any count other than the one it passed
// would make it abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Owns the list, so pass it by reference: a copy would free the same nodes twice.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    // On failure libcurl returns null and leaves the old list intact, so `list` is replaced only
    // after the check and the lines added before are still freed.
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) return false;
    list = grown;
    return true;
  }
};

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the request on a multi handle, so that a cancel is seen while it waits for the network.
std::expected<void, std::string> perform(CURL* handle, const std::atomic<bool>* cancel) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return std::unexpected(std::string("out of memory"));
  if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
    return std::unexpected(std::string("out of memory"));
  }
  // Starts as a success; only the failing branches below overwrite it.
  std::expected<void, std::string> outcome;
  for (;;) {
    int running = 0;
    if (CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
      outcome = std::unexpected(std::string(curl_multi_strerror(code)));
      break;
    }
    // No transfer is running any more, so the one message waiting holds the final result of this
    // request.
    if (running == 0) {
      int left = 0;
      CURLMsg* message = curl_multi_info_read(multi.get(), &left);
      if (message != nullptr && message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) {
        outcome = std::unexpected(std::string(curl_easy_strerror(message->data.result)));
      }
      break;
    }
    // Checked after the transfer has had its turn, so a request that has just finished returns its
    // answer even if the flag was set meanwhile.
    if (cancel != nullptr && cancel->load()) {
      outcome = std::unexpected(std::string("cancelled"));
      break;
    }
    // Wakes early on network activity, otherwise after 20 ms, which limits how long a set flag
    // goes unseen here.
    curl_multi_poll(multi.get(), nullptr, 0, CANCEL_POLL_MS, nullptr);
  }
  // Every way out of the loop passes here, because the handle must leave the multi handle before
  // either of them is cleaned up.
  curl_multi_remove_handle(multi.get(), handle);
  return outcome;
}

}  // namespace

void HandleDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

void init() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Handle new_handle(const Settings& settings) {
  Handle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  // The chain stops at the first refused option, and the handle is then dropped, so no request
  // runs with only part of these settings. TLS 1.2 is the lowest version accepted, and host check
  // 2 demands that the certificate matches the host name.
  bool ok = curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TLS13_CIPHERS, TLS13_SUITES) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, TLS12_SUITES) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_EC_CURVES, GROUPS) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(settings.connect_timeout.count())) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count())) ==
                CURLE_OK &&
            // Only secure web addresses, redirects included.
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // Without a file of its own the handle keeps libcurl's default certificate authorities.
  if (ok && !settings.ca_file.empty()) {
    ok = curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
  }
  if (!ok) handle.reset();
  return handle;
}

namespace {

// Sends the request set up on `h` with the given header lines and collects the answer.
std::expected<Response, std::string> exchange(CURL* h, std::string_view url, HeaderList& lines,
                                              const std::atomic<bool>* cancel) {
  Response response;
  // A string view need not end in a zero byte, which libcurl expects of the address.
  std::string address(url);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  // libcurl keeps only the pointer to the list, so `lines` must outlive the transfer.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  if (auto done = perform(h, cancel); !done) return std::unexpected(std::move(done.error()));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace

std::expected<Response, std::string> post_json(std::string_view url, std::string_view body,
                                               std::span<const std::string> headers,
                                               const Settings& settings,
                                               const std::atomic<bool>* cancel) {
  Handle handle = new_handle(settings);
  if (!handle) return std::unexpected(std::string("the TLS settings were refused"));
  CURL* h = handle.get();
  HeaderList lines;
  bool ok = lines.add("Content-Type: application/json");
  // After the first failed line `ok` stays false and no further lines are added.
  for (const auto& header : headers) ok = ok && lines.add(header);
  if (!ok) return std::unexpected(std::string("out of memory"));
  // The body is not copied: the caller's bytes must stay valid until `exchange` returns. The size
  // is given explicitly because the view may lack a closing zero byte or contain one.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return exchange(h, url, lines, cancel);
}

std::expected<Response, std::string> get(std::string_view url, std::span<const std::string> headers,
                                         const Settings& settings,
                                         const std::atomic<bool>* cancel) {
  Handle handle = new_handle(settings);
  if (!handle) return std::unexpected(std::string("the TLS settings were refused"));
  // With no headers the list stays null, and libcurl sends just its own default header lines.
  HeaderList lines;
  bool ok = true;
  for (const auto& header : headers) ok = ok && lines.add(header);
  if (!ok) return std::unexpected(std::string("out of memory"));
  return exchange(handle.get(), url, lines, cancel);
}

}  // namespace kivora_app::http
