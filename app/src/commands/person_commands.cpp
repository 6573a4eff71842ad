/*
 * Carries out the person commands by checking or adjusting the arguments and then running one
 * store operation, or a short series, on the open tree. Reads run through with_tree and edits
 * through edit_tree, which also takes the app handle; as_text turns a store result into a reply.
 * KVR_TRY returns at the first error, so a refusal inside an edit stops the steps after it. The
 * short form becomes a complete person before its edit begins, while the usage count that can
 * refuse a deletion runs inside the edit.
 */
#include "commands/person_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "commands/command_frame.hpp"
#include "commands/fact_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/media/portraits.hpp"

namespace kivora_app::commands {

namespace {

using kvr_store::Store;

// Keeps "no date entered" apart from "date refused": a missing entry is a success without a value,
// and a text that cannot be normalised is an error carrying only the message.
Reply<std::optional<std::string>> date_entry(const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  auto date = kvr_core::date::normalize_date_entry(*entry);
  if (!date) return std::unexpected(date.error().text);
  // The dereferenced result is not moved implicitly on return, so without std::move the text would
  // be copied.
  return std::move(*date);
}

// One name of the two parts given, none when both are blank.
kvr_store::PersonInput named_person(const std::string& given, const std::string& surname,
                                    const std::string& sex) {
  kvr_store::PersonInput input;
  const auto first = kvr_core::unicode::trim(given);
  const auto last = kvr_core::unicode::trim(surname);
  // One filled part is enough: "Ann" with a surname of spaces gives a name with an empty surname.
  // With both parts blank the list of names stays empty instead of holding an empty name.
  if (!first.empty() || !last.empty()) {
    input.names.push_back(kvr_core::model::PersonName::simple(first, last));
  }
  input.sex = kvr_core::model::sex_from_code(sex);
  return input;
}

// Shared by the checked and the forced deletion, so both remove a person in the same way.
Reply<void> delete_now(Store& store, std::int64_t person_id) {
  return as_text(kvr_store::editing::delete_person(store, person_id));
}

}  // namespace

Reply<std::vector<kvr_core::model::PersonSummary>> list_persons(
    const std::string& query, std::optional<std::int64_t> limit, std::optional<std::int64_t> offset,
    const std::optional<std::string>& sort, const std::optional<std::vector<std::int64_t>>& ids,
    AppState& state) {
  // A negative limit would mean "no limit" to SQLite.
  const std::int64_t bound =
      std::clamp<std::int64_t>(limit.value_or(DEFAULT_PERSON_PAGE), 0, MAX_PERSON_PAGE);
  // A missing sort compares unequal to the word, so it gives false here just as an unknown word
  // does.
  const bool family_order = sort == "family";
  return with_tree(state, [&](Store& store) {
    return as_text(store.list_persons_in(query, bound, offset.value_or(0), family_order, ids));
  });
}

Reply<kvr_store::editing::NewPerson> new_person_input(
    const std::string& given, const std::string& surname, const std::string& sex,
    const std::optional<std::string>& birth_date, const std::optional<std::string>& birth_place,
    const std::optional<std::string>& death_date, const std::optional<std::string>& death_place,
    const std::optional<std::string>& note) {
  // named_person accepts two blank parts, so the form has to refuse them itself. This test comes
  // first, and its message wins over one about a date or a place.
  if (kvr_core::unicode::trim(given).empty() && kvr_core::unicode::trim(surname).empty()) {
    return std::unexpected(std::string("Enter at least a given name or a surname"));
  }
  kvr_store::editing::NewPerson person;
  // The entries are checked in a fixed order, birth date, death date, birth place, death place,
  // and the first one refused supplies the message.
  person.birth_date = KVR_TRY(date_entry(birth_date));
  person.death_date = KVR_TRY(date_entry(death_date));
  person.birth_place = KVR_TRY(normalize_place_text(birth_place));
  person.death_place = KVR_TRY(normalize_place_text(death_place));
  person.person_input = named_person(given, surname, sex);
  person.note_text = note;
  // Validation comes last because it looks at the assembled person, whose dates and places are
  // normalised by then; before these assignments it would see empty fields.
  KVR_TRY(as_text(kvr_store::editing::NewPerson::validate(person)));
  return person;
}

Reply<std::int64_t> create_person(
    const std::string& given, const std::string& surname, const std::string& sex,
    const std::optional<std::string>& birth_date, const std::optional<std::string>& birth_place,
    const std::optional<std::string>& death_date, const std::optional<std::string>& death_place,
    const std::optional<std::string>& note, AppState& state, AppHandle& app) {
  // A refused form returns here, before edit_tree is called, so bad input never starts an edit.
  auto person = KVR_TRY(new_person_input(given, surname, sex, birth_date, birth_place, death_date,
                                         death_place, note));
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::create_person_standalone(store, person));
  });
}

