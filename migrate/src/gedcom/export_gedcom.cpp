#include "kvr_migrate/gedcom/export_gedcom.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <vector>

#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/writer.hpp"
#include "kvr_migrate/gedcom/export_file.hpp"
#include "kvr_migrate/gedcom/export_preparation.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "preparation_steps.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;
namespace safe_write = kvr_store::safe_write;
using kvr_store::StoreError;

ExportSummary summary_of(const kvr_gedcom::GedcomData& data, std::string path) {
  return ExportSummary{data.individuals.size(), data.families.size(), data.sources.size(),
                       std::move(path), data.warnings};
}

Result<fs::path> canonical_folder(const fs::path& file) {
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (error) return std::unexpected(StoreError::from_io(error));
  return canonical;
}

// The part of `path` below `folder`, when it lies inside it by whole components.
std::optional<fs::path> inside(const fs::path& path, const fs::path& folder) {
  auto at = path.begin();
  for (const fs::path& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    if (at == path.end() || *at != part) return std::nullopt;
    ++at;
  }
  fs::path rest;
  for (; at != path.end(); ++at) rest /= *at;
  return rest;
}

// A media file name as it must be written beside the exported file: web addresses as they
// are, names inside the export folder relative to it, all others absolute.
std::string exported_file_name(std::string_view name, const fs::path& tree_folder,
                               const fs::path& export_folder) {
  if (name.empty() || name.find("://") != std::string_view::npos) return std::string(name);
  const fs::path path = name.starts_with('/') ? fs::path(name) : tree_folder / fs::path(name);
  const auto relative = inside(path, export_folder);
  std::string text = kvr_core::unicode::decode_lossy((relative ? *relative : path).string());
  std::ranges::replace(text, '\\', '/');
  return text;
}

// The import keeps a file's path as it resolved it, against the folder the GEDCOM file came
// from, and the FILE text beside it. While the tree's path is still that resolution, the
// export writes the text as the file had it: relative stays relative, and neither machine's
// folders get into the file.
std::optional<std::string> file_as_imported(kvr_store::Store& store,
                                            const kvr_gedcom::GMedia& media,
                                            std::string_view tree_path) {
  if (!media.xref || !media.xref->starts_with('M')) return std::nullopt;
  const auto kept =
      store.get_setting(fmt::format("gedcom_media_file:{}", media.xref->view().substr(1)));
  if (!kept || !*kept) return std::nullopt;
  const auto file = kvr_gedcom::GMediaFile::from_json(**kept);
  if (!file || file->file.empty()) return std::nullopt;
  const std::string_view text = file->file.view();
  const bool resolved =
      tree_path == text || (tree_path.size() > text.size() && tree_path.ends_with(text) &&
                            tree_path[tree_path.size() - text.size() - 1] == '/');
  if (!resolved) return std::nullopt;
  return std::string(text);
}

Result<void> rewrite_media_names(kvr_store::Store& store, kvr_gedcom::GedcomData& data,
                                 const fs::path& destination) {
  const auto main_file = KVR_TRY(store.database_file());
  if (!main_file) return {};
  const fs::path export_folder = KVR_TRY(canonical_folder(destination));
  const fs::path tree_folder = KVR_TRY(canonical_folder(*main_file));
  for_each_media(data, [&](kvr_gedcom::GMedia& media) {
    for (kvr_gedcom::GMediaFile& file : media.files) {
      auto imported = file_as_imported(store, media, file.file.view());
      file.file = imported ? std::move(*imported)
                           : exported_file_name(file.file.view(), tree_folder, export_folder);
    }
  });
  return {};
}

// The user's details from "ui:user.info"; empty when missing or unreadable.
kvr_gedcom::Submitter submitter(kvr_store::Store& store) {
  const auto stored = store.get_setting("ui:user.info");
  if (!stored || !*stored) return {};
  auto read = kvr_gedcom::Submitter::from_json(**stored);
  return read ? std::move(*read) : kvr_gedcom::Submitter{};
}

