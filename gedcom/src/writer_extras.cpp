#include <string>
#include <unordered_set>

#include "file_uri.hpp"
#include "kvr_core/json.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

std::string fields_json(const std::map<std::string, std::string>& values) {
  std::string out = "{";
  for (const auto& [key, value] : values) {
    if (out.size() > 1) out += ',';
    kvr_core::json::append_string(out, key);
    out += ':';
    kvr_core::json::append_string(out, value);
  }
  out += '}';
  return out;
}

// The start of the line that begins at or before `end` (an offset just after a line feed).
std::size_t line_start_before(const std::string& out, std::size_t end) {
  const std::size_t feed = end >= 2 ? out.rfind('\n', end - 2) : std::string::npos;
  return feed == std::string::npos ? 0 : feed + 1;
}

// The offset just after the owner's line: the last line above the end whose level is below
// `level`. Nothing when there is none.
std::optional<std::size_t> body_start(const std::string& out, std::uint64_t level) {
  std::size_t end = out.size();
  while (end > 0) {
    const std::size_t start = line_start_before(out, end);
    const std::string_view line(out.data() + start, end - start - 1);
    if (auto parts = parse_line(line, true); parts && parts->level < level) return end;
    end = start;
  }
  return std::nullopt;
}

// The owner's body as a document whose top lines are level 1 under "0 HEAD".
std::string body_document(std::string_view body, std::uint64_t level) {
  std::string doc = "0 HEAD\n";
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    if (auto parts = parse_line(body.substr(start, end - start), true)) {
      doc += std::to_string(parts->level - (level - 1));
      doc += ' ';
      if (parts->xref) {
        doc += *parts->xref;
        doc += ' ';
      }
      doc += parts->tag;
      if (parts->value) {
        doc += ' ';
        doc += *parts->value;
      }
      doc += '\n';
    }
    start = end + 1;
  }
  return doc;
}

void put_nested_back(Writer& w, std::uint64_t level, const std::vector<NestedUnknown>& entries,
                     const Identities& identities) {
  const std::optional<std::size_t> start = body_start(w.out, level);
  if (!start) return;
  auto parsed = parse(body_document(std::string_view(w.out).substr(*start), level), true);
  if (!parsed) return;
  merge_nested_unknown(parsed->header, entries, identities);
  w.out.resize(*start);
  for (const Node& child : parsed->header.children) write_node(w, level, child);
}

bool is_note_tag(std::string_view tag) { return tag == "NOTE" || tag == "SNOTE"; }

bool is_medium_tag(std::string_view tag) { return tag == "MEDI" || tag == "TYPE"; }

// GEDCOM 7.0 writes a pointer to a shared note as SNOTE where GEDCOM 5.5.1 writes NOTE, and a
// media file's medium as MEDI where 5.5.1 writes TYPE; kept lines of such a line find it
// under either tag.
bool same_tag(std::string_view kept, std::string_view line) {
  return kept == line || (is_note_tag(kept) && is_note_tag(line)) ||
         (is_medium_tag(kept) && is_medium_tag(line));
}

// The position of the (k+1)-th child tagged `tag`, if there is one.
std::optional<std::size_t> nth_with_tag(const Node& node, std::string_view tag, std::size_t k) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (same_tag(tag, node.children[i].tag) && k-- == 0) return i;
  }
  return std::nullopt;
}

void merge_into(Node& target, const NestedUnknown& entry) {
  for (const Node& line : entry.children) {
    bool repeated = false;
    for (const Node& existing : target.children) {
      if (existing.tag == line.tag && existing.value == line.value) {
        repeated = true;
        break;
      }
    }
    if (!repeated) target.children.push_back(line);
  }
  merge_nested_unknown(target, entry.nested, {});
}

