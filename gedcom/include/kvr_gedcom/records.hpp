// One GEDCOM file as records rather than lines, shared by the reader, the writer, the import
// and the export. The records stay close to GEDCOM: each keeps its cross-reference (without the
// at signs), references are cross-reference texts, dates and places stay text, and whatever
// has no field is carried in `ExchangeExtras` so that an export can write it back.
// All of them are plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_core/text.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/small_list.hpp"

namespace kvr_gedcom {

using kvr_core::OptionalText;
using kvr_core::Text;

struct GWebLink {
  std::string title;  // empty when not given
  std::string url;

  void to_json(std::string& out, KeyOrder order = KeyOrder::Declared) const;
  static kvr_core::json::Result<GWebLink> from_json(std::string_view text);

  bool operator==(const GWebLink&) const = default;
};

// Unknown lines found below a line the mapping knows, with the place of that known line.
struct NestedUnknown {
  // The tree row the known line belongs to; absent after reading.
  std::optional<std::int64_t> identity;
  std::string tag;
  // Earlier lines with the same tag under the same parent.
  std::uint64_t occurrence = 0;
  // The known line's own value, not joined with its continuation lines.
  std::optional<std::string> value;
  std::vector<Node> children;  // the unknown lines directly under the known line
  std::vector<NestedUnknown> nested;

  // "identity" (left out when absent), "tag", "occurrence", "value", "children", "nested".
  void to_json(std::string& out, KeyOrder order = KeyOrder::Declared) const;
  static kvr_core::json::Result<NestedUnknown> from_json(std::string_view text);

  bool operator==(const NestedUnknown&) const = default;
};

// A std::unique_ptr whose copies copy the value it owns: the storage of the two heap-held
// values below, which are plain values like every record.
template <typename T>
class HeapBox : public std::unique_ptr<T> {
 public:
  HeapBox() = default;
  explicit HeapBox(std::unique_ptr<T> value) : std::unique_ptr<T>(std::move(value)) {}
  HeapBox(const HeapBox& other)
      : std::unique_ptr<T>(other ? std::make_unique<T>(*other) : nullptr) {}
  HeapBox(HeapBox&&) noexcept = default;
  HeapBox& operator=(const HeapBox& other) {
    if (this != &other) *this = HeapBox(other);
    return *this;
  }
  HeapBox& operator=(HeapBox&&) noexcept = default;
  HeapBox& operator=(std::unique_ptr<T> value) {
    std::unique_ptr<T>::operator=(std::move(value));
    return *this;
  }
};

// A std::optional whose value lives on the heap, so that it costs a pointer while absent: for
// large values that few records have. It reads and changes as the std::optional.
template <typename T>
class HeapOptional {
 public:
  HeapOptional() = default;
  HeapOptional(std::nullopt_t) {}                                           // NOLINT
  HeapOptional(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT
  HeapOptional& operator=(std::nullopt_t) {
    value_.reset();
    return *this;
  }
  HeapOptional& operator=(T value) {
    value_ = std::make_unique<T>(std::move(value));
    return *this;
  }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  void reset() { value_.reset(); }

  friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
    return a && b ? *a == *b : a.has_value() == b.has_value();
  }

 private:
  HeapBox<T> value_;
};

// Everything of a record, fact, citation or media object that has no field of its own.
struct ExchangeExtras {
  std::vector<GWebLink> web_links;
  OptionalText record_note;
  bool note_private = false;
  std::optional<bool> description_private;  // media only; left out of the JSON when absent
  HeapOptional<kvr_core::source_templates::CitationGuidance> citation_guidance;
  OptionalText web_address;
  bool include_web = false;
  std::optional<bool> include_comment;
  OptionalText reference_note;
  OptionalText full_reference;
  OptionalText short_reference;
  HeapOptional<kvr_core::source_templates::SourceTemplate> template_;  // "template" in JSON
  std::map<std::string, std::string> template_values;
  OptionalText native_template_data;
  std::vector<Node> unknown;
  std::vector<NestedUnknown> nested_unknown;

  // In memory only, never serialised.
  // For each inline note taken into the record, its position among the record's NOTE lines.
  std::vector<std::size_t> note_positions;
  // Individuals only: for each note reference, its position among the NOTE lines.
  std::vector<std::size_t> note_ref_positions;
  // Tree rows that the lines of each tag belong to, in line order; filled by the export.
  std::map<std::string, std::vector<std::int64_t>> identities;

  // The sixteen kept members in declaration order (`description_private` left out when
  // absent), or sorted as an import stores them; the in-memory fields above are not written.
  void to_json(std::string& out, KeyOrder order = KeyOrder::Declared) const;
  // Every key optional; the array form may stop early, the rest taking the empty record's values.
  static kvr_core::json::Result<ExchangeExtras> from_json(std::string_view text);

