// Media items as the media workspace presents them: their categories and image edits (crop
// margins and a rotation, stored with the item, never applied to the file), the undoable
// repair of paths to files found elsewhere, and tests on their file names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::media {

// The fraction of the picture cut away at each edge, then a clockwise turn in degrees.
struct ImageEdits {
  std::uint16_t rotation = 0;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const ImageEdits&) const = default;
};

// The stored form: an object with all five members (or an array of them in this order); not
// validated, so a stored value out of range reads as it is.
kvr_core::json::Result<ImageEdits> read_image_edits(const kvr_core::json::Value& value);
// The one JSON form, in replies and stored alike: members in the order rotation, left, top,
// right, bottom; margins always carry a decimal point (0.0); one that is not finite is null.
void append_json(std::string& out, const ImageEdits& edits);
// The stored form, compact.
std::string image_edits_json(const ImageEdits& edits);

struct Presentation {
  std::int64_t id = 0;
  std::vector<std::string> categories;
  ImageEdits edits;
  bool operator==(const Presentation&) const = default;
};

void append_json(std::string& out, const Presentation& presentation);
// All three members are required; `edits` as `read_image_edits` reads them.
kvr_core::json::Result<Presentation> read_presentation(const kvr_core::json::Value& value);

// A rewrite of an item's path, proposed while its file_name was `expected_file_name`.
struct Repair {
  std::int64_t media_item_id = 0;
  std::string expected_file_name;
  std::string new_file_name;
  std::string new_guid;
};

// Media links may point at people, couples, facts, master sources and citations; any other
// kind fails with "Media cannot be attached to <code> records". Checked before a write, since
// INSERT OR IGNORE would skip such a link without a word.
Result<void> check_link_kind(kvr_core::model::LinkTargetKind kind);

// Every media item, in the database's row order.
Result<std::vector<Presentation>> presentations(Store& store);
// Trimmed, blanks dropped, sorted by bytes, exact repeats removed.
std::vector<std::string> clean_categories(std::span<const std::string> categories);
// "Edit media categories and image", after checking that the crop leaves some of the picture
// and the rotation is a quarter turn.
Result<void> save_presentation(Store& store, const Presentation& presentation);
// "Repair media paths": all repairs or none; the number applied.
Result<std::int64_t> repair_batch(Store& store, std::span<const Repair> repairs);

// The extension of the last component (a trailing separator ignored; the text after its last
// full stop, a leading one not counted), ASCII-lowercased, is a picture, document, sound or
// video type the tree keeps as media.
bool is_media_type(const std::filesystem::path& path);

// A stored file name that is a relative path staying inside the tree's folder: not empty, no
// leading "/" or backslash, no drive letter, no ".." part between "/" or backslash separators.
bool is_inside_tree_folder(std::string_view file_name);

}  // namespace kvr_store::media

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::media::Presentation> {
  Result<kvr_store::media::Presentation> operator()(const Value& v) const {
    return kvr_store::media::read_presentation(v);
  }
};
}  // namespace kvr_core::json
