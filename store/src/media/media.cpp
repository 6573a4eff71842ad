/*
 * Stores how media items are presented, as categories and image edits, and repairs their file
 * names in batches. Input is checked and normalised first; the write then goes through
 * workspace_edit, which gets a label, a scope naming the rows concerned and the change itself.
 * Stored JSON is read and written through one field table per type, so both directions share their
 * keys. The remaining functions are checks on link kinds and file names that touch no table.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "db/store_state.hpp"
#include "facts/targets.hpp"
#include "history/history_db.hpp"
#include "history/id_scope.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "media/media_db.hpp"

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

namespace json = kvr_core::json;

// Used both for an item listed twice and for one whose stored name is no longer the expected one.
constexpr std::string_view PATH_CHANGED = "A media path changed. Preview repairs again.";

// Reads the full 64-bit number before narrowing, so a large value is an error and does not wrap:
// 65626 cast straight to 16 bits would become 90, a valid rotation.
json::Result<std::uint16_t> read_u16(const json::Value& value) {
  const auto number = KVR_TRY(json::read_u64(value));
  if (number > 0xFFFF) return std::unexpected(json::invalid_value(value, "u16"));
  return static_cast<std::uint16_t>(number);
}

// A margin is a fraction of the image side in the range [0, 1); NaN and infinities are refused.
bool valid_margin(double margin) { return std::isfinite(margin) && margin >= 0 && margin < 1; }

// Opposite margins must also add up to less than 1. Left 0.5 and right 0.5 each pass valid_margin,
// but their sum of 1.0 leaves no width, so the pair is refused.
bool valid(const ImageEdits& e) {
  return (e.rotation == 0 || e.rotation == 90 || e.rotation == 180 || e.rotation == 270) &&
         valid_margin(e.left) && valid_margin(e.top) && valid_margin(e.right) &&
         valid_margin(e.bottom) && e.left + e.right < 1 && e.top + e.bottom < 1;
}

// The reader is built on the first call and reused. A failed read is not reported, so callers
// cannot tell it from an empty list.
std::vector<std::string> text_array(std::string_view text) {
  static const auto reader = json::list_of(json::DefaultReader<std::string>{});
  auto list = json::read_text(text, reader);
  return list ? std::move(*list) : std::vector<std::string>{};
}

// Applies the repairs in order and stops at the first that does not fit. The updates already made
// are not undone here; that is left to the edit around it.
Result<std::int64_t> apply_repairs(sqlite::Connection& db, std::span<const Repair> repairs) {
  std::vector<std::int64_t> seen;
  for (const Repair& repair : repairs) {
    // The name check in the UPDATE would not catch a repeated id: a repair from A to B followed by
    // one from B to C matches both times. The list of seen ids refuses the second.
    if (std::ranges::find(seen, repair.media_item_id) != seen.end())
      return fail_message(std::string(PATH_CHANGED));
    seen.push_back(repair.media_item_id);
    const auto changed = KVR_TRY(db.execute(
        "UPDATE media_item SET file_name=?1,guid=?2 WHERE id=?3 AND file_name=?4",
        {repair.new_file_name, repair.new_guid, repair.media_item_id, repair.expected_file_name}));
    // The WHERE clause also compares the old name, so an item renamed or deleted since the preview
    // matches no row and fails the batch.
    if (changed != 1) return fail_message(std::string(PATH_CHANGED));
  }
  // Each repair changed exactly one row to get here, so the batch size is also the number of rows
  // changed; an empty batch gives 0.
  return static_cast<std::int64_t>(repairs.size());
}

Result<void> save_presentation_edit(Store& store, std::int64_t media_item_id,
                                    const std::string& categories, const std::string& edits) {
  const std::optional<std::int64_t> id = media_item_id;
  return workspace_edit(store, "Edit media categories and image", id_scope("media_item", id),
                        [&](sqlite::Connection& db) -> Result<void> {
                          const auto changed = KVR_TRY(db.execute(
                              "UPDATE media_item SET categories_json=?1,edits_json=?2 WHERE id=?3",
                              {categories, edits, media_item_id}));
                          // SQLite counts the rows matched, even when the new values equal the old
                          // ones, so a count of 0 means the id is gone and not that nothing
                          // differed.
                          if (changed != 1) return fail_message("Media no longer exists");
                          return {};
                        });
}

// The ids travel as one JSON array, so a single bound parameter serves a batch of any length:
// json_each turns "[3,7]" into the rows 3 and 7. They must be the ids of the repairs, or the
// snapshot would cover other rows than the change.
Result<std::int64_t> repair_batch_edit(Store& store, const std::string& ids,
                                       std::span<const Repair> repairs) {
  return workspace_edit(
      store, "Repair media paths",
      [&](sqlite::Connection& db) {
        return workflows::snapshot(db, "media_item", "id IN (SELECT value FROM json_each(?1))",
                                   {ids});
      },
      [&](sqlite::Connection& db) { return apply_repairs(db, repairs); });
}

}  // namespace

// The crop's sides always show they are numbers with fractions ("0.0").
constexpr auto IMAGE_EDITS_FIELDS = json::record<ImageEdits>(
    "struct ImageEdits", json::required("rotation", &ImageEdits::rotation, read_u16),
    json::required("left", &ImageEdits::left).written_as(json::as_decimal),
    json::required("top", &ImageEdits::top).written_as(json::as_decimal),
    json::required("right", &ImageEdits::right).written_as(json::as_decimal),
    json::required("bottom", &ImageEdits::bottom).written_as(json::as_decimal));

// Checks the shape and the 16-bit range only. A rotation of 45 is read without error, as the
// limits in valid are applied by save_presentation.
json::Result<ImageEdits> read_image_edits(const json::Value& value) {
  return IMAGE_EDITS_FIELDS(value);
}

void append_json(std::string& out, const ImageEdits& edits) {
  IMAGE_EDITS_FIELDS.write(out, edits);
}

std::string image_edits_json(const ImageEdits& edits) { return json::to_text(edits); }

constexpr auto PRESENTATION_FIELDS =
    json::record<Presentation>("struct Presentation", json::required("id", &Presentation::id),
                               json::required("categories", &Presentation::categories),
                               json::required("edits", &Presentation::edits, read_image_edits));

void append_json(std::string& out, const Presentation& presentation) {
  PRESENTATION_FIELDS.write(out, presentation);
}

json::Result<Presentation> read_presentation(const json::Value& value) {
  return PRESENTATION_FIELDS(value);
}

// Columns are taken by position: id, categories_json, edits_json. A query that feeds this must
// select them in that order.
Presentation presentation_from_row(const sqlite::Row& row) {
  Presentation presentation;
  presentation.id = row.get_int64(0).value_or(0);
  presentation.categories = text_array(row.get_text(1).value_or(""));
  auto edits = json::read_text(row.get_text(2).value_or(""), read_image_edits);
  if (edits) presentation.edits = *edits;
  return presentation;
}

// The query sets no order, so callers must match entries by id and not by position.
Result<std::vector<Presentation>> presentations(Store& store) {
  std::vector<Presentation> out;
  KVR_TRY(connection(store).query("SELECT id,categories_json,edits_json FROM media_item", {},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    out.push_back(presentation_from_row(row));
                                    return {};
                                  }));
  return out;
}

// Gives the stored form of a category list: trimmed, without blanks, sorted and without repeats.
// Comparison is by bytes, so " b", "B" and "b" become "B", "b", and names that differ only in case
// both stay.
std::vector<std::string> clean_categories(std::span<const std::string> categories) {
  std::vector<std::string> out;
  for (const std::string& category : categories)
    if (const auto trimmed = kvr_core::unicode::trim(category); !trimmed.empty())
      out.emplace_back(trimmed);
  // unique only drops neighbours that are equal, so the sort has to come first.
  std::ranges::sort(out);
  const auto repeats = std::ranges::unique(out);
  out.erase(repeats.begin(), repeats.end());
  return out;
}

// The edits are checked before the edit starts, so a refused crop or rotation writes nothing.
Result<void> save_presentation(Store& store, const Presentation& presentation) {
  if (!valid(presentation.edits))
    return fail_message(
        "Crop must leave a nonempty image; rotation must be 0, 90, 180 or 270 degrees.");
  return save_presentation_edit(
      store, presentation.id, json::dump(nlohmann::json(clean_categories(presentation.categories))),
      image_edits_json(presentation.edits));
}

// A repeated id does no harm in the scope's IN list; apply_repairs is what refuses it.
Result<std::int64_t> repair_batch(Store& store, std::span<const Repair> repairs) {
  std::vector<std::int64_t> ids;
  for (const Repair& repair : repairs) ids.push_back(repair.media_item_id);
  return repair_batch_edit(store, json::dump(nlohmann::json(ids)), repairs);
}

Result<void> check_link_kind(kvr_core::model::LinkTargetKind kind) {
  if (is_media_link_kind(kind)) return {};
  return fail_message(fmt::format("Media cannot be attached to {} records",
                                  kvr_core::model::link_target_kind_code(kind)));
}

// Case does not matter for ASCII letters: "Photo.JPG" is looked up as "jpg". A name that ends in a
// dot has an empty extension, which is not in the list.
bool is_media_type(const std::filesystem::path& path) {
  const std::string name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!kvr_core::unicode::is_valid_utf8(extension)) return false;
  const std::string lower = kvr_core::unicode::ascii_lower(extension);
  return std::ranges::find(MEDIA_EXTENSIONS, lower) != MEDIA_EXTENSIONS.end();
}

bool is_inside_tree_folder(std::string_view file_name) {
  if (file_name.empty() || is_separator(file_name.front())) return false;
  // "C:x.jpg" has no leading separator, yet on Windows it is relative to drive C and not to the
  // folder, so a drive prefix is refused in this form too.
  if (file_name.size() >= 2 && is_ascii_letter(file_name[0]) && file_name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= file_name.size()) {
    std::size_t end = start;
    while (end < file_name.size() && !is_separator(file_name[end])) ++end;
    // Any ".." component is refused, even in "a/../b", which would end up inside the folder again.
    if (file_name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kvr_store::media
