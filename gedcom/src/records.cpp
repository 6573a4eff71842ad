#include "kvr_gedcom/records.hpp"

#include "kvr_gedcom/parser.hpp"

namespace kvr_gedcom {

namespace json = kvr_core::json;
using nlohmann::ordered_json;

void to_json(ordered_json& out, const Node& node) {
  out = ordered_json::object();
  out["level"] = node.level;
  out["xref"] = json::or_null(node.xref);
  out["tag"] = node.tag;
  out["value"] = json::or_null(node.value);
  out["children"] = node.children;
}

json::Result<Node> read_node(const json::Value& value) {
  static const auto reader = json::record<Node>(
      "struct Node", json::required("level", &Node::level), json::optional("xref", &Node::xref),
      json::required("tag", &Node::tag), json::optional("value", &Node::value),
      json::defaulted("children", &Node::children, json::list_of(&read_node)));
  return reader(value);
}

void to_json(ordered_json& out, const GWebLink& link) {
  out = ordered_json::object();
  out["title"] = link.title;
  out["url"] = link.url;
}

void to_json(ordered_json& out, const NestedUnknown& entry) {
  out = ordered_json::object();
  out["identity"] = json::or_null(entry.identity);
  out["tag"] = entry.tag;
  out["occurrence"] = entry.occurrence;
  out["value"] = json::or_null(entry.value);
  out["children"] = entry.children;
  out["nested"] = entry.nested;
}

void to_json(ordered_json& out, const ExchangeExtras& extras) {
  out = ordered_json::object();
  out["web_links"] = extras.web_links;
  out["record_note"] = json::or_null(extras.record_note);
  out["note_private"] = extras.note_private;
  if (extras.description_private) out["description_private"] = *extras.description_private;
  out["citation_guidance"] = json::or_null(extras.citation_guidance);
  out["web_address"] = json::or_null(extras.web_address);
  out["include_web"] = extras.include_web;
  out["include_comment"] = json::or_null(extras.include_comment);
  out["reference_note"] = json::or_null(extras.reference_note);
  out["full_reference"] = json::or_null(extras.full_reference);
  out["short_reference"] = json::or_null(extras.short_reference);
  out["template"] = json::or_null(extras.template_);
  out["template_values"] = extras.template_values;
  out["native_template_data"] = json::or_null(extras.native_template_data);
  out["unknown"] = extras.unknown;
  out["nested_unknown"] = extras.nested_unknown;
}

void to_json(ordered_json& out, const GMediaFile& file) {
  out = ordered_json::object();
  out["file"] = file.file;
  out["format"] = json::or_null(file.format);
  out["medium"] = json::or_null(file.medium);
  out["title"] = json::or_null(file.title);
}

void to_json(ordered_json& out, const Submitter& submitter) {
  out = ordered_json::object();
  out["name"] = submitter.name;
  out["address"] = submitter.address;
  out["phone"] = submitter.phone;
  out["email"] = submitter.email;
}

json::Result<GWebLink> read_web_link(const json::Value& value) {
  static const auto reader =
      json::record<GWebLink>("struct GWebLink", json::defaulted("title", &GWebLink::title),
                             json::required("url", &GWebLink::url));
  return reader(value);
}

json::Result<NestedUnknown> read_nested_unknown(const json::Value& value) {
  static const auto reader = json::record<NestedUnknown>(
      "struct NestedUnknown", json::optional("identity", &NestedUnknown::identity),
      json::required("tag", &NestedUnknown::tag),
      json::defaulted("occurrence", &NestedUnknown::occurrence),
      json::optional("value", &NestedUnknown::value),
      json::defaulted("children", &NestedUnknown::children, json::list_of(&read_node)),
      json::defaulted("nested", &NestedUnknown::nested, json::list_of(&read_nested_unknown)));
  return reader(value);
}

json::Result<ExchangeExtras> read_exchange_extras(const json::Value& value) {
  using kvr_core::source_templates::read_citation_guidance;
  using kvr_core::source_templates::read_source_template;
  static const auto reader = json::record<ExchangeExtras>(
      "struct ExchangeExtras",
      json::defaulted("web_links", &ExchangeExtras::web_links, json::list_of(&read_web_link)),
      json::optional("record_note", &ExchangeExtras::record_note),
      json::defaulted("note_private", &ExchangeExtras::note_private),
      json::optional("description_private", &ExchangeExtras::description_private),
      json::optional("citation_guidance", &ExchangeExtras::citation_guidance,
                     &read_citation_guidance),
      json::optional("web_address", &ExchangeExtras::web_address),
      json::defaulted("include_web", &ExchangeExtras::include_web),
      json::optional("include_comment", &ExchangeExtras::include_comment),
      json::optional("reference_note", &ExchangeExtras::reference_note),
      json::optional("full_reference", &ExchangeExtras::full_reference),
      json::optional("short_reference", &ExchangeExtras::short_reference),
      json::optional("template", &ExchangeExtras::template_, &read_source_template),
      json::defaulted("template_values", &ExchangeExtras::template_values),
      json::optional("native_template_data", &ExchangeExtras::native_template_data),
      json::defaulted("unknown", &ExchangeExtras::unknown, json::list_of(&read_node)),
      json::defaulted("nested_unknown", &ExchangeExtras::nested_unknown,
                      json::list_of(&read_nested_unknown)));
  return reader(value);
}

json::Result<GMediaFile> read_media_file(const json::Value& value) {
  static const auto reader = json::record<GMediaFile>(
      "struct GMediaFile", json::required("file", &GMediaFile::file),
      json::optional("format", &GMediaFile::format), json::optional("medium", &GMediaFile::medium),
      json::optional("title", &GMediaFile::title));
  return reader(value);
}

json::Result<Submitter> read_submitter(const json::Value& value) {
  static const auto reader = json::record<Submitter>(
      "struct Submitter", json::defaulted("name", &Submitter::name),
      json::defaulted("address", &Submitter::address), json::defaulted("phone", &Submitter::phone),
      json::defaulted("email", &Submitter::email));
  return reader(value);
}

}  // namespace kvr_gedcom