  bool operator==(const ExchangeExtras&) const = default;
};

// A value kept on the heap only while it differs from its default: most records, facts,
// citations and media have no extras, and a large record multiplied by a whole tree would hold
// many times the file. It reads as the value it holds (the default when it holds none); a
// change through a non-const access makes room for one.
template <typename T>
class OnDemand {
 public:
  OnDemand() = default;
  OnDemand(T value) { *this = std::move(value); }  // NOLINT: stands in for a T
  OnDemand& operator=(T value) {
    if (is_default(value)) {
      value_.reset();
    } else if (value_) {
      *value_ = std::move(value);
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }

  bool has_value() const { return value_ != nullptr; }

  const T& operator*() const { return value_ ? *value_ : empty(); }
  const T* operator->() const { return &**this; }
  operator const T&() const { return **this; }  // NOLINT: reads as the value

  T& operator*() { return edit(); }
  T* operator->() { return &edit(); }
  operator T&() { return edit(); }  // NOLINT: changes as the value

  T& edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

  friend bool operator==(const OnDemand& a, const OnDemand& b) { return *a == *b; }

 private:
  static bool is_default(const T& value) {
    if constexpr (requires { value.empty(); }) {
      return value.empty();
    } else {
      return value == empty();
    }
  }

  static const T& empty() {
    static const T value{};
    return value;
  }

  HeapBox<T> value_;
};

// A list that most records leave empty, held apart so that it costs a pointer while empty;
// otherwise it reads and changes as the std::vector it holds.
template <typename T>
class SparseList : public OnDemand<std::vector<T>> {
  using Base = OnDemand<std::vector<T>>;

 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  SparseList() = default;
  SparseList(std::vector<T> items) : Base(std::move(items)) {}  // NOLINT: stands in for one
  SparseList(std::initializer_list<T> items) : Base(std::vector<T>(items)) {}

  const_iterator begin() const { return (**this).begin(); }
  const_iterator end() const { return (**this).end(); }
  // Walking an empty list makes no room for one.
  iterator begin() { return this->has_value() ? this->edit().begin() : iterator(); }
  iterator end() { return this->has_value() ? this->edit().end() : iterator(); }
  std::size_t size() const { return (**this).size(); }
  bool empty() const { return (**this).empty(); }
  decltype(auto) operator[](std::size_t i) const { return (**this)[i]; }
  decltype(auto) operator[](std::size_t i) { return this->edit()[i]; }
  decltype(auto) at(std::size_t i) const { return (**this).at(i); }
  decltype(auto) at(std::size_t i) { return this->edit().at(i); }
  decltype(auto) front() const { return (**this).front(); }
  decltype(auto) back() const { return (**this).back(); }
  decltype(auto) front() { return this->edit().front(); }
  decltype(auto) back() { return this->edit().back(); }
  void push_back(T item) { this->edit().push_back(std::move(item)); }
  template <typename... Args>
  decltype(auto) emplace_back(Args&&... args) {
    return this->edit().emplace_back(std::forward<Args>(args)...);
  }
  iterator erase(const_iterator position) { return this->edit().erase(position); }
  void reserve(std::size_t n) {
    if (n > 0) this->edit().reserve(n);
  }
  void clear() { *this = SparseList(); }

  friend bool operator==(const SparseList& a, const SparseList& b) { return *a == *b; }
  friend bool operator==(const SparseList& a, const std::vector<T>& b) { return *a == b; }
};

struct GMediaFile {
  Text file;
  OptionalText format;
  OptionalText medium;
  OptionalText title;

  void to_json(std::string& out) const;
  static kvr_core::json::Result<GMediaFile> from_json(std::string_view text);

  bool operator==(const GMediaFile&) const = default;
};

// An OBJE record, a pointer to one, or a media object described in place.
struct GMedia {
  // The record's own xref, or the xref a pointer line points to; absent when described in place.
  OptionalText xref;
  std::vector<GMediaFile> files;
  OptionalText description;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const GMedia&) const = default;
};

// One SOUR citation line.
struct SourceRef {
  OptionalText source;  // the source record pointed to
  OptionalText text;    // the source described in place, when not a pointer
  OptionalText page;
  OptionalText data_text;
  // 0 to 3 after reading; the writer limits a larger certainty to 3.
  std::optional<std::uint32_t> quality;
  OptionalText note;  // every NOTE text, joined by a blank line
  std::vector<GMedia> media;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const SourceRef&) const = default;
};

// One fact or event line.
struct GFact {
  Text tag;  // as written; "REFNU" for a family REFN
  OptionalText value;
  OptionalText fact_type;
  OptionalText date;  // unparsed
  OptionalText place;
  // Every NOTE line with text, each its own note; `extras.note_positions` holds their places
  // among the fact's NOTE lines.
  SparseList<Text> notes;
  SparseList<bool> notes_private;  // one per `notes` entry
  SparseList<SourceRef> citations;
  SparseList<GMedia> media;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const GFact&) const = default;
};

struct FamcLink {
  Text family;  // empty when the FAMC line has no value
  OptionalText pedi;

  bool operator==(const FamcLink&) const = default;
};

