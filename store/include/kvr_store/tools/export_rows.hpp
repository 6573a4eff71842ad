// The rows a GEDCOM export reads, table by table: one statement per table, each row read by
// position with the column types the store's record reads expect (a text column holding NULL
// or a number fails the read). The large tables are handed to `each` row by row, in the
// order the export groups them; the small ones come back whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/sources/record_notes.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::export_rows {

// Called once for each row; a failure stops the read and is returned.
template <typename Row>
using Each = std::function<Result<void>(Row&)>;

struct Person {
  std::int64_t id = 0;
  kvr_core::model::Sex sex = kvr_core::model::Sex::Unknown;
};

struct Name {
  std::int64_t person_id = 0;
  kvr_core::model::PersonName name;
};

struct Place {
  std::int64_t id = 0;
  std::string name;
};

struct Fact {
  kvr_core::model::LinkTarget owner;
  std::int64_t id = 0;
  std::string tag;
  std::optional<std::string> date_text;  // as entered
  std::optional<std::string> description;
  bool is_private = false;
  std::optional<std::int64_t> place_id;
  std::optional<std::string> date_sort;
};

struct ChildLink {
  std::int64_t id = 0;
  std::int64_t child_id = 0;
  std::int64_t relationship_id = 0;
  std::string father_nature;
  std::string mother_nature;
  std::int64_t child_order = 0;
  std::int64_t preferred = 0;
  bool is_private = false;
};

struct CitationLink {
  kvr_core::model::LinkTarget target;
  kvr_core::model::Citation citation;
  std::int64_t certainty = 0;
};

struct CitationFields {
  std::int64_t id = 0;
  bool include_comment = false;
  std::optional<std::string> footnote;
  std::optional<std::string> abbreviated;
  std::string template_values;
};

// One media link of a target; private when the item or the link is.
struct MediaLink {
  kvr_core::model::LinkTarget target;
  std::int64_t media_id = 0;
  bool is_private = false;
};

struct Media {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> caption;
  std::optional<std::string> description;
  bool is_private = false;
};

struct WebLink {
  kvr_core::model::LinkTarget target;
  std::string title;
  std::string url;
};

// A setting whose name starts with the prefix asked for; `text` is none when the value is not
// text.
struct Setting {
  std::string name;
  std::optional<std::string> text;
};

struct CustomFactType {
  std::string tag;
  std::string name;
  std::string fact_class;
};

// A record's target as stored: a kind the schema does not know (only a damaged row has one)
// reads as a place, where nothing looks for it.
kvr_core::model::LinkTarget target_of(std::string_view kind_code, std::int64_t id);

// People in the people list's display order (the name without regard to case, then id).
Result<void> people(Store& store, const Each<Person>& each);
// Names by person, the preferred name first, then by id.
Result<void> names(Store& store, const Each<Name>& each);
// Places whose name reads; a place whose name does not is left out, as the fact list does.
Result<void> places(Store& store, const Each<Place>& each);
Result<void> facts(Store& store, const Each<Fact>& each);
// Notes of every target, by id.
Result<void> notes(Store& store, const Each<kvr_core::model::Note>& each);
Result<void> child_links(Store& store, const Each<ChildLink>& each);
// Each link of a citation to a record with its citation, by citation, then link.
Result<void> citation_links(Store& store, const Each<CitationLink>& each);
Result<void> citation_fields(Store& store, const Each<CitationFields>& each);
// Media links with the portrait first, then by link order, then item.
Result<void> media_links(Store& store, const Each<MediaLink>& each);
Result<void> media(Store& store, const Each<Media>& each);
// Web links of every target but places, by link order, then id.
Result<void> web_links(Store& store, const Each<WebLink>& each);
Result<void> record_notes(Store& store, const Each<workflows::RecordNote>& each);
// Settings whose name starts with `prefix` (which ends in ':'), in name order.
Result<void> settings_under(Store& store, std::string_view prefix, const Each<Setting>& each);
// The text of every setting whose name matches the LIKE pattern, in name order; a value that
// is not text fails.
Result<std::vector<std::string>> setting_texts_like(Store& store, std::string_view pattern);
Result<std::vector<CustomFactType>> custom_fact_types(Store& store);

// Citations of a master source that no record links to, by id.
Result<std::vector<kvr_core::model::Citation>> unlinked_citations(Store& store);
// Media items that no record links to, by id.
Result<std::vector<std::int64_t>> unlinked_media(Store& store);
using IdSet = std::unordered_set<std::int64_t>;
Result<IdSet> private_people(Store& store);
Result<IdSet> private_relationships(Store& store);

// A master source's publisher location and publication date.
struct SourcePublication {
  std::optional<std::string> location;
  std::optional<std::string> date;
};
// None when the source is gone.
Result<std::optional<SourcePublication>> source_publication(Store& store, std::int64_t id);

}  // namespace kvr_store::export_rows
