/*
 * Sends HTTPS requests through libcurl, either collecting the whole body in memory or handing it
 * to a callback in pieces. Each request makes its own handle with new_handle, adds its options and
 * runs to its end on the calling thread in perform, which also watches the cancel flag. The
 * callbacks write into objects on the requesting function's stack, which works because perform
 * takes the handle off the multi handle before it returns. An HTTP error status such as 404 still
 * counts as a successful reply, so callers must look at the status themselves.
 */
#include "platform/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"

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
// How many redirects a download follows.
constexpr long MAX_REDIRECTS = 10;

// libcurl takes a return value other than the number of bytes offered as a write error, so the
// full size is reported. The data has no terminating zero, hence the explicit length.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Owns the header lines of one request. libcurl keeps only the pointer to the list, so this object
// must live until the transfer is over.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    // The line is copied into the list. A null result leaves the old list intact, so `list` is
    // replaced only on success and the destructor still frees the earlier lines.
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
Reply<void> perform(CURL* handle, const std::atomic<bool>* cancel) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return std::unexpected(std::string("out of memory"));
  if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
    return std::unexpected(std::string("out of memory"));
  }
  Reply<void> outcome;
  for (;;) {
    int running = 0;
    // Does whatever work is possible without blocking and sets `running` to the number of
    // unfinished transfers. Its code reports trouble with the multi handle, not the fate of the
    // request.
    if (CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
      outcome = std::unexpected(std::string(curl_multi_strerror(code)));
      break;
    }
    // With a single handle added, zero running means that this request has ended. Its own result,
    // such as a refused connection or a time-out, arrives only in the DONE message.
    if (running == 0) {
      int left = 0;
      CURLMsg* message = curl_multi_info_read(multi.get(), &left);
      if (message != nullptr && message->msg == CURLMSG_DONE && message->data.result != CURLE_OK) {
        outcome = std::unexpected(std::string(curl_easy_strerror(message->data.result)));
      }
      break;
    }
    // Checked after the test for the end, so a request that has just finished keeps its result
    // even if the flag was set meanwhile.
    if (cancel != nullptr && cancel->load()) {
      outcome = std::unexpected(std::string("cancelled"));
      break;
    }
    // Sleeps until the network has something to do or 20 ms have passed. A flag set 5 ms into a
    // quiet wait is therefore seen about 15 ms later.
    curl_multi_poll(multi.get(), nullptr, 0, CANCEL_POLL_MS, nullptr);
  }
  // The easy handle must leave the multi handle before either is cleaned up. The caller still owns
  // it and can read the status from it afterwards.
  curl_multi_remove_handle(multi.get(), handle);
  return outcome;
}

}  // namespace

// Defined here because the header declares CURL only as void and does not include curl.h.
void HandleDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

void init() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Handle new_handle(const Settings& settings) {
  Handle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  // The chain stops at the first option that is refused. The version given is a minimum, so TLS
  // 1.3 remains possible, and its suites are set apart from those of TLS 1.2. VERIFYHOST at 2
  // demands that the certificate matches the host name. The general time-out covers the whole
  // transfer, connecting included. NOSIGNAL keeps libcurl from using signals for time-outs, which
  // matters in a program with several threads.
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
  if (ok && !settings.ca_file.empty()) {
    ok = curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
  }
  // A handle with only part of the settings is never handed out, so no request can go out with
  // weaker TLS than intended.
  if (!ok) handle.reset();
  return handle;
}

