/*
 * Matches media items whose file is missing with the files of one folder, then relinks the rows
 * that come back. The preview lists the missing items, scans the folder, gives each item a
 * proposal by name and hash, and finally withdraws guesses that several items share. The batch
 * reads the tree afresh, copies every row's file and hands all repairs to the store in one call.
 * Between the two, a row's `expected_path` ties it to the item as it was previewed, and
 * `BatchCopies` deletes the copies unless the whole batch succeeded.
 */
#include "commands/media_repair.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "commands/app_handle.hpp"
#include "commands/command_frame.hpp"
#include "commands/media.hpp"
#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/media/media.hpp"
#include "kvr_store/media/media_items.hpp"

namespace kivora_app::place_media {

namespace {

namespace fs = std::filesystem;
using commands::as_sql_text;
using commands::as_text;
using commands::tree_dir;
using commands::with_tree;
using kvr_store::Store;

constexpr std::string_view CHOOSE_FOLDER = "Choose an existing folder";
constexpr std::string_view NEEDS_FILE = "A replacement file is required";
// Given when the item is gone or its stored name differs from the one in the row.
constexpr std::string_view PATH_CHANGED = "A media path changed. Preview repairs again.";

using StoredItem = kvr_store::media::StoredFile;

Reply<std::vector<StoredItem>> stored_items(Store& store) {
  return as_sql_text(kvr_store::media::stored_files(store));
}

// The name after the last "/" or "\", so that names stored on either system match.
std::string name_key(std::string_view file_name) {
  // "media\Trip\Oma.JPG" and "media/oma.jpg" both give "oma.jpg"; a name without a separator is
  // used whole.
  const std::size_t slash = file_name.find_last_of("/\\");
  return kvr_core::unicode::to_lower(slash == std::string_view::npos ? file_name
                                                                     : file_name.substr(slash + 1));
}

using FolderFiles = std::unordered_map<std::string, std::vector<fs::path>>;

// The folder's own media files by lower-cased name, each list sorted by path.
Reply<FolderFiles> scan_folder(const fs::path& folder) {
  FolderFiles files;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::unexpected(workspaces::io_error_text(error));
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(workspaces::io_error_text(error));
    const std::string name = it->path().filename().string();
    // Keys and candidates are passed on as text, so a name that is not valid UTF-8 cannot be
    // offered.
    if (!kvr_core::unicode::is_valid_utf8(name)) continue;
    const fs::path path = folder / it->path().filename();
    // Leaves out subfolders, and files the import would refuse for their size or type, so they
    // never become candidates.
    if (!media::presence(path).exists || !media::validate_media_source(path)) continue;
    // Where the file system tells case apart, "A.jpg" and "a.JPG" land in the same list.
    files[kvr_core::unicode::to_lower(name)].push_back(path);
  }
  // A failed increment makes the iterator equal to the end and leaves the loop. Without this
  // second look, a half-read folder would pass as a complete one.
  if (error) return std::unexpected(workspaces::io_error_text(error));
  // The order of a directory walk is unspecified; sorting keeps the candidates and the first hash
  // match the same from run to run.
  for (auto& [key, paths] : files) std::ranges::sort(paths);
  return files;
}

// Hashes each file once however many items it is a candidate of; unreadable is no match.
class HashCache {
 public:
  // The entry is made empty before hashing and stays empty if the file cannot be read. So a
  // failure is remembered as well: the file is not tried again and matches nothing.
  bool matches(const fs::path& path, std::string_view guid) {
    auto [it, fresh] = hashes_.try_emplace(path.string());
    if (fresh) {
      auto hash = media::sha256_file(path);
      if (hash) it->second = std::move(*hash);
    }
    return !it->second.empty() && kvr_core::unicode::equals_ignore_ascii_case(it->second, guid);
  }

