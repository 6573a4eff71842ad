// Tests on the file names of media items.
#pragma once

#include <filesystem>
#include <string_view>

namespace kvr_store::media {

// The extension of the last component (a trailing separator ignored; the text after its last
// full stop, a leading one not counted), ASCII-lowercased, is a picture, document, sound or
// video type the tree keeps as media.
bool is_media_type(const std::filesystem::path& path);

// A stored file name that is a relative path staying inside the tree's folder: not empty, no
// leading "/" or backslash, no drive letter, no ".." part between "/" or backslash separators.
bool is_inside_tree_folder(std::string_view file_name);

}  // namespace kvr_store::media
