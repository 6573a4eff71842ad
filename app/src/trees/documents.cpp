/*
 * Finds, names and lists tree files on disk. Folders come from the environment, the user-dirs file
 * or a saved preference; a scan takes the tree files in such a folder and one level below it, and
 * `browser_entries` merges them with the recent list, telling files apart by text and by device
 * and inode. Paths keep their raw bytes while they are used on disk and become text, with
 * ill-formed UTF-8 replaced, when they enter most replies. The scans take the folder lister as an
 * argument, so they touch the disk through it, apart from the test for the older library folder.
 */
#include "trees/documents.hpp"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unordered_set>
#include <utility>

#include "commands/app_state.hpp"
#include "commands/media.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/percent.hpp"
#include "kvr_core/unicode.hpp"
#include "platform/reveal.hpp"
#include "state/config.hpp"

namespace kivora_app::documents {

namespace fs = std::filesystem;
namespace unicode = kvr_core::unicode;

namespace {

constexpr std::string_view TREE_FOLDER_PREFERENCE = "general.defaultTreeFolder";
constexpr std::string_view UNKNOWN_PATH = "unknown path";

// Lossy: a name with ill-formed bytes comes back as different text, which no longer opens the same
// file. `path_text` refuses such names instead.
std::string text_of(const fs::path& path) { return unicode::decode_lossy(path.native()); }

// A variable that is set but empty counts as unset, so callers fall back to their defaults.
std::optional<fs::path> from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

// A folder of the user-dirs file (`key` is "XDG_DOCUMENTS_DIR=\"" or the like): "$HOME/…" or an
// absolute path, in quotes.
std::optional<fs::path> xdg_user_folder(const fs::path& home, std::string_view key) {
  const fs::path config = from_environment("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    if (!rest.starts_with(key) || !rest.ends_with('"')) continue;
    // Cuts the key and the closing quote. With home "/home/u", the line
    // XDG_DOCUMENTS_DIR="$HOME/Papers" leaves "$HOME/Papers" and gives "/home/u/Papers". If the
    // line ends at the key's own quote, the count wraps round to the largest value, `substr` clips
    // it, and the empty rest matches neither form below.
    rest = rest.substr(key.size(), rest.size() - key.size() - 1);
    // `relative_path` drops the leading slash; joining with "/Papers" as it stands would replace
    // the home folder instead of extending it.
    if (rest.starts_with("$HOME")) return home / fs::path(rest.substr(5)).relative_path();
    if (rest.starts_with('/')) return fs::path(rest);
  }
  return std::nullopt;
}

// A file's "exists", "size" and "modified", with its identity for comparing trees.
struct FileFacts {
  bool exists = false;
  std::optional<std::uint64_t> size;
  std::optional<std::uint64_t> modified;
  // Device and inode, which are the same for two spellings of a path, a link and its target, or
  // two hard links.
  std::optional<std::pair<dev_t, ino_t>> identity;
};

FileFacts facts_of(const std::string& path) {
  FileFacts facts;
  struct stat info{};
  // A NUL inside the text would end the C string early and make `stat` describe another path. A
  // failed `stat` leaves the facts empty.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return facts;
  // Set before the test for a regular file, so a folder has an identity although `exists` stays
  // false for it.
  facts.identity = std::pair{info.st_dev, info.st_ino};
  if (!S_ISREG(info.st_mode)) return facts;
  facts.exists = true;
  facts.size = static_cast<std::uint64_t>(info.st_size);
  // A time before 1970 is negative and would turn into a huge unsigned number, so it is left out.
  if (info.st_mtime >= 0) facts.modified = static_cast<std::uint64_t>(info.st_mtime);
  return facts;
}

}  // namespace

// The last real name of a path, looking past trailing slashes and dots: "/a/b/" and "/a/b/." both
// give "b". A path that ends in "..", or has no name at all such as "/", gives nothing.
std::optional<fs::path> final_name(const fs::path& path) {
  fs::path name = path.filename();
  fs::path rest = path;
  // `has_relative_path` ends the walk at the root, whose parent is itself and would keep the loop
  // going.
  while ((name.empty() || name == ".") && rest.has_relative_path()) {
    rest = rest.parent_path();
    name = rest.filename();
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

namespace {

std::string stem_text(const fs::path& path) {
  auto name = final_name(path);
  return name ? text_of(name->stem()) : std::string();
}

}  // namespace

// The lower-case extension without its dot: "Smith.KVR" gives "kvr", "a.tar.gz" gives "gz". A name
// whose only dot comes first, such as ".kvr", has none, and neither has one whose extension is
// ill-formed UTF-8.
std::string extension_of(const fs::path& path) {
  auto name = final_name(path);
  if (!name) return {};
  const std::string& text = name->native();
  const auto dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = text.substr(dot + 1);
  if (!unicode::is_valid_utf8(extension)) return {};
  // Lowers ASCII letters alone, so the result doesn't depend on the locale.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return extension;
}

namespace {

std::string trim_dots(std::string_view text) {
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

std::uint64_t now_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0 instead of wrapping round to a huge number.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
}

// Links are a kind of their own in a listing, so a symbolic link to a tree file is not picked up.
void add_trees(const std::vector<ListedEntry>& entries, std::vector<fs::path>& paths) {
  for (const auto& entry : entries) {
    if (entry.kind == EntryKind::File && is_kvr(entry.path)) paths.push_back(entry.path);
  }
}

// Sorts before cutting, so the paths kept are the first in order among those gathered.
void sort_paths(std::vector<fs::path>& paths) {
  std::ranges::stable_sort(paths);
  if (paths.size() > MAX_SCANNED_PATHS) paths.resize(MAX_SCANNED_PATHS);
}

// Hands the facts back through `facts` so the caller can compare identities without a second
// `stat`. It leaves `opened_at`, `recent` and `open` to the caller.
BrowserEntry entry_for(const std::string& path, std::string name, FileFacts& facts) {
  facts = facts_of(path);
  BrowserEntry entry;
  entry.path = path;
  entry.name = std::move(name);
  entry.folder = text_of(fs::path(path).parent_path());
  entry.exists = facts.exists;
  entry.size = facts.size;
  entry.modified = facts.modified;
  return entry;
}

}  // namespace

constexpr auto BROWSER_ENTRY_FIELDS = kvr_core::json::record<BrowserEntry>(
    "struct BrowserEntry", kvr_core::json::field("path", &BrowserEntry::path),
    kvr_core::json::field("name", &BrowserEntry::name),
    kvr_core::json::field("folder", &BrowserEntry::folder),
    kvr_core::json::field("exists", &BrowserEntry::exists),
    kvr_core::json::field("size", &BrowserEntry::size),
    kvr_core::json::field("modified", &BrowserEntry::modified),
    kvr_core::json::field("opened_at", &BrowserEntry::opened_at),
    kvr_core::json::field("recent", &BrowserEntry::recent),
    kvr_core::json::field("open", &BrowserEntry::open));

void append_json(std::string& out, const BrowserEntry& entry) {
  BROWSER_ENTRY_FIELDS.write(out, entry);
}

constexpr auto BROWSER_LISTING_FIELDS = kvr_core::json::record<BrowserListing>(
    "struct BrowserListing", kvr_core::json::field("folder", &BrowserListing::folder),
    kvr_core::json::field("entries", &BrowserListing::entries),
    kvr_core::json::field("problems", &BrowserListing::problems));

void append_json(std::string& out, const BrowserListing& listing) {
  BROWSER_LISTING_FIELDS.write(out, listing);
}

// The member ends in an underscore because `export` is a C++ keyword; the JSON key is plain
// "export".
constexpr auto DOCUMENT_PATHS_FIELDS = kvr_core::json::record<DocumentPaths>(
    "struct DocumentPaths", kvr_core::json::field("folder", &DocumentPaths::folder),
    kvr_core::json::field("media", &DocumentPaths::media),
    kvr_core::json::field("backup", &DocumentPaths::backup),
    kvr_core::json::field("export", &DocumentPaths::export_));

void append_json(std::string& out, const DocumentPaths& paths) {
  DOCUMENT_PATHS_FIELDS.write(out, paths);
}

std::optional<fs::path> home_folder() { return from_environment("HOME"); }

std::optional<fs::path> documents_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  return xdg_user_folder(*home, "XDG_DOCUMENTS_DIR=\"").value_or(*home / "Documents");
}

// Falls back to the home folder itself, where `documents_folder` falls back to a subfolder of it.
std::optional<fs::path> downloads_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  return xdg_user_folder(*home, "XDG_DOWNLOAD_DIR=\"").value_or(*home);
}

std::optional<fs::path> app_data_folder() {
  auto data = from_environment("XDG_DATA_HOME");
  // The XDG rules call for an absolute path here, so a relative value is ignored like an unset
  // one.
  if (!data || data->is_relative()) {
    auto home = home_folder();
    if (!home) return std::nullopt;
    data = *home / ".local" / "share";
  }
  return *data / config::Identity{}.identifier;
}

// The folder for trees, with a flag that is true when the preference names it. A preference that
// is absent, not a string or blank falls through to "Kivora" in the documents folder. The inner
// block releases the lock before the environment and the user-dirs file are read.
Reply<TreeFolder> library_folder_configured(AppState& state) {
  {
    auto store = state.recent.lock();
    if (store.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
    const auto& values = store->user_preferences();
    if (auto found = values.find(std::string(TREE_FOLDER_PREFERENCE));
        found != values.end() && found->second.is_string()) {
      auto trimmed = unicode::trim(found->second.get_ref<const std::string&>());
      // `trimmed` may refer to text inside the store, so the path is built from it while the lock
      // is held.
      if (!trimmed.empty()) return TreeFolder{fs::path(trimmed), true};
    }
  }
  auto documents = documents_folder();
  if (!documents) return std::unexpected(std::string(UNKNOWN_PATH));
  return TreeFolder{*documents / "Kivora", false};
}

// The overload with an error code doesn't throw; a folder that can't be examined counts as absent.
std::optional<fs::path> legacy_library(const fs::path& documents) {
  std::error_code error;
  auto folder = documents / "Osmerine";
  if (fs::is_directory(folder, error)) return folder;
  return std::nullopt;
}

Reply<std::string> default_tree_path(const std::string& name, AppState& state) {
  auto folder = library_folder_configured(state);
  if (!folder) return std::unexpected(std::move(folder.error()));
  return text_of(suggest_tree_path_in(folder->path, name));
}

// Each new tree gets a folder of its own with the file inside: "Smith" gives "Smith/Smith.kvr",
// and if "Smith" is taken, "Smith (2)/Smith (2).kvr". Nothing is created here, so the name is free
// only at the moment of the test.
fs::path suggest_tree_path_in(const fs::path& folder, std::string_view name) {
  // Trimming blanks and dots in turn until neither is left, so that ". . ." is empty too.
  std::string base = safe_file_name(name);
  for (std::string previous; previous != base;) {
    previous = base;
    base = trim_dots(unicode::trim(base));
  }
  if (base.empty()) base = "Untitled Tree";
  std::string candidate = base;
  std::error_code error;
  // `symlink_status` doesn't follow links, so a link whose target is gone still counts as taken.
  for (std::uint64_t number = 2; fs::exists(fs::symlink_status(folder / candidate, error));
       ++number) {
    candidate = fmt::format("{} ({})", base, number);
  }
  return folder / candidate / (candidate + ".kvr");
}

// Replaces control characters and the characters that Windows file systems forbid with "_", one
// for one: "A/B: 2" becomes "A_B_ 2". It leaves blanks and dots at the ends, which
// `suggest_tree_path_in` trims afterwards.
std::string safe_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t start = pos;
    const char32_t c = unicode::next_char(name, pos);
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    if (control || std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos) {
      out += '_';
    } else if (c == unicode::REPLACEMENT) {
      // Encoded afresh instead of copied, so source bytes that decoded to the replacement
      // character don't get into the name.
      unicode::append_utf8(out, c);
    } else {
      out.append(name.substr(start, pos - start));
    }
  }
  return out;
}

