// The facts and notes of the calling window's tree: adding, editing, deleting and preferring a
// fact, saving a death fact, the fact types, the notes of any record and of a fact, the record
// note of a source, citation, repository or media item, the type-ahead values of the entry
// fields and the name parts of the name indexes, and the normalisation of typed dates and
// places that the person commands share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/people/preference_data.hpp"
#include "kvr_store/sources/record_notes.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::int64_t DEFAULT_FASTFIELD_LIMIT = 12;
inline constexpr std::int64_t MAX_FASTFIELD_LIMIT = 50;
inline constexpr std::size_t MAX_NAME_INDEX_PEOPLE = 5'000;
inline constexpr std::string_view DEFAULT_NOTE_FORMAT = "plain";

// A typed place with its jurisdiction parts tidied and joined by ", "; none stays none.
Reply<std::optional<std::string>> normalize_place_text(const std::optional<std::string>& place);
// The date entry as GEDCOM text (none when blank), then the place; the first message fails.
// Other members are left as given.
Reply<void> normalize_fact_input(kvr_store::FactInput& input);

// Normalised before the tree is locked, so a message comes even with no tree open.
Reply<std::int64_t> add_fact(kvr_store::FactInput input, AppState& state, AppHandle& app);
// With `keep_date` the stored date text stays byte for byte and only the place is normalised;
// the fact must be one of the input owner's ("fact not found"). None is false.
Reply<void> update_fact(std::int64_t fact_id, kvr_store::FactInput input,
                        std::optional<bool> keep_date, AppState& state, AppHandle& app);
Reply<void> delete_fact(std::int64_t fact_id, AppState& state, AppHandle& app);
Reply<void> set_preferred_fact(std::int64_t fact_id, AppState& state, AppHandle& app);

// In the store's order, by name without regard to case.
Reply<std::vector<kvr_store::FactTypeEntry>> list_fact_types(AppState& state);

Reply<std::vector<kvr_core::model::Note>> notes_for(const kvr_core::model::LinkTarget& target,
                                                    AppState& state);
// A note without a category has the empty one, without a privacy flag none, without a format
// "plain".
Reply<std::int64_t> add_note(const kvr_core::model::LinkTarget& target, const std::string& text,
                             const std::optional<std::string>& category,
                             std::optional<bool> is_private,
                             const std::optional<std::string>& format, AppState& state,
                             AppHandle& app);
Reply<void> delete_note(std::int64_t note_id, AppState& state, AppHandle& app);

// The note of a source, citation, repository or media item, by the kind's code; none when the
// record has none.
Reply<std::optional<kvr_store::workflows::RecordNote>> get_record_note(const std::string& kind,
                                                                       std::int64_t record_id,
                                                                       AppState& state);
// A blank text removes the note (the reply is then none). An absent privacy flag or format
// keeps the stored one.
Reply<std::optional<std::int64_t>> set_record_note(const std::string& kind, std::int64_t record_id,
                                                   const std::string& text,
                                                   std::optional<bool> is_private,
                                                   const std::optional<std::string>& format,
                                                   AppState& state, AppHandle& app);

}  // namespace kivora_app::commands

namespace kivora_app::preference_commands {

// As update_fact, the keep-date path only for an existing fact; ongoing couples end by death.
Reply<kvr_store::editing::DeathFactSaved> save_death_fact(std::optional<std::int64_t> fact_id,
                                                          kvr_store::FactInput input,
                                                          std::optional<bool> keep_date,
                                                          AppState& state, AppHandle& app);
Reply<std::vector<kvr_core::model::Note>> fact_notes(std::int64_t fact_id, AppState& state);
// The most frequent values of an entry field: 12 when no limit is given, else kept to 1..50.
Reply<std::vector<std::string>> fastfield_values(const std::string& field,
                                                 const std::string& prefix,
                                                 const std::optional<std::string>& tag,
                                                 std::optional<std::int64_t> limit,
                                                 AppState& state);
// The name parts of the first 5,000 listed people; the rest are ignored.
Reply<std::vector<kvr_store::preference_data::NameParts>> name_index_parts(
    const std::vector<std::int64_t>& person_ids, AppState& state);

}  // namespace kivora_app::preference_commands

namespace kvr_store {
// A fact type as the pages read it: "tag", "name" and "class".
void append_json(std::string& out, const FactTypeEntry& type);
}  // namespace kvr_store
