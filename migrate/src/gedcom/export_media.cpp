// Media items as GEDCOM media objects: the tree's file name, caption and description, the file
// format and medium an import kept, and the kept privacy of the description. An item linked
// from several records becomes one object per link; the writer shares identical ones.
#include "gedcom/export_steps.hpp"

namespace kvr_migrate::gedcom {

Result<std::optional<kvr_gedcom::GMedia>> export_media(ExportContext& context,
                                                       std::int64_t media_id) {
  const ExportTables& tables = context.tables;
  const auto row = tables.media.find(media_id);
  if (row == tables.media.end()) return std::nullopt;
  if (context.options.hide_private_media && row->second.is_private) return std::nullopt;

  kvr_gedcom::GMediaFile file;
  file.file = row->second.file_name;
  file.title = row->second.caption;
  if (const auto kept = tables.kept_media_files.find(media_id);
      kept != tables.kept_media_files.end()) {
    file.format = kept->second.format;
    file.medium = kept->second.medium;
  }

  auto extras = KVR_TRY(export_extras(context, LinkTargetKind::MediaItem, media_id));
  // Items imported before descriptions had a privacy of their own carry the note's.
  bool description_private = false;
  if (const auto* stored = kept_value(tables, LinkTargetKind::MediaItem, media_id)) {
    description_private = stored->description_private.value_or(stored->note_private);
  }
  extras.description_private = description_private;

  kvr_gedcom::GMedia media;
  media.xref = pointer('M', media_id);
  media.files.push_back(std::move(file));
  media.description = row->second.description;
  media.extras = std::move(extras);
  return media;
}

Result<std::vector<kvr_gedcom::GMedia>> media_of(ExportContext& context, LinkTargetKind kind,
                                                 std::int64_t id) {
  std::vector<kvr_gedcom::GMedia> media;
  for (const MediaLink& link : entries_of(context.tables.media_links, kind, id)) {
    if (context.options.hide_private_media && link.is_private) continue;
    if (auto object = KVR_TRY(export_media(context, link.media_id))) {
      media.push_back(std::move(*object));
    }
  }
  return media;
}

}  // namespace kvr_migrate::gedcom
