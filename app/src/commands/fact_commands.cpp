/*
 * Turns fact and note requests from the pages into store calls, tidying typed dates and places on
 * the way. A new fact is normalised before the tree is locked, while changes to a fact and to a
 * death fact go through `prepare_edit` under the lock, since they may need the stored date. Edits
 * run in `edit_tree` and reads in `with_tree`, with store failures turned into text by `as_text`.
 * The type-ahead and name index reads bound their input first, and the end of the file defines how
 * a fact type is written as JSON.
 */
#include "commands/fact_commands.hpp"

#include <algorithm>
#include <ranges>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::commands {

namespace {

using kvr_store::Store;

// The keep-date path: the place normalised, the date text of the stored fact as it is.
Reply<void> keep_stored_date(Store& store, std::int64_t fact_id, kvr_store::FactInput& input) {
  // The place is checked before the fact is looked up, so a bad place is reported even when the
  // fact does not exist either.
  input.place = KVR_TRY(normalize_place_text(input.place));
  auto facts = KVR_TRY(as_text(store.facts_for(input.owner)));
  // Only the facts of `input.owner` are searched, so the id of a fact that belongs to another
  // owner ends in the same message as an unknown id.
  auto found = std::ranges::find(facts, fact_id, &kvr_core::model::Fact::id);
  if (found == facts.end()) return std::unexpected(std::string("fact not found"));
  // Replaces whatever date the page sent and bypasses `normalize_date_entry`, so a stored text
  // which that function would reword or refuse survives an edit of the place.
  input.date_text = found->date_raw;
  return {};
}

// Chooses how the date is treated. The stored date is kept only when `keep_date` is true and there
// is a fact to read it from: with `keep_date` true but no `fact_id`, the typed date is normalised
// like that of a new fact. `input` is changed in place, and the callers pass their own copy.
Reply<void> prepare_edit(Store& store, std::optional<std::int64_t> fact_id,
                         kvr_store::FactInput& input, std::optional<bool> keep_date) {
  if (keep_date.value_or(false) && fact_id) return keep_stored_date(store, *fact_id, input);
  return normalize_fact_input(input);
}

}  // namespace

Reply<std::optional<std::string>> normalize_place_text(const std::optional<std::string>& place) {
  if (!place) return std::nullopt;
  auto parts = kvr_core::model::Place::parse_parts(*place);
  if (!parts) return std::unexpected(parts.error().text);
  std::string joined;
  for (const auto& part : *parts) {
    // The separator goes in only once there is text before it, so "Leeds", "Yorkshire", "England"
    // become "Leeds, Yorkshire, England". No parts at all give an empty string, which differs from
    // the none returned for an absent place.
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return joined;
}

Reply<void> normalize_fact_input(kvr_store::FactInput& input) {
  // The date comes first, so when both entries are wrong the user sees the date's message. A
  // failing place leaves the date already replaced in `input`, so callers should not use the input
  // after a failure.
  if (input.date_text) {
    auto date = kvr_core::date::normalize_date_entry(*input.date_text);
    if (!date) return std::unexpected(date.error().text);
    input.date_text = std::move(*date);
  }
  input.place = KVR_TRY(normalize_place_text(input.place));
  return {};
}

Reply<std::int64_t> add_fact(kvr_store::FactInput input, AppState& state, AppHandle& app) {
  KVR_TRY(normalize_fact_input(input));
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::add_fact(store, input));
  });
}

Reply<void> update_fact(std::int64_t fact_id, kvr_store::FactInput input,
                        std::optional<bool> keep_date, AppState& state, AppHandle& app) {
  // Preparation runs inside the lock so that no other edit can come between reading the stored
  // date and writing it back. The explicit return type is needed because `KVR_TRY` can leave the
  // lambda early with a failure, and both exits must agree on one type.
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    KVR_TRY(prepare_edit(store, fact_id, input, keep_date));
    return as_text(kvr_store::editing::update_fact(store, fact_id, input));
  });
}

Reply<void> delete_fact(std::int64_t fact_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::delete_fact(store, fact_id));
  });
}

Reply<void> set_preferred_fact(std::int64_t fact_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::set_preferred_fact(store, fact_id));
  });
}

Reply<std::vector<kvr_store::FactTypeEntry>> list_fact_types(AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(store.list_fact_types()); });
}

Reply<std::vector<kvr_core::model::Note>> notes_for(const kvr_core::model::LinkTarget& target,
                                                    AppState& state) {
  return with_tree(state, [&](Store& store) { return as_text(store.notes_for(target)); });
}

