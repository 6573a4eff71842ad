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

}  // namespace

void HandleDeleter::operator()(CURL* handle) const { curl_easy_cleanup(handle); }

void init() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Handle new_handle() {
  Handle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  bool ok = curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TLS13_CIPHERS, TLS13_SUITES) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, TLS12_SUITES) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_EC_CURVES, GROUPS) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!ok) handle.reset();
  return handle;
}

}  // namespace kivora_app::http
