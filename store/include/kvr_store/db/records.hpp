// The records that the store's record operations take and give besides the shared genealogy
// records of kvr_core::model: the inputs of creating people, facts, citations and master
// sources, one line of the change list, one fact type, and the row readers that other
// queries share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {

// A person as the caller supplies it when creating or updating one.
struct PersonInput {
  std::vector<kvr_core::model::PersonName> names;
  kvr_core::model::Sex sex = kvr_core::model::Sex::Unknown;
  bool is_private = false;  // "private" in the JSON form

  bool operator==(const PersonInput&) const = default;
};

// The date texts of a new person's first BIRT and DEAT, none for a fact without a date.
struct KnownDates {
  std::optional<std::string> birth;
  std::optional<std::string> death;
};

// A person just made and the ids of their name rows.
struct NewPerson {
  std::int64_t id = 0;
  std::vector<std::int64_t> names;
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

// A citation's written-out texts, as a file gives them.
struct CitationTexts {
  std::optional<std::string> footnote;
  std::optional<std::string> abbreviated;
  std::optional<std::string> template_values;  // JSON; none is the empty object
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

// One child of a couple as the exporter writes it.
struct PublishedChild {
  std::int64_t child_id = 0;
  std::string father_nature;
  std::string mother_nature;
  std::int64_t child_order = 0;
  bool operator==(const PublishedChild&) const = default;
};

// The parents of a child that the ancestor tree follows; a partner that names no existing
// person is absent.
struct PreferredParentSet {
  std::optional<std::int64_t> person1_id;
  std::optional<std::int64_t> person2_id;
  std::int64_t relationship_id = 0;
  bool operator==(const PreferredParentSet&) const = default;
};

// Everything the person view shows about one person.
struct PersonDetail {
  std::int64_t id = 0;
  std::string guid;
  kvr_core::model::Sex sex = kvr_core::model::Sex::Unknown;
  bool is_private = false;  // "private" in the JSON form
  std::vector<kvr_core::model::PersonName> names;
  std::vector<kvr_core::model::Fact> facts;
  std::vector<kvr_core::model::Relative> parents;
  std::vector<kvr_core::model::PersonSummary> siblings;
  std::vector<kvr_core::model::Relative> spouses;
  std::vector<kvr_core::model::Relative> children;
  std::vector<kvr_core::model::Note> notes;
  std::int64_t citation_count = 0;
  std::optional<std::string> auto_reference;
  bool operator==(const PersonDetail&) const = default;
};

// One person of the pedigree view with its ancestors. The slot is positional: person1 of the
// parent couple is "father" and person2 "mother", whatever their sex.
struct AncestorNode {
  kvr_core::model::PersonSummary person;
  std::vector<kvr_core::model::PersonSummary> spouses;
  std::vector<AncestorNode> parents;
  std::optional<std::int64_t> parent_relationship_id;
  std::optional<std::string> slot;
  bool operator==(const AncestorNode&) const = default;
};

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const PersonDetail& person);
void append_json(std::string& out, const AncestorNode& node);
void append_json(std::string& out, const ChangeLogEntry& entry);

// `names` and `sex` (a spelling such as "Male") are required; `private` defaults to false.
kvr_core::json::Result<PersonInput> read_person_input(const kvr_core::json::Value& value);
// `owner` and `tag` are required; the texts are optional; `preferred` and `private` default to
// false and refuse null.
kvr_core::json::Result<FactInput> read_fact_input(const kvr_core::json::Value& value);
// `title` is required, the other seven are optional; a whole master source reads too, its other
// keys ignored.
kvr_core::json::Result<MasterSourceInput> read_master_source_input(
    const kvr_core::json::Value& value);
// `master_source_id` is required; the rest are optional, null giving no value.
kvr_core::json::Result<CitationInput> read_citation_input(const kvr_core::json::Value& value);

}  // namespace kvr_store

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::PersonInput> {
  Result<kvr_store::PersonInput> operator()(const Value& v) const {
    return kvr_store::read_person_input(v);
  }
};
template <>
struct DefaultReader<kvr_store::FactInput> {
  Result<kvr_store::FactInput> operator()(const Value& v) const {
    return kvr_store::read_fact_input(v);
  }
};
template <>
struct DefaultReader<kvr_store::MasterSourceInput> {
  Result<kvr_store::MasterSourceInput> operator()(const Value& v) const {
    return kvr_store::read_master_source_input(v);
  }
};
template <>
struct DefaultReader<kvr_store::CitationInput> {
  Result<kvr_store::CitationInput> operator()(const Value& v) const {
    return kvr_store::read_citation_input(v);
  }
};
}  // namespace kvr_core::json
