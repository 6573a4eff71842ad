/*
 * Carries GEDCOM side records between their structs and JSON text. A constexpr field table per
 * struct holds its key names and member pointers; called on a parsed value it reads the record,
 * and its write and write_sorted members produce the text. Writing runs from to_json through
 * append_json to the table, with the key order passed along where the record takes one. Reading
 * runs from from_json through read_kept and parse_kept_json to the read_ function that applies the
 * table. Node also has a second way out, to_value, which builds an nlohmann::json tree without
 * using its table.
 */
#include "kvr_gedcom/records.hpp"

#include "kvr_core/json_writer.hpp"
#include "kvr_gedcom/parser.hpp"

namespace kvr_gedcom {

namespace json = kvr_core::json;

namespace {

// The core's templates and guidance write themselves in their own order; their sorted form
// sorts the keys of that text.
struct AsSerialized {
  // An empty optional is written as the literal null, so the key it belongs to still has a valid
  // value.
  template <typename Optional>
  void operator()(std::string& out, const Optional& record) const {
    out += record ? record->serialize() : "null";
  }
  template <typename Optional>
  void sorted(std::string& out, const Optional& record) const {
    out += record ? json::sorted_keys(record->serialize()) : "null";
  }
};

// Children are read through read_node, which applies this table again, so a tree is read by
// recursion. The order of the entries is the order of the written keys: level, xref, tag, value,
// children; the sorted form gives children, level, tag, value, xref.
constexpr auto NODE_FIELDS = json::record<Node>(
    "struct Node", json::required("level", &Node::level), json::optional("xref", &Node::xref),
    json::required("tag", &Node::tag), json::optional("value", &Node::value),
    json::required("children", &Node::children, json::list_of(&read_node)));

constexpr auto WEB_LINK_FIELDS =
    json::record<GWebLink>("struct GWebLink", json::required("title", &GWebLink::title),
                           json::required("url", &GWebLink::url));

// Two lists with different element types: children holds plain nodes, while nested holds further
// entries of this same type and recurses through read_nested_unknown.
constexpr auto NESTED_FIELDS = json::record<NestedUnknown>(
    "struct NestedUnknown", json::optional("identity", &NestedUnknown::identity).when_set(),
    json::required("tag", &NestedUnknown::tag),
    json::required("occurrence", &NestedUnknown::occurrence),
    json::optional("value", &NestedUnknown::value),
    json::required("children", &NestedUnknown::children, json::list_of(&read_node)),
    json::required("nested", &NestedUnknown::nested, json::list_of(&read_nested_unknown)));

using kvr_core::source_templates::read_citation_guidance;
using kvr_core::source_templates::read_source_template;
// Every field is declared defaulted, none required. The member behind the key "template" is
// template_ because the bare word is reserved in C++. The guidance and the template bring their
// own text, hence AsSerialized on those two.
constexpr auto EXTRAS_FIELDS = json::record<ExchangeExtras>(
    "struct ExchangeExtras",
    json::defaulted("web_links", &ExchangeExtras::web_links, json::list_of(&read_web_link)),
    json::defaulted("record_note", &ExchangeExtras::record_note),
    json::defaulted("note_private", &ExchangeExtras::note_private),
    json::defaulted("description_private", &ExchangeExtras::description_private).when_set(),
    json::defaulted("citation_guidance", &ExchangeExtras::citation_guidance,
                    &read_citation_guidance)
        .written_as(AsSerialized{}),
    json::defaulted("web_address", &ExchangeExtras::web_address),
    json::defaulted("include_web", &ExchangeExtras::include_web),
    json::defaulted("include_comment", &ExchangeExtras::include_comment),
    json::defaulted("reference_note", &ExchangeExtras::reference_note),
    json::defaulted("full_reference", &ExchangeExtras::full_reference),
    json::defaulted("short_reference", &ExchangeExtras::short_reference),
    json::defaulted("template", &ExchangeExtras::template_, &read_source_template)
        .written_as(AsSerialized{}),
    json::defaulted("template_values", &ExchangeExtras::template_values),
    json::defaulted("native_template_data", &ExchangeExtras::native_template_data),
    json::defaulted("unknown", &ExchangeExtras::unknown, json::list_of(&read_node)),
    json::defaulted("nested_unknown", &ExchangeExtras::nested_unknown,
                    json::list_of(&read_nested_unknown)));

constexpr auto MEDIA_FILE_FIELDS = json::record<GMediaFile>(
    "struct GMediaFile", json::required("file", &GMediaFile::file),
    json::optional("format", &GMediaFile::format), json::optional("medium", &GMediaFile::medium),
    json::optional("title", &GMediaFile::title));

constexpr auto SUBMITTER_FIELDS = json::record<Submitter>(
    "struct Submitter", json::defaulted("name", &Submitter::name),
    json::defaulted("address", &Submitter::address), json::defaulted("phone", &Submitter::phone),
    json::defaulted("email", &Submitter::email));

// Any order other than Sorted falls back to the order in which the table declares its fields.
template <typename Fields, typename T>
void write_in(std::string& out, const Fields& fields, const T& record, KeyOrder order) {
  if (order == KeyOrder::Sorted) {
    fields.write_sorted(out, record);
  } else {
    fields.write(out, record);
  }
}

// The reader decides the result type: read_node yields one Node, a list_of reader yields a vector.
// KVR_TRY returns a parse error at once, so the reader sees only a parsed value. That value is
// local and ends with this call, so a reader must not return anything that refers into it.
template <typename R>
auto read_kept(std::string_view text, const R& reader) -> json::Result<json::detail::ReadType<R>> {
  auto value = KVR_TRY(parse_kept_json(text));
  return reader(value);
}

}  // namespace

// Every from_json here parses through this function, so one limit governs them all. A node tree
// opens an object and a children array per generation: three generations have six brackets open at
// the deepest point, which matters when changing JSON_MAX_OPEN.
json::Result<json::Value> parse_kept_json(std::string_view text) {
  return json::parse(text, JSON_MAX_OPEN);
}

void append_json(std::string& out, const Node& node, KeyOrder order) {
  write_in(out, NODE_FIELDS, node, order);
}
void append_json(std::string& out, const GWebLink& link, KeyOrder order) {
  write_in(out, WEB_LINK_FIELDS, link, order);
}
void append_json(std::string& out, const NestedUnknown& entry, KeyOrder order) {
  write_in(out, NESTED_FIELDS, entry, order);
}
void append_json(std::string& out, const ExchangeExtras& extras, KeyOrder order) {
  write_in(out, EXTRAS_FIELDS, extras, order);
}
// Takes no key order: file, format, medium, title are already alphabetical, so both orders would
// agree. A new key that breaks this sequence would make them differ.
void append_json(std::string& out, const GMediaFile& file) { MEDIA_FILE_FIELDS.write(out, file); }

void Node::to_json(std::string& out, KeyOrder order) const { append_json(out, *this, order); }

// The order has to be chosen for the list as a whole, since an array has no field table of its own
// to pass to write_in.
void Node::list_to_json(std::string& out, const std::vector<Node>& nodes, KeyOrder order) {
  if (order == KeyOrder::Sorted) {
    json::append_sorted_value(out, nodes);
  } else {
    json::append_value(out, nodes);
  }
}

// Absent xref and value become explicit nulls, so the object has the same five keys for every
// node. nlohmann::json keeps object keys sorted, so the order of these assignments does not show
// in its output. The call to list_to_value comes back here for each child, going as deep as the
// tree.
nlohmann::json Node::to_value() const {
  nlohmann::json out = nlohmann::json::object();
  out["level"] = level;
  out["xref"] = xref ? nlohmann::json(*xref) : nlohmann::json(nullptr);
  out["tag"] = tag;
  out["value"] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  out["children"] = list_to_value(children);
  return out;
}

// Starting from array() makes a leaf's children an empty array; a default-constructed
// nlohmann::json would be null instead.
nlohmann::json Node::list_to_value(const std::vector<Node>& nodes) {
  nlohmann::json list = nlohmann::json::array();
  for (const Node& node : nodes) list.push_back(node.to_value());
  return list;
}

// A plain function whose address NODE_FIELDS can take while it is still being defined, which is
// how the table refers to itself.
json::Result<Node> read_node(const json::Value& value) { return NODE_FIELDS(value); }

json::Result<Node> Node::from_json(std::string_view text) { return read_kept(text, read_node); }

// Expects one JSON array at the top level and applies read_node to its elements; a single node's
// object belongs to from_json.
json::Result<std::vector<Node>> Node::list_from_json(std::string_view text) {
  return read_kept(text, json::list_of(&read_node));
}

void GWebLink::to_json(std::string& out, KeyOrder order) const { append_json(out, *this, order); }

json::Result<GWebLink> read_web_link(const json::Value& value) { return WEB_LINK_FIELDS(value); }

json::Result<GWebLink> GWebLink::from_json(std::string_view text) {
  return read_kept(text, read_web_link);
}

void NestedUnknown::to_json(std::string& out, KeyOrder order) const {
  append_json(out, *this, order);
}

// Closes the same loop for NESTED_FIELDS as read_node does for nodes, and also serves the
// nested_unknown list of the extras.
json::Result<NestedUnknown> read_nested_unknown(const json::Value& value) {
  return NESTED_FIELDS(value);
}

json::Result<NestedUnknown> NestedUnknown::from_json(std::string_view text) {
  return read_kept(text, read_nested_unknown);
}

void ExchangeExtras::to_json(std::string& out, KeyOrder order) const {
  append_json(out, *this, order);
}

json::Result<ExchangeExtras> read_exchange_extras(const json::Value& value) {
  return EXTRAS_FIELDS(value);
}

json::Result<ExchangeExtras> ExchangeExtras::from_json(std::string_view text) {
  return read_kept(text, read_exchange_extras);
}

void GMediaFile::to_json(std::string& out) const { append_json(out, *this); }

json::Result<GMediaFile> read_media_file(const json::Value& value) {
  return MEDIA_FILE_FIELDS(value);
}

json::Result<GMediaFile> GMediaFile::from_json(std::string_view text) {
  return read_kept(text, read_media_file);
}

json::Result<Submitter> read_submitter(const json::Value& value) { return SUBMITTER_FIELDS(value); }

json::Result<Submitter> Submitter::from_json(std::string_view text) {
  return read_kept(text, read_submitter);
}

}  // namespace kvr_gedcom
