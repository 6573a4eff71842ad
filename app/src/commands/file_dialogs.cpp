/*
 * Each command builds a `DialogRequest` and passes it to `ask`, which shows it through the
 * application's `FileDialogs` and turns the answer into text. Files are filtered by a fixed table
 * of kinds, with separate extensions for opening and saving. A cancelled dialog is a success
 * without a path; a missing dialog service, a failed dialog and a name that is not UTF-8 are
 * errors.
 */
#include "commands/file_dialogs.hpp"

#include <array>
#include <utility>

#include "commands/app_handle.hpp"
#include "trees/documents.hpp"

namespace kivora_app::dialogs {

namespace fs = std::filesystem;

namespace {

// The two lists differ where a format is still read but no longer offered for saving: a backup
// opens as "kvrb" or "osmrb" but saves only as "kvrb".
struct FilterRow {
  std::string_view kind;
  std::vector<std::string> open;
  std::vector<std::string> save;
};

// Built once, on the first call. The "media" list repeats `ALLOWED_EXTENSIONS` of media.hpp, so a
// type added there must be added here too, or the dialog will not offer it.
const std::vector<FilterRow>& filter_rows() {
  static const std::vector<std::string> media = {
      "jpg", "jpeg", "png", "gif",  "bmp", "webp", "tif", "tiff", "heic", "jp2",
      "pdf", "txt",  "doc", "docx", "rtf", "md",   "mp3", "mp4",  "wav",  "ogg"};
  static const std::vector<FilterRow> rows = {
      {"pdf", {"pdf"}, {"pdf"}},
      {"csv", {"csv"}, {"csv"}},
      {"png", {"png"}, {"png"}},
      {"chart", {"svg"}, {"svg"}},
      {"media", media, media},
      {"gedcom", {"ged", "gedcom"}, {"ged", "gedcom"}},
      {"backup", {"kvrb", "osmrb"}, {"kvrb"}},
      {"migration", {"ged", "gedcom", "ftm", "ftmb"}, {"ged", "gedcom", "ftm", "ftmb"}},
      {"tree", {"kvr", "osmr"}, {"kvr"}},
  };
  return rows;
}

constexpr std::string_view NO_DIALOGS = "File dialogs need the program's window.";
constexpr std::string_view NOT_UTF8 =
    "The chosen name is not valid UTF-8, so it cannot be used. Rename the file or folder, or "
    "choose another.";

DialogMode mode_for(bool save) { return save ? DialogMode::SaveFile : DialogMode::OpenFile; }

// Shows the dialog and turns its answer into the reply.
Chosen ask(AppHandle& app, const DialogRequest& request) {
  FileDialogs* dialogs = app.file_dialogs();
  if (dialogs == nullptr) return std::unexpected(std::string(NO_DIALOGS));
  auto answer = dialogs->show(request);
  // The answer has two layers: the outer one is the dialog's failure, the inner one is empty when
  // the user cancelled. Both must be checked before the path is read.
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!*answer) return std::optional<std::string>();
  auto text = documents::path_text(**answer);
  if (!text) return std::unexpected(std::string(NOT_UTF8));
  return std::optional<std::string>(std::move(*text));
}

}  // namespace

std::optional<FileFilter> path_filter(std::string_view kind, bool save) {
  for (const auto& row : filter_rows()) {
    if (row.kind == kind) return FileFilter{std::string(kind), save ? row.save : row.open};
  }
  return std::nullopt;
}

Chosen choose_path(const std::string& kind, bool save,
                   const std::optional<std::string>& default_name, AppHandle& app) {
  auto filter = path_filter(kind, save);
  if (!filter) return std::unexpected(std::string(UNKNOWN_CATEGORY));
  DialogRequest request{mode_for(save), std::move(filter), std::nullopt, std::nullopt};
  if (save && default_name) {
    // Only a tree's name goes through `kvr_file_name`; for the other kinds the caller's name is
    // suggested unchanged.
    request.suggested_name =
        kind == "tree" ? documents::kvr_file_name(*default_name) : *default_name;
  }
  return ask(app, request);
}

Chosen choose_folder(AppHandle& app) { return ask(app, {DialogMode::PickFolder, {}, {}, {}}); }

std::optional<fs::path> tree_start_folder(bool save, AppState& state) {
  auto library = documents::library_folder_configured(state);
  if (!library) return std::nullopt;
  std::error_code error;
  // The overload with an error code makes a folder that cannot be examined count as no folder
  // instead of throwing.
  if (fs::is_directory(library->path, error)) return library->path;
  // The older folder is only a place to open from, and a library the user configured is not
  // replaced by another folder.
  if (save || library->configured) return std::nullopt;
  // This variable hides the namespace of the same name, but a name before `::` is not looked up
  // among variables, so the qualified calls still work.
  auto documents = documents::documents_folder();
  if (!documents) return std::nullopt;
  return documents::legacy_library(*documents);
}

Chosen choose_tree_path(bool save, const std::optional<std::string>& default_name, AppState& state,
                        AppHandle& app) {
  DialogRequest request{mode_for(save), path_filter("tree", save), tree_start_folder(save, state),
                        std::nullopt};
  // The table has a "tree" row, so the filter is present. Its name, so far the bare kind, is
  // replaced by the one meant for the user.
  request.filter->name = std::string(TREE_FILTER);
  if (save && default_name) request.suggested_name = documents::kvr_file_name(*default_name);
  return ask(app, request);
}

}  // namespace kivora_app::dialogs
