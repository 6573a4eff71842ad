// The web user interface built into the program: every file of ui/dist, Brotli-compressed,
// in a table generated at build time. Pages are served from it, never from disk.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kivora_app::assets {

struct Asset {
  std::string_view path;                // "/index.html", "/assets/index-<hash>.js", …
  std::span<const unsigned char> data;  // one Brotli stream of the whole file
};

// Entries ordered by path, as `find` expects. Read-only; safe to read from any thread.
using Table = std::span<const Asset>;

// The table built from ui/dist.
Table embedded();
// "'sha256-<Base64>'" of each script of that table, sorted: what the page's content policy allows
// scripts by.
std::span<const std::string_view> embedded_script_hashes();

const Asset* find(Table table, std::string_view path);

// The whole file, or none when the stream does not decompress.
std::optional<std::string> decompress(std::span<const unsigned char> data);

struct Response {
  std::string body;
  std::string_view content_type;
};

// Answers a request of the web view for `request_path` (the URL's path, still percent-encoded).
// A path that names no file gets the page "index.html", so routes of the page load it. The type
// follows the requested path, not the file that answered.
std::optional<Response> serve(Table table, std::string_view request_path);

// The content type of an answer: a known file signature first (unless the path ends in ".svg"),
// then the path's extension.
std::string_view content_type(std::string_view path, std::string_view body);

}  // namespace kivora_app::assets
