/*
 * Turns a backup manifest into JSON text and back. One field table for each record type serves
 * both directions, so a field added there is both written and read. The manifest's table uses the
 * entry's table for its list, so the entry's table has to come first.
 */
#include <string>

#include "backup/backup.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::backup {

namespace json = kvr_core::json;

namespace {

constexpr auto MANIFEST_ENTRY_FIELDS = json::record<ManifestEntry>(
    "struct ManifestEntry", json::required("name", &ManifestEntry::name),
    json::required("sha256", &ManifestEntry::sha256), json::required("size", &ManifestEntry::size));

constexpr auto MANIFEST_FIELDS = json::record<Manifest>(
    "struct Manifest", json::required("format", &Manifest::format),
    json::required("version", &Manifest::version),
    json::required("created_at", &Manifest::created_at),
    json::required("app_version", &Manifest::app_version),
    json::required("tree_file", &Manifest::tree_file),
    json::required("includes_media", &Manifest::includes_media),
    json::required("entries", &Manifest::entries, json::list_of(MANIFEST_ENTRY_FIELDS)),
    json::optional("tree_id", &Manifest::tree_id).when_set(),
    json::defaulted("auto_backup", &Manifest::auto_backup).when_set());

}  // namespace

std::string Manifest::serialize() const {
  std::string out;
  append_json(out, *this);
  return out;
}

// Looks only at the JSON and its fields; read_verified_manifest judges the format, version and
// entry names afterwards.
json::Result<Manifest> Manifest::parse(std::string_view text) {
  return json::read_text(text, MANIFEST_FIELDS);
}

void append_json(std::string& out, const Manifest& manifest) {
  MANIFEST_FIELDS.write(out, manifest);
}

void append_json(std::string& out, const ManifestEntry& entry) {
  MANIFEST_ENTRY_FIELDS.write(out, entry);
}

}  // namespace kivora_app::backup