std::optional<std::size_t> target_of(const Node& node, const NestedUnknown& entry,
                                     const Identities& identities,
                                     const std::unordered_set<std::size_t>& used) {
  const auto list = identities.find(entry.tag);
  if (entry.identity) {
    if (list == identities.end()) return std::nullopt;
    const auto& ids = list->second;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (ids[k] != *entry.identity) continue;
      auto at = nth_with_tag(node, entry.tag, k);
      if (at && !used.contains(*at)) return at;
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (list != identities.end()) return std::nullopt;
  auto at = nth_with_tag(node, entry.tag, entry.occurrence);
  // The writer builds a NAME value anew from the name's parts, so it may differ from the one
  // read: the kept lines of a name follow it by its position alone.
  if (entry.tag == "NAME") return at && !used.contains(*at) ? at : std::nullopt;
  if (at && !used.contains(*at) && nested_matches(entry, node.children[*at])) return at;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (!used.contains(i) && nested_matches(entry, node.children[i])) return i;
  }
  return std::nullopt;
}

// A known line without value carries nothing of the program's fields, so the record writers
// leave it out (an ADDR made only of ADR1 and CITY lines, a PLAC with only a MAP); its kept
// lines would find no place. Such an entry brings its line back at the end.
bool restores_its_line(const Node& node, const NestedUnknown& entry, const Identities& identities) {
  return !entry.identity && !entry.value && !identities.contains(entry.tag) &&
         !nth_with_tag(node, entry.tag, 0);
}

}  // namespace

void write_extras(Writer& w, std::uint64_t level, const ExchangeExtras& extras,
                  bool standard_web_tag, const Identities& identities) {
  for (const GWebLink& link : extras.web_links) {
    write_text(w, level, standard_web_tag ? "WWW" : "_WWW", link.url);
    if (!link.title.empty()) write_text(w, level + 1, "_KVR_TITLE", link.title);
  }
  writer_steps::write_optional_text(w, level, "_KVR_CITATION_WWW", extras.web_address);
  writer_steps::write_optional_text(w, level, "_KVR_REFERENCE_NOTE", extras.reference_note);
  writer_steps::write_optional_text(w, level, "_KVR_FULL_REFERENCE", extras.full_reference);
  writer_steps::write_optional_text(w, level, "_KVR_SHORT_REFERENCE", extras.short_reference);
  writer_steps::write_optional_text(w, level, "_KVR_NATIVE_TEMPLATE", extras.native_template_data);
  if (extras.citation_guidance) {
    write_text(w, level, "_KVR_CITATION_GUIDANCE", extras.citation_guidance->serialize());
  }
  if (extras.include_web) write_line(w, level, "_KVR_INCLUDE_WEB", "Y");
  if (extras.include_comment) {
    write_line(w, level, "_KVR_INCLUDE_TEXT", *extras.include_comment ? "Y" : "N");
  }
  if (extras.template_) write_text(w, level, "_KVR_TEMPLATE", extras.template_->serialize());
  if (!extras.template_values.empty()) {
    write_text(w, level, "_KVR_FIELDS", fields_json(extras.template_values));
  }
  for (const Node& node : extras.unknown) write_node(w, level, node);
  if (!extras.nested_unknown.empty()) put_nested_back(w, level, extras.nested_unknown, identities);
}

void merge_nested_unknown(Node& node, const std::vector<NestedUnknown>& entries,
                          const Identities& identities) {
  std::unordered_set<std::size_t> used;
  for (const NestedUnknown& entry : entries) {
    std::optional<std::size_t> at = target_of(node, entry, identities, used);
    if (!at && restores_its_line(node, entry, identities)) {
      Node line;
      line.level = node.level + 1;
      line.tag = entry.tag;
      node.children.push_back(std::move(line));
      at = node.children.size() - 1;
    }
    if (at) {
      used.insert(*at);
      merge_into(node.children[*at], entry);
    }
  }
}

bool nested_matches(const NestedUnknown& entry, const Node& line) {
  if (!same_tag(entry.tag, line.tag)) return false;
  if (entry.value == line.value) return true;
  if (!entry.value || !line.value) return false;
  // GEDCOM 7.0 writes the path of a FILE line as a URI reference.
  if (entry.tag == "FILE") return detail::file_uri(*entry.value) == *line.value;
  return entry.tag == "FORM" && normalize_form(entry.value) == normalize_form(line.value);
}

std::optional<std::string> normalize_form(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::size_t slash = value->rfind('/');
  std::string sub = slash == std::string::npos ? *value : value->substr(slash + 1);
  if (sub == "jpg") sub = "jpeg";
  return sub;
}

}  // namespace kvr_gedcom
