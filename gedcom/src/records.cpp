#include "kvr_gedcom/records.hpp"

#include "json_members.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_gedcom/parser.hpp"

namespace kvr_gedcom {

namespace json = kvr_core::json;
using detail::JsonMembers;
using detail::write_bool;
using detail::write_list;
using detail::write_nullable;
using detail::write_number;
using detail::write_text;

namespace {

constexpr JsonMembers<Node, 5> NODE_MEMBERS = {{
    {"level", [](std::string& out, const Node& n, KeyOrder) { write_number(out, n.level); }},
    {"xref", [](std::string& out, const Node& n, KeyOrder) { write_nullable(out, n.xref); }},
    {"tag", [](std::string& out, const Node& n, KeyOrder) { write_text(out, n.tag); }},
    {"value", [](std::string& out, const Node& n, KeyOrder) { write_nullable(out, n.value); }},
    {"children",
     [](std::string& out, const Node& n, KeyOrder order) { write_list(out, n.children, order); }},
}};
constexpr auto NODE_SORTED = detail::sorted_members(NODE_MEMBERS);

constexpr JsonMembers<GWebLink, 2> WEB_LINK_MEMBERS = {{
    {"title", [](std::string& out, const GWebLink& l, KeyOrder) { write_text(out, l.title); }},
    {"url", [](std::string& out, const GWebLink& l, KeyOrder) { write_text(out, l.url); }},
}};
constexpr auto WEB_LINK_SORTED = detail::sorted_members(WEB_LINK_MEMBERS);

constexpr JsonMembers<NestedUnknown, 6> NESTED_MEMBERS = {{
    {"identity",
     [](std::string& out, const NestedUnknown& e, KeyOrder) { write_number(out, *e.identity); },
     [](const NestedUnknown& e) { return e.identity.has_value(); }},
    {"tag", [](std::string& out, const NestedUnknown& e, KeyOrder) { write_text(out, e.tag); }},
    {"occurrence",
     [](std::string& out, const NestedUnknown& e, KeyOrder) { write_number(out, e.occurrence); }},
    {"value",
     [](std::string& out, const NestedUnknown& e, KeyOrder) { write_nullable(out, e.value); }},
    {"children", [](std::string& out, const NestedUnknown& e,
                    KeyOrder order) { write_list(out, e.children, order); }},
    {"nested", [](std::string& out, const NestedUnknown& e,
                  KeyOrder order) { write_list(out, e.nested, order); }},
}};
constexpr auto NESTED_SORTED = detail::sorted_members(NESTED_MEMBERS);

// The templates and guidance of the core write themselves in their own order; the sorted form
// sorts the keys of that text.
template <typename Record>
void write_core_record(std::string& out, const Record& record, KeyOrder order) {
  if (order == KeyOrder::Declared) {
    out += record.serialize();
  } else {
    out += json::sorted_keys(record.serialize());
  }
}

template <typename Optional>
void write_optional_record(std::string& out, const Optional& record, KeyOrder order) {
  if (record) {
    write_core_record(out, *record, order);
  } else {
    out += "null";
  }
}

void write_text_map(std::string& out, const std::map<std::string, std::string>& values) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : values) {  // a std::map is already in byte order
    if (!first) out += ',';
    first = false;
    write_text(out, key);
    out += ':';
    write_text(out, value);
  }
  out += '}';
}

void write_optional_bool(std::string& out, std::optional<bool> value) {
  if (value) {
    write_bool(out, *value);
  } else {
    out += "null";
  }
}

