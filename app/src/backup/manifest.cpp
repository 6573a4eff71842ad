#include <string>

#include "kivora_app/backup.hpp"

namespace kivora_app::backup {

namespace json = kvr_core::json;

namespace {

json::Result<ManifestEntry> read_entry(const json::Value& v) {
  static const auto reader = json::record<ManifestEntry>(
      "struct ManifestEntry", json::required("name", &ManifestEntry::name),
      json::required("sha256", &ManifestEntry::sha256),
      json::required("size", &ManifestEntry::size));
  return reader(v);
}

json::Result<Manifest> read_manifest(const json::Value& v) {
  static const auto reader = json::record<Manifest>(
      "struct Manifest", json::required("format", &Manifest::format),
      json::required("version", &Manifest::version),
      json::required("created_at", &Manifest::created_at),
      json::required("app_version", &Manifest::app_version),
      json::required("tree_file", &Manifest::tree_file),
      json::required("includes_media", &Manifest::includes_media),
      json::required("entries", &Manifest::entries, json::list_of(read_entry)),
      json::optional("tree_id", &Manifest::tree_id),
      json::defaulted("auto_backup", &Manifest::auto_backup));
  return reader(v);
}

// Starts a member: a comma unless it is the object's first, then the key.
void append_key(std::string& out, std::string_view key) {
  if (out.back() != '{') out += ',';
  json::append_string(out, key);
  out += ':';
}

void append_entry(std::string& out, const ManifestEntry& entry) {
  out += '{';
  append_key(out, "name");
  json::append_string(out, entry.name);
  append_key(out, "sha256");
  json::append_string(out, entry.sha256);
  append_key(out, "size");
  out += std::to_string(entry.size);
  out += '}';
}

}  // namespace

std::string Manifest::serialize() const {
  std::string out;
  append_json(out, *this);
  return out;
}

json::Result<Manifest> Manifest::parse(std::string_view text) {
  return json::read_text(text, read_manifest);
}

void append_json(std::string& out, const Manifest& m) {
  out += '{';
  append_key(out, "format");
  json::append_string(out, m.format);
  append_key(out, "version");
  out += std::to_string(m.version);
  append_key(out, "created_at");
  json::append_string(out, m.created_at);
  append_key(out, "app_version");
  json::append_string(out, m.app_version);
  append_key(out, "tree_file");
  json::append_string(out, m.tree_file);
  append_key(out, "includes_media");
  out += m.includes_media ? "true" : "false";
  append_key(out, "entries");
  out += '[';
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    if (i > 0) out += ',';
    append_entry(out, m.entries[i]);
  }
  out += ']';
  if (m.tree_id) {
    append_key(out, "tree_id");
    json::append_string(out, *m.tree_id);
  }
  if (m.auto_backup) {
    append_key(out, "auto_backup");
    out += "true";
  }
  out += '}';
}

}  // namespace kivora_app::backup