Reply<std::int64_t> add_note(const kvr_core::model::LinkTarget& target, const std::string& text,
                             const std::optional<std::string>& category,
                             std::optional<bool> is_private,
                             const std::optional<std::string>& format, AppState& state,
                             AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // The defaults are filled in here because a new note has no stored values to fall back on. The
    // format is passed as a view into the caller's string, which stays alive since the lambda runs
    // before `edit_tree` returns.
    return as_text(kvr_store::editing::add_note_with(
        store, target, text, category.value_or(""), is_private.value_or(false),
        format ? std::string_view(*format) : DEFAULT_NOTE_FORMAT));
  });
}

Reply<void> delete_note(std::int64_t note_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::delete_note(store, note_id));
  });
}

Reply<std::optional<kvr_store::workflows::RecordNote>> get_record_note(const std::string& kind,
                                                                       std::int64_t record_id,
                                                                       AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::workflows::get_record_note(store, kind, record_id));
  });
}

Reply<std::optional<std::int64_t>> set_record_note(const std::string& kind, std::int64_t record_id,
                                                   const std::string& text,
                                                   std::optional<bool> is_private,
                                                   const std::optional<std::string>& format,
                                                   AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // The privacy flag and format stay optional, unlike in `add_note`: replacing an absent flag
    // with false here would make a private note public whenever only its text was edited.
    return as_text(kvr_store::workflows::set_record_note_with(store, kind, record_id, text,
                                                              is_private, format));
  });
}

}  // namespace kivora_app::commands

namespace kivora_app::preference_commands {

using namespace commands;

Reply<kvr_store::editing::DeathFactSaved> save_death_fact(std::optional<std::int64_t> fact_id,
                                                          kvr_store::FactInput input,
                                                          std::optional<bool> keep_date,
                                                          AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<kvr_store::editing::DeathFactSaved> {
    // `fact_id` may be none here, which sends `prepare_edit` down the normalising path whatever
    // `keep_date` says.
    KVR_TRY(prepare_edit(store, fact_id, input, keep_date));
    return as_text(kvr_store::editing::save_death_fact(store, fact_id, input));
  });
}

Reply<std::vector<kvr_core::model::Note>> fact_notes(std::int64_t fact_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(store.notes_for({kvr_core::model::LinkTargetKind::Fact, fact_id}));
  });
}

Reply<std::vector<std::string>> fastfield_values(const std::string& field,
                                                 const std::string& prefix,
                                                 const std::optional<std::string>& tag,
                                                 std::optional<std::int64_t> limit,
                                                 AppState& state) {
  // A limit out of range is moved to the nearest bound instead of refused: 0 and -5 become 1, 200
  // becomes 50, 20 stays 20, and none gives 12.
  const std::int64_t bound =
      limit ? std::clamp<std::int64_t>(*limit, 1, MAX_FASTFIELD_LIMIT) : DEFAULT_FASTFIELD_LIMIT;
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::preference_data::fastfield_values(store, field, prefix, tag, bound));
  });
}

Reply<std::vector<kvr_store::preference_data::NameParts>> name_index_parts(
    const std::vector<std::int64_t>& person_ids, AppState& state) {
  // Taking the smaller of the size and the maximum keeps the end iterator within the list: 300 ids
  // are all copied, 5,200 are cut to the first 5,000, and an empty list gives an empty one. The
  // copy is made before the tree is locked.
  const std::vector<std::int64_t> first(
      person_ids.begin(), person_ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                   person_ids.size(), MAX_NAME_INDEX_PEOPLE)));
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::preference_data::name_index_parts(store, first));
  });
}

}  // namespace kivora_app::preference_commands

namespace kvr_store {

// The strings are the keys the pages read, so renaming a member is harmless but changing a key is
// not. "class" is a reserved word in C++, hence the member `fact_class` behind that key.
constexpr auto FACT_TYPE_ENTRY_FIELDS = kvr_core::json::record<FactTypeEntry>(
    "struct FactTypeEntry", kvr_core::json::field("tag", &FactTypeEntry::tag),
    kvr_core::json::field("name", &FactTypeEntry::name),
    kvr_core::json::field("class", &FactTypeEntry::fact_class));

// Lives in the namespace of `FactTypeEntry` so that an unqualified `append_json` call finds it
// through its argument.
void append_json(std::string& out, const FactTypeEntry& type) {
  FACT_TYPE_ENTRY_FIELDS.write(out, type);
}

}  // namespace kvr_store
