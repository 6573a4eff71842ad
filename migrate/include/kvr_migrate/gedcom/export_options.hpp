// What a GEDCOM export contains: the people of its scope, whether living people go out with
// their name, sex and family links only, and whether private records, notes, sources and media
// go out at all. Applying the options to gathered records leaves nothing that points to a
// record the options took out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/export_filters.hpp"

namespace kvr_migrate::gedcom {

struct ExportScope {
  // The start people; none means the whole tree.
  std::vector<std::int64_t> people;
  bool ancestors = false;
  bool descendants = false;
  bool spouses = false;  // of everybody in the scope

  bool operator==(const ExportScope&) const = default;
};

struct ExportOptions {
  ExportScope scope;
  bool privatize_living = false;
  bool exclude_private = false;
  bool include_notes = true;
  bool include_sources = true;
  bool include_media = true;
  // The year "living" is judged against; none means the current local year.
  std::optional<std::int32_t> current_year;

  bool operator==(const ExportOptions&) const = default;
};

// The living test: no sign of death, and the earliest birth, christening or baptism year
// (if any can be read) within the last hundred years of `year`.
bool presumed_living(const LifeData& facts, std::int32_t year);

// Takes out of gathered, privacy-treated records what the options leave out. `scope` holds the
// individuals of the scope, or is none when the scope names no people.
void apply_export_options(kvr_gedcom::GedcomData& data, const ExportOptions& options,
                          const std::optional<XrefSet>& scope, const PersonFactIndex& life_data,
                          std::int32_t year);

// The options as the page sends them: camelCase keys ("privatizeLiving", …), every key
// defaulted so that {} is the whole tree with notes, sources and media; null only for
// "currentYear" (no year given).
kvr_core::json::Result<ExportScope> read_export_scope(const kvr_core::json::Value& value);
kvr_core::json::Result<ExportOptions> read_export_options(const kvr_core::json::Value& value);

}  // namespace kvr_migrate::gedcom

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_migrate::gedcom::ExportOptions> {
  Result<kvr_migrate::gedcom::ExportOptions> operator()(const Value& v) const {
    return kvr_migrate::gedcom::read_export_options(v);
  }
};
}  // namespace kvr_core::json
