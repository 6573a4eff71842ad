// The report data: the snapshot of people and couples, and the supplement by part.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "kivora_app/command_frame.hpp"
#include "kivora_app/reports.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/privacy.hpp"
#include "kvr_store/references.hpp"
#include "kvr_store/sqlite.hpp"

namespace kivora_app::reports {

namespace model = kvr_core::model;
using commands::as_sql_text;
using commands::as_text;
using kvr_store::Store;
using kvr_store::sqlite::Row;
using Living = std::unordered_set<std::int64_t>;

namespace {

// Failures travel through this module as plain message text; as_text and as_sql_text turn store
// results into it before KVR_TRY passes them on.
template <typename T>
using Answer = std::expected<T, std::string>;

// Runs one of this module's own statements; its failure is SQLite's text.
template <typename F>
Answer<void> each_row(Store& store, std::string_view sql, F&& on_row) {
  // The empty braces bind no parameters: the statements given to this function are fixed texts
  // without values from outside.
  return as_sql_text(store.db().query(sql, {}, std::forward<F>(on_row)));
}

// What a privatized tree keeps of its living people in a report: the records that hold none
// of their notes, citations or media links. The temporary tables exist while privacy is
// applied, which is whenever anybody counts as living.
constexpr std::string_view HIDDEN_TARGET =
    "(target_kind = 'person' AND target_id IN (SELECT id FROM temp.privatized_living)) OR "
    "(target_kind = 'relationship' AND target_id IN (SELECT id FROM "
    "temp.privatized_relationship)) OR (target_kind = 'fact' AND target_id IN (SELECT id FROM "
    "main.fact EXCEPT SELECT id FROM fact))";

// --- Snapshot --------------------------------------------------------------------------------

constexpr std::string_view FACT_CITATIONS =
    "SELECT l.target_id, ms.title, c.page_number, l.certainty FROM citation_link l JOIN citation "
    "c ON c.id = l.citation_id LEFT JOIN master_source ms ON ms.id = c.master_source_id WHERE "
    "l.target_kind = 'fact' ORDER BY l.target_id, c.id";
// SQLite looks up an unqualified table name among the temporary ones first, so "fact" here means
// the privatized set of facts where one exists. Citations of facts outside that set are dropped;
// otherwise the query equals FACT_CITATIONS.
constexpr std::string_view VISIBLE_FACT_CITATIONS =
    "SELECT l.target_id, ms.title, c.page_number, l.certainty FROM citation_link l JOIN citation "
    "c ON c.id = l.citation_id LEFT JOIN master_source ms ON ms.id = c.master_source_id WHERE "
    "l.target_kind = 'fact' AND l.target_id IN (SELECT id FROM fact) ORDER BY l.target_id, c.id";

// An id without a number gives nullopt, which leaves the record's auto_reference unset.
std::optional<std::string> found(const std::map<std::int64_t, std::string>& numbers,
                                 std::int64_t id) {
  auto it = numbers.find(id);
  if (it == numbers.end()) return std::nullopt;
  return it->second;
}

// Living people keep one name, "Living" and their surname, also where a relative lists them;
// they bring no notes and no citations.
void privatize_people(std::vector<kvr_store::PersonDetail>& people, const Living& living) {
  // Two passes are needed, because a relative may stand later in the list than the person who
  // names them. If person 1 lists child 5, the shown name of 5 is known only once the first loop
  // has reached 5, so renaming starts after it has ended.
  std::unordered_map<std::int64_t, std::string> shown;
  for (auto& person : people) {
    if (!living.contains(person.id)) continue;
    model::PersonName name = kvr_store::privacy::living_name(person.names);
    // The display text has to be taken before the next line moves the name away.
    shown.emplace(person.id, name.display());
    person.names = {std::move(name)};
    person.notes.clear();
    person.citation_count = 0;
  }
  // Matches by id and changes nothing but the display name; relatives who do not count as living
  // are not in the map and keep theirs.
  const auto rename = [&](model::PersonSummary& relative) {
    if (auto it = shown.find(relative.id); it != shown.end()) relative.display_name = it->second;
  };
  // Runs over everybody, not just the living, since a person who has died may list living
  // children.
  for (auto& person : people) {
    for (auto* relatives : {&person.parents, &person.spouses, &person.children})
      for (auto& relative : *relatives) rename(relative.person);
    // Siblings are plain summaries, while the three lists above wrap the summary in a member
    // "person".
    for (auto& sibling : person.siblings) rename(sibling);
  }
}

// Reads all couples with one query and all relationship facts with another, then merges the two,
// which saves a query per couple.
Answer<std::vector<ReportCouple>> couples(Store& store,
                                          const std::map<std::int64_t, std::string>& numbers) {
  std::vector<ReportCouple> out;
  KVR_TRY(
      each_row(store,
               "SELECT id, person1_id, person2_id, status, nature, private FROM relationship WHERE "
               "rel_type='couple' ORDER BY id",
               [&](const Row& row) -> kvr_store::Result<void> {
                 // The row is filled in place. If a read fails, the half-filled entry goes no
                 // further, because the error ends the function and the list is dropped with it.
                 ReportCouple& couple = out.emplace_back();
                 KVR_READ(couple.id, row.get_int64(0));
                 // Either partner may be NULL; such a couple is listed all the same.
                 KVR_READ(couple.person1_id, row.get_optional_int64(1));
                 KVR_READ(couple.person2_id, row.get_optional_int64(2));
                 KVR_READ(couple.status, row.get_text(3));
                 KVR_READ(couple.nature, row.get_text(4));
                 couple.is_private = KVR_TRY(row.get_int64(5)) != 0;
                 return {};
               }));
  // Both lists are in id order: the facts come by owner as one run each.
  auto facts = KVR_TRY(as_text(store.facts_of_kind(model::LinkTargetKind::Relationship)));
  // One position moves through the facts for all couples and never goes back. With couples 3 and 7
  // and facts owned by 3, 3, 5 and 7, couple 3 takes the first two, the fact of 5 is skipped as
  // its relationship is not in the list, and couple 7 takes the last. If either list were in
  // another order, facts would be lost without an error.
  auto fact = facts.begin();
  for (auto& couple : out) {
    while (fact != facts.end() && fact->owner.id < couple.id) ++fact;
    for (; fact != facts.end() && fact->owner.id == couple.id; ++fact)
      couple.facts.push_back(std::move(*fact));
    couple.auto_reference = found(numbers, couple.id);
  }
  return out;
}

}  // namespace

// Gathers the parts one after another; the first failure ends the snapshot, so a caller gets the
// whole of it or an error text.
Answer<ReportSnapshot> snapshot(Store& store) {
  // The numbers are kept in one map per kind, since a person and a couple may have the same id.
  const auto person_numbers = KVR_TRY(
      as_text(kvr_store::references::auto_references(store, model::LinkTargetKind::Person)));
  const auto couple_numbers = KVR_TRY(
      as_text(kvr_store::references::auto_references(store, model::LinkTargetKind::Relationship)));

  ReportSnapshot out;
  KVR_READ(out.people, as_text(store.load_all_people()));
  for (auto& person : out.people) person.auto_reference = found(person_numbers, person.id);
  // An empty set means that there is nothing to privatize, and it decides below both whether
  // people are changed and which citation query runs.
  const Living living = KVR_TRY(as_text(store.privatized_living_ids()));
  // This changes names, notes and the citation count only. The auto_reference set above stays on
  // living people too.
  if (!living.empty()) privatize_people(out.people, living);
  KVR_READ(out.couples, couples(store, couple_numbers));

  KVR_TRY(each_row(store, living.empty() ? FACT_CITATIONS : VISIBLE_FACT_CITATIONS,
                   [&](const Row& row) -> kvr_store::Result<void> {
                     ReportCitationRef& citation = out.citations.emplace_back();
                     KVR_READ(citation.fact_id, row.get_int64(0));
                     KVR_READ(citation.source, row.get_optional_text(1));
                     KVR_READ(citation.page, row.get_optional_text(2));
                     // A NULL certainty goes out as 0, just like a stored 0.
                     citation.certainty = KVR_TRY(row.get_optional_int64(3)).value_or(0);
                     return {};
                   }));
  // Nothing here limits a child to one row: a child with two preferred links brings two entries,
  // which the sort order keeps next to each other.
  KVR_TRY(each_row(store,
                   "SELECT child_id, relationship_id FROM child_link WHERE preferred <> 0 ORDER BY "
                   "child_id, id",
                   [&](const Row& row) -> kvr_store::Result<void> {
                     ReportChildLink& link = out.preferred_parents.emplace_back();
                     KVR_READ(link.child_id, row.get_int64(0));
                     KVR_READ(link.relationship_id, row.get_int64(1));
                     return {};
                   }));
  return out;
}

// --- Supplement ------------------------------------------------------------------------------

namespace {

using LinkLists = std::unordered_map<std::int64_t, std::vector<ReportLink>>;

// The parts that leave out or rename what belongs to living people of a privatized tree.
constexpr std::array<std::string_view, 4> PRIVATIZED_PARTS = {"sources", "media", "notes",
                                                              "changes"};

// A query over links or notes, without those of living people in a privatized tree.
struct Visible {
  // Both texts come from the same select and order, so they differ only in the condition. The
  // select must not have a WHERE of its own, as one is added after it, and among its joined tables
  // just one may have the columns target_kind and target_id, because HIDDEN_TARGET names them
  // without a table.
  std::string all;
  std::string privatized;
  Visible(std::string_view select, std::string_view order)
      : all(fmt::format("{} {}", select, order)),
        privatized(fmt::format("{} WHERE NOT ({}) {}", select, HIDDEN_TARGET, order)) {}
  // The privatized text names temporary tables that exist only while privacy is applied, so it
  // must not be run when nobody counts as living. The view points into this object; the instances
  // below are function statics and outlive their queries.
  std::string_view text(bool living) const { return living ? privatized : all; }
};

// Hands the list over instead of copying it, so an id should be asked for once only. An id without
// links gives an empty list.
std::vector<ReportLink> take_links(LinkLists& lists, std::int64_t id) {
  auto it = lists.find(id);
  if (it == lists.end()) return {};
  return std::move(it->second);
}

// An unknown code is an error here and ends the whole part, whereas notes() skips a row with such
// a code.
kvr_store::Result<model::LinkTargetKind> target_kind(const Row& row, int index) {
  const auto code = KVR_TRY(row.get_text(index));
  const auto kind = model::link_target_kind_from_code(code);
  if (!kind)
    return std::unexpected(kvr_store::StoreError::message_text("unknown link target " + code));
  return *kind;
}

// The parts that are there and not blank, as stored, joined by ". ".
std::string bibliography(const model::MasterSource& source) {
  // Copied into an optional so that its address has the same type as those of the other parts and
  // one loop can walk them all.
  const std::optional<std::string> title = source.title;
  std::string out;
  for (const auto* part : {&source.author, &title, &source.publisher_name,
                           &source.publisher_location, &source.publish_date, &source.call_number}) {
    // An unset part and a blank one are both passed over before the separator is added, so no
    // stray ". " appears. With author "Parish office", a blank title and place "York" as the only
    // other part, the text is "Parish office. York".
    if (!*part || kvr_core::unicode::is_blank(**part)) continue;
    if (!out.empty()) out += ". ";
    out += **part;
  }
  return out;
}

// Loads repository names and links into maps by id first, then walks the stored sources once and
// picks from both, instead of asking the database again for each source.
Answer<std::vector<ReportSource>> sources(Store& store, bool living) {
  // Built on the first call and kept. Links are appended in row order, so "ORDER BY l.id" is also
  // the order within each source.
  static const Visible CITATION_LINKS(
      "SELECT c.master_source_id, l.target_kind, l.target_id, c.page_number, c.id FROM "
      "citation_link l JOIN citation c ON c.id = l.citation_id",
      "ORDER BY l.id");
  std::unordered_map<std::int64_t, std::string> repositories;
  KVR_TRY(each_row(store, "SELECT id, name FROM repository",
                   [&](const Row& row) -> kvr_store::Result<void> {
                     const auto id = KVR_TRY(row.get_int64(0));
                     KVR_READ(repositories[id], row.get_text(1));
                     return {};
                   }));
  LinkLists links;
  KVR_TRY(
      each_row(store, CITATION_LINKS.text(living), [&](const Row& row) -> kvr_store::Result<void> {
        const auto source_id = KVR_TRY(row.get_int64(0));
        ReportLink link;
        KVR_READ(link.kind, target_kind(row, 1));
        // This is the id of the record the link points at; the citation that makes the link goes
        // into citation_id below.
        KVR_READ(link.id, row.get_int64(2));
        KVR_READ(link.page, row.get_optional_text(3));
        KVR_READ(link.citation_id, row.get_int64(4));
        links[source_id].push_back(std::move(link));
        return {};
      }));
  const auto stored = KVR_TRY(as_text(store.list_master_sources()));
  std::vector<ReportSource> out;
  out.reserve(stored.size());
  for (const auto& source : stored) {
    ReportSource& entry = out.emplace_back();
    entry.id = source.id;
    entry.title = source.title;
    entry.bibliography = bibliography(source);
    // A source without a repository, or with an id that has no row in the table, leaves
    // entry.repository as it was created and is no error.
    if (source.repository_id) {
      if (auto it = repositories.find(*source.repository_id); it != repositories.end())
        entry.repository = it->second;
    }
    entry.links = take_links(links, source.id);
  }
  return out;
}

// Privacy acts on the links alone: an item whose links are all hidden is still listed, with an
// empty list of links.
Answer<std::vector<ReportMedia>> media(Store& store, bool living) {
  static const Visible MEDIA_LINKS(
      "SELECT media_item_id, target_kind, target_id, private FROM media_link",
      "ORDER BY link_order, id");
  // The links have to be complete before the items are read, because each item takes its list
  // while its own row is handled.
  LinkLists links;
  KVR_TRY(each_row(store, MEDIA_LINKS.text(living), [&](const Row& row) -> kvr_store::Result<void> {
    const auto item_id = KVR_TRY(row.get_int64(0));
    ReportLink link;
    KVR_READ(link.kind, target_kind(row, 1));
    KVR_READ(link.id, row.get_int64(2));
    // The flag of this one link. The item has a flag of its own, read further down, and neither is
    // derived from the other.
    link.is_private = KVR_TRY(row.get_int64(3)) != 0;
    links[item_id].push_back(std::move(link));
    return {};
  }));
  std::vector<ReportMedia> out;
  KVR_TRY(each_row(
      store,
      "SELECT id, file_name, caption, description, date_text, guid, private FROM media_item ORDER "
      "BY id",
      [&](const Row& row) -> kvr_store::Result<void> {
        ReportMedia& item = out.emplace_back();
        KVR_READ(item.id, row.get_int64(0));
        KVR_READ(item.file_name, row.get_text(1));
        KVR_READ(item.caption, row.get_optional_text(2));
        KVR_READ(item.description, row.get_optional_text(3));
        KVR_READ(item.date_text, row.get_optional_text(4));
        KVR_READ(item.guid, row.get_text(5));
        item.is_private = KVR_TRY(row.get_int64(6)) != 0;
        item.links = take_links(links, item.id);
        return {};
      }));
  return out;
}

// Returns the notes as plain text whatever format they are stored in. The order by target keeps
// the notes of one record together.
Answer<std::vector<model::Note>> notes(Store& store, bool living) {
  static const Visible NOTES(
      "SELECT id, target_kind, target_id, category, text, private, format FROM note",
      "ORDER BY target_kind, target_id, id");
  std::vector<model::Note> out;
  KVR_TRY(each_row(store, NOTES.text(living), [&](const Row& row) -> kvr_store::Result<void> {
    const auto kind = model::link_target_kind_from_code(KVR_TRY(row.get_text(1)));
    // Returning success without adding anything skips just this note, and the query goes on with
    // the next row.
    if (!kind) return {};
    model::Note note;
    KVR_READ(note.id, row.get_int64(0));
    note.target = {*kind, KVR_TRY(row.get_int64(2))};
    KVR_READ(note.category, row.get_text(3));
    // A NULL text counts as empty, and the note is still listed; record_notes() leaves blank texts
    // out in its SQL.
    const auto text = KVR_TRY(row.get_optional_text(4)).value_or("");
    note.is_private = KVR_TRY(row.get_int64(5)) != 0;
    note.text = kvr_core::notes::note_plain_text(text, KVR_TRY(row.get_text(6)));
    // The text has just been converted, so the stored format no longer fits it; keeping that name
    // would invite a reader to convert the text again.
    note.format = "plain";
    out.push_back(std::move(note));
    return {};
  }));
  return out;
}

// The label is worked out in the SQL by the kind of the record. A citation of "Parish register"
// with page "12" is labelled "Parish register, 12", and with a blank page just "Parish register".
// A media item uses its trimmed caption, or its file name if the caption is blank. Sources come
// first, then citations, repositories and the rest.
Answer<std::vector<ReportRecordNote>> record_notes(Store& store) {
  std::vector<ReportRecordNote> out;
  KVR_TRY(each_row(
      store,
      "SELECT n.id, n.target_kind, n.target_id, n.text, n.private, n.format, CASE n.target_kind "
      "WHEN 'master_source' THEN (SELECT title FROM master_source WHERE id = n.target_id) "
      "WHEN 'citation' THEN (SELECT ms.title || CASE WHEN trim(coalesce(c.page_number, '')) <> '' "
      "THEN ', ' || c.page_number ELSE '' END FROM citation c JOIN master_source ms ON ms.id = "
      "c.master_source_id WHERE c.id = n.target_id) "
      "WHEN 'repository' THEN (SELECT name FROM repository WHERE id = n.target_id) "
      "WHEN 'media_item' THEN (SELECT COALESCE(NULLIF(trim(caption), ''), file_name) FROM "
      "media_item WHERE id = n.target_id) END, "
      "CASE WHEN n.target_kind = 'media_item' THEN coalesce((SELECT private FROM media_item "
      "WHERE id = n.target_id), 0) ELSE 0 END "
      "FROM record_note n WHERE trim(n.text) <> '' ORDER BY CASE n.target_kind WHEN "
      "'master_source' THEN 0 WHEN 'citation' THEN 1 WHEN 'repository' THEN 2 ELSE 3 END, "
      "n.target_kind, n.target_id, n.id",
      [&](const Row& row) -> kvr_store::Result<void> {
        ReportRecordNote& note = out.emplace_back();
        KVR_READ(note.id, row.get_int64(0));
        KVR_READ(note.target_kind, row.get_text(1));
        KVR_READ(note.target_id, row.get_int64(2));
        const auto text = KVR_TRY(row.get_text(3));
        note.is_private = KVR_TRY(row.get_int64(4)) != 0;
        note.text = kvr_core::notes::note_plain_text(text, KVR_TRY(row.get_text(5)));
        // The label is NULL when the record is gone or its kind has no branch in the CASE; the
        // note is then listed with an empty label.
        note.label = KVR_TRY(row.get_optional_text(6)).value_or("");
        // The query computes this flag for media items only and gives 0 for other kinds.
        note.record_private = KVR_TRY(row.get_int64(7)) != 0;
        return {};
      }));
  return out;
}

// The whole change list, newest first; a living person of a privatized tree is named as the
// snapshot names them.
Answer<std::vector<kvr_store::ChangeLogEntry>> changes(Store& store, const Living& living) {
  // The largest possible limit with a zero offset asks for the whole list in one call.
  auto out = KVR_TRY(as_text(store.change_log(std::numeric_limits<std::int64_t>::max(), 0)));
  std::unordered_map<std::int64_t, std::string> shown;
  for (auto& entry : out) {
    // Entries without a person, and those about anyone who does not count as living, keep the name
    // they came with.
    if (!entry.person_id || !living.contains(*entry.person_id)) continue;
    // One person may have many entries, so each name is worked out once. For entries of persons 4,
    // 9 and 4, the first two insert an empty name and load the person, and the third finds the
    // name ready. If loading fails, the function ends, so the empty name is not shown.
    auto [name, added] = shown.try_emplace(*entry.person_id);
    if (added)
      name->second = kvr_store::privacy::living_name(
                         KVR_TRY(as_text(store.load_person(*entry.person_id, false))).names)
                         .display();
    entry.person_name = name->second;
  }
  return out;
}

// The tags NAME and SEX are left out, so a reader must not expect to find every tag of the table
// in this list.
Answer<std::vector<ReportFactType>> fact_types(Store& store) {
  std::vector<ReportFactType> out;
  KVR_TRY(each_row(store,
                   "SELECT tag, name, class, sentence_format FROM fact_type WHERE tag NOT IN "
                   "('NAME','SEX') ORDER BY id",
                   [&](const Row& row) -> kvr_store::Result<void> {
                     ReportFactType& type = out.emplace_back();
                     KVR_READ(type.tag, row.get_text(0));
                     KVR_READ(type.name, row.get_text(1));
                     KVR_READ(type.fact_class, row.get_text(2));
                     KVR_READ(type.sentence_format, row.get_optional_text(3));
                     return {};
                   }));
  return out;
}

}  // namespace

// Part names are compared exactly. An unknown name is ignored, a repeated one changes nothing, and
// a part not asked for stays unset in the result.
Answer<ReportSupplement> supplement(Store& store, const std::vector<std::string>& parts) {
  const auto asked = [&](std::string_view part) {
    return std::ranges::find(parts, part) != parts.end();
  };
  ReportSupplement out;
  Living living;
  // The living are looked up only if a part depends on them; "factTypes" alone does without. A new
  // part that uses the set below must also be added to PRIVATIZED_PARTS, or asking for it alone
  // would find the set empty and show living people in full.
  if (std::ranges::any_of(PRIVATIZED_PARTS, asked))
    KVR_READ(living, as_text(store.privatized_living_ids()));
  if (asked("sources")) KVR_READ(out.sources, sources(store, !living.empty()));
  if (asked("media")) KVR_READ(out.media, media(store, !living.empty()));
  if (asked("notes")) {
    // One request fills two lists: "record_notes" is not a part that can be asked for by itself.
    KVR_READ(out.notes, notes(store, !living.empty()));
    KVR_READ(out.record_notes, record_notes(store));
  }
  // This part needs the ids themselves, not just a flag, because it renames entries person by
  // person.
  if (asked("changes")) KVR_READ(out.changes, changes(store, living));
  if (asked("factTypes")) KVR_READ(out.fact_types, fact_types(store));
  return out;
}

// The entry for callers that hold the application state; snapshot() itself needs nothing but a
// store.
Answer<ReportSnapshot> report_snapshot(AppState& state) {
  return commands::with_tree(state, [](Store& store) { return snapshot(store); });
}

// The list of parts is captured by reference, which holds because with_tree returns the result of
// the lambda and so has run it by then.
Answer<ReportSupplement> report_supplement(const std::vector<std::string>& parts, AppState& state) {
  return commands::with_tree(state, [&](Store& store) { return supplement(store, parts); });
}

}  // namespace kivora_app::reports
