// What the user interface keeps inside the open tree, so that it travels with the file: its
// settings under names that begin with "ui:" (opaque texts, outside the undo history, writable
// on a privatized tree), and the person the tree opens on.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/media/media.hpp"
#include "kvr_store/tools/usage_row.hpp"
#include "kvr_store/tools/workspace_rows.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::workspaces {

inline constexpr std::string_view UI_SETTING_PREFIX = "ui:";

// The value stored under "ui:" + name, or none.
Reply<std::optional<std::string>> ui_setting_get(const std::string& name, AppState& state);
// Stores the value unchecked, or deletes the row for none (a missing row is no failure). No
// undo entry and no `changed`.
Reply<void> ui_setting_set(const std::string& name, const std::optional<std::string>& value,
                           AppState& state);
// The person stored in "ui:home_person" (trimmed) while it exists, else the smallest person
// id, else none. The stored value is never rewritten.
Reply<std::optional<std::int64_t>> home_person(AppState& state);

// Edits a note's text and, when given, its privacy, format and category as one undoable edit;
// `changed` follows a success.
Reply<void> update_note(std::int64_t note_id, const std::string& text,
                        std::optional<bool> is_private, const std::optional<std::string>& format,
                        const std::optional<std::string>& category, AppState& state,
                        AppHandle& app);

// One citation as the source, target and unlinked citation lists show it: the research
// guidance of its extras, the citation, its own template values, the rest of its extras and
// its counts.
struct CitationRow {
  std::optional<kvr_core::source_templates::CitationGuidance> guidance;
  kvr_core::model::Citation citation;
  std::optional<std::string> template_id;  // of the master source's template
  std::map<std::string, std::string> field_values;
  std::optional<std::string> web_address;
  bool include_web = false;
  std::optional<std::string> reference_note;
  std::int64_t link_count = 0;
  std::optional<std::int64_t> certainty;  // the rating of the link to the asked-for target
  std::int64_t media_count = 0;
  bool operator==(const CitationRow&) const = default;
};

using kvr_store::UsageRow;

// The link tables a usage list reads: "citation_link" by citation, "media_link" by media item.
using LinkTable = kvr_store::workspace_rows::LinkTable;

// The records linked to citation or media item `id`, ordered by the person's display name
// (rows without a person first), then by target id. A failure is SQLite's own text.
Reply<std::vector<UsageRow>> link_usage(kvr_store::Store& store, LinkTable table, std::int64_t id);

// One row of the media list.
struct MediaRow {
  std::int64_t id = 0;
  std::string file_name;  // as stored; a relative path is taken from the tree's folder
  std::optional<std::string> caption;
  std::optional<std::string> description;
  std::optional<std::string> date_text;
  bool is_private = false;  // "private" in the JSON form
  std::string guid;
  bool exists = false;                // the path names a regular file
  std::optional<std::uint64_t> size;  // none when the path cannot be examined
  std::int64_t uses = 0;
  std::string edits;  // the stored image edits, unparsed
  bool operator==(const MediaRow&) const = default;
};

// A media file's contents as the preview draws them, with the item's image edits.
struct MediaPreview {
  kvr_store::media::ImageEdits edits;
  std::string mime;
  std::vector<std::uint8_t> bytes;
  bool operator==(const MediaPreview&) const = default;
};

void append_json(std::string& out, const MediaRow& row);
// The bytes as an array of integers, written straight from the buffer.
void append_json(std::string& out, const MediaPreview& preview);

// Written flat: "guidance", the citation's eight keys, then the row's own, the values in key
// order.
void append_json(std::string& out, const CitationRow& row);

}  // namespace kivora_app::workspaces
