/*
 * Appends the backup preferences, an unverified backup and the status reply to `out` as JSON
 * objects. The two small records are joined by hand, with their texts passed through
 * `json::append_string`, while the reply goes through the object writer.
 */
#include "kivora_app/auto_backup.hpp"

#include "kvr_core/json.hpp"
#include "reply_json.hpp"

namespace kivora_app::auto_backup {

namespace json = kvr_core::json;

void append_json(std::string& out, const AutoBackupPrefs& prefs) {
  // The first key brings the opening brace and later keys bring their own comma; default
  // preferences begin {"enabled":true,"on_close":true,"interval_minutes":0.
  out += prefs.enabled ? "{\"enabled\":true" : "{\"enabled\":false";
  out += prefs.on_close ? ",\"on_close\":true" : ",\"on_close\":false";
  out += ",\"interval_minutes\":" + std::to_string(prefs.interval_minutes);
  out += ",\"after_edits\":" + std::to_string(prefs.after_edits);
  out += ",\"keep\":" + std::to_string(prefs.keep);
  out += ",\"folder\":";
  json::append_string(out, prefs.folder);
  // Both branches carry the closing brace, so a field appended after this line would land outside
  // the object.
  out += prefs.include_media ? ",\"include_media\":true}" : ",\"include_media\":false}";
}

void append_json(std::string& out, const UnverifiedBackup& backup) {
  out += "{\"path\":";
  json::append_string(out, backup.path);
  out += ",\"reason\":";
  json::append_string(out, backup.reason);
  out += '}';
}

void append_json(std::string& out, const BackupStatusReply& reply) {
  json::ObjectWriter(out)
      .field("prefs", reply.prefs)
      .field("folder", reply.folder)
      .field("last", reply.last)
      .field("last_success", reply.last_success)
      .field("auto_backups", reply.auto_backups)
      .field("unverified_backups", reply.unverified_backups);
}

}  // namespace kivora_app::auto_backup
