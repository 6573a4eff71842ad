#include "kvr_gedcom/extras.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "extras_internal.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/json.hpp"
#include "node_util.hpp"

namespace kvr_gedcom {

namespace json = kvr_core::json;
namespace source_templates = kvr_core::source_templates;
using detail::first_child;
using detail::first_text;
using detail::marked_private;

namespace {

// Child lines that the extras read themselves, or that are continuation lines.
constexpr std::array<std::string_view, 16> kNeverUnknown = {
    "WWW",
    "_WWW",
    "CONT",
    "CONC",
    "_KVR_FIELDS",
    "_KVR_TEMPLATE",
    "_KVR_INCLUDE_WEB",
    "_KVR_RECORD_NOTE",
    "_KVR_DESCRIPTION",
    "_KVR_CITATION_WWW",
    "_KVR_INCLUDE_TEXT",
    "_KVR_REFERENCE_NOTE",
    "_KVR_FULL_REFERENCE",
    "_KVR_SHORT_REFERENCE",
    "_KVR_NATIVE_TEMPLATE",
    "_KVR_CITATION_GUIDANCE",
};

bool contains(std::span<const std::string_view> list, std::string_view tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// The child tags that a line examined for nested unknown lines maps itself.
std::span<const std::string_view> own_known_tags(std::string_view tag) {
  static constexpr std::array<std::string_view, 5> kName = {"GIVN", "SURN", "NSFX", "SPFX",
                                                            "NICK"};
  static constexpr std::array<std::string_view, 1> kRepo = {"CALN"};
  static constexpr std::array<std::string_view, 2> kFile = {"FORM", "TITL"};
  static constexpr std::array<std::string_view, 2> kForm = {"TYPE", "MEDI"};
  static constexpr std::array<std::string_view, 1> kData = {"TEXT"};
  static constexpr std::array<std::string_view, 1> kFamc = {"PEDI"};
  if (tag == "NAME") return kName;
  if (tag == "REPO") return kRepo;
  if (tag == "FILE") return kFile;
  if (tag == "FORM") return kForm;
  if (tag == "DATA") return kData;
  if (tag == "FAMC") return kFamc;
  return {};
}

bool examined_below(const Node& parent, const Node& child) {
  const std::string_view tag = child.tag;
  if (tag == "SOUR" || tag == "OBJE" || tag == "CONT" || tag == "CONC") return false;
  if (parent.tag == "FAM") {
    using kvr_core::fact_types::default_class_for_tag;
    using kvr_core::fact_types::is_couple_class;
    return !is_couple_class(default_class_for_tag(tag)) && tag != "EVEN" && tag != "FACT" &&
           tag != "REFN";
  }
  if (parent.tag == "INDI") {
    return tag == "SEX" || tag == "NAME" || tag == "NOTE" || tag == "FAMC" || tag == "FAMS";
  }
  return true;
}

}  // namespace

namespace detail {

std::vector<NestedUnknown> nested_unknown_if(const Node& node, const KnownTag& known) {
  std::vector<NestedUnknown> entries;
  std::unordered_map<std::string_view, std::uint64_t> seen;
  for (const Node& child : node.children) {
    const std::uint64_t occurrence = seen[child.tag]++;
    if (!known(child.tag) || !examined_below(node, child)) continue;
    const auto own_known = own_known_tags(child.tag);
    NestedUnknown entry;
    for (const Node& line : child.children) {
      if (contains(own_known, line.tag) || line.tag == "_KVR_PRIVATE" || line.tag == "CONT" ||
          line.tag == "CONC" || (child.tag == "FAMS" && line.tag == "_KVR_SPOUSE_ORDER")) {
        continue;
      }
      entry.children.push_back(line);
    }
    if (!own_known.empty()) entry.nested = nested_unknown(child, own_known);
    if (entry.children.empty() && entry.nested.empty()) continue;
    entry.tag = child.tag;
    entry.occurrence = occurrence;
    entry.value = child.value;
    entries.push_back(std::move(entry));
  }
  return entries;
}

ExchangeExtras exchange_extras_if(const Node& node, const KnownTag& known) {
  ExchangeExtras extras;
  for (const Node& child : node.children) {
    if (child.tag == "WWW" || child.tag == "_WWW") {
      if (auto url = child.text_value()) {
        extras.web_links.push_back({first_text(child, "_KVR_TITLE").value_or(""), *url});
      }
    } else if ((child.tag == "NOTE" || child.tag == "_KVR_RECORD_NOTE") &&
               marked_private(child)) {
      extras.note_private = true;
    }
  }
  extras.record_note = first_text(node, "_KVR_RECORD_NOTE");
  if (auto text = first_text(node, "_KVR_CITATION_GUIDANCE")) {
    if (auto guidance = source_templates::CitationGuidance::from_json(*text)) {
      extras.citation_guidance = std::move(*guidance);
    }
  }
  extras.web_address = first_text(node, "_KVR_CITATION_WWW");
  extras.include_web = first_text(node, "_KVR_INCLUDE_WEB") == "Y";
  if (auto text = first_text(node, "_KVR_INCLUDE_TEXT")) extras.include_comment = *text == "Y";
  extras.reference_note = first_text(node, "_KVR_REFERENCE_NOTE");
  extras.full_reference = first_text(node, "_KVR_FULL_REFERENCE");
  extras.short_reference = first_text(node, "_KVR_SHORT_REFERENCE");
  if (auto text = first_text(node, "_KVR_TEMPLATE")) {
    if (auto read = source_templates::SourceTemplate::from_json(*text)) {
      extras.template_ = std::move(*read);
    }
  }
  if (auto text = first_text(node, "_KVR_FIELDS")) extras.template_values = field_values(*text);
  extras.native_template_data = first_text(node, "_KVR_NATIVE_TEMPLATE");
  extras.nested_unknown = nested_unknown_if(node, known);
  for (const Node& child : node.children) {
    if (!known(child.tag) && !contains(kNeverUnknown, child.tag)) {
      extras.unknown.push_back(child);
    }
  }
  return extras;
}

}  // namespace detail

ExchangeExtras exchange_extras(const Node& node, std::span<const std::string_view> known) {
  return detail::exchange_extras_if(node,
                                    [known](std::string_view tag) { return contains(known, tag); });
}

std::vector<NestedUnknown> nested_unknown(const Node& node,
                                          std::span<const std::string_view> known) {
  return detail::nested_unknown_if(node,
                                   [known](std::string_view tag) { return contains(known, tag); });
}

std::map<std::string, std::string> field_values(std::string_view json_text) {
  std::map<std::string, std::string> values;
  auto parsed = json::parse(json_text);
  if (!parsed || !parsed->is_object()) return values;
  for (const json::Member& member : parsed->members()) {
    if (member.value.is_null()) {
      continue;
    } else if (member.value.kind() == json::Kind::String) {
      values[member.key] = member.value.string();
    } else {
      values[member.key] = json::dump(json::to_ordered_json(member.value));
    }
  }
  return values;
}

}  // namespace kvr_gedcom