// The tree's own file, which the export may not replace, once `target` is found a free name
// beside it.
Result<std::vector<fs::path>> checked_destination(kvr_store::Store& store, const fs::path& target) {
  const auto database = KVR_TRY(store.database_file());
  std::vector<fs::path> sources;
  if (database) sources.push_back(*database);
  if (auto checked = safe_write::check_destination(target, sources); !checked)
    return std::unexpected(StoreError::from(checked.error()));
  return sources;
}

Result<ReadyExport> ready_for(kvr_store::Store& store, kvr_gedcom::GedcomData data,
                              const fs::path& target, std::vector<fs::path> sources, bool gedcom7) {
  KVR_TRY(rewrite_media_names(store, data, target));
  if (gedcom7) seven_forms(data);
  kvr_gedcom::WriteOptions header{"Kivora", std::string(kvr_store::APP_VERSION), submitter(store),
                                  gedcom7};
  return ReadyExport{std::move(data), std::move(header), target, std::move(sources)};
}

}  // namespace

Result<ExportSummary> write_ready(const ReadyExport& ready) {
  // Straight into the temporary file: the text of a large tree never stands whole in memory.
  auto write = [&](kvr_gedcom::TextSink& sink) {
    return kvr_gedcom::write_to(ready.data, ready.header, sink);
  };
  if (auto written = write_export_file(ready.target, ready.sources, write); !written)
    return std::unexpected(StoreError::from(written.error()));
  return summary_of(ready.data, ready.target.string());
}

std::vector<Result<ExportSummary>> write_side_by_side(std::span<const ReadyExport> ready) {
  // A failed allocation on another thread comes back through its future, and is thrown here as
  // it would be on one thread.
  std::vector<std::future<Result<ExportSummary>>> beside;
  for (std::size_t i = 0; i + 1 < ready.size(); ++i) {
    auto write = [&ready, i] { return write_ready(ready[i]); };
    try {
      beside.push_back(std::async(std::launch::async, write));
    } catch (const std::system_error&) {
      beside.push_back(std::async(std::launch::deferred, write));
    }
  }
  std::optional<Result<ExportSummary>> last;
  if (!ready.empty()) last = write_ready(ready.back());
  std::vector<Result<ExportSummary>> written;
  written.reserve(ready.size());
  for (auto& future : beside) written.push_back(future.get());
  if (last) written.push_back(std::move(*last));
  return written;
}

Result<ReadyExport> ready_export(kvr_store::Store& store, kvr_gedcom::GedcomData data,
                                 std::string_view destination, bool gedcom7) {
  const fs::path target(destination);
  std::vector<fs::path> sources = KVR_TRY(checked_destination(store, target));
  return ready_for(store, std::move(data), target, std::move(sources), gedcom7);
}

Result<ExportSummary> export_gedcom_with(kvr_store::Store& store, std::string_view destination,
                                         bool gedcom7, const ExportOptions& options) {
  const fs::path target(destination);
  std::vector<fs::path> sources = KVR_TRY(checked_destination(store, target));
  kvr_gedcom::GedcomData data = KVR_TRY(prepare_export(store, options));
  return write_ready(
      KVR_TRY(ready_for(store, std::move(data), target, std::move(sources), gedcom7)));
}

Result<ExportSummary> export_prepared(kvr_store::Store& store, kvr_gedcom::GedcomData data,
                                      std::string_view destination, bool gedcom7) {
  return write_ready(KVR_TRY(ready_export(store, std::move(data), destination, gedcom7)));
}

Result<ExportSummary> export_gedcom(kvr_store::Store& store, std::string_view destination,
                                    bool gedcom7) {
  return export_gedcom_with(store, destination, gedcom7, ExportOptions{});
}

Result<ExportSummary> preview_export(kvr_store::Store& store, const ExportOptions& options) {
  const auto data = KVR_TRY(prepare_export(store, options));
  return summary_of(data, "");
}

}  // namespace kvr_migrate::gedcom