struct IndiRecord {
  Text xref;
  SmallList<kvr_core::model::PersonName> names;
  kvr_core::model::Sex sex = kvr_core::model::Sex::Unknown;
  std::vector<GFact> facts;
  SparseList<Text> notes;
  SparseList<bool> notes_private;  // one per `notes` entry
  SparseList<Text> note_refs;
  SparseList<bool> note_refs_private;  // one per `note_refs` entry
  SmallList<FamcLink> famc;
  SmallList<Text> fams;
  // Empty, or one per `fams` entry.
  SparseList<std::optional<std::uint32_t>> spouse_order;
  SparseList<Text> media_files;
  SparseList<GMedia> media;
  SparseList<SourceRef> citations;
  // JSON array of [tag, text] pairs for fact lines whose tag is no built-in fact type.
  OptionalText custom_facts;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const IndiRecord&) const = default;
};

struct FamRecord {
  Text xref;
  OptionalText husband;
  OptionalText wife;
  std::vector<Text> children;
  std::vector<GFact> facts;
  SparseList<Text> notes;
  SparseList<bool> notes_private;  // one per `notes` entry
  SparseList<Text> media_files;
  SparseList<GMedia> media;
  SparseList<SourceRef> citations;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const FamRecord&) const = default;
};

struct SourRecord {
  Text xref;
  OptionalText title;
  OptionalText author;
  OptionalText publication;
  OptionalText text;
  OptionalText repository;
  OptionalText call_number;
  std::vector<Text> notes;
  std::vector<GMedia> media;
  OnDemand<ExchangeExtras> extras;

  bool operator==(const SourRecord&) const = default;
};

struct RepoRecord {
  Text xref;
  OptionalText name;
  OptionalText address;
  OptionalText phone;
  OptionalText email;
  OnDemand<ExchangeExtras> extras;  // `record_note` holds the repository's NOTE texts

  bool operator==(const RepoRecord&) const = default;
};

// The submitter a writer puts into a new file's header; the reader never makes one.
struct Submitter {
  std::string name;
  std::string address;
  std::string phone;
  std::string email;

  // Each key optional; a present one must hold a string.
  static kvr_core::json::Result<Submitter> from_json(std::string_view text);

  bool operator==(const Submitter&) const = default;
};

// A name that two records of the file were given: without its at signs, with the lines on
// which the first two of them begin.
struct RepeatedXref {
  std::string xref;
  std::uint64_t first_line = 0;
  std::uint64_t second_line = 0;

  bool operator==(const RepeatedXref&) const = default;
};

struct GedcomData {
  std::vector<Node> header_extensions;  // HEAD lines tagged "_…", "SCHMA" or "PLAC"
  std::vector<SourceRef> citations;     // from level-0 "_KVR_CITATION" records
  std::vector<Node> unknown_records;
  std::vector<GMedia> media;
  std::vector<IndiRecord> individuals;
  std::vector<FamRecord> families;
  std::vector<SourRecord> sources;
  std::vector<RepoRecord> repositories;
  std::vector<std::pair<std::string, std::string>> notes;  // (xref, text) of note records
  // Empty, or one per `notes` entry: the note record's lines other than its text (its SOUR
  // citations, identifiers, extension lines), kept as read.
  std::vector<std::vector<Node>> note_lines;
  std::vector<std::string> warnings;
  std::vector<std::string> unknown_record_tags;  // one per `unknown_records` entry
  // The names given to more than one of the records above, in the order the second record of
  // each comes in the file; the lines are numbered as the reading numbers its faults.
  std::vector<RepeatedXref> repeated_xrefs;

  bool operator==(const GedcomData&) const = default;
};

// Readers of parsed values, for the list readers and callers that parse once: keys in any
// order, unknown keys skipped, a key twice refused, the required keys of each record (the
// web link's two, the media file's "file", the position's "tag", "occurrence", "children" and
// "nested") checked at the closing brace; the array form of the values is accepted too.

kvr_core::json::Result<GWebLink> read_web_link(const kvr_core::json::Value& value);
kvr_core::json::Result<NestedUnknown> read_nested_unknown(const kvr_core::json::Value& value);
kvr_core::json::Result<ExchangeExtras> read_exchange_extras(const kvr_core::json::Value& value);
kvr_core::json::Result<GMediaFile> read_media_file(const kvr_core::json::Value& value);
kvr_core::json::Result<Submitter> read_submitter(const kvr_core::json::Value& value);

// The writers of the same members (the records' to_json), for the JSON writer's records and
// lists.
void append_json(std::string& out, const GWebLink& link, KeyOrder order = KeyOrder::Declared);
void append_json(std::string& out, const NestedUnknown& entry, KeyOrder order = KeyOrder::Declared);
void append_json(std::string& out, const ExchangeExtras& extras,
                 KeyOrder order = KeyOrder::Declared);
void append_json(std::string& out, const GMediaFile& file);

}  // namespace kvr_gedcom
