// Gathering the free texts of a tree for the spell checker, each with the sentence that says
// where it was found.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "db/store_state.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_core/string_map.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "tools/spell_lookups.hpp"

namespace kvr_store::spelling {

namespace unicode = kvr_core::unicode;

namespace {

// One row of a text query, read by position.
struct TextRow {
  std::int64_t id = 0;
  // The statements used here filter NULL out of this column or COALESCE it to an empty string,
  // since it is read as plain text.
  std::string text;
  std::optional<std::string> target_kind;
  std::optional<std::int64_t> target_id;
  // A fact's tag, a note's category and format joined, or a record note's format; NULL in the
  // other statements.
  std::optional<std::string> extra;
};

// The rows of a statement without parameters, all read before any look-up runs for them. The
// statement stays out of the cache, which the look-ups keep to themselves.
Result<std::vector<TextRow>> text_rows(Store& store, sqlite::Clause sql) {
  auto stmt = KVR_TRY(connection(store).prepare(sql.text()));
  std::vector<TextRow> rows;
  while (KVR_TRY(stmt.step())) {
    const auto row = stmt.row();
    TextRow text_row;
    KVR_READ(text_row.id, row.get_int64(0));
    KVR_READ(text_row.text, row.get_text(1));
    KVR_READ(text_row.target_kind, row.get_optional_text(2));
    KVR_READ(text_row.target_id, row.get_optional_int64(3));
    KVR_READ(text_row.extra, row.get_optional_text(4));
    rows.push_back(std::move(text_row));
  }
  return rows;
}

// What the sentences of many facts need, read with three statements instead of three look-ups
// a fact: the fact types' names and every person's name and first birth and death dates.
struct FactOwners {
  kvr_core::StringMap<std::string> type_names;
  std::unordered_map<std::int64_t, std::string> names;
  std::unordered_map<std::int64_t, std::pair<std::string, std::string>> dates;

  // The type's name, else the tag, as the fact's own look-up gives it.
  std::string_view fact_type_name(const std::string& tag) const {
    // The result is a view of the map's string or of the argument, so tag must live as long as the
    // result is used.
    const auto found = type_names.find(tag);
    return found != type_names.end() ? std::string_view(found->second) : std::string_view(tag);
  }
  // The name with the life dates in parentheses when either is known: "Ann (1850 - )".
  std::string label(std::int64_t person_id) const {
    const auto name = names.find(person_id);
    std::string text = name != names.end() && !unicode::is_blank(name->second)
                           ? name->second
                           : std::string("an unnamed person");
    const auto life = dates.find(person_id);
    // An entry can hold two empty strings, when the facts exist but carry no date, and would
    // otherwise add " ( - )".
    if (life != dates.end() && (!life->second.first.empty() || !life->second.second.empty())) {
      text += " (" + life->second.first + " - " + life->second.second + ")";
    }
    return text;
  }
};

Result<void> read_fact_owners(Store& store, FactOwners& owners) {
  auto& db = connection(store);
  KVR_TRY(
      db.query("SELECT tag, name FROM fact_type", {}, [&](const sqlite::Row& row) -> Result<void> {
        auto tag = KVR_TRY(row.get_text(0));
        auto name = KVR_TRY(row.get_text(1));
        owners.type_names.emplace(std::move(tag), std::move(name));
        return {};
      }));
  KVR_TRY(db.query("SELECT id, display_name FROM person", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     const auto id = KVR_TRY(row.get_int64(0));
                     auto name = KVR_TRY(row.get_optional_text(1));
                     if (name) owners.names.emplace(id, std::move(*name));
                     return {};
                   }));
  // The first row of each person and tag is the fact life_date would pick.
  std::optional<std::pair<std::int64_t, std::string>> last;
  // Rows of one person and tag are adjacent, so comparing with the last key is enough to keep the
  // first. For person 7 with births dated 1850 and 1851 in this order, 1850 is stored and 1851
  // skipped; a death then starts a new key.
  KVR_TRY(db.query(
      "SELECT target_id, tag, date_text FROM fact WHERE target_kind='person' AND tag IN "
      "('BIRT','DEAT') ORDER BY target_id, tag, preferred DESC, date_sort1 IS NULL, date_sort1, id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        auto key = std::pair{KVR_TRY(row.get_int64(0)), KVR_TRY(row.get_text(1))};
        if (key == last) return {};
        const auto date = KVR_TRY(row.get_optional_text(2));
        auto& [birth, death] = owners.dates[key.first];
        (key.second == "BIRT" ? birth : death) = date ? life_date_label(*date) : std::string();
        // Set even when the chosen fact has no date, so that a later dated fact of the same tag
        // does not take its place; life_date looks at one row in the same way.
        last = std::move(key);
        return {};
      }));
  return {};
}

