/*
 * Reads the store's tables with fixed SELECT statements and turns each row into a typed value;
 * nothing here writes. One group of functions streams: each_row fills a fresh value per row and
 * passes it to the caller's callback, so a big table need not be held in memory. The other group
 * collects a short result into a vector, a set or an optional and returns it. Column numbers in
 * the readers count from 0 in the order of the SELECT list, so the two must change together. A
 * failed read or callback travels back through the query as the function's own result.
 */
#include "kvr_store/tools/export_rows.hpp"

#include <string>
#include <utility>

#include "db/records_db.hpp"
#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::export_rows {

namespace {

namespace model = kvr_core::model;
using sqlite::Row;

// Takes two neighbouring columns: the kind code at `kind_column` and the id right after it. A
// SELECT read through this must therefore list target_kind directly before target_id.
Result<model::LinkTarget> target_at(const Row& row, int kind_column) {
  const auto code = KVR_TRY(row.get_text(kind_column));
  return target_of(code, KVR_TRY(row.get_int64(kind_column + 1)));
}

// Reads each row of `sql` into a fresh `T` with `read` and hands it on.
template <typename T, typename Read>
Result<void> each_row(Store& store, std::string_view sql, sqlite::Params params,
                      const Each<T>& each, Read&& read) {
  // The callback returns the outcome of `each`, so an error raised by the caller's code is passed
  // to the query just like a failed column read.
  return connection(store).query(sql, params, [&](const Row& row) -> Result<void> {
    // Made anew for each row, so a field the reader leaves unset, such as the text of a setting
    // that is not text, cannot keep the value of the row before.
    T value;
    KVR_TRY(read(row, value));
    return each(value);
  });
}

// Collects the first column of each row into whichever container the caller names.
template <typename Ids>
Result<Ids> ids(Store& store, std::string_view sql) {
  Ids out;
  KVR_TRY(connection(store).query(sql, {}, [&](const Row& row) -> Result<void> {
    // Inserting at the end suits both kinds of container: a vector keeps the order of the query,
    // while a set takes the position as a hint at most and drops repeats.
    out.insert(out.end(), KVR_TRY(row.get_int64(0)));
    return {};
  }));
  return out;
}

}  // namespace

// A kind code the model does not know gives no error: value_or turns it into a Place target with
// the same id. A caller that has to tell unknown kinds apart must look at the code itself, as
// record_notes lets it do.
model::LinkTarget target_of(std::string_view kind_code, std::int64_t id) {
  return {model::link_target_kind_from_code(kind_code).value_or(model::LinkTargetKind::Place), id};
}

// Sorted by shown name; NOCASE folds only the ASCII letters, and the id settles ties so that equal
// names come in the same order on each run.
Result<void> people(Store& store, const Each<Person>& each) {
  return each_row(store, "SELECT id, sex FROM person ORDER BY display_name COLLATE NOCASE, id", {},
                  each, [](const Row& row, Person& person) -> Result<void> {
                    KVR_READ(person.id, row.get_int64(0));
                    person.sex = model::sex_from_code(KVR_TRY(row.get_text(1)));
                    return {};
                  });
}

// A person's names arrive together, the preferred one first and the rest by id. A caller can
// therefore take the first name it meets for a person as the main one. With ids 4, 7 and 9 and 7
// preferred, the order is 7, 4, 9.
Result<void> names(Store& store, const Each<Name>& each) {
  return each_row(
      store,
      "SELECT kind, given, surname, prefix, suffix, nickname, preferred, id, person_id\n"
      "  FROM person_name ORDER BY person_id, CASE WHEN preferred=1 THEN 0 ELSE 1 END, id",
      {}, each, [](const Row& row, Name& name) -> Result<void> {
        // Uses columns 0 to 7 in the order the SELECT lists them; person_id is put after them, at
        // 8, so that it does not shift the ones the shared reader expects.
        KVR_READ(name.name, person_name_from_row(row));
        KVR_READ(name.person_id, row.get_int64(8));
        return {};
      });
}

