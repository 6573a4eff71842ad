/*
 * Stores historical events in the historical_event table, filters them by a span of years and
 * converts them to and from JSON. Saving checks the input, trims its texts and then updates or
 * inserts a row, depending on whether an id was given. Saves and deletions run inside
 * workspace_edit, and an update or deletion that touches no row is turned into an error. The
 * filter works on events already in memory and does not query the store.
 */
#include "kvr_store/facts/historical.hpp"

#include "db/row_reading.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/id_scope.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::historical {

namespace {

constexpr std::string_view EVENT_GONE = "The historical event no longer exists";

// An event without an end year sorts as if it ended in the year it began: 1914 alone has the keys
// 1914, 1914 and comes before 1914 to 1918. Name and id settle the remaining ties, so the order is
// the same each time.
constexpr std::string_view LIST_EVENTS =
    "SELECT id, name, start_year, end_year, place, description, hidden\n"
    "FROM historical_event ORDER BY start_year, COALESCE(end_year, start_year), name COLLATE "
    "NOCASE, id";

Result<void> check(const HistoricalEventInput& input) {
  if (kvr_core::unicode::trim(input.name).empty())
    return fail_message("Give the historical event a name");
  if (input.start_year < FIRST_YEAR || input.start_year > LAST_YEAR)
    return fail_message("Enter the year the event began (1\u20139999)");
  // The start year has passed its range check by now, so an end that is not before it cannot fall
  // below FIRST_YEAR either. With a start of 1914, an end of 1914 is accepted and 1913 refused.
  if (input.end_year && (*input.end_year < input.start_year || *input.end_year > LAST_YEAR))
    return fail_message("The end year must be the same as or after the start year");
  return {};
}

// Expects the column order of LIST_EVENTS. Place and description are read as required text, which
// fits save, where a blank one is written as empty text and not as NULL.
Result<HistoricalEvent> event_from_row(const sqlite::Row& row) {
  HistoricalEvent event;
  std::int64_t start = 0;
  std::optional<std::int64_t> end;
  std::int64_t hidden = 0;
  KVR_READ(event.id, row.get_int64(0));
  KVR_READ(event.name, row.get_text(1));
  KVR_READ(start, row.get_int64(2));
  KVR_READ(end, row.get_optional_int64(3));
  KVR_READ(event.place, row.get_text(4));
  KVR_READ(event.description, row.get_text(5));
  KVR_READ(hidden, row.get_int64(6));
  // The table hands back 64-bit integers. Narrowing loses nothing for rows written by save,
  // because check has bounded their years.
  event.start_year = static_cast<std::int32_t>(start);
  if (end) event.end_year = static_cast<std::int32_t>(*end);
  event.hidden = hidden != 0;
  return event;
}

// Takes the number of rows a write touched. SQLite counts the rows an UPDATE matched even if their
// values stay the same, so saving an event without changes is not mistaken for a missing one.
Result<void> require_changed(Result<std::int64_t> changed) {
  if (!changed) return std::unexpected(std::move(changed.error()));
  if (*changed == 0) return fail_message(std::string(EVENT_GONE));
  return {};
}

}  // namespace

Result<std::vector<HistoricalEvent>> list(Store& store) {
  std::vector<HistoricalEvent> events;
  KVR_TRY(connection(store).query(LIST_EVENTS, {}, [&](const sqlite::Row& row) -> Result<void> {
    auto event = event_from_row(row);
    if (!event) return std::unexpected(std::move(event.error()));
    events.push_back(std::move(*event));
    return {};
  }));
  return events;
}

// Keeps visible events that overlap the span, both ends included, in their given order. An event
// of 1914 to 1918 is shown for 1918 to 1950, since 1914 <= 1950 and 1918 >= 1918, but not for 1919
// to 1950. Without an end year, the start year stands in for it.
std::vector<HistoricalEvent> within(std::span<const HistoricalEvent> events, std::int32_t from,
                                    std::int32_t to) {
  std::vector<HistoricalEvent> shown;
  for (const HistoricalEvent& event : events)
    if (!event.hidden && event.start_year <= to &&
        event.end_year.value_or(event.start_year) >= from)
      shown.push_back(event);
  return shown;
}