bool is_kvr(const fs::path& path) {
  const auto extension = extension_of(path);
  return extension == "kvr" || extension == "osmr";
}

namespace {

// Whether `text` is `lower` with ASCII letters in any case.
bool same_ascii_lower(std::string_view text, std::string_view lower) {
  return std::ranges::equal(
      text, lower, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::optional<fs::path> file_url_path(std::string_view url) {
  constexpr std::string_view scheme = "file:";
  if (url.size() < scheme.size() || !same_ascii_lower(url.substr(0, scheme.size()), scheme)) {
    return std::nullopt;
  }
  url.remove_prefix(scheme.size());
  // What follows "?" or "#" is not part of the path.
  url = url.substr(0, url.find_first_of("?#"));
  if (url.starts_with("//")) {
    url.remove_prefix(2);
    auto slash = url.find('/');
    std::string_view host = url.substr(0, slash);
    if (!host.empty() && !same_ascii_lower(host, "localhost")) {
      return std::nullopt;
    }
    if (slash == std::string_view::npos) return std::nullopt;
    url.remove_prefix(slash);
  }
  if (!url.starts_with('/')) return std::nullopt;
  // Decoding comes after the cut at "?" and "#", so an escaped "%3F" stays part of the name as a
  // question mark.
  std::string decoded = kvr_core::percent_decode_bytes(url);
  // A decoded NUL would cut the name short when it reaches the system.
  if (decoded.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(std::move(decoded));
}

// URLs that name no local path or no tree file are dropped without a report, so the result can be
// shorter than `urls` or empty.
std::vector<fs::path> paths_from_urls(const std::vector<std::string>& urls) {
  std::vector<fs::path> paths;
  for (const auto& url : urls) {
    auto path = file_url_path(url);
    if (path && is_kvr(*path)) paths.push_back(std::move(*path));
  }
  return paths;
}

// Refuses instead of replacing bytes, because the altered text would name a different file.
Reply<std::string> path_text(const fs::path& path) {
  if (!unicode::is_valid_utf8(path.native())) {
    return std::unexpected(std::string("the name is not valid UTF-8"));
  }
  return path.native();
}

// Gives a chosen name the current extension: "a.osmr" becomes "a.kvr", "a" becomes "a.kvr" and
// "a.txt" becomes "a.txt.kvr". A name already ending in "kvr" in any letter case is kept as typed,
// and a blank one comes back unchanged.
std::string kvr_file_name(std::string_view path) {
  const auto extension = extension_of(fs::path(path));
  if (extension == "osmr") return text_of(fs::path(path).replace_extension("kvr"));
  if (extension == "kvr") return std::string(path);
  if (!unicode::trim(path).empty()) return std::string(path) + ".kvr";
  return std::string(path);
}

DocumentPaths related_paths(const fs::path& tree) {
  const fs::path folder = tree.has_relative_path() ? tree.parent_path() : fs::path(".");
  const std::string stem = stem_text(tree);
  // Read once, so the backup and export names carry the same number. For "/t/a.kvr" at 1000 ms
  // they are "/t/backups/a-1000.kvrb" and "/t/exports/a-1000.ged". The folders are named here but
  // not created.
  const auto stamp = now_millis();
  return {text_of(folder), text_of(folder / "media"),
          text_of(folder / "backups" / fmt::format("{}-{}.kvrb", stem, stamp)),
          text_of(folder / "exports" / fmt::format("{}-{}.ged", stem, stamp))};
}

Reply<DocumentPaths> document_paths(AppState& state) {
  auto path = windows::lock_open(state.path);
  if (!path) return std::unexpected(std::move(path.error()));
  return related_paths(fs::path(***path));
}

// A bare file name has no parent and needs no folder. Folders that exist already are no error, so
// this can be called before each write.
Reply<void> prepare_parent(const fs::path& path) {
  const auto parent = path.parent_path();
  if (parent.empty()) return {};
  std::error_code error;
  fs::create_directories(parent, error);
  if (error)
    return std::unexpected(fmt::format("Cannot create {}: {}", text_of(parent), error.message()));
  return {};
}

Reply<void> reveal_path(const std::string& path) {
  struct stat info{};
  // Only an absolute path is accepted, since a relative one would depend on the working folder.
  // `stat` follows links, so a link to a missing target counts as not found.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos ||
      ::stat(path.c_str(), &info) != 0) {
    return std::unexpected(fmt::format("{} could not be found.", path));
  }
  auto shown = platform::show_in_file_manager(path);
  if (!shown) return std::unexpected(fmt::format("Cannot show {}: {}", path, shown.error()));
  return {};
}

// Lists one folder in the order the system returns it, without "." and "..". Failure to open is
// the error of the whole call, whereas a failure while reading keeps what was found and adds an
// Unreadable item.
std::expected<std::vector<ListedEntry>, std::error_code> list_folder(const fs::path& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::vector<ListedEntry> out;
  while (true) {
    // `readdir` returns null both at the end and on failure, and leaves `errno` alone at the end.
    // Clearing it before each call is what tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      // A failure part-way is one unreadable item; the rest of the folder cannot be reached.
      if (errno != 0) out.push_back({folder, EntryKind::Unreadable});
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    ListedEntry listed{folder / name, EntryKind::Unknown};
    unsigned char type = entry->d_type;
    // Some file systems don't fill in the type, so it is asked for separately. `lstat` keeps a
    // link a link, as `d_type` would. If it fails too, the item stays Unknown.
    if (type == DT_UNKNOWN) {
      struct stat info{};
      if (::lstat(listed.path.c_str(), &info) == 0) {
        // DT_FIFO stands in for the remaining types here; the switch below turns it into Other
        // like the rest.
        type = S_ISREG(info.st_mode)   ? DT_REG
               : S_ISDIR(info.st_mode) ? DT_DIR
               : S_ISLNK(info.st_mode) ? DT_LNK
                                       : DT_FIFO;
      }
    }
    switch (type) {
      case DT_REG:
        listed.kind = EntryKind::File;
        break;
      case DT_DIR:
        listed.kind = EntryKind::Folder;
        break;
      case DT_LNK:
        listed.kind = EntryKind::Link;
        break;
      case DT_UNKNOWN:
        listed.kind = EntryKind::Unknown;
        break;
      default:
        listed.kind = EntryKind::Other;
        break;
    }
    out.push_back(std::move(listed));
  }
  ::closedir(directory);
  return out;
}

// Collects tree files from `folder` and its direct subfolders, which covers the layout that
// `suggest_tree_path_in` proposes. Deeper folders are not visited. Problems are gathered as
// sentences beside the paths, so one unreadable subfolder doesn't lose the others.
LibraryReport scan_library_report(const fs::path& folder, bool configured, const ListFolder& list) {
  LibraryReport report;
  const std::string folder_text = text_of(folder);
  auto listing = list(folder);
  if (!listing) {
    if (listing.error() == std::errc::no_such_file_or_directory) {
      // A default folder that doesn't exist yet is a normal state and gives an empty report; a
      // missing folder that was configured gets a message.
      if (configured) {
        report.problems.push_back(fmt::format(
            "The tree folder {} cannot be found. If it is on a removable or network drive, "
            "connect it and try again.",
            folder_text));
      }
    } else {
      report.problems.push_back(fmt::format("Kivora cannot read the tree folder {}: {}",
                                            folder_text, listing.error().message()));
    }
    return report;
  }
  std::uint64_t unreadable = 0;
  for (const auto& entry : *listing) {
    if (entry.kind == EntryKind::Unreadable) {
      ++unreadable;
    } else if (entry.kind == EntryKind::File) {
      add_trees({entry}, report.paths);
    } else if (entry.kind == EntryKind::Folder) {
      auto inner = list(entry.path);
      if (inner) {
        // Subfolders that can't be read get a message each until the report holds
        // MAX_SKIPPED_PROBLEMS; later ones are just counted and summed up in a single line at the
        // end.
        add_trees(*inner, report.paths);
      } else if (report.problems.size() < MAX_SKIPPED_PROBLEMS) {
        report.problems.push_back(
            fmt::format("Skipped {}: {}", text_of(entry.path), inner.error().message()));
      } else {
        ++unreadable;
      }
    }
    // Checked after a whole entry, so the list can run past the cap by the contents of one
    // subfolder; `sort_paths` trims it.
    if (report.paths.size() >= MAX_SCANNED_PATHS) break;
  }
  if (unreadable > 0) {
    report.problems.push_back(
        fmt::format("{} more item(s) in {} could not be read.", unreadable, folder_text));
  }
  sort_paths(report.paths);
  return report;
}

// Scans the current default folder and, when it exists, the older one, and joins both reports.
// Neither counts as configured, so a missing one raises no problem.
LibraryReport scan_default_libraries(const fs::path& documents, const ListFolder& list) {
  LibraryReport report = scan_library_report(documents / "Kivora", false, list);
  if (auto legacy = legacy_library(documents)) {
    LibraryReport former = scan_library_report(*legacy, false, list);
    std::ranges::move(former.paths, std::back_inserter(report.paths));
    std::ranges::move(former.problems, std::back_inserter(report.problems));
    // `unique` drops only neighbours that are equal, so the joined list has to be sorted first.
    std::ranges::stable_sort(report.paths);
    auto repeats = std::ranges::unique(report.paths);
    report.paths.erase(repeats.begin(), repeats.end());
    // Each scan was capped by itself, so together they can hold up to twice MAX_SCANNED_PATHS;
    // this call applies the cap again.
    sort_paths(report.paths);
  }
  return report;
}

// Recent trees come first in their given order, including those whose file is gone, then scanned
// files not yet listed. Repeats within `recent` are kept; the checks for duplicates apply to
// `found`.
std::vector<BrowserEntry> browser_entries(const std::vector<recent::RecentTreeEntry>& recent,
                                          const std::vector<fs::path>& found,
                                          const std::optional<std::string>& current) {
  // Trees are told apart as `same_path` does: by text, else by the file they name.
  const FileFacts current_facts = current ? facts_of(*current) : FileFacts{};
  std::unordered_set<std::string> texts;
  std::set<std::pair<dev_t, ino_t>> files;
  std::vector<BrowserEntry> out;
  out.reserve(recent.size() + found.size());
  auto remember = [&](const BrowserEntry& entry, const FileFacts& facts) {
    texts.insert(entry.path);
    if (facts.identity) files.insert(*facts.identity);
  };
  for (const auto& tree : recent) {
    FileFacts facts;
    auto entry = entry_for(tree.path, tree.name.empty() ? stem_text(tree.path) : tree.name, facts);
    entry.opened_at = tree.opened_at;
    entry.recent = true;
    // The identity is tested for presence first, because two empty optionals compare equal and
    // would mark a missing file as open whenever the current file is missing too.
    entry.open = current && (*current == tree.path ||
                             (facts.identity && facts.identity == current_facts.identity));
    remember(entry, facts);
    out.push_back(std::move(entry));
  }
  for (const auto& path : found) {
    const std::string text = text_of(path);
    // The cheap text test comes before the `stat` in `entry_for`. The identity test after it
    // catches the same file under another spelling.
    if (texts.contains(text)) continue;
    FileFacts facts;
    auto entry = entry_for(text, stem_text(path), facts);
    if (facts.identity && files.contains(*facts.identity)) continue;
    entry.open = current &&
                 (*current == text || (facts.identity && facts.identity == current_facts.identity));
    remember(entry, facts);
    out.push_back(std::move(entry));
  }
  return out;
}

// Filters in place: items whose file is present are erased, so what remains in `items` are the
// missing ones, in their former order. `folder` is the base against which stored names are
// resolved.
void missing_media_items(std::string_view folder, std::vector<MediaItem>& items) {
  std::erase_if(items, [&](const MediaItem& item) {
    return media::presence(media::stored_path(folder, item.file_name)).exists;
  });
}

}  // namespace kivora_app::documents
