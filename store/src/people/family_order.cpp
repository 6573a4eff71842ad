#include "people/family_order.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>

#include "db/savepoint.hpp"

namespace kvr_store {

namespace {

// Adds the key of the people the condition chooses: the surname of the person's chosen name
// (the preferred one with the lowest id, else the lowest id), the display name in its place
// when that is empty or absent, and the given name, empty when absent. COLLATE NOCASE on the
// columns makes the index's order the list's own. The display name comes along, so that the
// list's search is answered from the index and only the rows of the page read the person.
// Most people have one name, which is then the chosen one without sorting their names.
constexpr std::string_view ADD_KEYS =
    "INSERT INTO person_family_key(person_id, surname, given, display_name)\n"
    "SELECT p.id, COALESCE(NULLIF(n.surname,''), p.display_name), COALESCE(n.given,''),\n"
    "  p.display_name\n"
    "FROM person p LEFT JOIN person_name n ON n.id = (SELECT CASE WHEN COUNT(*) = 1 THEN\n"
    "  MIN(m.id) ELSE (SELECT c.id FROM person_name c WHERE c.person_id = p.id\n"
    "  ORDER BY c.preferred DESC, c.id LIMIT 1) END FROM person_name m WHERE m.person_id = p.id)\n";

// Works one person's key out again from the rows; `who` names the person in a trigger.
std::string renew_key(std::string_view who) {
  return fmt::format("DELETE FROM person_family_key WHERE person_id = {0};\n{1}WHERE p.id = {0};\n",
                     who, ADD_KEYS);
}

// A person's key follows the person row's display name and the person's name rows. Every
// trigger works the key out again from the rows, so the order in which one statement fires
// them (a person removed with its names) never matters.
struct Trigger {
  std::string_view name;
  std::string_view event;
  std::array<std::string_view, 2> people;  // whose key to renew; empty entries unused
};
constexpr std::array<Trigger, 6> TRIGGERS = {{
    {"person_family_key_ai", "INSERT ON main.person", {"NEW.id", ""}},
    {"person_family_key_au", "UPDATE OF id, display_name ON main.person", {"OLD.id", "NEW.id"}},
    {"person_family_key_ad", "DELETE ON main.person", {"OLD.id", ""}},
    {"person_family_name_ai", "INSERT ON main.person_name", {"NEW.person_id", ""}},
    {"person_family_name_au",
     "UPDATE OF id, person_id, given, surname, preferred ON main.person_name",
     {"OLD.person_id", "NEW.person_id"}},
    {"person_family_name_ad", "DELETE ON main.person_name", {"OLD.person_id", ""}},
}};

std::string create_trigger(const Trigger& trigger) {
  std::string body;
  for (std::string_view who : trigger.people)
    if (!who.empty()) body += renew_key(who);
  return fmt::format("CREATE TEMP TRIGGER {} AFTER {} BEGIN\n{}END", trigger.name, trigger.event,
                     body);
}

}  // namespace

Result<void> keep_family_order(sqlite::Connection& db) {
  const std::int64_t kept = KVR_TRY(
      db.query_int64("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = "
                     "'person_family_key'"));
  if (kept != 0) return {};
  // Whole or not at all: a key without its triggers would go stale.
  return in_savepoint(db, "keep_family_order", [&]() -> Result<void> {
    KVR_TRY(db.execute_batch(
        "CREATE TEMP TABLE person_family_key(person_id INTEGER PRIMARY KEY,\n"
        "  surname TEXT NOT NULL COLLATE NOCASE, given TEXT NOT NULL COLLATE NOCASE,\n"
        "  display_name TEXT NOT NULL)"));
    // In the table's own order, so that each row is appended rather than put in its place.
    KVR_TRY(db.execute_batch(std::string(ADD_KEYS) + "ORDER BY p.id"));
    // Made after the fill, so that it is sorted once.
    KVR_TRY(
        db.execute_batch("CREATE INDEX temp.ix_person_family_key ON person_family_key(surname, "
                         "given, person_id, display_name)"));
    for (const Trigger& trigger : TRIGGERS) KVR_TRY(db.execute_batch(create_trigger(trigger)));
    return {};
  });
}

Result<void> drop_family_order(sqlite::Connection& db) {
  for (const Trigger& trigger : TRIGGERS)
    KVR_TRY(db.execute_batch(fmt::format("DROP TRIGGER IF EXISTS temp.{}", trigger.name)));
  return db.execute_batch("DROP TABLE IF EXISTS temp.person_family_key");
}

}  // namespace kvr_store
