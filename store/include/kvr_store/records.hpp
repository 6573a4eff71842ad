// The records that the store's record operations take and give besides the shared genealogy
// records of kvr_core::model: the inputs of creating people, facts, citations and master
// sources, one line of the change list, one fact type, and the two row readers that other
// queries share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/error.hpp"
#include "kvr_store/sqlite.hpp"

namespace kvr_store {

// A person as the caller supplies it when creating or updating one.
struct PersonInput {
  std::vector<kvr_core::model::PersonName> names;
  kvr_core::model::Sex sex = kvr_core::model::Sex::Unknown;
  bool is_private = false;  // "private" in the JSON form

  bool operator==(const PersonInput&) const = default;
};

// A fact as the caller supplies it. Dates and places are typed text; blank counts as none.
struct FactInput {
  kvr_core::model::LinkTarget owner;
  std::string tag;
  std::optional<std::string> date_text;
  std::optional<std::string> place;
  std::optional<std::string> description;
  std::optional<std::string> status;
  bool preferred = false;  // honoured when the fact is inserted only
  bool is_private = false;

  bool operator==(const FactInput&) const = default;
};

// One row of the tree's fact types.
struct FactTypeEntry {
  std::string tag;
  std::string name;
  std::string fact_class;

  bool operator==(const FactTypeEntry&) const = default;
};

struct CitationInput {
  std::int64_t master_source_id = 0;
  std::optional<std::string> page_number;
  std::optional<std::string> comment;
  std::optional<bool> include_comment;
  std::optional<kvr_core::model::LinkTarget> target;  // the first record the citation cites
  std::optional<std::int64_t> certainty;              // 0 to 3; other values are clamped

  bool operator==(const CitationInput&) const = default;
};

struct MasterSourceInput {
  std::string title;
  std::optional<std::string> author;
  std::optional<std::string> publisher_name;
  std::optional<std::string> publisher_location;
  std::optional<std::string> publish_date;
  std::optional<std::int64_t> repository_id;
  std::optional<std::string> call_number;
  std::optional<std::string> comments;

  bool operator==(const MasterSourceInput&) const = default;
};

// One line of the change list: an edit, its undo or its redo.
struct ChangeLogEntry {
  std::int64_t id = 0;
  std::string timestamp;
  std::string action;  // the edit's kind, "undo" or "redo"
  std::string label;
  std::optional<std::int64_t> person_id;  // absent when the person no longer exists
  std::string person_name;

  bool operator==(const ChangeLogEntry&) const = default;
};

// Reads the columns named id, display_name, sex, birth_display and death_display of any row
// that has them; a missing column or one of another type fails the row.
Result<kvr_core::model::PersonSummary> person_summary_from_row(const sqlite::Row& row);

// Reads a place row selected as id, name, display_name, latitude, longitude, hierarchy_json,
// country_code, alternate_names_json. Never fails: what cannot be read is left empty.
kvr_core::model::Place row_to_place(const sqlite::Row& row);

}  // namespace kvr_store
