// The report data: the snapshot of people and couples, and the supplement by part.
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "commands/app_state.hpp"
#include "commands/command_frame.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/people/privacy.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store/tools/report_rows.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {

namespace model = kvr_core::model;
using commands::as_sql_text;
using commands::as_text;
using kvr_store::Store;
using Living = std::unordered_set<std::int64_t>;

namespace {

namespace rows = kvr_store::report_rows;

// An id without a number gives nothing, which leaves the record's `auto_reference` absent.
std::optional<std::string> found(const std::map<std::int64_t, std::string>& numbers,
                                 std::int64_t id) {
  auto it = numbers.find(id);
  if (it == numbers.end()) return std::nullopt;
  return it->second;
}

// Living people keep one name, "Living" and their surname, also where a relative lists them;
// they bring no notes and no citations.
void privatize_people(std::vector<kvr_store::PersonDetail>& people, const Living& living) {
  // The new names are collected for all living people before any relative is renamed. If person 3
  // comes first and lists living child 7, the child's new name is not known until the loop has
  // reached 7, so one combined pass would miss it.
  std::unordered_map<std::int64_t, std::string> shown;
  for (auto& person : people) {
    if (!living.contains(person.id)) continue;
    // The replacement is built from the stored names, so it has to be made before `person.names`
    // is overwritten below.
    model::PersonName name = kvr_store::privacy::living_name(person.names);
    shown.emplace(person.id, name.display());
    person.names = {std::move(name)};
    person.notes.clear();
    person.citation_count = 0;
  }
  // Relatives who are not in `shown` keep their names.
  const auto rename = [&](model::PersonSummary& relative) {
    if (auto it = shown.find(relative.id); it != shown.end()) relative.display_name = it->second;
  };
  for (auto& person : people) {
    for (auto* relatives : {&person.parents, &person.spouses, &person.children})
      for (auto& relative : *relatives) rename(relative.person);
    // Siblings are plain summaries, while the other three lists wrap the summary in a `person`
    // member, hence the separate loop.
    for (auto& sibling : person.siblings) rename(sibling);
  }
}

Reply<std::vector<ReportCouple>> couples(Store& store,
                                         const std::map<std::int64_t, std::string>& numbers) {
  auto stored = KVR_TRY(as_sql_text(rows::couples(store)));
  std::vector<ReportCouple> out;
  out.reserve(stored.size());
  for (auto& couple : stored) out.push_back({std::move(couple), {}, {}});
  // Both lists are in id order: the facts come by owner as one run each.
  auto facts = KVR_TRY(as_text(store.facts_of_kind(model::LinkTargetKind::Relationship)));
  // One iterator walks the facts once for all couples and never goes back. With couples 3 and 5
  // and facts owned by 3, 3, 4 and 5, couple 3 takes two facts, the fact of 4 is skipped and
  // couple 5 takes the last. If either list were not in id order, facts would be lost without an
  // error.
  auto fact = facts.begin();
  for (auto& couple : out) {
    while (fact != facts.end() && fact->owner.id < couple.id) ++fact;
    for (; fact != facts.end() && fact->owner.id == couple.id; ++fact)
      couple.facts.push_back(std::move(*fact));
    // The number is set for couples without facts too; their fact list just stays empty.
    couple.auto_reference = found(numbers, couple.id);
  }
  return out;
}

}  // namespace

Reply<ReportSnapshot> snapshot(Store& store) {
  const auto person_numbers = KVR_TRY(
      as_text(kvr_store::references::auto_references(store, model::LinkTargetKind::Person)));
  const auto couple_numbers = KVR_TRY(
      as_text(kvr_store::references::auto_references(store, model::LinkTargetKind::Relationship)));

  ReportSnapshot out;
  KVR_READ(out.people, as_text(store.load_all_people()));
  // References are looked up by id, so it does not matter that this comes before names are
  // replaced.
  for (auto& person : out.people) person.auto_reference = found(person_numbers, person.id);
  const Living living = KVR_TRY(as_text(store.privatized_living_ids()));
  // This must follow the loading of the people, since it rewrites the loaded records in place; the
  // store is not changed.
  if (!living.empty()) privatize_people(out.people, living);
  KVR_READ(out.couples, couples(store, couple_numbers));

  // The query gets only a yes or no: whether there are living people to leave out.
  KVR_READ(out.citations, as_sql_text(rows::fact_citations(store, !living.empty())));
  KVR_READ(out.preferred_parents, as_sql_text(rows::preferred_parents(store)));
  return out;
}

// --- Supplement ------------------------------------------------------------------------------