// Gathers the texts of one call.
class Gatherer {
 public:
  explicit Gatherer(Store& store) : store_(store) {}

  Result<void> facts() {
    const auto rows =
        KVR_TRY(text_rows(store_,
                          "SELECT id, description, target_kind, target_id, tag FROM fact "
                          "WHERE description IS NOT NULL AND trim(description)<>'' ORDER BY id"));
    // With nothing to describe, the three statements over whole tables are spared.
    if (rows.empty()) return {};
    FactOwners owners;
    KVR_TRY(read_fact_owners(store_, owners));
    for (const auto& row : rows) {
      const auto kind = row.target_kind.value_or("");
      const auto owner_id = row.target_id.value_or(0);
      // The maps cover only people, whose sentence then includes the life dates; other owners are
      // looked up one by one. A missing kind becomes an empty one, which describe_target answers
      // with its phrase for an unknown record.
      const auto owner = kind == "person" ? Description{owners.label(owner_id), owner_id}
                                          : describe_target(store_, kind, owner_id);
      // value_or makes a temporary string that fact_type_name may return a view of. It lives until
      // the end of this whole statement, so the formatting has to stay inside it; keeping the view
      // in a variable first would leave it dangling.
      add(SpellField::fact_description, row.id, row.text,
          fmt::format("Found in the {} description field for {}",
                      owners.fact_type_name(row.extra.value_or("")), owner.text),
          owner.person_id);
    }
    return {};
  }

  Result<void> notes() {
    // Category and format travel in one column, joined by control character 31, because TextRow
    // has a single field to spare. If either is NULL, SQL makes the joined value NULL.
    const auto notes = KVR_TRY(text_rows(
        store_,
        "SELECT id, text, target_kind, target_id, category || char(31) || format FROM note "
        "WHERE text IS NOT NULL AND trim(text)<>'' ORDER BY id"));
    const auto record_notes =
        KVR_TRY(text_rows(store_,
                          "SELECT id, text, target_kind, target_id, format FROM record_note "
                          "WHERE text IS NOT NULL AND trim(text)<>'' ORDER BY id"));
    for (const auto& row : notes) {
      const std::string_view extra = row.extra ? std::string_view(*row.extra) : "";
      const auto separator = extra.find('\x1f');
      // With "a", character 31 and "b", the separator is at 1, giving category "a" and format "b".
      // Without a separator the whole value is the category and the format counts as plain; a NULL
      // column gives an empty category, and plain as well.
      const auto category = extra.substr(0, separator);
      const auto format =
          separator == std::string_view::npos ? "plain" : extra.substr(separator + 1);
      const auto kind = row.target_kind.value_or("");
      const auto target_id = row.target_id.value_or(0);
      const auto owner = describe_target(store_, kind, target_id);
      std::string kind_label;
      if (kind == "relationship") {
        kind_label = "Relationship";
      } else if (kind == "person") {
        kind_label = kvr_core::notes::is_research_category(category) ? "Research" : "Person";
      } else {
        // Here target_id is used as a fact's id: the label names the fact's type, while owner
        // already describes what the fact belongs to.
        kind_label = fmt::format("{} fact", fact_label(store_, target_id));
      }
      // note_spell_text gets the format along with the text, unlike fact descriptions and tasks,
      // which are added as stored.
      add(SpellField::note, row.id, kvr_core::notes::note_spell_text(row.text, format),
          fmt::format("Found in the {} note for {}", kind_label, owner.text), owner.person_id);
    }
    for (const auto& row : record_notes) {
      const auto [kind_label, owner] =
          record_note_owner(row.target_kind.value_or(""), row.target_id.value_or(0));
      add(SpellField::record_note, row.id,
          kvr_core::notes::note_spell_text(row.text, row.extra.value_or("")),
          fmt::format("Found in the {} note for {}", kind_label, owner), std::nullopt);
    }
    return {};
  }

  // Blank texts are not filtered in the SQL, since one row carries two texts and either may be
  // missing; two_text_rows tests each by itself. The COALESCE lets a row through whose caption is
  // NULL but whose description is not.
  Result<void> media() {
    return two_text_rows(
        "SELECT id, COALESCE(caption, ''), description, NULL, NULL FROM media_item ORDER BY id",
        media_label, {SpellField::media_caption, "media caption"},
        {SpellField::media_description, "media description"});
  }

