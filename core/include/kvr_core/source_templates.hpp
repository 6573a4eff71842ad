// Source templates: named fields and format texts with "{key}" placeholders from which the
// bibliography entry of a source and the full and short references of a citation are made;
// the research guidance of a citation; their one JSON form; and the built-in templates.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/message.hpp"

namespace kvr_core::source_templates {

// The kind of a field's value; written and stored as its text ("text" … "place").
enum class FieldType : std::uint8_t { Text, Date, Url, Page, Volume, Number, Place };

std::string_view field_type_text(FieldType type);
// Only the seven texts exactly as written.
std::optional<FieldType> field_type_from_text(std::string_view text);

// Field values by key; keys compare exactly, byte for byte. The same map type as the JSON
// reader's text maps, so stored values pass straight in.
using ValueMap = std::map<std::string, std::string>;

// Keys that `render` fills after the template's own fields, in this order.
inline constexpr std::array<std::string_view, 9> STANDARD_SOURCE_KEYS = {
    "title",      "author", "publisher", "publisher_location", "publisher_place", "published_date",
    "repository", "page",   "text"};

struct TemplateField {
  std::string key;
  std::string label;
  FieldType field_type = FieldType::Text;
  bool required = false;
  // True: the value belongs to each citation; false: to the source, shared by its citations.
  bool citation_specific = false;
  // Used when the value map has no entry for the key. Its JSON key is "default".
  std::optional<std::string> default_value;
  std::optional<std::string> hint;

  // An optional field with no default or hint; per citation exactly when the type is url or
  // page, or the key is "url", "page", "text" or "detail".
  static TemplateField make(std::string key, std::string label, FieldType field_type);

  bool operator==(const TemplateField&) const = default;
};

// Fills `format`: each field's placeholder with its value, else its default, else nothing;
// then the standard keys from the values, else nothing; then runs of spaces become one and
// the ends are trimmed of white space. Never fails.
std::string render(std::span<const TemplateField> fields, std::string_view format,
                   const ValueMap& values);

struct SourceTemplate {
  std::string id;
  std::string name;
  std::string category;
  std::vector<TemplateField> fields;
  // Also the full reference's format when `full_format` is absent or blank.
  std::string bibliography_format;
  std::optional<std::string> full_format;
  std::optional<std::string> short_format;

  std::string format_full(const ValueMap& values) const;
  // Fails with "required field '<label>' is empty" for the first required field whose value
  // (else default) is missing or blank.
  Result<void> validate(const ValueMap& values) const;
  // The compact JSON text.
  std::string serialize() const;
  // Reads the JSON text; the failure is the JSON reader's.
  static json::Result<SourceTemplate> from_json(std::string_view text);

  bool operator==(const SourceTemplate&) const = default;
};

// How the user came to a citation's evidence; each text empty when not given.
struct CitationGuidance {
  std::string consulted;
  std::string website;
  std::string accessed;
  std::string original;

  // The compact JSON text.
  std::string serialize() const;
  static json::Result<CitationGuidance> from_json(std::string_view text);

  bool operator==(const CitationGuidance&) const = default;
};

// JSON writing (kvr_core/json_writer.hpp): every key in declaration order, an absent optional
// as null, never left out.
void append_json(std::string& out, FieldType type);
void append_json(std::string& out, const TemplateField& field);
void append_json(std::string& out, const SourceTemplate& source_template);
void append_json(std::string& out, const CitationGuidance& guidance);

// JSON reading, for records held inside other JSON values: keys in any order, unknown keys
// skipped, a key twice fails ("duplicate field `k`"), a missing "key", "label", "field_type",
// "id", "name", "category", "fields" or "bibliography_format" fails ("missing field `k`"),
// other missing keys are absent, false or empty; null reads as absent for optional texts.
json::Result<FieldType> read_field_type(const json::Value& value);
json::Result<TemplateField> read_template_field(const json::Value& value);
json::Result<SourceTemplate> read_source_template(const json::Value& value);
json::Result<CitationGuidance> read_citation_guidance(const json::Value& value);

// The 14 built-in templates, in their fixed order; each call gives a fresh copy.
std::vector<SourceTemplate> seed_templates();

}  // namespace kvr_core::source_templates