Result<std::int64_t> save(Store& store, std::optional<std::int64_t> id,
                          const HistoricalEventInput& input) {
  KVR_TRY(check(input));
  // These views point into the input and own nothing, so the input has to stay alive until
  // workspace_edit has returned.
  const std::string_view name = kvr_core::unicode::trim(input.name);
  const std::string_view place = kvr_core::unicode::trim(input.place);
  const std::string_view description = kvr_core::unicode::trim(input.description);
  // Widened to the integer type the statement's parameters take; a missing end year is stored as
  // NULL.
  const std::optional<std::int64_t> end =
      input.end_year ? std::optional<std::int64_t>(*input.end_year) : std::nullopt;
  if (id)
    return workspace_edit(
        store, "Edit historical event", id_scope("historical_event", id),
        [&](sqlite::Connection& db) -> Result<std::int64_t> {
          // Checked inside the callback, so that a vanished event makes the edit itself fail
          // instead of passing as an edit that changed nothing.
          KVR_TRY(require_changed(db.execute(
              "UPDATE historical_event SET name=?1, start_year=?2, "
              "end_year=?3, place=?4,\n"
              "description=?5, hidden=?6 WHERE id=?7",
              {name, input.start_year, end, place, description, input.hidden ? 1 : 0, *id})));
          return *id;
        });
  // Still empty when the scope is built, because the row gets its id only from the insert inside
  // the callback.
  std::optional<std::int64_t> new_id;
  return workspace_edit(
      store, "Add historical event", id_scope("historical_event", new_id),
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        KVR_TRY(
            db.execute("INSERT INTO historical_event(name, start_year, end_year, place, "
                       "description, hidden)\nVALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                       {name, input.start_year, end, place, description, input.hidden ? 1 : 0}));
        new_id = db.last_insert_rowid();
        return *new_id;
      });
}

Result<void> delete_event(Store& store, std::int64_t id) {
  const std::optional<std::int64_t> scoped = id;
  return workspace_edit(
      store, "Delete historical event", id_scope("historical_event", scoped),
      [&](sqlite::Connection& db) {
        // Deleting an event that is already gone is reported as EVENT_GONE, not treated as
        // success.
        return require_changed(db.execute("DELETE FROM historical_event WHERE id=?1", {id}));
      });
}

}  // namespace kvr_store::historical

namespace kvr_store::historical {

namespace json = kvr_core::json;

constexpr auto HISTORICAL_EVENT_FIELDS =
    json::record<HistoricalEvent>("struct HistoricalEvent", json::field("id", &HistoricalEvent::id),
                                  json::field("name", &HistoricalEvent::name),
                                  json::field("start_year", &HistoricalEvent::start_year),
                                  json::field("end_year", &HistoricalEvent::end_year),
                                  json::field("place", &HistoricalEvent::place),
                                  json::field("description", &HistoricalEvent::description),
                                  json::field("hidden", &HistoricalEvent::hidden));

void append_json(std::string& out, const HistoricalEvent& event) {
  HISTORICAL_EVENT_FIELDS.write(out, event);
}

kvr_core::json::Result<HistoricalEventInput> read_historical_event_input(
    const kvr_core::json::Value& value) {
  // Only the name and start year must be present. The reader does not check the range of the
  // years; that happens in check when the event is saved.
  static const auto reader = json::record<HistoricalEventInput>(
      "struct HistoricalEventInput", json::required("name", &HistoricalEventInput::name),
      json::required("start_year", &HistoricalEventInput::start_year),
      json::optional("end_year", &HistoricalEventInput::end_year),
      json::defaulted("place", &HistoricalEventInput::place),
      json::defaulted("description", &HistoricalEventInput::description),
      json::defaulted("hidden", &HistoricalEventInput::hidden));
  return reader(value);
}

}  // namespace kvr_store::historical
