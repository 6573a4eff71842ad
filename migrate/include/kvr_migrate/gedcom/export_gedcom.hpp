// The GEDCOM export of the open tree: the destination checked before anything is read, the
// records prepared with the caller's options, media file names made to work beside the new
// file, the header filled with the program and the user's submitter details, and the text
// published crash-safely without replacing any file. The preview tells what an export with the
// same options would hold without touching a file. Both only read the tree; the caller holds
// the tree's lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "kvr_gedcom/writer.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

struct ExportSummary {
  // The records in the file after privacy and options.
  std::uint64_t individuals = 0;
  std::uint64_t families = 0;
  std::uint64_t sources = 0;
  std::string path;  // the destination as given; empty for a preview
  std::vector<std::string> warnings;

  bool operator==(const ExportSummary&) const = default;
};

// Every key written: the counts, the path ("" for a preview) and the warnings ([] for none).
void append_json(std::string& out, const ExportSummary& summary);

// Writes GEDCOM 7.0 when `gedcom7`, else 5.5.1. Every failure is one sentence, and no file is
// left behind.
Result<ExportSummary> export_gedcom_with(kvr_store::Store& store, std::string_view destination,
                                         bool gedcom7, const ExportOptions& options);
// The same for records prepare_export gave, so that several exports of one tree with the same
// options read it once; the tree must not have changed since.
Result<ExportSummary> export_prepared(kvr_store::Store& store, kvr_gedcom::GedcomData data,
                                      std::string_view destination, bool gedcom7);
// export_prepared in two halves: the first does all the export reads of the tree (the
// destination's check, the media names, the submitter); the second writes and publishes the
// file and reads no tree, so several may run on threads of their own beside each other.
struct ReadyExport {
  kvr_gedcom::GedcomData data;
  kvr_gedcom::WriteOptions header;
  std::filesystem::path target;
  std::vector<std::filesystem::path> sources;  // the files the export may not replace
};
Result<ReadyExport> ready_export(kvr_store::Store& store, kvr_gedcom::GedcomData data,
                                 std::string_view destination, bool gedcom7);
Result<ExportSummary> write_ready(const ReadyExport& ready);
// write_ready of each, side by side: all but the last on threads of their own (on this one, one
// after the other, when no thread is to be had). The results in the order of `ready`.
std::vector<Result<ExportSummary>> write_side_by_side(std::span<const ReadyExport> ready);
// The whole tree, with notes, sources and media.
Result<ExportSummary> export_gedcom(kvr_store::Store& store, std::string_view destination,
                                    bool gedcom7);
Result<ExportSummary> preview_export(kvr_store::Store& store, const ExportOptions& options);

}  // namespace kvr_migrate::gedcom