Reply<std::int64_t> create_person_quick(const std::string& given, const std::string& surname,
                                        const std::string& sex, AppState& state, AppHandle& app) {
  // The names are trimmed as in the full form, but new_person_input is not used, so nothing here
  // refuses a blank pair.
  const auto input = named_person(given, surname, sex);
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::create_person(store, input));
  });
}

Reply<void> delete_person(std::int64_t person_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    // The count is taken in the same edit_tree call as the deletion, so the number tested
    // describes the tree that the deletion then changes. If counting fails, nothing is deleted.
    const auto usage = KVR_TRY(as_text(kvr_store::queries::person_usage(store, person_id)));
    // Research tasks and web links are not the user's records of the person.
    const std::int64_t linked = usage.facts + usage.notes + usage.citations + usage.media +
                                usage.parents + usage.spouse_links + usage.children;
    // The limit itself still passes: 20 facts and 5 notes make 25 and the person is deleted, while
    // one media link more makes 26 and the command is refused.
    if (linked > MAX_UNCONFIRMED_LINKS) {
      return std::unexpected(fmt::format(
          "person has {} linked records (facts/notes/citations/links); delete will remove them "
          "all — confirm in the UI first",
          linked));
    }
    return delete_now(store, person_id);
  });
}

Reply<void> force_delete_person(std::int64_t person_id, AppState& state, AppHandle& app) {
  // Leaves out the count altogether, so the number of linked records has no influence here; the
  // caller must have asked the user already.
  return edit_tree(state, app, [&](Store& store) { return delete_now(store, person_id); });
}

// The two ids are not interchangeable: the first person stays and the second goes. merge_preview
// takes them in the same order, so a caller can pass the same pair to both.
Reply<kvr_store::editing::MergeResult> merge_persons(std::int64_t keep_id,
                                                     std::int64_t duplicate_id, AppState& state,
                                                     AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::editing::merge_persons(store, keep_id, duplicate_id));
  });
}

Reply<kvr_store::editing::MergePreview> merge_preview(std::int64_t keep_id,
                                                      std::int64_t duplicate_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::editing::merge_preview(store, keep_id, duplicate_id));
  });
}

// With the ids 7, 3, 7, 9 and no person 9 in the tree, the answer is 7, 3: the second 7 is skipped
// by the set and 9 fails the lookup.
Reply<std::vector<std::int64_t>> existing_persons(const std::vector<std::int64_t>& ids,
                                                  AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<std::vector<std::int64_t>> {
    std::vector<std::int64_t> kept;
    std::unordered_set<std::int64_t> seen;
    for (const auto id : ids) {
      if (seen.contains(id)) continue;
      // A failed lookup is not the same as a missing person: it ends the command with the error,
      // and the ids collected so far are dropped.
      if (KVR_TRY(as_text(store.person_exists(id)))) {
        kept.push_back(id);
        seen.insert(id);
      }
    }
    return kept;
  });
}

Reply<kvr_store::queries::PersonUsage> person_usage(std::int64_t person_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::queries::person_usage(store, person_id));
  });
}

