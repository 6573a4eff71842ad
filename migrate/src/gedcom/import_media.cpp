#include "kvr_migrate/gedcom/import_media.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store/db/import_rows.hpp"

namespace kvr_migrate::gedcom {

namespace {

namespace fs = std::filesystem;
using kvr_core::model::LinkTargetKind;
using kvr_gedcom::GMedia;
using kvr_gedcom::GMediaFile;

// The OBJE record a pointer stands for: the first with the same cross-reference, an absent
// one matching an absent one.
const GMedia* find_record(const std::vector<GMedia>& records, const kvr_core::OptionalText& xref) {
  for (const GMedia& record : records) {
    if (record.xref == xref) return &record;
  }
  return nullptr;
}

// The text the media item holds: a web address as written, else the absolute path of the
// file, read against the base folder when relative. A file that is not there is reported.
Result<std::string> media_location(ImportState& state, std::string_view file) {
  if (file.find("://") != std::string_view::npos) return std::string(file);
  const fs::path base = state.base_folder.empty() ? fs::path(".") : state.base_folder;
  const fs::path joined = file.starts_with('/') ? fs::path(file) : base / fs::path(file);
  std::error_code error;
  const fs::path absolute = fs::absolute(joined, error);
  if (error) return kvr_store::fail_message(error.message());
  std::string text = absolute.string();
  // A path whose bytes are no text would be stored pointing elsewhere.
  if (!kvr_core::unicode::is_valid_utf8(text)) {
    return kvr_store::fail_message(
        fmt::format("media path is not valid UTF-8: {}", kvr_core::json::debug_quoted(text)));
  }
  if (!fs::is_regular_file(absolute, error)) {
    state.summary.errors.push_back(fmt::format("missing media file: {}", file));
  }
  return text;
}

// The media item of the object's FILE line, made when this import has none yet.
Result<std::int64_t> media_item(kvr_store::Store& store, ImportState& state, const GMedia& object,
                                std::size_t index) {
  const GMediaFile& file = object.files[index];
  std::string key = media_key(object.xref, index, file.file.view());
  if (auto known = state.media.find(key); known != state.media.end()) return known->second;
  const std::string location = KVR_TRY(media_location(state, file.file.view()));
  auto id =
      KVR_TRY(kvr_store::import_rows::in_unit(store, "import_media", [&]() -> Result<std::int64_t> {
        const std::int64_t item = KVR_TRY(store.add_media_file(location, std::nullopt));
        KVR_TRY(
            kvr_store::import_rows::set_media_details(store, item, file.title, object.description));
        std::string details;
        details.reserve(128);
        file.to_json(details);
        KVR_TRY(store.set_setting(fmt::format("gedcom_media_file:{}", item), details));
        KVR_TRY(import_extras(store, state, LinkTargetKind::MediaItem, item, *object.extras));
        return item;
      }));
  state.media.emplace(std::move(key), id);
  state.imported_objects.insert(xref_debug_form(object.xref));
  ++state.summary.media;
  return id;
}

}  // namespace

std::string xref_debug_form(const kvr_core::OptionalText& xref) {
  return xref ? fmt::format("Some({})", kvr_core::json::debug_quoted(xref->view())) : "None";
}

std::string media_key(const kvr_core::OptionalText& xref, std::size_t index,
                      std::string_view file) {
  return fmt::format("{}:{}:{}", xref_debug_form(xref), index, file);
}

Result<void> import_media(kvr_store::Store& store, ImportState& state,
                          const std::vector<GMedia>& references,
                          const std::optional<kvr_core::model::LinkTarget>& owner) {
  for (const GMedia& reference : references) {
    const GMedia* object = &reference;
    if (reference.files.empty()) {
      object = find_record(state.data.media, reference.xref);
      if (object == nullptr) {
        state.summary.errors.push_back(
            fmt::format("dangling media reference {}", xref_debug_form(reference.xref)));
        continue;
      }
    }
    for (std::size_t i = 0; i < object->files.size(); ++i) {
      const std::int64_t item = KVR_TRY(media_item(store, state, *object, i));
      if (!owner) continue;
      // The owner's media keep the file's order: each new item comes after the owner's last
      // one, so the order also holds across calls for one owner; a second reference to an
      // item the owner already has is ignored and takes no place.
      KVR_TRY(kvr_store::import_rows::link_media_last(store, item, *owner));
    }
  }
  return {};
}

Result<void> import_unlinked_media(kvr_store::Store& store, ImportState& state) {
  for (const GMedia& record : state.data.media) {
    if (!state.imported_objects.contains(xref_debug_form(record.xref))) {
      KVR_TRY(import_media(store, state, {record}, std::nullopt));
    }
  }
  return {};
}

}  // namespace kvr_migrate::gedcom