// Queries directly instead of through each_row, because a row may be passed over here, and
// each_row hands on each row its reader accepts.
Result<void> places(Store& store, const Each<Place>& each) {
  return connection(store).query("SELECT id, name FROM place", {},
                                 [&](const Row& row) -> Result<void> {
                                   auto name = row.get_text(1);
                                   // A name that cannot be read as text skips this place and the
                                   // reading goes on, whereas a bad id on the next line ends it
                                   // with an error.
                                   if (!name) return {};
                                   Place place{KVR_TRY(row.get_int64(0)), std::move(*name)};
                                   return each(place);
                                 });
}

// No ORDER BY, so the rows come in whatever order SQLite finds them; a caller that needs a
// sequence has to sort, for instance by date_sort.
Result<void> facts(Store& store, const Each<Fact>& each) {
  return each_row(store,
                  "SELECT target_kind, target_id, id, tag, date_text, description, private, "
                  "place_id, date_sort1 FROM fact",
                  {}, each, [](const Row& row, Fact& fact) -> Result<void> {
                    KVR_READ(fact.owner, target_at(row, 0));
                    KVR_READ(fact.id, row.get_int64(2));
                    KVR_READ(fact.tag, row.get_text(3));
                    KVR_READ(fact.date_text, row.get_optional_text(4));
                    KVR_READ(fact.description, row.get_optional_text(5));
                    // Any number but 0 counts as private, here and in the other readers, in line
                    // with the `private<>0` of private_people and private_relationships.
                    fact.is_private = KVR_TRY(row.get_int64(6)) != 0;
                    KVR_READ(fact.place_id, row.get_optional_int64(7));
                    KVR_READ(fact.date_sort, row.get_optional_text(8));
                    return {};
                  });
}

// Ordered by id over the whole table, so notes of different targets are mixed and those of one
// target keep their id order.
Result<void> notes(Store& store, const Each<model::Note>& each) {
  return each_row(
      store,
      "SELECT target_kind, target_id, id, category, text, private, format FROM note ORDER BY id",
      {}, each, [](const Row& row, model::Note& note) -> Result<void> {
        KVR_READ(note.target, target_at(row, 0));
        KVR_READ(note.id, row.get_int64(2));
        KVR_READ(note.category, row.get_text(3));
        // A note stored with NULL text is still handed on, with an empty text; reading the column
        // as required text would fail the whole run.
        note.text = KVR_TRY(row.get_optional_text(4)).value_or("");
        note.is_private = KVR_TRY(row.get_int64(5)) != 0;
        KVR_READ(note.format, row.get_text(6));
        return {};
      });
}

// Only `private` is folded to true or false. `preferred` and `child_order` are passed on as the
// stored numbers, so the caller decides what a value other than 0 or 1 means.
Result<void> child_links(Store& store, const Each<ChildLink>& each) {
  return each_row(store,
                  "SELECT id, child_id, relationship_id, father_nature, mother_nature, "
                  "child_order, preferred, private FROM child_link ORDER BY id",
                  {}, each, [](const Row& row, ChildLink& link) -> Result<void> {
                    KVR_READ(link.id, row.get_int64(0));
                    KVR_READ(link.child_id, row.get_int64(1));
                    KVR_READ(link.relationship_id, row.get_int64(2));
                    KVR_READ(link.father_nature, row.get_text(3));
                    KVR_READ(link.mother_nature, row.get_text(4));
                    KVR_READ(link.child_order, row.get_int64(5));
                    KVR_READ(link.preferred, row.get_int64(6));
                    link.is_private = KVR_TRY(row.get_int64(7)) != 0;
                    return {};
                  });
}

// One row per link, so a citation used by three targets arrives three times, in a run, since the
// order is by citation first. The LEFT JOIN keeps citations whose master source is not found, with
// a NULL title; an inner join would lose them.
Result<void> citation_links(Store& store, const Each<CitationLink>& each) {
  return each_row(
      store,
      "SELECT l.target_kind, l.target_id, c.id, c.master_source_id, ms.title, c.page_number,\n"
      "  c.comment, c.footnote, c.abbreviated, c.include_comment, l.certainty\n"
      "  FROM citation_link l JOIN citation c ON c.id=l.citation_id\n"
      "  LEFT JOIN master_source ms ON ms.id=c.master_source_id ORDER BY c.id, l.id",
      {}, each, [](const Row& row, CitationLink& link) -> Result<void> {
        KVR_READ(link.target, target_at(row, 0));
        // The citation's eight columns start at 2, after the target pair, which leaves the link's
        // own certainty at 10.
        KVR_READ(link.citation, citation_from_row(row, 2));
        KVR_READ(link.certainty, row.get_int64(10));
        return {};
      });
}

