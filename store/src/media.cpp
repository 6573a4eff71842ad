/*
 * Judges media file names by their text alone, without opening a file. One check accepts a path by
 * the extension of its last component, the other accepts a name only if it is relative and never
 * steps up a folder.
 */
#include "kvr_store/media.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "kvr_core/unicode.hpp"

namespace kvr_store::media {

namespace {

constexpr std::array<std::string_view, 20> MEDIA_EXTENSIONS = {
    "jpg", "jpeg", "png", "gif", "bmp",  "tif", "tiff", "webp", "heic", "jp2",
    "pdf", "txt",  "md",  "doc", "docx", "rtf", "mp3",  "mp4",  "wav",  "ogg"};

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The last component; a trailing separator does not end the path with an empty one.
std::string last_component(const std::filesystem::path& path) {
  std::string name;
  for (const auto& part : path)
    if (!part.empty()) name = part.string();
  return name;
}

}  // namespace

bool is_media_type(const std::filesystem::path& path) {
  const std::string name = last_component(path);
  const std::size_t dot = name.rfind('.');
  // The last dot decides, so "a.tar.jpg" is judged by "jpg". A dot at index 0 only starts the
  // name: ".jpg" has no extension and is refused.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!kvr_core::unicode::is_valid_utf8(extension)) return false;
  const std::string lower = kvr_core::unicode::ascii_lower(extension);
  return std::ranges::find(MEDIA_EXTENSIONS, lower) != MEDIA_EXTENSIONS.end();
}

bool is_inside_tree_folder(std::string_view file_name) {
  if (file_name.empty() || is_separator(file_name.front())) return false;
  if (file_name.size() >= 2 && is_ascii_letter(file_name[0]) && file_name[1] == ':') return false;
  std::size_t start = 0;
  // Whole components are compared, so "a/../b" is refused while "a..b" passes. With a trailing
  // separator start equals the size, where substr still gives an empty part.
  while (start <= file_name.size()) {
    std::size_t end = start;
    while (end < file_name.size() && !is_separator(file_name[end])) ++end;
    if (file_name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kvr_store::media
