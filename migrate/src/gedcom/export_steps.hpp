// The export's read of the tree and the builders of its records. The tree is read table by
// table into `ExportTables` once per export, so that a large tree costs a few scans rather than
// several statements for every person, fact and citation; the builders then look up what each
// record has. They give what the store's record reads of one record would give, in the same
// orders.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/collect_records.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "kvr_store/sources/record_notes.hpp"
#include "kvr_store/tools/export_rows.hpp"

namespace kvr_migrate::gedcom {

using kvr_core::model::LinkTargetKind;

struct TargetKey {
  LinkTargetKind kind = LinkTargetKind::Person;
  std::int64_t id = 0;
  bool operator==(const TargetKey&) const = default;
};

struct TargetKeyHash {
  std::size_t operator()(const TargetKey& key) const noexcept {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(key.id) * 8 +
                                      static_cast<std::uint64_t>(key.kind));
  }
};

template <typename V>
using TargetMap = std::unordered_map<TargetKey, V, TargetKeyHash>;
using IdSet = std::unordered_set<std::int64_t>;

// One number for a target, ordered by id, then kind.
constexpr std::uint64_t key_of(LinkTargetKind kind, std::int64_t id) {
  return static_cast<std::uint64_t>(id) * 8 + static_cast<std::uint64_t>(kind);
}

// Entries grouped under a key (a row id or a target's `key_of`), held in two flat lists rather
// than a map of lists: a large tree has hundreds of thousands of small groups, and a map node
// and a list of its own cost more than most entries. Filled with `add` in any order, then
// sealed once; a group keeps the order its entries were added in.
template <typename V>
class Groups {
 public:
  void add(std::uint64_t key, V value) {
    keys_.push_back(key);
    values_.push_back(std::move(value));
  }

  void seal() {
    keys_.shrink_to_fit();
    values_.shrink_to_fit();
    if (std::ranges::is_sorted(keys_)) return;
    std::vector<std::uint32_t> order(keys_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, {}, [&](std::uint32_t i) { return keys_[i]; });
    std::vector<std::uint64_t> keys;
    std::vector<V> values;
    keys.reserve(order.size());
    values.reserve(order.size());
    for (const std::uint32_t i : order) {
      keys.push_back(keys_[i]);
      values.push_back(std::move(values_[i]));
    }
    keys_ = std::move(keys);
    values_ = std::move(values);
  }

  std::span<const V> of(std::uint64_t key) const {
    const auto [first, last] = std::ranges::equal_range(keys_, key);
    return {values_.data() + (first - keys_.begin()), static_cast<std::size_t>(last - first)};
  }
  std::span<const V> of(LinkTargetKind kind, std::int64_t id) const { return of(key_of(kind, id)); }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<std::uint64_t> keys_;
  std::vector<V> values_;
};

// A citation as linked to one target, with the link's certainty.
struct LinkedCitation {
  kvr_core::model::Citation citation;
  std::int64_t certainty = 0;
};

// One media link of a target; private when the item or the link is.
struct MediaLink {
  std::int64_t media_id = 0;
  bool is_private = false;
};

using MediaRow = kvr_store::export_rows::Media;

// The file details an import kept for a media item; its file and title are not used.
struct KeptMediaFile {
  kvr_core::OptionalText format;
  kvr_core::OptionalText medium;
};

using CitationFields = kvr_store::export_rows::CitationFields;

using ChildLinkRow = kvr_store::export_rows::ChildLink;

// A stored fact with what the export reads of it.
struct FactRow {
  std::int64_t id = 0;
  kvr_core::Text tag;
  kvr_core::OptionalText date_text;  // as entered
  kvr_core::OptionalText place;
  kvr_core::OptionalText description;
  bool is_private = false;
};

// A person's parent (a partner of a couple the person is a child of) or spouse, as the person
// view lists them.
struct RelativeLink {
  std::int64_t relationship_id = 0;
  std::string nature;  // the link's father or mother nature; empty for a spouse
  bool link_private = false;
};

// Tag of a custom fact type to its name and class.
struct CustomFactType {
  std::string name;
  std::string fact_class;
};
using CustomFactTypes = std::unordered_map<std::string, CustomFactType>;

using PersonRow = kvr_store::export_rows::Person;