// Reads the citation table alone, so a citation comes once however many links it has, and also
// when it has none.
Result<void> citation_fields(Store& store, const Each<CitationFields>& each) {
  return each_row(
      store, "SELECT id, include_comment, footnote, abbreviated, template_values FROM citation", {},
      each, [](const Row& row, CitationFields& fields) -> Result<void> {
        fields.include_comment = KVR_TRY(row.get_int64(1)) != 0;
        KVR_READ(fields.footnote, row.get_optional_text(2));
        KVR_READ(fields.abbreviated, row.get_optional_text(3));
        KVR_READ(fields.template_values, row.get_text(4));
        KVR_READ(fields.id, row.get_int64(0));
        return {};
      });
}

// The order runs over all targets at once: portraits first, then link_order, then item id. Picking
// out one target's rows as they pass keeps that order, so its portrait, if it has one, comes
// first.
Result<void> media_links(Store& store, const Each<MediaLink>& each) {
  return each_row(store,
                  "SELECT l.target_kind, l.target_id, m.id, m.private, l.private\n"
                  "  FROM media_item m JOIN media_link l ON l.media_item_id=m.id\n"
                  "  ORDER BY l.portrait DESC, l.link_order, m.id",
                  {}, each, [](const Row& row, MediaLink& link) -> Result<void> {
                    KVR_READ(link.target, target_at(row, 0));
                    KVR_READ(link.media_id, row.get_int64(2));
                    // Private if either the item or this link to it is. The same item can thus be
                    // private for one target and open for another.
                    link.is_private =
                        KVR_TRY(row.get_int64(3)) != 0 || KVR_TRY(row.get_int64(4)) != 0;
                    return {};
                  });
}

// Reads the items whether or not anything links to them; the flag here is the item's own, without
// that of any link.
Result<void> media(Store& store, const Each<Media>& each) {
  return each_row(store, "SELECT id, file_name, caption, description, private FROM media_item", {},
                  each, [](const Row& row, Media& media) -> Result<void> {
                    KVR_READ(media.file_name, row.get_text(1));
                    KVR_READ(media.caption, row.get_optional_text(2));
                    KVR_READ(media.description, row.get_optional_text(3));
                    media.is_private = KVR_TRY(row.get_int64(4)) != 0;
                    KVR_READ(media.id, row.get_int64(0));
                    return {};
                  });
}

// Links whose target is a place are left out by the query itself.
Result<void> web_links(Store& store, const Each<WebLink>& each) {
  return each_row(store,
                  "SELECT target_kind, target_id, title, url FROM web_link\n"
                  "  WHERE target_kind<>'place' ORDER BY link_order, id",
                  {}, each, [](const Row& row, WebLink& link) -> Result<void> {
                    KVR_READ(link.target, target_at(row, 0));
                    KVR_READ(link.title, row.get_text(2));
                    KVR_READ(link.url, row.get_text(3));
                    return {};
                  });
}

// Keeps the target kind as the stored text instead of going through target_at, so a code outside
// the model's link targets reaches the caller unchanged.
Result<void> record_notes(Store& store, const Each<workflows::RecordNote>& each) {
  return each_row(store,
                  "SELECT target_kind, target_id, id, text, private, format FROM record_note", {},
                  each, [](const Row& row, workflows::RecordNote& note) -> Result<void> {
                    KVR_READ(note.target_kind, row.get_text(0));
                    KVR_READ(note.target_id, row.get_int64(1));
                    KVR_READ(note.id, row.get_int64(2));
                    KVR_READ(note.text, row.get_text(3));
                    note.is_private = KVR_TRY(row.get_int64(4)) != 0;
                    KVR_READ(note.format, row.get_text(5));
                    return {};
                  });
}

