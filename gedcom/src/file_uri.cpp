#include "file_uri.hpp"

#include <cstddef>

#include "kvr_core/percent.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_gedcom::detail {

namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_escape(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && text[at] == '%' && hex_value(text[at + 1]) >= 0 &&
         hex_value(text[at + 2]) >= 0;
}

// The characters a path segment may hold as they are, the slash between segments included.
bool is_path_character(char c) {
  if (is_alpha(c) || is_digit(c)) return true;
  const std::string_view allowed = "-._~!$&'()*+,;=:@/";
  return allowed.find(c) != std::string_view::npos;
}

// A scheme of two characters at least: "C:" is a drive, not a scheme.
std::size_t scheme_length(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return 0;
  std::size_t at = 1;
  while (at < text.size() && (is_alpha(text[at]) || is_digit(text[at]) || text[at] == '+' ||
                              text[at] == '-' || text[at] == '.')) {
    ++at;
  }
  return at >= 2 && at < text.size() && text[at] == ':' ? at : 0;
}

bool is_drive_path(std::string_view path) {
  return path.size() >= 2 && is_alpha(path[0]) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '/' || path[2] == '\\');
}

// Percent-encodes what a path segment may not hold; with `first_segment_colon`, the colons
// before the first slash too, which a relative reference would otherwise read as a scheme.
std::string encoded(std::string_view path, bool first_segment_colon) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  bool in_first_segment = first_segment_colon;
  for (std::size_t at = 0; at < path.size(); ++at) {
    const char c = path[at];
    if (c == '/') in_first_segment = false;
    if ((is_path_character(c) && !(c == ':' && in_first_segment)) || is_escape(path, at)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    }
  }
  return out;
}

// The bytes the escapes stand for; absent when they make no text or a NUL.
std::optional<std::string> decoded(std::string_view text) {
  std::string out = kvr_core::percent_decode_bytes(text);
  if (out.find('\0') != std::string::npos || !kvr_core::unicode::is_valid_utf8(out)) {
    return std::nullopt;
  }
  return out;
}

// The path of a `file:` URI's part after the scheme: a local path, a drive path in Windows'
// form, or a share as "//host/path".
std::optional<std::string> local_path(std::string_view rest) {
  std::string host;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    host = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (kvr_core::unicode::ascii_lower(host) == "localhost") host.clear();
  }
  auto path = decoded(rest);
  if (!path) return std::nullopt;
  if (!host.empty()) return "//" + host + *path;
  if (path->starts_with('/') && is_drive_path(std::string_view(*path).substr(1))) {
    path->erase(0, 1);
    for (char& c : *path) {
      if (c == '/') c = '\\';
    }
  }
  return path;
}

}  // namespace

std::string file_uri(std::string_view path) {
  if (scheme_length(path) > 0) return std::string(path);
  const bool windows = is_drive_path(path) || path.starts_with("\\\\") ||
                       (!path.starts_with('/') && path.find('\\') != std::string_view::npos);
  std::string slashed(path);
  if (windows) {
    for (char& c : slashed) {
      if (c == '\\') c = '/';
    }
  }
  if (is_drive_path(slashed)) return "file:///" + encoded(slashed, false);
  if (slashed.starts_with("//")) return "file:" + encoded(slashed, false);
  if (slashed.starts_with('/')) return "file://" + encoded(slashed, false);
  return encoded(slashed, true);
}

std::string file_path(std::string_view value) {
  if (const std::size_t scheme = scheme_length(value)) {
    if (kvr_core::unicode::ascii_lower(value.substr(0, scheme)) != "file")
      return std::string(value);
    auto path = local_path(value.substr(scheme + 1));
    return path ? std::move(*path) : std::string(value);
  }
  // "https%3a//host/a.jpg" is a relative reference, but its path would be written as a web
  // address.
  auto path = decoded(value);
  return path && file_uri(*path) == value ? std::move(*path) : std::string(value);
}

}  // namespace kvr_gedcom::detail