struct ExportTables {
  std::vector<PersonRow> people;       // in display-name order, without regard to case, then id
  Groups<kvr_core::model::Sex> sexes;  // of every person, by id
  Groups<FactRow> facts;               // person and couple facts by `key_of`, store order
  TargetMap<std::vector<kvr_core::model::Note>> notes;       // person, couple and fact notes, by id
  Groups<kvr_core::model::PersonName> names;                 // by person
  Groups<ChildLinkRow> children;                             // by couple
  Groups<RelativeLink> parents;                              // by child
  Groups<RelativeLink> spouses;                              // by person
  std::vector<kvr_core::model::Relationship> relationships;  // by id
  TargetMap<std::vector<LinkedCitation>> citations;          // by citation id
  std::unordered_map<std::int64_t, CitationFields> citation_fields;
  std::unordered_map<std::int64_t, kvr_store::workflows::CitationExtra> citation_extras;
  TargetMap<std::vector<MediaLink>> media_links;  // portrait first, then link order, then id
  std::unordered_map<std::int64_t, MediaRow> media;
  std::unordered_map<std::int64_t, KeptMediaFile> kept_media_files;
  TargetMap<std::vector<kvr_gedcom::GWebLink>> web_links;  // in link order
  TargetMap<kvr_store::workflows::RecordNote> record_notes;
  // Each distinct readable kept-extras text parsed once; records point at their value.
  std::vector<kvr_gedcom::ExchangeExtras> kept_values;
  Groups<std::uint32_t> kept_extras;  // by `key_of`: the index of the target's value
  CustomFactTypes custom_fact_types;

  bool has_person(std::int64_t id) const {
    return !sexes.of(static_cast<std::uint64_t>(id)).empty();
  }
};

// Reads the tables.
Result<ExportTables> load_export_tables(kvr_store::Store& store);

// What one collection works with.
struct ExportContext {
  kvr_store::Store& store;
  const ExportTables& tables;
  CollectOptions options;
  KeptLineWarnings& warnings;
  // Templates by id, each read once.
  std::map<std::string, std::optional<kvr_core::source_templates::SourceTemplate>, std::less<>>
      templates;
};

// --- Exchange extras --------------------------------------------------------------------

// What an import kept for the record, with every part the tree itself holds (web links, the
// record note and its privacy, a citation's extras and reference texts, a source's template
// and values) replaced by the tree's current data.
Result<kvr_gedcom::ExchangeExtras> export_extras(ExportContext& context, LinkTargetKind kind,
                                                 std::int64_t id);

// Keeps the kept lines of `tag` whose row is among `identities`, drops the others (warning for
// each that names no row at all), and records `identities` for the writer.
void bind_nested_identities(kvr_gedcom::ExchangeExtras& extras, std::string_view tag,
                            std::span<const std::int64_t> identities, std::string_view owner,
                            KeptLineWarnings& warnings);

// --- Media --------------------------------------------------------------------------------

// The item as a media object, none when it does not exist or is hidden as private.
Result<std::optional<kvr_gedcom::GMedia>> export_media(ExportContext& context,
                                                       std::int64_t media_id);
// The media of a target: the portrait first, then link order, then item id.
Result<std::vector<kvr_gedcom::GMedia>> media_of(ExportContext& context, LinkTargetKind kind,
                                                 std::int64_t id);

// --- Facts and citations ------------------------------------------------------------------

Result<CustomFactTypes> custom_fact_types(kvr_store::Store& store);

// `owner` is the pointer of the person or family holding the fact, for warnings.
Result<kvr_gedcom::GFact> export_fact(ExportContext& context, const FactRow& fact,
                                      std::string_view owner);
// The citations of a person, couple or fact, by citation id, each with its link's quality.
Result<std::vector<kvr_gedcom::SourceRef>> citation_certainty(ExportContext& context,
                                                              LinkTargetKind kind, std::int64_t id);
Result<kvr_gedcom::SourceRef> export_citation(ExportContext& context,
                                              const kvr_core::model::Citation& citation,
                                              std::optional<std::uint32_t> quality);
// The record note of a citation or source as plain text; none when it has none or it is blank.
kvr_core::OptionalText record_note_text(const ExportContext& context, LinkTargetKind kind,
                                        std::int64_t id);

// The notes of a record that the export writes: all of them, or the public ones when private
// records are left out.
std::vector<const kvr_core::model::Note*> kept_notes(const ExportContext& context,
                                                     LinkTargetKind kind, std::int64_t id);

// The entries of `map` under `key`, or none.
template <typename V>
const std::vector<V>& entries_of(const TargetMap<std::vector<V>>& map, LinkTargetKind kind,
                                 std::int64_t id) {
  static const std::vector<V> none;
  if (map.empty()) return none;
  const auto found = map.find(TargetKey{kind, id});
  return found == map.end() ? none : found->second;
}

template <typename V>
std::span<const V> entries_of(const Groups<V>& groups, LinkTargetKind kind, std::int64_t id) {
  return groups.of(kind, id);
}

// The kept extras of a target as the import stored them; none when it has none.
const kvr_gedcom::ExchangeExtras* kept_value(const ExportTables& tables, LinkTargetKind kind,
                                             std::int64_t id);

// "I7", "F3", …: the letter of the record kind and the row id.
std::string pointer(char letter, std::int64_t id);

}  // namespace kvr_migrate::gedcom
