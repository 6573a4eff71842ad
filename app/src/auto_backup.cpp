#include "kivora_app/auto_backup.hpp"

#include "kvr_core/json.hpp"
#include "reply_json.hpp"

namespace kivora_app::auto_backup {

namespace json = kvr_core::json;

void append_json(std::string& out, const AutoBackupPrefs& prefs) {
  out += prefs.enabled ? "{\"enabled\":true" : "{\"enabled\":false";
  out += prefs.on_close ? ",\"on_close\":true" : ",\"on_close\":false";
  out += ",\"interval_minutes\":" + std::to_string(prefs.interval_minutes);
  out += ",\"after_edits\":" + std::to_string(prefs.after_edits);
  out += ",\"keep\":" + std::to_string(prefs.keep);
  out += ",\"folder\":";
  json::append_string(out, prefs.folder);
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
  using commands::append_reply;
  out += "{\"prefs\":";
  append_json(out, reply.prefs);
  out += ",\"folder\":";
  json::append_string(out, reply.folder);
  out += ",\"last\":";
  append_reply(out, reply.last);
  out += ",\"last_success\":";
  append_reply(out, reply.last_success);
  out += ",\"auto_backups\":";
  append_reply(out, reply.auto_backups);
  out += ",\"unverified_backups\":";
  append_reply(out, reply.unverified_backups);
  out += '}';
}

}  // namespace kivora_app::auto_backup