// A range of names is compared instead of a LIKE pattern, so `%` and `_` in a prefix are ordinary
// characters. For "abc:" the bounds are "abc:" and "abc;", which takes in "abc:x" and leaves out
// "abcd".
Result<void> settings_under(Store& store, std::string_view prefix, const Each<Setting>& each) {
  // The names from the prefix up to the one after it: its last character (':') raised by one.
  std::string end(prefix);
  // back() may not be called on an empty string. With an empty prefix both bounds stay empty, and
  // as no text sorts below the empty text, no setting is handed on.
  if (!end.empty()) ++end.back();
  return each_row(store, "SELECT name, value FROM setting WHERE name>=?1 AND name<?2",
                  {prefix, end}, each, [](const Row& row, Setting& setting) -> Result<void> {
                    KVR_READ(setting.name, row.get_text(0));
                    auto value = row.value(1);
                    // A value of another type is no error: the setting is still handed on by name,
                    // with its text left as it was constructed.
                    if (auto* text = std::get_if<std::string>(&value)) {
                      setting.text = std::move(*text);
                    }
                    return {};
                  });
}

// Here the caller does supply a LIKE pattern, wildcards included. Unlike settings_under, a value
// that cannot be read as text fails the whole call.
Result<std::vector<std::string>> setting_texts_like(Store& store, std::string_view pattern) {
  std::vector<std::string> out;
  KVR_TRY(connection(store).query("SELECT value FROM setting WHERE name LIKE ?1 ORDER BY name",
                                  {pattern}, [&](const Row& row) -> Result<void> {
                                    out.push_back(KVR_TRY(row.get_text(0)));
                                    return {};
                                  }));
  return out;
}

Result<std::vector<CustomFactType>> custom_fact_types(Store& store) {
  std::vector<CustomFactType> out;
  KVR_TRY(connection(store).query("SELECT tag, name, class FROM fact_type WHERE custom=1", {},
                                  [&](const Row& row) -> Result<void> {
                                    CustomFactType type;
                                    KVR_READ(type.tag, row.get_text(0));
                                    KVR_READ(type.name, row.get_text(1));
                                    KVR_READ(type.fact_class, row.get_text(2));
                                    out.push_back(std::move(type));
                                    return {};
                                  }));
  return out;
}

// Complements citation_links, which starts from the links and so never meets these. The inner join
// also leaves out a citation whose master source is not found.
Result<std::vector<model::Citation>> unlinked_citations(Store& store) {
  std::vector<model::Citation> out;
  KVR_TRY(connection(store).query(
      "SELECT c.id,c.master_source_id,m.title,c.page_number,c.comment,c.footnote,c.abbreviated,"
      "c.include_comment FROM citation c JOIN master_source m ON m.id=c.master_source_id WHERE "
      "NOT EXISTS(SELECT 1 FROM citation_link l WHERE l.citation_id=c.id) ORDER BY c.id",
      {}, [&](const Row& row) -> Result<void> {
        // The columns stand in the same order as in citation_links but begin at 0, so no offset is
        // given.
        out.push_back(KVR_TRY(citation_from_row(row)));
        return {};
      }));
  return out;
}

// The items media_links cannot yield, since its join needs a link.
Result<std::vector<std::int64_t>> unlinked_media(Store& store) {
  return ids<std::vector<std::int64_t>>(
      store,
      "SELECT m.id FROM media_item m\n"
      "             WHERE NOT EXISTS (SELECT 1 FROM media_link l WHERE l.media_item_id=m.id) "
      "ORDER BY m.id");
}

Result<IdSet> private_people(Store& store) {
  return ids<IdSet>(store, "SELECT id FROM person WHERE private<>0");
}

Result<IdSet> private_relationships(Store& store) {
  return ids<IdSet>(store, "SELECT id FROM relationship WHERE private<>0");
}

// Empty when no master source has this id. A source found with both columns NULL gives a
// publication whose two fields are empty, so the caller can tell the cases apart.
Result<std::optional<SourcePublication>> source_publication(Store& store, std::int64_t id) {
  std::optional<SourcePublication> out;
  KVR_TRY(connection(store).query(
      "SELECT publisher_location,publish_date FROM master_source WHERE id=?1", {id},
      [&](const Row& row) -> Result<void> {
        SourcePublication publication;
        KVR_READ(publication.location, row.get_optional_text(0));
        KVR_READ(publication.date, row.get_optional_text(1));
        out = std::move(publication);
        return {};
      }));
  return out;
}

}  // namespace kvr_store::export_rows
