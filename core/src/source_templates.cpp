/*
 * Renders source templates into text, checks their required fields, and converts templates and
 * citation guidance to and from JSON. render turns each field into a "{key}" placeholder, looks
 * its value up through field_value and substitutes it, then does the same for the standard keys.
 * validate uses the same lookup, so both agree on which value a field has. For JSON, one constant
 * table per struct serves both the read functions and append_json, which keeps the two directions
 * in step.
 */
#include "kvr_core/source_templates.hpp"

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::source_templates {

namespace {

// The index is the numeric value of FieldType: field_type_text looks up by it and
// field_type_from_text casts it back, so the order here must match the enum.
constexpr std::array<std::string_view, 7> FIELD_TYPE_TEXTS = {
    "text", "date", "url", "page", "volume", "number", "place",
};

// Replaces every occurrence of `from`, left to right and not overlapping; the inserted text
// is not searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // `from` must not be empty, or pos would never move past a match; placeholder gives at least
  // "{}". A text without a match returns here without being rebuilt.
  std::size_t found = text.find(from);
  if (found == std::string::npos) return;
  std::string out;
  std::size_t pos = 0;
  for (; found != std::string::npos; found = text.find(from, pos)) {
    out.append(text, pos, found - pos);
    out.append(to);
    // Continuing after the match in the old text, not in `out`, is what keeps a value that
    // contains its own placeholder from looping.
    pos = found + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

std::string placeholder(std::string_view key) {
  std::string out = "{";
  out += key;
  out += '}';
  return out;
}

// nullopt means that the key is absent; a key stored with an empty value gives an empty view.
// field_value depends on the difference.
std::optional<std::string_view> value_of(const ValueMap& values, std::string_view key) {
  auto it = values.find(std::string(key));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

// The map's value for the field, even when empty; else its default.
std::optional<std::string_view> field_value(const TemplateField& field, const ValueMap& values) {
  // With a default of "n.d.", a map without the key gives "n.d.", while a map holding "" for it
  // gives "", so a default can be cleared on purpose.
  if (auto value = value_of(values, field.key)) return value;
  if (field.default_value) return std::string_view(*field.default_value);
  return std::nullopt;
}

std::string collapse_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Looks at the last character written, so a run of any length shrinks to one space: "a   b"
    // becomes "a b". Tabs and line feeds pass through unchanged.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

}  // namespace

std::string_view field_type_text(FieldType type) {
  // The index is not checked, so `type` must be one of the listed enumerators.
  return FIELD_TYPE_TEXTS[static_cast<std::size_t>(type)];
}

std::optional<FieldType> field_type_from_text(std::string_view text) {
  for (std::size_t i = 0; i < FIELD_TYPE_TEXTS.size(); ++i) {
    if (FIELD_TYPE_TEXTS[i] == text) return static_cast<FieldType>(i);
  }
  return std::nullopt;
}

TemplateField TemplateField::make(std::string key, std::string label, FieldType field_type) {
  // Either the type or the key is enough: a text field with the key "detail" is citation-specific
  // too. This is worked out before `key` is moved into the field, since the comparisons need its
  // contents.
  const bool per_citation = field_type == FieldType::Url || field_type == FieldType::Page ||
                            key == "url" || key == "page" || key == "text" || key == "detail";
  TemplateField field;
  field.key = std::move(key);
  field.label = std::move(label);
  field.field_type = field_type;
  field.citation_specific = per_citation;
  return field;
}

std::string render(std::span<const TemplateField> fields, std::string_view format,
                   const ValueMap& values) {
  std::string text(format);
  // Each pass searches the result of the passes before it, so the order of the fields matters when
  // a value itself contains a placeholder.
  for (const TemplateField& field : fields) {
    replace_all(text, placeholder(field.key), field_value(field, values).value_or(""));
  }
  // Runs after the fields, so a field that shares a standard key has already filled its
  // placeholder, with its default if need be. Standard keys have no default and become empty when
  // the map lacks them. A placeholder that belongs to neither group stays in the text as written.
  for (std::string_view key : STANDARD_SOURCE_KEYS) {
    replace_all(text, placeholder(key), value_of(values, key).value_or(""));
  }
  // Empty values leave gaps, so spaces are collapsed after all substitutions: "{a} {b} {c}" with b
  // empty gives "A  C", then "A C". Runs of spaces inside the values shrink as well.
  return std::string(unicode::trim(collapse_spaces(text)));
}

std::string SourceTemplate::format_full(const ValueMap& values) const {
  // A full format that is present but blank counts as absent, and the bibliography format takes
  // its place.
  const bool has_full = full_format && !unicode::is_blank(*full_format);
  return render(fields, has_full ? *full_format : bibliography_format, values);
}

// Stops at the first required field without a usable value and names it by its label. A default
// satisfies the requirement when the key is absent, but an empty or blank value in the map
// overrides that default and fails.
Result<void> SourceTemplate::validate(const ValueMap& values) const {
  for (const TemplateField& field : fields) {
    if (!field.required) continue;
    const auto value = field_value(field, values);
    if (!value || unicode::is_blank(*value)) {
      return fail("required field '" + field.label + "' is empty");
    }
  }
  return {};
}

std::string SourceTemplate::serialize() const { return json::to_text(*this); }

std::string CitationGuidance::serialize() const { return json::to_text(*this); }

json::Result<FieldType> read_field_type(const json::Value& value) {
  return json::read_variant<FieldType>(value, FIELD_TYPE_TEXTS);
}

namespace {

// A member added to this table is both read and written; one left out is lost when a template goes
// through JSON.
constexpr auto TEMPLATE_FIELD_FIELDS = json::record<TemplateField>(
    "struct TemplateField", json::required("key", &TemplateField::key),
    json::required("label", &TemplateField::label),
    json::required("field_type", &TemplateField::field_type, read_field_type),
    json::defaulted("required", &TemplateField::required),
    json::defaulted("citation_specific", &TemplateField::citation_specific),
    json::optional("default", &TemplateField::default_value),
    json::optional("hint", &TemplateField::hint));

// Reads and writes its fields through TEMPLATE_FIELD_FIELDS, which must therefore be defined above
// it.
constexpr auto SOURCE_TEMPLATE_FIELDS = json::record<SourceTemplate>(
    "struct SourceTemplate", json::required("id", &SourceTemplate::id),
    json::required("name", &SourceTemplate::name),
    json::required("category", &SourceTemplate::category),
    json::required("fields", &SourceTemplate::fields, json::list_of(TEMPLATE_FIELD_FIELDS)),
    json::required("bibliography_format", &SourceTemplate::bibliography_format),
    json::optional("full_format", &SourceTemplate::full_format),
    json::optional("short_format", &SourceTemplate::short_format));

constexpr auto CITATION_GUIDANCE_FIELDS = json::record<CitationGuidance>(
    "struct CitationGuidance", json::defaulted("consulted", &CitationGuidance::consulted),
    json::defaulted("website", &CitationGuidance::website),
    json::defaulted("accessed", &CitationGuidance::accessed),
    json::defaulted("original", &CitationGuidance::original));

}  // namespace

json::Result<TemplateField> read_template_field(const json::Value& value) {
  return TEMPLATE_FIELD_FIELDS(value);
}

json::Result<SourceTemplate> read_source_template(const json::Value& value) {
  return SOURCE_TEMPLATE_FIELDS(value);
}

json::Result<CitationGuidance> read_citation_guidance(const json::Value& value) {
  return CITATION_GUIDANCE_FIELDS(value);
}

json::Result<SourceTemplate> SourceTemplate::from_json(std::string_view text) {
  return json::read_text(text, read_source_template);
}

json::Result<CitationGuidance> CitationGuidance::from_json(std::string_view text) {
  return json::read_text(text, read_citation_guidance);
}

// Writes the type as its text, not its number, from the same table that read_field_type matches
// against.
void append_json(std::string& out, FieldType type) {
  json::append_string(out, field_type_text(type));
}

void append_json(std::string& out, const TemplateField& field) {
  TEMPLATE_FIELD_FIELDS.write(out, field);
}

void append_json(std::string& out, const SourceTemplate& source_template) {
  SOURCE_TEMPLATE_FIELDS.write(out, source_template);
}

void append_json(std::string& out, const CitationGuidance& guidance) {
  CITATION_GUIDANCE_FIELDS.write(out, guidance);
}

}  // namespace kvr_core::source_templates
