// The working state of one GEDCOM import: the maps from the file's cross-references to the rows
// made from them, the media already imported, the kept-extras rows still to finish, and the
// summary the user sees. It lives for one import and is shared by all its steps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kvr_core/string_map.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_store/db/import_rows.hpp"

namespace kvr_migrate::gedcom {

// Cross-reference (without at signs) to row id.
using IdMap = kvr_core::StringMap<std::int64_t>;
// A pointer as the file writes it ("@X1@") to the pointer the exporter writes for the same row
// ("@I7@") or the new cross-reference of a kept record ("@LX…@").
using PointerMap = kvr_core::StringMap<std::string>;

struct ImportState {
  ImportState(const kvr_gedcom::GedcomData& file, std::filesystem::path base)
      : data(file), base_folder(std::move(base)) {}

  // The file being imported; it must outlive the state.
  const kvr_gedcom::GedcomData& data;
  // Relative media file names are read against it.
  std::filesystem::path base_folder;
  ImportSummary summary;

  IdMap persons;
  IdMap families;
  // Every couple a family record was written to.
  std::unordered_set<std::int64_t> couples;
  IdMap sources;
  IdMap repositories;
  // The kept records' new cross-references from the start; the written records' pointers are
  // added from the maps above only once kept text is to be rewritten (add_record_pointers),
  // which few imports need: a map of every record's two texts is most of a large import's
  // bookkeeping.
  PointerMap pointers;
  // Media key (see import_media.hpp) to media item id, and the cross-references (in their
  // debugging form) of the objects that have items.
  kvr_core::StringMap<std::int64_t> media;
  std::unordered_set<std::string, kvr_core::StringHash, std::equal_to<>> imported_objects;

  // The file's unknown records under their new cross-references, and the two setting names
  // their rows and the kept header lines get.
  std::vector<kvr_gedcom::Node> unknown_records;
  std::string header_setting;
  std::string records_setting;
  // Names of the "gedcom-extra:" rows this import wrote that hold pointers to rewrite; every
  // other row it wrote is final when written.
  std::vector<std::string> extras_to_rewrite;
  // The "gedcom-extra:" rows of one statement each, waiting to go in many at a time: flush
  // before reading a setting.
  kvr_store::import_rows::SettingRows kept_extras;
  // Whether the tree held "gedcom-extra:" rows before this import wrote one, read at its first
  // record: only then may a record that keeps nothing find a row under its name.
  std::optional<bool> earlier_extras;
  // Whether a record note may be private, read before this import's first record and set once
  // the import makes one private: until then marking a note not private changes nothing.
  std::optional<bool> private_notes;
  // Whether the tree held "citation-extra:" rows before this import: only then may a new
  // citation find a row under its name.
  std::optional<bool> earlier_citation_extras;
  // The place row of each place text of the file, found or made once.
  kvr_core::StringMap<std::optional<std::int64_t>> places;
};

}  // namespace kvr_migrate::gedcom
