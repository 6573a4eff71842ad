#include "smoke/smoke.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kvr_core/file.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/try.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_preparation.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "smoke/smoke_fixture.hpp"
#include "smoke/smoke_support.hpp"

namespace kivora_app::smoke {

namespace fs = std::filesystem;

// --- Shared by the modes -------------------------------------------------------------------

int fail_with(std::string_view line, int code) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  return code;
}

void print_line(std::string_view line) {
  std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
}

namespace {

// TMPDIR as it stands, so that an unusable one fails the step that uses it with its own error.
fs::path temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? fs::path(tmpdir) : fs::path("/tmp");
}

}  // namespace

WorkFolder::WorkFolder(std::string_view prefix) {
  path_ = temp_folder() /
          fmt::format("{}-{}-{}", prefix, ::getpid(), kvr_store::new_uuid_v4().value_or("no-uuid"));
  std::error_code error;
  fs::create_directories(path_, error);
  if (error) creation_error_ = error.message();
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// --- Mode selection ------------------------------------------------------------------------

constexpr std::string_view USAGE_LINE =
    "usage: kivora --smoke self-test | kivora --smoke first-person | kivora --smoke "
    "gedcom-exchange | kivora --smoke <tree.db> <file.ged>";

// The one failure text of a step, whichever library reported it, so that KVR_TRY passes any
// of them on.
struct StepFailure {
  std::string text;
  StepFailure(std::string failure) : text(std::move(failure)) {}
  StepFailure(const kvr_store::StoreError& error) : text(error.message()) {}
  StepFailure(const kvr_migrate::MigrateError& error) : text(error.message()) {}
};

template <typename T>
using Step = std::expected<T, StepFailure>;

// Writes the fixture into the folder; the failure is the system's error text.
Step<fs::path> write_fixture(const fs::path& folder) {
  const fs::path path = folder / "m1-family.ged";
  auto file = kvr_core::file::File::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!file) return std::unexpected(file.error().message());
  if (auto written = kvr_core::file::write_all(file->fd(), FIXTURE); !written)
    return std::unexpected(written.error().message());
  return path;
}

std::optional<kvr_store::TreeStats> stats_or_none(kvr_store::Store& store) {
  auto stats = store.stats();
  return stats ? std::optional(*stats) : std::nullopt;
}

void append_export(std::string& out, const kvr_migrate::gedcom::ExportSummary& summary,
                   bool with_path) {
  kvr_core::json::ObjectWriter object(out);
  object.field("individuals", summary.individuals).field("families", summary.families);
  if (with_path) object.field("path", summary.path);
}

// --- "self-test" ---------------------------------------------------------------------------

// Imports the fixture into a tree held in memory and reports the counts; checks none of them.
int self_test() {
  const WorkFolder folder("kivora-smoke");
  auto fixture = write_fixture(folder.path());
  if (!fixture) return fail_with("smoke: cannot write fixture: " + fixture.error().text, FAILED);
  auto store = kvr_store::Store::open(":memory:");
  if (!store) return fail_with("smoke: open failed: " + store.error().message(), FAILED);
  auto summary = kvr_migrate::gedcom::import_gedcom(*store, *fixture);
  if (!summary) return fail_with("smoke: import failed: " + summary.error().message(), FAILED);
  std::string report;
  kvr_core::json::ObjectWriter(report)
      .field("import", *summary)
      .field("stats", stats_or_none(*store));
  print_line(kvr_core::json::sorted_keys(report));
  return PASSED;
}

// --- "gedcom-exchange" ---------------------------------------------------------------------

struct Exchange {
  kvr_migrate::MigrationPreview preview;
  kvr_migrate::MigrationImport migration;
  kvr_store::TreeStats stats;
  kvr_migrate::gedcom::ExportSummary exported;
  kvr_migrate::MigrationPreview reimport;
};

// `["a", "b"]`, as the unreadable preview's warnings are shown.
std::string listed(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += (i > 0 ? ", \"" : "\"") + texts[i] + '"';
  }
  return out + ']';
}