 private:
  // Hash by path; an empty text marks a file that could not be read.
  std::unordered_map<std::string, std::string> hashes_;
};

// The name decides which files are candidates, and the hash, if the item has one, decides among
// them. With two files of the name and a hash that fits the second, the item is Verified with the
// second as its source; with no fit it is a Mismatch that still lists both.
RepairProposal propose(const StoredItem& item, const FolderFiles& files, HashCache& hashes) {
  RepairProposal proposal;
  proposal.id = item.id;
  proposal.expected_path = item.file_name;
  const auto found = files.find(name_key(item.file_name));
  if (found == files.end()) return proposal;  // missing
  // Filled in the order of the file list, because the hash loop below uses one index for both.
  for (const auto& path : found->second)
    proposal.candidates.push_back(kvr_core::unicode::decode_lossy(path.string()));
  if (is_content_hash(item.guid)) {
    // For an item with a hash the name alone is not enough: until a file fits, no source is
    // proposed.
    proposal.status = RepairStatus::Mismatch;
    for (std::size_t i = 0; i < found->second.size(); ++i) {
      if (!hashes.matches(found->second[i], item.guid)) continue;
      proposal.source_path = proposal.candidates[i];
      proposal.status = RepairStatus::Verified;
      // The first fit in path order wins, and the files after it are not hashed for this item.
      break;
    }
  } else if (proposal.candidates.size() == 1) {
    proposal.source_path = proposal.candidates.front();
    proposal.status = RepairStatus::Unverified;
  } else {
    // Lists in the map are never empty, so here at least two files share the name and nothing
    // tells them apart.
    proposal.status = RepairStatus::Ambiguous;
  }
  return proposal;
}

// An unverified file that several items would take is no proposal for any of them.
void mark_shared(std::vector<RepairProposal>& proposals) {
  // All uses are counted before any proposal is withdrawn, so every unverified sharer loses its
  // source, not just the later ones. Verified rows count too: one Verified and one Unverified row
  // on the same file make two uses, and only the Unverified one becomes Ambiguous.
  std::map<std::string, int> uses;
  for (const auto& p : proposals)
    if (p.source_path) ++uses[*p.source_path];
  for (auto& p : proposals) {
    // An Unverified row has a source by construction, and the order of the tests keeps rows
    // without one from being read.
    if (p.status != RepairStatus::Unverified || uses[*p.source_path] < 2) continue;
    p.status = RepairStatus::Ambiguous;
    p.source_path.reset();
  }
}

// The copies a batch has made so far; removed again unless the batch is kept.
class BatchCopies {
 public:
  explicit BatchCopies(fs::path folder) : folder_(std::move(folder)) {}
  // A second owner of the same names would delete the files twice, or delete files the first one
  // kept.
  BatchCopies(const BatchCopies&) = delete;
  BatchCopies& operator=(const BatchCopies&) = delete;
  // Runs on every early return of the batch, which is how a failing row takes back the copies of
  // the rows before it.
  ~BatchCopies() {
    if (kept_) return;
    for (const auto& name : names_) media::discard_copy(folder_, name);
  }
  void add(std::string name) { names_.push_back(std::move(name)); }
  // To be called only once the store has accepted the repairs; from then on the items refer to
  // these files.
  void keep() { kept_ = true; }

 private:
  fs::path folder_;
  std::vector<std::string> names_;
  bool kept_ = false;
};

// The row must have a source path; `media_repair_batch` has made sure of that. The file is copied
// first and judged afterwards by the copy's own hash, so what is checked is exactly what would be
// linked, even if the source changed since the preview.
Reply<kvr_store::media::Repair> copy_for(const RepairProposal& row,
                                         const std::unordered_map<std::int64_t, StoredItem>& items,
                                         const std::map<std::string, int>& sharing,
                                         const fs::path& folder, BatchCopies& copies) {
  const auto item = items.find(row.id);
  if (item == items.end() || item->second.file_name != row.expected_path)
    return std::unexpected(std::string(PATH_CHANGED));
  auto copy = media::import_media_file(*row.source_path, folder);
  if (!copy) return std::unexpected(copy.error().message());
  // Handed over before the checks below, so a refused copy is deleted as well.
  copies.add(copy->file_name);
  const std::string& guid = item->second.guid;
  const bool verified =
      is_content_hash(guid) && kvr_core::unicode::equals_ignore_ascii_case(guid, copy->sha256);
  // Different contents are accepted only where the row is marked as chosen.
  if (is_content_hash(guid) && !verified && !row.chosen)
    return std::unexpected(fmt::format(
        "{} does not have the original contents of {}. Choose it explicitly to use it anyway.",
        *row.source_path, item->second.file_name));
  // The key is present because the caller counted these same rows in the same lower-cased form. If
  // two rows name "/scans/a.jpg", the count is 2 and each of them must be verified or chosen by
  // itself.
  if (sharing.at(kvr_core::unicode::to_lower(*row.source_path)) > 1 && !verified && !row.chosen)
    return std::unexpected(
        fmt::format("Several missing items would be relinked to {}. Choose the file for each one.",
                    *row.source_path));
  return kvr_store::media::Repair{row.id, row.expected_path, copy->file_name, copy->sha256};
}

}  // namespace

