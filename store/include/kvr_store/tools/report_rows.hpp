// The rows a report is drawn from, beside the people the store loads whole: the couples, the
// citations on facts, the preferred parent links, and the sources' links, media, notes, record
// notes and fact types of the supplement. Where a privatized tree applies privacy, the
// `hide_living` forms leave out what belongs to its living people.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::report_rows {

// A couple's own columns; status and nature empty when none.
struct Couple {
  std::int64_t id = 0;
  std::optional<std::int64_t> person1_id;
  std::optional<std::int64_t> person2_id;
  std::string status;
  std::string nature;
  bool is_private = false;
  bool operator==(const Couple&) const = default;
};

// One citation link on a fact.
struct FactCitation {
  std::int64_t fact_id = 0;
  std::optional<std::string> source;  // the master source's title
  std::optional<std::string> page;
  std::int64_t certainty = 0;
  bool operator==(const FactCitation&) const = default;
};

// One child link marked preferred: the couple that is the child's preferred parents.
struct ChildLink {
  std::int64_t child_id = 0;
  std::int64_t relationship_id = 0;
  bool operator==(const ChildLink&) const = default;
};

// One link of a master source (through a citation) or of a media item to a record.
struct Link {
  kvr_core::model::LinkTargetKind kind = kvr_core::model::LinkTargetKind::Person;
  std::int64_t id = 0;
  std::optional<std::int64_t> citation_id;  // none for media links
  bool is_private = false;
  std::optional<std::string> page;  // the citation's page
  bool operator==(const Link&) const = default;
};

struct MediaItem {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> caption;
  std::optional<std::string> description;
  std::optional<std::string> date_text;
  std::string guid;
  bool is_private = false;
  std::vector<Link> links;
  bool operator==(const MediaItem&) const = default;
};

// A note on a master source, citation, repository or media item, as plain text.
struct RecordNote {
  std::int64_t id = 0;
  std::string target_kind;
  std::int64_t target_id = 0;
  std::string label;  // the record's title; empty when the record is gone
  std::string text;
  bool is_private = false;
  bool record_private = false;  // the media item it belongs to is private
  bool operator==(const RecordNote&) const = default;
};

struct FactType {
  std::string tag;
  std::string name;
  std::string fact_class;
  std::optional<std::string> sentence_format;
  bool operator==(const FactType&) const = default;
};

// Every couple, by id.
Result<std::vector<Couple>> couples(Store& store);
// By fact, then citation.
Result<std::vector<FactCitation>> fact_citations(Store& store, bool hide_living);
// By child, then link.
Result<std::vector<ChildLink>> preferred_parents(Store& store);

// Repository names by id.
Result<std::unordered_map<std::int64_t, std::string>> repository_names(Store& store);
// The links of every master source through its citations, by source id, each list in link order.
Result<std::unordered_map<std::int64_t, std::vector<Link>>> source_links(Store& store,
                                                                         bool hide_living);
// Every media item with its links, by id.
Result<std::vector<MediaItem>> media(Store& store, bool hide_living);
// The notes on people, couples and facts as plain text, by target and then id; a note on a kind
// that is not known is left out.
Result<std::vector<kvr_core::model::Note>> notes(Store& store, bool hide_living);
// The record notes that are not blank, sources first, then citations, repositories and media.
Result<std::vector<RecordNote>> record_notes(Store& store);
// Every fact type but NAME and SEX, by id.
Result<std::vector<FactType>> fact_types(Store& store);

}  // namespace kvr_store::report_rows
