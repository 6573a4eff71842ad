// The records every layer passes around: people, names, facts, couples, relatives, places,
// sources, citations, repositories, notes, tags and link targets. They are plain values; their
// only behaviour is reading sex and link-target codes, the forms of a person's name and the
// splitting of a typed place into its jurisdiction parts. Each record has a JSON form whose keys
// are its field names in declared order, absent optional values written as null; the records
// that come back from the user interface also have readers.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/date.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/message.hpp"

namespace kvr_core::model {

// --- Enumerations ------------------------------------------------------------------------

enum class Sex : std::uint8_t { Unknown, Male, Female, Other };

// Reads a stored sex code, trimmed and upper-cased; every code maps to some value.
Sex sex_from_code(std::string_view code);
// The one-letter code the tree stores: "U", "M", "F" or "O".
std::string_view sex_code(Sex sex);
// The JSON text: "Unknown", "Male", "Female" or "Other".
std::string_view sex_text(Sex sex);

enum class NameKind : std::uint8_t { Primary, Alternate };

// "primary" or "alternate", as stored and sent.
std::string_view name_kind_code(NameKind kind);
std::optional<NameKind> name_kind_from_code(std::string_view code);

enum class LinkTargetKind : std::uint8_t {
  Person,
  Relationship,
  Fact,
  MasterSource,
  Citation,
  Repository,
  MediaItem,
  Place,
};

// The stored and sent code, e.g. "master_source".
std::string_view link_target_kind_code(LinkTargetKind kind);
// Exact, case-sensitive match of one of the eight codes; nothing for any other text.
std::optional<LinkTargetKind> link_target_kind_from_code(std::string_view code);

// --- Records -----------------------------------------------------------------------------

struct LinkTarget {
  LinkTargetKind kind = LinkTargetKind::Person;
  std::int64_t id = 0;

  bool operator==(const LinkTarget&) const = default;
};

struct PersonSummary {
  std::int64_t id = 0;
  std::string display_name;
  Sex sex = Sex::Unknown;
  std::optional<std::string> birth;
  std::optional<std::string> death;

  bool operator==(const PersonSummary&) const = default;
};

struct PersonName {
  std::optional<std::int64_t> id;
  NameKind kind = NameKind::Primary;
  OptionalText given;
  OptionalText surname;
  OptionalText prefix;
  OptionalText suffix;
  OptionalText nickname;
  bool preferred = false;

  // The GEDCOM NAME value: given names, /surname/ and suffix; prefix and nickname left out.
  std::string gedcom_form() const;
  // Prefix, given names, surname and suffix joined by spaces, else the nickname.
  std::string display() const;
  // A new preferred primary name; a part that is blank after trimming is absent.
  static PersonName simple(std::string_view given, std::string_view surname);

  bool operator==(const PersonName&) const = default;
};

struct Fact {
  std::int64_t id = 0;
  LinkTarget owner;
  std::string tag;
  std::string name;
  std::optional<date::DateValue> date;
  std::optional<std::string> date_raw;
  std::optional<std::int64_t> place_id;
  std::optional<std::string> place;
  std::optional<std::string> description;
  std::optional<std::string> status;
  bool preferred = false;
  bool is_private = false;  // "private" in the JSON form
  std::int64_t citation_count = 0;
  std::int64_t note_count = 0;
  std::int64_t media_count = 0;
  std::int64_t web_link_count = 0;
  std::int64_t task_count = 0;

  bool operator==(const Fact&) const = default;
};

struct Relationship {
  std::int64_t id = 0;
  std::optional<std::int64_t> person1_id;
  std::optional<std::int64_t> person2_id;
  std::string rel_type;
  std::string status;
  std::string nature;
  std::int64_t order1 = 0;
  std::int64_t order2 = 0;
  bool is_private = false;  // "private" in the JSON form

  bool operator==(const Relationship&) const = default;
};

struct Relative {
  PersonSummary person;
  std::int64_t relationship_id = 0;
  std::optional<std::string> nature;
  std::optional<std::string> side;
  std::optional<std::string> link_side;
  bool preferred = false;
  std::int64_t child_order = 0;
  bool link_private = false;