namespace {

// Sends the request set up on `h` with the given header lines and collects the answer.
Reply<Response> exchange(CURL* h, std::string_view url, HeaderList& lines,
                         const std::atomic<bool>* cancel) {
  Response response;
  // A string_view need not end in a zero, but libcurl wants a C string.
  std::string address(url);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  // The handle now points at this local body, so it must not run another transfer after this
  // function returns unless the option is set again.
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  // On failure the part of the body that had already arrived is dropped with `response`.
  if (auto done = perform(h, cancel); !done) return std::unexpected(std::move(done.error()));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace

Reply<Response> post_json(std::string_view url, std::string_view body,
                          std::span<const std::string> headers, const Settings& settings,
                          const std::atomic<bool>* cancel) {
  Handle handle = new_handle(settings);
  if (!handle) return std::unexpected(std::string("the TLS settings were refused"));
  CURL* h = handle.get();
  HeaderList lines;
  bool ok = lines.add("Content-Type: application/json");
  // After one failed line the rest are skipped, and the request is not sent with headers missing.
  for (const auto& header : headers) ok = ok && lines.add(header);
  if (!ok) return std::unexpected(std::string("out of memory"));
  // Turns the request into a POST. libcurl does not copy the body, so the caller's bytes must stay
  // unchanged until the call returns.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  // The explicit size is needed because the view need not end in a zero and may contain zero
  // bytes.
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return exchange(h, url, lines, cancel);
}

// No method is set because GET is libcurl's default. Redirects are not followed here or in
// `post_json`: a 302 comes back as the status.
Reply<Response> get(std::string_view url, std::span<const std::string> headers,
                    const Settings& settings, const std::atomic<bool>* cancel) {
  Handle handle = new_handle(settings);
  if (!handle) return std::unexpected(std::string("the TLS settings were refused"));
  HeaderList lines;
  bool ok = true;
  for (const auto& header : headers) ok = ok && lines.add(header);
  if (!ok) return std::unexpected(std::string("out of memory"));
  return exchange(handle.get(), url, lines, cancel);
}

namespace {

// The state that the header and body callbacks of one transfer share. `on_chunk` points at the
// caller's function, which must outlive the transfer. `stopped` tells a stop that the callback
// asked for from a real failure.
struct Chunked {
  const std::function<bool(const Head&, std::string_view)>* on_chunk;
  CURL* handle;
  Head head;
  bool stopped = false;
};

// Keeps the Content-Length of the last answer; a redirect's answer comes first, so a status
// line starts afresh.
std::size_t take_header(char* data, std::size_t size, std::size_t count, void* target) {
  auto& chunked = *static_cast<Chunked*>(target);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) chunked.head.content_length.reset();
  auto colon = line.find(':');
  if (colon != line.npos &&
      kvr_core::unicode::equals_ignore_ascii_case(line.substr(0, colon), "Content-Length")) {
    // For "Content-Length: 1234" the value is " 1234" plus the line end; `first` is 1 and `last`
    // is 4, so four characters, "1234", are kept. A value of nothing but blanks becomes an empty
    // string, which still differs from a missing header. The text is not checked to be a number.
    auto value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    chunked.head.content_length =
        first == value.npos ? std::string() : std::string(value.substr(first, last - first + 1));
  }
  return size * count;
}

std::size_t take_chunk(char* data, std::size_t size, std::size_t count, void* target) {
  auto& chunked = *static_cast<Chunked*>(target);
  // The header callback does not record the status, so it is fetched before the caller sees the
  // head.
  curl_easy_getinfo(chunked.handle, CURLINFO_RESPONSE_CODE, &chunked.head.status);
  if (!(*chunked.on_chunk)(chunked.head, std::string_view(data, size * count))) {
    // The return value below makes perform report a write error; this flag lets `get_chunks`
    // recognise it as the caller's own decision.
    chunked.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

}  // namespace

Reply<Head> get_chunks(std::string_view url, std::span<const std::string> headers,
                       const Settings& settings,
                       const std::function<bool(const Head&, std::string_view)>& on_chunk,
                       const std::atomic<bool>* cancel) {
  Handle handle = new_handle(settings);
  if (!handle) return std::unexpected(std::string("the TLS settings were refused"));
  CURL* h = handle.get();
  HeaderList lines;
  bool ok = true;
  for (const auto& header : headers) ok = ok && lines.add(header);
  if (!ok) return std::unexpected(std::string("out of memory"));
  Chunked chunked{&on_chunk, h, {}};
  const std::string address(url);
  // libcurl counts stalls in whole seconds and takes 0 as no limit, hence the floor of 1. The
  // default 30000 ms gives 30, 1500 ms gives 1, and 400 ms would give 0 and is raised to 1.
  const long stall_seconds = std::max<long>(1, static_cast<long>(settings.timeout.count() / 1000));
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.list);
  // Lifts the overall limit that new_handle set, since a large download may rightly take longer.
  // The connect time-out still holds.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L);
  // Release files are often served from elsewhere than their address; https only, still.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  // Together with the next option this ends a transfer that stays below one byte per second for
  // `stall_seconds`.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &chunked);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take_chunk);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &chunked);
  auto done = perform(h, cancel);
  // A stop by `on_chunk` still yields the head as a success. Other failures, a cancel among them,
  // are returned as errors.
  if (!done && !chunked.stopped) return std::unexpected(std::move(done.error()));
  // Read again because the body callback does not run for an answer without a body, such as a 204,
  // and the status would stay 0.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &chunked.head.status);
  return chunked.head;
}

std::string_view reason_phrase(long status) {
  // The array size is written out: a new entry needs a higher count or the table does not compile,
  // while too high a count leaves entries with status 0 and an empty phrase.
  static constexpr std::array<std::pair<long, std::string_view>, 62> PHRASES{{
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  }};
  // Compares the first member of each pair in turn, so the order of the table does not matter. The
  // view returned points at a string literal and stays valid.
  auto found = std::ranges::find(PHRASES, status, &std::pair<long, std::string_view>::first);
  return found == PHRASES.end() ? std::string_view{} : found->second;
}

}  // namespace kivora_app::http