// Preview, migration into a new tree file, counts, re-export and the export's preview. The
// tree is closed before its export is read back and never opened again.
Step<Exchange> exchange(const fs::path& fixture, const fs::path& tree, const fs::path& exported) {
  Exchange run;
  run.preview = KVR_TRY(kvr_migrate::preview(fixture));
  if (!run.preview.readable) {
    return std::unexpected("preview not readable: " + listed(run.preview.warnings));
  }
  run.migration = KVR_TRY(kvr_migrate::migrate_to_new(fixture, tree, run.preview.sha256));
  auto store = KVR_TRY(kvr_store::Store::open_kvr(tree));
  run.stats = KVR_TRY(store.stats());
  run.exported = KVR_TRY(kvr_migrate::gedcom::export_gedcom(store, exported.string(), false));
  KVR_TRY(kvr_store::Store::close_kvr(std::move(store)));
  run.reimport = KVR_TRY(kvr_migrate::preview(exported));
  return run;
}

bool counts_match(const std::optional<kvr_migrate::ImportSummary>& counts,
                  const kvr_store::TreeStats& stats) {
  return counts && std::cmp_equal(counts->individuals, stats.persons) &&
         std::cmp_equal(counts->families, stats.relationships);
}

bool verified(const Exchange& run) {
  return run.stats.persons > 0 && counts_match(run.migration.import, run.stats) &&
         run.reimport.readable && counts_match(run.reimport.records, run.stats);
}

std::string exchange_report(const Exchange& run) {
  std::string report;
  {
    kvr_core::json::ObjectWriter object(report);
    append_export(object.key("export"), run.exported, false);
    object.field("import", run.migration.message)
        .field("preview_records", run.preview.records)
        .field("reimport_preview", run.reimport.records)
        .field("stats", run.stats);
  }
  return kvr_core::json::sorted_keys(report);
}

// The fixture migrated into a new tree file and exported again; the counts of every stage must
// agree. The report is printed whether or not they do.
int gedcom_exchange() {
  const WorkFolder folder("kivora-smoke-exchange");
  if (!folder.creation_error().empty()) {
    return fail_with("smoke: cannot create temp dir: " + folder.creation_error(), FAILED);
  }
  auto fixture = write_fixture(folder.path());
  if (!fixture) return fail_with("smoke: cannot write fixture: " + fixture.error().text, FAILED);
  auto run = exchange(*fixture, folder.path() / "imported.kvr", folder.path() / "exported.ged");
  if (!run) return fail_with("smoke: GEDCOM exchange failed: " + run.error().text, FAILED);
  print_line(exchange_report(*run));
  if (!verified(*run)) return fail_with("smoke: GEDCOM exchange verification failed", FAILED);
  return PASSED;
}

// --- Tree import mode ----------------------------------------------------------------------

// The two exports beside the tree.
std::array<std::string, 2> export_paths(const std::string& tree) {
  return {tree + ".export-5.5.1.ged", tree + ".export-7.ged"};
}

// Refuses an export destination that is taken, before the import changes anything.
std::optional<std::string> taken_destination(const std::string& tree) {
  const std::array<fs::path, 1> sources = {tree};
  for (const std::string& path : export_paths(tree)) {
    if (auto free = kvr_store::safe_write::check_destination(path, sources); !free)
      return free.error().message();
  }
  return std::nullopt;
}

// "; kept: the import into <tree>[, <export>]", for a failure after the import committed.
std::string kept_after(const std::string& tree, std::span<const std::string> exported) {
  std::string kept = fmt::format("; kept: the import into {}", tree);
  for (const std::string& path : exported) kept += ", " + path;
  return kept;
}

struct BothExports {
  std::vector<kvr_migrate::gedcom::ExportSummary> summaries;
  std::vector<std::string> paths;  // those written
  std::string error;               // the first failure in the files' order; empty for none
};