  Result<void> tasks() {
    const auto rows = KVR_TRY(text_rows(store_,
                                        "SELECT id, text, target_kind, target_id, NULL FROM task "
                                        "WHERE text IS NOT NULL AND trim(text)<>'' ORDER BY id"));
    for (const auto& row : rows) {
      // A task needs both a kind and an id to have an owner; with either missing it counts as
      // belonging to the tree as a whole.
      const auto owner = row.target_kind && row.target_id
                             ? describe_target(store_, *row.target_kind, *row.target_id)
                             : Description{"the tree", std::nullopt};
      add(SpellField::task, row.id, row.text,
          "Found in the task description field for " + owner.text, owner.person_id);
    }
    return {};
  }

  Result<void> sources() {
    return two_text_rows(
        "SELECT id, COALESCE(page_number, ''), comment, NULL, NULL FROM citation ORDER BY id",
        citation_title, {SpellField::citation_detail, "citation detail"},
        {SpellField::citation_text, "citation text"});
  }

  // Moves the gathered texts out, so it comes last and once.
  std::vector<SpellText> take() { return std::move(texts_); }

 private:
  struct NamedField {
    SpellField field;
    std::string_view name;  // as the sentence names it
  };

  // Rows of two texts each (the second in the target_kind column), every row named by
  // `label_of`; blank texts are left out, by Unicode white space.
  Result<void> two_text_rows(sqlite::Clause sql, std::string (*label_of)(Store&, std::int64_t),
                             NamedField first, NamedField second) {
    const auto rows = KVR_TRY(text_rows(store_, sql));
    for (const auto& row : rows) {
      // Looked up by the row's own id, which is why label_of must fit the table that sql reads.
      const auto label = label_of(store_, row.id);
      if (!unicode::is_blank(row.text)) {
        add(first.field, row.id, row.text,
            fmt::format("Found in the {} field for {}", first.name, label), std::nullopt);
      }
      // The second text may be NULL, unlike the first, hence the extra test.
      if (row.target_kind && !unicode::is_blank(*row.target_kind)) {
        add(second.field, row.id, *row.target_kind,
            fmt::format("Found in the {} field for {}", second.name, label), std::nullopt);
      }
    }
    return {};
  }

  void add(SpellField field, std::int64_t id, std::string text, std::string found_in,
           std::optional<std::int64_t> person_id) {
    texts_.push_back({field, id, std::move(text), std::move(found_in), person_id});
  }

  // Gives the kind as the sentence names it, then the phrase for the record. What is not matched
  // above the last line is labelled as media, with id taken as a media item's.
  std::pair<std::string, std::string> record_note_owner(std::string_view kind, std::int64_t id) {
    if (kind == "master_source") {
      return {"Source", found_or(lookup_text(store_, SOURCE_TITLE_SQL, id), "an untitled source")};
    }
    if (kind == "repository") {
      return {"Repository",
              found_or(lookup_text(store_, REPOSITORY_NAME_SQL, id), "an unnamed repository")};
    }
    if (kind == "citation") {
      return {"Source Citation", citation_title(store_, id)};
    }
    return {"Media", media_label(store_, id)};
  }

  // Held by reference, so the store has to outlive the gatherer.
  Store& store_;
  std::vector<SpellText> texts_;
};

}  // namespace

// The order of the result is fixed by the calls below, not by areas: asking for tasks and then
// facts still gives facts first. An area given twice is gathered once, and no areas give an empty
// list. The first failure ends the call and discards what was gathered.
Result<std::vector<SpellText>> spell_texts(Store& store, std::span<const SpellArea> areas) {
  Gatherer gatherer(store);
  const auto asked = [&](SpellArea area) { return std::ranges::find(areas, area) != areas.end(); };
  if (asked(SpellArea::facts)) KVR_TRY(gatherer.facts());
  if (asked(SpellArea::notes)) KVR_TRY(gatherer.notes());
  if (asked(SpellArea::media)) KVR_TRY(gatherer.media());
  if (asked(SpellArea::tasks)) KVR_TRY(gatherer.tasks());
  if (asked(SpellArea::sources)) KVR_TRY(gatherer.sources());
  return gatherer.take();
}

}  // namespace kvr_store::spelling
