/*
 * Gathers the lines below a record that its reader does not map, along with the program's own
 * extension lines, into an `ExchangeExtras`. The functions on a `Node` first build a line tree,
 * and those taking a tag list wrap it as a test of "known"; both ways end in `fill_extras_if` and
 * `nested_unknown_if`. The first sorts the direct children, keeping unknown ones whole, then has
 * the second look below the known ones. A line found there is stored with its parent's tag, value
 * and occurrence, which tell where it belongs.
 */
#include "kvr_gedcom/extras.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "extras_internal.hpp"
#include "fact_tags.hpp"
#include "kvr_core/json.hpp"
#include "kvr_tags.hpp"
#include "node_util.hpp"

namespace kvr_gedcom {

namespace json = kvr_core::json;
namespace source_templates = kvr_core::source_templates;
using detail::first_child;
using detail::first_text;
using detail::LineRef;
using detail::marked_private;

namespace {

// Child lines that the extras read themselves, or that are continuation lines.
constexpr auto NEVER_UNKNOWN =
    kvr_tags::join(std::array<std::string_view, 6>{"WWW", "_WWW", "CONT", "CONC",
                                                   "_KVR_RECORD_NOTE", "_KVR_DESCRIPTION"},
                   kvr_tags::CITATION);

// The extension lines the extras read, in the order of `Extension`.
enum class Extension : std::uint8_t {
  RecordNote,
  CitationGuidance,
  CitationWww,
  IncludeWeb,
  IncludeText,
  ReferenceNote,
  FullReference,
  ShortReference,
  Template,
  Fields,
  NativeTemplate,
};
// `fill_extras_if` uses a tag's index here as its `Extension` value, so an entry added to only one
// of the two lists would shift the later ones onto the wrong fields.
constexpr std::array<std::string_view, 11> EXTENSION_TAGS = {
    "_KVR_RECORD_NOTE",    "_KVR_CITATION_GUIDANCE", "_KVR_CITATION_WWW",
    "_KVR_INCLUDE_WEB",    "_KVR_INCLUDE_TEXT",      "_KVR_REFERENCE_NOTE",
    "_KVR_FULL_REFERENCE", "_KVR_SHORT_REFERENCE",   "_KVR_TEMPLATE",
    "_KVR_FIELDS",         "_KVR_NATIVE_TEMPLATE",
};

bool contains(std::span<const std::string_view> list, std::string_view tag) {
  return detail::tag_in(list, tag);
}

// The child tags that a line examined for nested unknown lines maps itself.
std::span<const std::string_view> own_known_tags(std::string_view tag) {
  // Static storage keeps the returned spans valid after the call. A tag without a list gets an
  // empty span, and `nested_unknown_if` then takes its child lines as unknown, save for a few
  // fixed tags.
  static constexpr std::array<std::string_view, 5> NAME = {"GIVN", "SURN", "NSFX", "SPFX", "NICK"};
  static constexpr std::array<std::string_view, 1> REPO = {"CALN"};
  static constexpr std::array<std::string_view, 2> FILE = {"FORM", "TITL"};
  static constexpr std::array<std::string_view, 2> FORM = {"TYPE", "MEDI"};
  static constexpr std::array<std::string_view, 1> DATA = {"TEXT"};
  static constexpr std::array<std::string_view, 1> FAMC = {"PEDI"};
  if (tag == "NAME") return NAME;
  if (tag == "REPO") return REPO;
  if (tag == "FILE") return FILE;
  if (tag == "FORM") return FORM;
  if (tag == "DATA") return DATA;
  if (tag == "FAMC") return FAMC;
  return {};
}

// Whether a known child is searched for unknown lines. Below a family the couple facts, EVEN, FACT
// and REFN are left out; below an individual only the five tags named are searched; below other
// parents everything but sources, media and continuation lines is.
bool examined_below(LineRef parent, LineRef child) {
  const std::string_view tag = child.tag();
  if (tag == "SOUR" || tag == "OBJE" || tag == "CONT" || tag == "CONC") return false;
  if (parent.tag() == "FAM") {
    return !detail::is_couple_tag(tag) && tag != "EVEN" && tag != "FACT" && tag != "REFN";
  }
  if (parent.tag() == "INDI") {
    return tag == "SEX" || tag == "NAME" || tag == "NOTE" || tag == "FAMC" || tag == "FAMS";
  }
  return true;
}

}  // namespace

namespace detail {

std::vector<NestedUnknown> nested_unknown_if(LineRef node, KnownTag known) {
  std::vector<NestedUnknown> entries;
  // Occurrences are counted only once an entry needs one: most lines have no unknown lines.
  std::unordered_map<std::string_view, std::uint64_t> seen;
  auto counted = node.children().begin();
  auto occurrence_of = [&](LineRef child) {
    // Counts the siblings before `child` and resumes where the last call stopped, so calls must
    // follow the order of the children. The result starts at 0: in NOTE, NAME, NOTE the second
    // NOTE gets 1.
    for (; (*counted).index() != child.index(); ++counted) ++seen[(*counted).tag()];
    return seen[child.tag()];
  };
  for (LineRef child : node.children()) {
    // A line that is itself unknown or points to void is passed over, as `fill_extras_if` deals
    // with it as a whole.
    if (!child.has_children() || !known(child.tag()) || !examined_below(node, child) ||
        points_to_void(child)) {
      continue;
    }
    const auto own_known = own_known_tags(child.tag());
    NestedUnknown entry;
    for (LineRef line : child.children()) {
      const std::string_view tag = line.tag();
      if (contains(own_known, tag) || tag == "_KVR_PRIVATE" || tag == "CONT" || tag == "CONC" ||
          (child.tag() == "FAMS" && tag == "_KVR_SPOUSE_ORDER")) {
        continue;
      }
      entry.children.push_back(line.to_node());
    }
    // Goes a level deeper only through tags that have a list, such as FILE to FORM. Without a list
    // the child lines were already taken whole above, and a deeper search would store their
    // content twice.
    if (!own_known.empty()) entry.nested = nested_unknown(child, own_known);
    if (entry.children.empty() && entry.nested.empty()) continue;
    entry.tag = child.tag();
    entry.occurrence = occurrence_of(child);
    entry.value = owned(child.value());
    entries.push_back(std::move(entry));
  }
  return entries;
}

void fill_extras_if(LineRef node, KnownTag known, ExchangeExtras& extras) {
  // The first line of each extension tag, found in one pass over the children.
  std::array<std::optional<LineRef>, EXTENSION_TAGS.size()> first{};
  for (LineRef child : node.children()) {
    const std::string_view tag = child.tag();
    if (tag == "WWW" || tag == "_WWW") {
      if (auto url = child.text_value()) {
        extras.web_links.push_back({first_text(child, "_KVR_TITLE").value_or(""), url->str()});
      }
    } else if ((tag == "NOTE" || tag == "_KVR_RECORD_NOTE") && marked_private(child)) {
      extras.note_private = true;
    }
    if (tag.starts_with("_KVR_")) {
      auto found = std::find(EXTENSION_TAGS.begin(), EXTENSION_TAGS.end(), tag);
      if (found != EXTENSION_TAGS.end() && !first[found - EXTENSION_TAGS.begin()]) {
        first[found - EXTENSION_TAGS.begin()] = child;
      }
    }
    // Stands apart from the branches above, since a line can need both: a private NOTE that points
    // to void sets the flag and is kept here as well.
    if ((!known(tag) || points_to_void(child)) && !contains(NEVER_UNKNOWN, tag)) {
      extras.unknown.push_back(child.to_node());
    }
  }
  auto text = [&](Extension tag) -> OptionalText {
    const auto& line = first[static_cast<std::size_t>(tag)];
    return line ? line->text_value() : std::nullopt;
  };
  extras.record_note = text(Extension::RecordNote);
  if (auto json_text = text(Extension::CitationGuidance)) {
    // JSON that cannot be read leaves the field as it was.
    if (auto guidance = source_templates::CitationGuidance::from_json(*json_text)) {
      extras.citation_guidance = std::move(*guidance);
    }
  }
  extras.web_address = text(Extension::CitationWww);
  extras.include_web = text(Extension::IncludeWeb) == "Y";
  // Written only when the line is present, so the value `extras` came with stays otherwise;
  // `include_web` is assigned either way.
  if (auto flag = text(Extension::IncludeText)) extras.include_comment = *flag == "Y";
  extras.reference_note = text(Extension::ReferenceNote);
  extras.full_reference = text(Extension::FullReference);
  extras.short_reference = text(Extension::ShortReference);
  if (auto json_text = text(Extension::Template)) {
    if (auto read = source_templates::SourceTemplate::from_json(*json_text)) {
      extras.template_ = std::move(*read);
    }
  }
  if (auto json_text = text(Extension::Fields)) extras.template_values = field_values(*json_text);
  extras.native_template_data = text(Extension::NativeTemplate);
  extras.nested_unknown = nested_unknown_if(node, known);
}

void fill_extras(LineRef node, std::span<const std::string_view> known, ExchangeExtras& extras) {
  // `KnownTag` only refers to this lambda, a temporary that lives until the call returns, so the
  // callee must not store it.
  fill_extras_if(node, [known](std::string_view tag) { return contains(known, tag); }, extras);
}

std::vector<NestedUnknown> nested_unknown(LineRef node, std::span<const std::string_view> known) {
  return nested_unknown_if(node, [known](std::string_view tag) { return contains(known, tag); });
}

}  // namespace detail

ExchangeExtras exchange_extras(const Node& node, std::span<const std::string_view> known) {
  detail::LineTree tree;
  detail::LineTree::from_node(node, tree);
  // The tree ends with this function, so nothing put into the extras may point into it.
  ExchangeExtras extras;
  detail::fill_extras(tree.root(), known, extras);
  return extras;
}

std::vector<NestedUnknown> nested_unknown(const Node& node,
                                          std::span<const std::string_view> known) {
  detail::LineTree tree;
  detail::LineTree::from_node(node, tree);
  return detail::nested_unknown(tree.root(), known);
}

// Text that is no JSON object gives an empty map. Nulls are dropped, strings are taken without
// quotes and other values as JSON text: {"a":"x","b":3,"c":null} gives a = x and b = 3.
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