// The 5.5.1 and the 7.0 export of the tree to `paths`. Both write the same records: the tree is
// read for them once, and the two files are written side by side, the 5.5.1 one from a copy.
BothExports both_exports(kvr_store::Store& store, const std::array<std::string, 2>& paths) {
  namespace gedcom = kvr_migrate::gedcom;
  BothExports both;
  auto prepared = gedcom::prepare_export(store, {});
  if (!prepared) return {{}, {}, prepared.error().message()};
  std::vector<gedcom::ReadyExport> ready;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const bool last = i + 1 == paths.size();
    auto made =
        gedcom::ready_export(store, last ? std::move(*prepared) : *prepared, paths[i], i == 1);
    if (!made) return {{}, {}, made.error().message()};
    ready.push_back(std::move(*made));
  }
  auto written = gedcom::write_side_by_side(ready);
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i]) {
      both.summaries.push_back(std::move(*written[i]));
      both.paths.push_back(paths[i]);
    } else if (both.error.empty()) {
      both.error = written[i].error().message();
    }
  }
  return both;
}

// Imports the GEDCOM file into the tree at `tree` (made when it does not exist) and exports the
// tree as 5.5.1 and 7.0 beside it. Removes nothing: the tree and both exports stay. Taken export
// names stop it before the import; the tree is closed on every way out.
int tree_import(const std::string& tree, const std::string& gedcom) {
  if (auto taken = taken_destination(tree)) {
    return fail_with(fmt::format("smoke: {}; nothing was imported", *taken), FAILED);
  }
  auto store = kvr_store::Store::create_kvr(tree, "Smoke Test Tree");
  if (!store) {
    auto opened = kvr_store::Store::open_kvr(tree);
    if (!opened) {
      return fail_with(fmt::format("smoke: open {} failed: {} / {}", tree, store.error().message(),
                                   opened.error().message()),
                       FAILED);
    }
    store = std::move(opened);
  }
  // The tree's last changes may sit in its write-ahead log until it is closed.
  auto closed = [&](int code, std::string line) {
    if (auto done = kvr_store::Store::close_kvr(std::move(*store)); !done) {
      line += (line.empty() ? "smoke: " : "; ") + done.error().message();
      code = FAILED;
    }
    if (!line.empty()) (void)fail_with(line, code);
    return code;
  };
  auto summary = kvr_migrate::gedcom::import_gedcom(*store, gedcom);
  if (!summary) return closed(FAILED, "smoke: import failed: " + summary.error().message());
  const auto paths = export_paths(tree);
  auto exported = both_exports(*store, paths);
  if (!exported.error.empty()) {
    return closed(FAILED,
                  "smoke: export failed: " + exported.error + kept_after(tree, exported.paths));
  }
  const auto& exports = exported.summaries;
  std::string report;
  {
    kvr_core::json::ObjectWriter object(report);
    append_export(object.key("export_551"), exports[0], true);
    append_export(object.key("export_70"), exports[1], true);
    object.field("import", *summary).field("stats", stats_or_none(*store));
  }
  print_line(kvr_core::json::sorted_keys(report));
  return closed(PASSED, "");
}

// A path that is not UTF-8 would reach the store and the exporter as text with U+FFFD in it,
// which names another file.
std::optional<std::string> refused_path(std::span<const std::string> paths) {
  for (const auto& path : paths) {
    if (!kvr_core::unicode::is_valid_utf8(path)) return kvr_core::unicode::decode_lossy(path);
  }
  return std::nullopt;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return fail_with(USAGE_LINE, USAGE);
  const std::string& first = arguments.front();
  if (first == "self-test") return self_test();
  if (first == "first-person") return first_person();
  if (first == "gedcom-exchange") return gedcom_exchange();
  if (arguments.size() < 2 || arguments[1].empty()) {
    return fail_with("smoke: missing gedcom path", USAGE);
  }
  const std::span<const std::string> paths(arguments.data(), 2);
  if (auto shown = refused_path(paths)) {
    return fail_with("smoke: path is not valid UTF-8: " + *shown, USAGE);
  }
  return tree_import(paths[0], paths[1]);
}

}  // namespace kivora_app::smoke