namespace {

// The parts that leave out or rename what belongs to living people of a privatized tree.
constexpr std::array<std::string_view, 4> PRIVATIZED_PARTS = {"sources", "media", "notes",
                                                              "changes"};

// The parts that are there and not blank, as stored, joined by ". ".
std::string bibliography(const model::MasterSource& source) {
  // The title is a plain string while the other parts are optional, so it is copied into an
  // optional to stand in the same list of pointers.
  const std::optional<std::string> title = source.title;
  std::string out;
  for (const auto* part : {&source.author, &title, &source.publisher_name,
                           &source.publisher_location, &source.publish_date, &source.call_number}) {
    // The separator goes in only before a second kept part, so skipped parts leave no stray one:
    // author "Anon", a blank title and date "1901" give "Anon. 1901".
    if (!*part || kvr_core::unicode::is_blank(**part)) continue;
    if (!out.empty()) out += ". ";
    out += **part;
  }
  return out;
}

Reply<std::vector<ReportSource>> sources(Store& store, bool living) {
  const auto repositories = KVR_TRY(as_sql_text(rows::repository_names(store)));
  // Not const, because each source's links are moved out of this map below.
  auto links = KVR_TRY(as_sql_text(rows::source_links(store, living)));
  const auto stored = KVR_TRY(as_text(store.list_master_sources()));
  std::vector<ReportSource> out;
  out.reserve(stored.size());
  for (const auto& source : stored) {
    ReportSource& entry = out.emplace_back();
    entry.id = source.id;
    entry.title = source.title;
    entry.bibliography = bibliography(source);
    if (source.repository_id) {
      // A repository id without a stored name leaves `repository` absent and is not an error.
      if (auto it = repositories.find(*source.repository_id); it != repositories.end())
        entry.repository = it->second;
    }
    if (auto it = links.find(source.id); it != links.end()) entry.links = std::move(it->second);
  }
  return out;
}

// The whole change list, newest first; a living person of a privatized tree is named as the
// snapshot names them.
Reply<std::vector<kvr_store::ChangeLogEntry>> changes(Store& store, const Living& living) {
  // The largest limit with offset 0 asks for the whole list in one read.
  auto out = KVR_TRY(as_text(store.change_log(std::numeric_limits<std::int64_t>::max(), 0)));
  std::unordered_map<std::int64_t, std::string> shown;
  for (auto& entry : out) {
    // Entries without a person, and those of people outside `living`, keep the name the store
    // gave.
    if (!entry.person_id || !living.contains(*entry.person_id)) continue;
    // `try_emplace` adds an empty name only the first time a person is met, so `added` is true
    // once per person. Fifty changes to one living person load that person once, and the other 49
    // entries reuse the name.
    auto [name, added] = shown.try_emplace(*entry.person_id);
    if (added)
      name->second = kvr_store::privacy::living_name(
                         KVR_TRY(as_text(store.load_person(*entry.person_id, false))).names)
                         .display();
    entry.person_name = name->second;
  }
  return out;
}

}  // namespace

Reply<ReportSupplement> supplement(Store& store, const std::vector<std::string>& parts) {
  const auto asked = [&](std::string_view part) {
    return std::ranges::find(parts, part) != parts.end();
  };
  ReportSupplement out;
  Living living;
  // The living set is read only when a part asked for depends on it. A request for "factTypes"
  // alone skips the read, and the empty set is then not used.
  if (std::ranges::any_of(PRIVATIZED_PARTS, asked))
    KVR_READ(living, as_text(store.privatized_living_ids()));
  // A list that was asked for is set even when it has no entries, which keeps "empty" apart from
  // "not asked for".
  if (asked("sources")) KVR_READ(out.sources, sources(store, !living.empty()));
  if (asked("media")) KVR_READ(out.media, as_sql_text(rows::media(store, !living.empty())));
  // One part name fills two lists, so `notes` and `record_notes` are present or absent together.
  if (asked("notes")) {
    KVR_READ(out.notes, as_sql_text(rows::notes(store, !living.empty())));
    KVR_READ(out.record_notes, as_sql_text(rows::record_notes(store)));
  }
  // Unlike the parts above, `changes` needs the ids themselves to decide entry by entry whom to
  // rename.
  if (asked("changes")) KVR_READ(out.changes, changes(store, living));
  if (asked("factTypes")) KVR_READ(out.fact_types, as_sql_text(rows::fact_types(store)));
  return out;
}

Reply<ReportSnapshot> report_snapshot(AppState& state) {
  return commands::with_tree(state, [](Store& store) { return snapshot(store); });
}

Reply<ReportSupplement> report_supplement(const std::vector<std::string>& parts, AppState& state) {
  return commands::with_tree(state, [&](Store& store) { return supplement(store, parts); });
}

// Answers only a handle and a count, not the data. With handle 5 and 3 parts, the page asks
// `report_snapshot_part` for indexes 0 to 2 of handle 5, and taking the last one left frees the
// reading.
Reply<SnapshotHandle> report_snapshot_parts(AppState& state) {
  // The parts are written once the tree is let go.
  const ReportSnapshot read = KVR_TRY(report_snapshot(state));
  // The parts are filed under the window's label. Taking and releasing look under the current
  // label as well, so a handle works only in the window that got it.
  return state.kept_snapshots.keep(state.registry.current_label(),
                                   snapshot_parts(read, SNAPSHOT_PART_BYTES));
}

// As every command on a tree, these answer a window without one that it has none.
Reply<SnapshotPart> report_snapshot_part(std::int64_t handle, std::int64_t index,
                                         AppState& state) {
  return commands::with_tree(state, [&](Store&) {
    // A negative handle turns into a huge unsigned number, -1 into 18,446,744,073,709,551,615,
    // which matches no kept reading in practice because handles count up from 1. The index stays
    // signed, since `take` tests it for negatives itself.
    return state.kept_snapshots.take(state.registry.current_label(),
                                     static_cast<std::uint64_t>(handle), index);
  });
}

// Releasing a handle that is already used up or dropped succeeds as well, so the page need not
// know whether it took the last part.
Reply<void> report_snapshot_release(std::int64_t handle, AppState& state) {
  return commands::with_tree(state, [&](Store&) -> Reply<void> {
    state.kept_snapshots.release(state.registry.current_label(),
                                 static_cast<std::uint64_t>(handle));
    return {};
  });
}

}  // namespace kivora_app::reports