using Extras = ExchangeExtras;
constexpr JsonMembers<Extras, 16> EXTRAS_MEMBERS = {{
    {"web_links", [](std::string& out, const Extras& e,
                     KeyOrder order) { write_list(out, e.web_links, order); }},
    {"record_note",
     [](std::string& out, const Extras& e, KeyOrder) { write_nullable(out, e.record_note); }},
    {"note_private",
     [](std::string& out, const Extras& e, KeyOrder) { write_bool(out, e.note_private); }},
    {"description_private",
     [](std::string& out, const Extras& e, KeyOrder) { write_bool(out, *e.description_private); },
     [](const Extras& e) { return e.description_private.has_value(); }},
    {"citation_guidance",
     [](std::string& out, const Extras& e, KeyOrder order) {
       write_optional_record(out, e.citation_guidance, order);
     }},
    {"web_address",
     [](std::string& out, const Extras& e, KeyOrder) { write_nullable(out, e.web_address); }},
    {"include_web",
     [](std::string& out, const Extras& e, KeyOrder) { write_bool(out, e.include_web); }},
    {"include_comment", [](std::string& out, const Extras& e,
                           KeyOrder) { write_optional_bool(out, e.include_comment); }},
    {"reference_note",
     [](std::string& out, const Extras& e, KeyOrder) { write_nullable(out, e.reference_note); }},
    {"full_reference",
     [](std::string& out, const Extras& e, KeyOrder) { write_nullable(out, e.full_reference); }},
    {"short_reference",
     [](std::string& out, const Extras& e, KeyOrder) { write_nullable(out, e.short_reference); }},
    {"template", [](std::string& out, const Extras& e,
                    KeyOrder order) { write_optional_record(out, e.template_, order); }},
    {"template_values",
     [](std::string& out, const Extras& e, KeyOrder) { write_text_map(out, e.template_values); }},
    {"native_template_data", [](std::string& out, const Extras& e,
                                KeyOrder) { write_nullable(out, e.native_template_data); }},
    {"unknown",
     [](std::string& out, const Extras& e, KeyOrder order) { write_list(out, e.unknown, order); }},
    {"nested_unknown", [](std::string& out, const Extras& e,
                          KeyOrder order) { write_list(out, e.nested_unknown, order); }},
}};
constexpr auto EXTRAS_SORTED = detail::sorted_members(EXTRAS_MEMBERS);

constexpr JsonMembers<GMediaFile, 4> MEDIA_FILE_MEMBERS = {{
    {"file", [](std::string& out, const GMediaFile& f, KeyOrder) { write_text(out, f.file); }},
    {"format",
     [](std::string& out, const GMediaFile& f, KeyOrder) { write_nullable(out, f.format); }},
    {"medium",
     [](std::string& out, const GMediaFile& f, KeyOrder) { write_nullable(out, f.medium); }},
    {"title",
     [](std::string& out, const GMediaFile& f, KeyOrder) { write_nullable(out, f.title); }},
}};
constexpr auto MEDIA_FILE_SORTED = detail::sorted_members(MEDIA_FILE_MEMBERS);

template <typename R>
auto read_kept(std::string_view text, const R& reader) -> json::Result<json::detail::ReadType<R>> {
  auto value = KVR_TRY(parse_kept_json(text));
  return reader(value);
}

}  // namespace

json::Result<json::Value> parse_kept_json(std::string_view text) {
  return json::parse(text, JSON_MAX_OPEN);
}

void Node::to_json(std::string& out, KeyOrder order) const {
  detail::write_object(out, *this, order, NODE_MEMBERS, NODE_SORTED);
}

void Node::list_to_json(std::string& out, const std::vector<Node>& nodes, KeyOrder order) {
  write_list(out, nodes, order);
}

nlohmann::json Node::to_value() const {
  nlohmann::json out = nlohmann::json::object();
  out["level"] = level;
  out["xref"] = xref ? nlohmann::json(*xref) : nlohmann::json(nullptr);
  out["tag"] = tag;
  out["value"] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  out["children"] = list_to_value(children);
  return out;
}

nlohmann::json Node::list_to_value(const std::vector<Node>& nodes) {
  nlohmann::json list = nlohmann::json::array();
  for (const Node& node : nodes) list.push_back(node.to_value());
  return list;
}

json::Result<Node> read_node(const json::Value& value) {
  static const auto reader = json::record<Node>(
      "struct Node", json::required("level", &Node::level), json::optional("xref", &Node::xref),
      json::required("tag", &Node::tag), json::optional("value", &Node::value),
      json::required("children", &Node::children, json::list_of(&read_node)));
  return reader(value);
}

json::Result<Node> Node::from_json(std::string_view text) { return read_kept(text, read_node); }

json::Result<std::vector<Node>> Node::list_from_json(std::string_view text) {
  return read_kept(text, json::list_of(&read_node));
}

void GWebLink::to_json(std::string& out, KeyOrder order) const {
  detail::write_object(out, *this, order, WEB_LINK_MEMBERS, WEB_LINK_SORTED);
}