// The length of a SHA-256 in hex. A UUID in its usual form has 36 characters with hyphens and is
// therefore no content hash.
bool is_content_hash(std::string_view guid) {
  return guid.size() == 64 && std::ranges::all_of(guid, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

Reply<std::vector<RepairProposal>> media_repair_preview(const std::string& folder,
                                                        AppState& state) {
  std::error_code error;
  // A path that cannot be looked at gives the same answer as one that is no folder.
  if (!fs::is_directory(folder, error)) return std::unexpected(std::string(CHOOSE_FOLDER));
  auto missing =
      KVR_TRY(with_tree(state, [&](Store& store) -> Reply<std::vector<StoredItem>> {
        const auto tree = KVR_TRY(tree_dir(state));
        auto items = KVR_TRY(stored_items(store));
        // Keeps only the items without a regular file in place.
        std::erase_if(items, [&](const StoredItem& item) {
          return media::presence(media::stored_path(tree, item.file_name)).exists;
        });
        return items;
      }));
  const auto files = KVR_TRY(scan_folder(folder));
  // One cache for the whole preview, so items that share a name do not hash the same file again.
  HashCache hashes;
  std::vector<RepairProposal> proposals;
  proposals.reserve(missing.size());
  for (const auto& item : missing) proposals.push_back(propose(item, files, hashes));
  // Needs the complete list, since sharing shows only across items.
  mark_shared(proposals);
  return proposals;
}

Reply<std::uint64_t> media_repair_batch(const std::vector<RepairProposal>& rows, AppState& state,
                                        AppHandle& app) {
  std::unordered_map<std::int64_t, StoredItem> items;
  const auto folder = KVR_TRY(with_tree(state, [&](Store& store) -> Reply<fs::path> {
    for (auto& item : KVR_TRY(stored_items(store))) items.emplace(item.id, std::move(item));
    return tree_dir(state);
  }));
  // Comes before the first use of a row's source and before any copy, so an incomplete batch costs
  // no work.
  if (std::ranges::any_of(rows, [](const RepairProposal& row) { return !row.source_path; }))
    return std::unexpected(std::string(NEEDS_FILE));
  std::map<std::string, int> sharing;
  // Lower-cased, so two spellings of a path that differ only in case count as one file.
  for (const auto& row : rows) ++sharing[kvr_core::unicode::to_lower(*row.source_path)];

  // Has to exist before the first copy; each return from here to `keep` then removes what was
  // made.
  BatchCopies copies(folder);
  std::vector<kvr_store::media::Repair> repairs;
  for (const auto& row : rows)
    repairs.push_back(KVR_TRY(copy_for(row, items, sharing, folder, copies)));
  // One call for all rows, so the repairs stand or fall together.
  const auto relinked = KVR_TRY(with_tree(state, [&](Store& store) {
    return as_text(kvr_store::media::repair_batch(store, repairs));
  }));
  // Reached only after the store took the repairs. `with_tree` was used for the edit, so `changed`
  // is called by hand below.
  copies.keep();
  commands::changed(app);
  return static_cast<std::uint64_t>(relinked);
}

}  // namespace kivora_app::place_media