  bool operator==(const Relative&) const = default;
};

struct Place {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> display_name;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::vector<std::string> hierarchy;
  std::optional<std::string> country_code;
  std::vector<std::string> alternate_names;

  // Splits typed place text into its jurisdiction parts (locality first), each tidied and
  // capitalised, or gives the sentence that tells the user what is wrong with it.
  static Result<std::vector<std::string>> parse_parts(std::string_view text);

  bool operator==(const Place&) const = default;
};

struct MasterSource {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> author;
  std::optional<std::string> publisher_name;
  std::optional<std::string> publisher_location;
  std::optional<std::string> publish_date;
  std::optional<std::int64_t> repository_id;
  std::optional<std::string> call_number;
  std::optional<std::string> comments;
  std::int64_t source_type = 0;
  std::optional<std::string> template_data;

  bool operator==(const MasterSource&) const = default;
};

struct Citation {
  std::int64_t id = 0;
  std::int64_t master_source_id = 0;
  std::optional<std::string> master_source_title;
  std::optional<std::string> page_number;
  std::optional<std::string> comment;
  std::optional<std::string> footnote;
  std::optional<std::string> abbreviated;
  bool include_comment = false;

  bool operator==(const Citation&) const = default;
};

struct Repository {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> contact;
  std::optional<std::string> address;
  std::optional<std::string> phone;
  std::optional<std::string> email;

  bool operator==(const Repository&) const = default;
};

struct Note {
  std::int64_t id = 0;
  LinkTarget target;
  std::string category;
  std::string text;
  bool is_private = false;  // "private" in the JSON form
  std::string format;       // "plain" or "markup"

  bool operator==(const Note&) const = default;
};

struct Tag {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::int64_t> color;
  bool emphasize = false;
  bool is_system = false;

  bool operator==(const Tag&) const = default;
};

// --- JSON forms --------------------------------------------------------------------------

// Written through `append_json` (kvr_core/json_writer.hpp): keys in field order, absent
// optional values as null; a name without an id has no "id" key.
void append_json(std::string& out, Sex sex);
void append_json(std::string& out, NameKind kind);
void append_json(std::string& out, LinkTargetKind kind);
void append_json(std::string& out, const LinkTarget& target);
void append_json(std::string& out, const PersonSummary& person);
void append_json(std::string& out, const PersonName& name);
void append_json(std::string& out, const Fact& fact);
void append_json(std::string& out, const Relationship& relationship);
void append_json(std::string& out, const Relative& relative);
void append_json(std::string& out, const Note& note);
void append_json(std::string& out, const Tag& tag);
// Forms still built as a tree.
void to_json(nlohmann::ordered_json& out, const Place& place);
void to_json(nlohmann::ordered_json& out, const MasterSource& source);
void to_json(nlohmann::ordered_json& out, const Citation& citation);
void to_json(nlohmann::ordered_json& out, const Repository& repository);

// Readers of the JSON forms. Unknown keys are skipped; a missing required key, a value of the
// wrong type or an unknown code refuses the whole record with the shared reader's message.
json::Result<Sex> read_sex(const json::Value& value);
json::Result<NameKind> read_name_kind(const json::Value& value);
json::Result<LinkTargetKind> read_link_target_kind(const json::Value& value);
// `kind` and `id` are required.
json::Result<LinkTarget> read_link_target(const json::Value& value);
// Every key may be left out: no id, kind primary, no parts, not preferred.
json::Result<PersonName> read_person_name(const json::Value& value);
// `id` and `name` are required; the lists default to empty, the optional values to none.
json::Result<Place> read_place(const json::Value& value);

}  // namespace kvr_core::model

namespace kvr_core::json {
// The record a command argument names, in the form of `read_link_target`.
template <>
struct DefaultReader<model::LinkTarget> {
  Result<model::LinkTarget> operator()(const Value& v) const { return model::read_link_target(v); }
};
template <>
struct DefaultReader<model::LinkTargetKind> {
  Result<model::LinkTargetKind> operator()(const Value& v) const {
    return model::read_link_target_kind(v);
  }
};
}  // namespace kvr_core::json
