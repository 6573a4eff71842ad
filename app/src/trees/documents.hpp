// Tree folders and tree files: where new trees are proposed (each in a folder of its own named
// after the tree), which files are tree documents, the places beside a tree document, showing a
// file in the file manager, and the tree browser's listing of recent and found trees.
//
// Paths are shown and compared as text; bytes that are not UTF-8 become U+FFFD there.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands/reply.hpp"
#include "state/recent.hpp"

namespace kivora_app {
struct AppState;
}

namespace kivora_app::documents {

inline constexpr std::size_t MAX_SCANNED_PATHS = 500;
inline constexpr std::size_t MAX_SKIPPED_PROBLEMS = 5;

// The folder trees live in: the "general.defaultTreeFolder" preference (configured), else
// "Kivora" in the user's Documents folder.
struct TreeFolder {
  std::filesystem::path path;
  bool configured = false;
};

struct LibraryReport {
  std::vector<std::filesystem::path> paths;  // tree documents, sorted, at most 500
  std::vector<std::string> problems;         // for the user, in the order met
};

struct BrowserEntry {
  std::string path;
  std::string name;
  std::string folder;
  bool exists = false;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> modified;  // seconds since 1970
  std::optional<std::uint64_t> opened_at;
  bool recent = false;
  bool open = false;
  bool operator==(const BrowserEntry&) const = default;
};

struct BrowserListing {
  std::string folder;
  std::vector<BrowserEntry> entries;
  std::vector<std::string> problems;
};

// The places beside a tree document.
struct DocumentPaths {
  std::string folder;
  std::string media;
  std::string backup;   // a proposed backup archive
  std::string export_;  // a proposed GEDCOM export
};

struct MediaItem {
  std::int64_t id = 0;
  std::string file_name;  // as stored: a name or a path
  std::string guid;
  bool operator==(const MediaItem&) const = default;
};

void append_json(std::string& out, const BrowserEntry& entry);
void append_json(std::string& out, const BrowserListing& listing);
void append_json(std::string& out, const DocumentPaths& paths);

// The user's folders: nothing when the home folder cannot be told.
std::optional<std::filesystem::path> home_folder();
// The XDG documents folder, else home + "Documents".
std::optional<std::filesystem::path> documents_folder();
// The XDG downloads folder, else home.
std::optional<std::filesystem::path> downloads_folder();
// $XDG_DATA_HOME (else ~/.local/share) joined with the application identifier.
std::optional<std::filesystem::path> app_data_folder();

// "state poisoned", or "unknown path" when the default is needed and there is no home.
Reply<TreeFolder> library_folder_configured(AppState& state);
// The former product's tree folder "Osmerine" beside ours, when it is a folder.
std::optional<std::filesystem::path> legacy_library(const std::filesystem::path& documents);
// The body of `default_tree_path`. Creates nothing.
Reply<std::string> default_tree_path(const std::string& name, AppState& state);
// "<folder>/<base>/<base>.kvr", the base numbered " (2)", " (3)", … past anything that exists.
std::filesystem::path suggest_tree_path_in(const std::filesystem::path& folder,
                                           std::string_view name);
// Control characters and < > : " / \ | ? * become "_"; the length in characters stays.
std::string safe_file_name(std::string_view name);
// A "kvr" or "osmr" extension, ASCII case ignored.
bool is_kvr(const std::filesystem::path& path);
// The local path a "file:" URL names (the scheme in any case, without a host or with
// "localhost", percent-decoded, absolute); none for any other URL.
std::optional<std::filesystem::path> file_url_path(std::string_view url);
// The tree documents among URLs handed over by the desktop, through `file_url_path`; in order.
std::vector<std::filesystem::path> paths_from_urls(const std::vector<std::string>& urls);
// A path as the text that names it; a name that is not UTF-8 is refused ("the name is not valid
// UTF-8") rather than turned into the name of another file.
Reply<std::string> path_text(const std::filesystem::path& path);
// The file name offered when saving a tree under `path`.
std::string kvr_file_name(std::string_view path);
// The folder, media folder and proposed backup and export of a tree; one time stamp for both.
DocumentPaths related_paths(const std::filesystem::path& tree);
// The body of `document_paths`, for the calling window's tree.
Reply<DocumentPaths> document_paths(AppState& state);
// The last component's name: nothing for a root, an empty path, or a path ending in "..".
std::optional<std::filesystem::path> final_name(const std::filesystem::path& path);
// The text after the last "." of that name (not a leading one), lower-cased (ASCII); empty when
// there is none or it is not UTF-8.
std::string extension_of(const std::filesystem::path& path);

// Creates the folder that is to hold `path`: "Cannot create {}: {}".
Reply<void> prepare_parent(const std::filesystem::path& path);
// The body of `reveal_path`: an existing absolute path shown in the file manager.
Reply<void> reveal_path(const std::string& path);

// One entry of a folder as a scan sees it; the type is the entry's own (links not followed).
enum class EntryKind : std::uint8_t { File, Folder, Link, Other, Unknown, Unreadable };
struct ListedEntry {
  std::filesystem::path path;
  EntryKind kind = EntryKind::Unknown;
};
// Lists one folder, in the order the system gives.
using ListFolder = std::function<std::expected<std::vector<ListedEntry>, std::error_code>(
    const std::filesystem::path& folder)>;
std::expected<std::vector<ListedEntry>, std::error_code> list_folder(
    const std::filesystem::path& folder);

// The tree documents of a folder and of its direct subfolders. Never fails: what cannot be read
// becomes a problem text.
LibraryReport scan_library_report(const std::filesystem::path& folder, bool configured,
                                  const ListFolder& list = list_folder);
// The default tree folder and the former product's, together.
LibraryReport scan_default_libraries(const std::filesystem::path& documents,
                                     const ListFolder& list = list_folder);
// The recent trees, then the found trees that are not one of them; each looked up afresh.
std::vector<BrowserEntry> browser_entries(const std::vector<recent::RecentTreeEntry>& recent,
                                          const std::vector<std::filesystem::path>& found,
                                          const std::optional<std::string>& current);

// Keeps, in order, the items whose file is not a regular file at folder + "/" + file_name.
void missing_media_items(std::string_view folder, std::vector<MediaItem>& items);

}  // namespace kivora_app::documents