Reply<std::vector<kvr_store::queries::DuplicateCandidate>> find_duplicates(
    std::optional<std::int64_t> limit, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(
        kvr_store::queries::duplicate_candidates(store, limit.value_or(DEFAULT_DUPLICATE_PAIRS)));
  });
}

Reply<std::vector<kvr_store::queries::IndividualCandidate>> find_individual_candidates(
    const std::string& property, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::queries::find_individual_candidates(store, property));
  });
}

Reply<std::int64_t> attach_relative(const kvr_store::relationships::AttachRelative& request,
                                    AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::relationships::attach_relative(store, request));
  });
}

Reply<std::vector<kvr_store::portraits::PersonPortrait>> person_portraits(
    const std::vector<std::int64_t>& person_ids, std::optional<bool> include_private,
    AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(
        kvr_store::portraits::portraits_with(store, person_ids, include_private.value_or(false)));
  });
}

Reply<void> set_person_portrait(std::int64_t person_id, std::optional<std::int64_t> media_id,
                                AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::portraits::set_portrait(store, person_id, media_id));
  });
}

Reply<kvr_store::PersonDetail> get_person(std::int64_t person_id, AppState& state) {
  return with_tree(state, [&](Store& store) { return as_text(store.get_person(person_id)); });
}

Reply<std::int64_t> save_person(std::optional<std::int64_t> person_id,
                                const kvr_store::PersonInput& input, AppState& state,
                                AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<std::int64_t> {
    // Without an id the store's new id is the answer; with one, the update returns no id, so the
    // given id is handed back and the caller gets an id either way.
    if (!person_id) return as_text(kvr_store::editing::create_person(store, input));
    // KVR_TRY is needed for its early return: without it a failed update would still be answered
    // with the id, as if it had been saved.
    KVR_TRY(as_text(kvr_store::editing::update_person(store, *person_id, input)));
    return *person_id;
  });
}

Reply<kvr_store::AncestorNode> ancestor_tree(std::int64_t person_id,
                                             std::optional<std::uint64_t> generations,
                                             AppState& state) {
  // The limit is applied to the 64-bit number before it is narrowed. Cast first, 4294967298 would
  // become 2 where unsigned has 32 bits; this way it becomes 8. There is no lower limit, so 0 is
  // passed on as 0.
  const auto depth = static_cast<unsigned>(std::min<std::uint64_t>(
      generations.value_or(DEFAULT_ANCESTOR_GENERATIONS), MAX_CHART_GENERATIONS));
  return with_tree(state, [&](Store& store) {
    return as_text(store.ancestor_node(person_id, depth, std::nullopt));
  });
}

Reply<kvr_store::queries::DescendantNode> descendant_tree(std::int64_t person_id,
                                                          std::optional<std::uint64_t> generations,
                                                          AppState& state) {
  // Limited before narrowing for the same reason as in ancestor_tree, but a missing number gives 4
  // levels here instead of 3.
  const auto depth = static_cast<unsigned>(std::min<std::uint64_t>(
      generations.value_or(DEFAULT_DESCENDANT_GENERATIONS), MAX_CHART_GENERATIONS));
  return with_tree(state, [&](Store& store) {
    // The line of descent so far, so that a cycle in the data ends the walk.
    std::vector<std::int64_t> path{person_id};
    // The path already holds the person at the root, so a child link leading back to them counts
    // as a repeat as well. It is built anew for each call, since it belongs to a single walk.
    return as_text(kvr_store::queries::descendant_tree(store, person_id, depth, path));
  });
}

Reply<kvr_store::queries::FamilyGroup> family_group(std::int64_t person_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::queries::family_group(store, person_id));
  });
}

}  // namespace kivora_app::commands

namespace kivora_app::edit_tools {

using namespace commands;

Reply<kvr_store::relationships::PersonTooltip> person_tooltip(std::int64_t person_id,
                                                              AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::relationships::person_tooltip(store, person_id));
  });
}

}  // namespace kivora_app::edit_tools
