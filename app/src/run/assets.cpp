/*
 * Answers page requests from a sorted table of compressed files. A request path is decoded and
 * tried under several names; the first entry that is found and decompresses becomes the body, and
 * its type is worked out from the requested path and the unpacked bytes. No state is kept between
 * calls.
 */
#include "run/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "kvr_core/percent.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::assets {

namespace {

// Percent-decodes the path; bytes that are not UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text) {
  return kvr_core::unicode::decode_lossy(kvr_core::percent_decode_bytes(text));
}

struct Signature {
  std::string_view magic;
  std::string_view type;
};

// Each magic is built from a C string, so one containing a zero byte would be cut short there.
constexpr std::array<Signature, 7> SIGNATURES = {{
    {"wOFF", "application/font-woff"},
    {"wOF2", "application/font-woff"},
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"%PDF-", "application/pdf"},
}};

struct Extension {
  std::string_view extension;
  std::string_view type;
};

// WebAssembly compiles while it streams in only when served as such: pdf.js's image decoders
// and colour profiles would otherwise load the slow way, with a warning in the console.
constexpr std::array<Extension, 6> EXTENSIONS = {{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"svg", "image/svg+xml"},
    {"wasm", "application/wasm"},
}};

// Table paths begin with a slash, which serve strips from the request, so it is put back before
// the lookup.
std::string table_key(std::string_view candidate) {
  return candidate.starts_with('/') ? std::string(candidate) : "/" + std::string(candidate);
}

}  // namespace

// A binary search: an unsorted table would make it miss entries that exist. lower_bound may stop
// at a larger path, hence the equality test.
const Asset* find(Table table, std::string_view path) {
  auto found = std::ranges::lower_bound(table, path, {}, &Asset::path);
  return found != table.end() && found->path == path ? &*found : nullptr;
}

std::optional<std::string> decompress(std::span<const unsigned char> data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::array<std::uint8_t, 64 * 1024> buffer{};
  for (;;) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    // Output is taken before the result is examined, since the call that reports success can also
    // deliver the last bytes.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // bytes after the stream's end
      return out;
    }
    // All input was handed over at once, so a request for more means a truncated stream, and empty
    // data ends here too.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::string_view content_type(std::string_view path, std::string_view body) {
  if (!path.ends_with(".svg")) {
    for (const auto& signature : SIGNATURES) {
      if (body.starts_with(signature.magic)) return signature.type;
    }
  }
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    // The last dot may sit in a folder name: "a.b/c" gives "b/c", which matches nothing and falls
    // through to HTML.
    std::string_view extension = path.substr(dot + 1);
    for (const auto& known : EXTENSIONS) {
      if (known.extension == extension) return known.type;
    }
  }
  return "text/html";
}

std::optional<Response> serve(Table table, std::string_view request_path) {
  // This slash goes before decoding, so an encoded one at the end, "%2F", is kept as part of the
  // name.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.starts_with('/')) {
    path.erase(0, 1);
  }
  // For "/docs/" the names tried are "docs", "docs.html", "docs/index.html" and then "index.html";
  // for "/" the path is already "index.html".
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "index.html"};
  for (const std::string& candidate : candidates) {
    const Asset* asset = find(table, table_key(candidate));
    if (asset == nullptr) continue;
    // An entry that does not decompress is passed over, and the next candidate is tried.
    if (auto body = decompress(asset->data)) {
      std::string_view type = content_type(path, *body);
      return Response{std::move(*body), type};
    }
  }
  return std::nullopt;
}

}  // namespace kivora_app::assets