json::Result<GWebLink> read_web_link(const json::Value& value) {
  static const auto reader =
      json::record<GWebLink>("struct GWebLink", json::required("title", &GWebLink::title),
                             json::required("url", &GWebLink::url));
  return reader(value);
}

json::Result<GWebLink> GWebLink::from_json(std::string_view text) {
  return read_kept(text, read_web_link);
}

void NestedUnknown::to_json(std::string& out, KeyOrder order) const {
  detail::write_object(out, *this, order, NESTED_MEMBERS, NESTED_SORTED);
}

json::Result<NestedUnknown> read_nested_unknown(const json::Value& value) {
  static const auto reader = json::record<NestedUnknown>(
      "struct NestedUnknown", json::optional("identity", &NestedUnknown::identity),
      json::required("tag", &NestedUnknown::tag),
      json::required("occurrence", &NestedUnknown::occurrence),
      json::optional("value", &NestedUnknown::value),
      json::required("children", &NestedUnknown::children, json::list_of(&read_node)),
      json::required("nested", &NestedUnknown::nested, json::list_of(&read_nested_unknown)));
  return reader(value);
}

json::Result<NestedUnknown> NestedUnknown::from_json(std::string_view text) {
  return read_kept(text, read_nested_unknown);
}

void ExchangeExtras::to_json(std::string& out, KeyOrder order) const {
  detail::write_object(out, *this, order, EXTRAS_MEMBERS, EXTRAS_SORTED);
}

json::Result<ExchangeExtras> read_exchange_extras(const json::Value& value) {
  using kvr_core::source_templates::read_citation_guidance;
  using kvr_core::source_templates::read_source_template;
  static const auto reader = json::record<ExchangeExtras>(
      "struct ExchangeExtras",
      json::defaulted("web_links", &ExchangeExtras::web_links, json::list_of(&read_web_link)),
      json::defaulted("record_note", &ExchangeExtras::record_note),
      json::defaulted("note_private", &ExchangeExtras::note_private),
      json::defaulted("description_private", &ExchangeExtras::description_private),
      json::defaulted("citation_guidance", &ExchangeExtras::citation_guidance,
                      &read_citation_guidance),
      json::defaulted("web_address", &ExchangeExtras::web_address),
      json::defaulted("include_web", &ExchangeExtras::include_web),
      json::defaulted("include_comment", &ExchangeExtras::include_comment),
      json::defaulted("reference_note", &ExchangeExtras::reference_note),
      json::defaulted("full_reference", &ExchangeExtras::full_reference),
      json::defaulted("short_reference", &ExchangeExtras::short_reference),
      json::defaulted("template", &ExchangeExtras::template_, &read_source_template),
      json::defaulted("template_values", &ExchangeExtras::template_values),
      json::defaulted("native_template_data", &ExchangeExtras::native_template_data),
      json::defaulted("unknown", &ExchangeExtras::unknown, json::list_of(&read_node)),
      json::defaulted("nested_unknown", &ExchangeExtras::nested_unknown,
                      json::list_of(&read_nested_unknown)));
  return reader(value);
}

json::Result<ExchangeExtras> ExchangeExtras::from_json(std::string_view text) {
  return read_kept(text, read_exchange_extras);
}

void GMediaFile::to_json(std::string& out) const {
  detail::write_object(out, *this, KeyOrder::Declared, MEDIA_FILE_MEMBERS, MEDIA_FILE_SORTED);
}

json::Result<GMediaFile> read_media_file(const json::Value& value) {
  static const auto reader = json::record<GMediaFile>(
      "struct GMediaFile", json::required("file", &GMediaFile::file),
      json::optional("format", &GMediaFile::format), json::optional("medium", &GMediaFile::medium),
      json::optional("title", &GMediaFile::title));
  return reader(value);
}

json::Result<GMediaFile> GMediaFile::from_json(std::string_view text) {
  return read_kept(text, read_media_file);
}

json::Result<Submitter> read_submitter(const json::Value& value) {
  static const auto reader = json::record<Submitter>(
      "struct Submitter", json::defaulted("name", &Submitter::name),
      json::defaulted("address", &Submitter::address), json::defaulted("phone", &Submitter::phone),
      json::defaulted("email", &Submitter::email));
  return reader(value);
}

json::Result<Submitter> Submitter::from_json(std::string_view text) {
  return read_kept(text, read_submitter);
}

}  // namespace kvr_gedcom
