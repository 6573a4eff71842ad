// The export's read of the tree: one statement per table, each row read by position with the
// column types the record reads of the store expect (a text column holding NULL or a number
// fails the read), grouped by the record it belongs to in the order those reads give.
#include <algorithm>
#include <charconv>
#include <utility>

#include "gedcom/export_steps.hpp"
#include "kvr_core/string_map.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::model::link_target_kind_from_code;
using kvr_store::Result;
using kvr_store::sqlite::Row;

Result<TargetKey> target_of(const Row& row, int kind_column) {
  const auto code = KVR_TRY(row.get_text(kind_column));
  const auto id = KVR_TRY(row.get_int64(kind_column + 1));
  // The schema lets no other kind in; a damaged row is filed where nothing looks for it.
  return TargetKey{link_target_kind_from_code(code).value_or(LinkTargetKind::Place), id};
}

// The id of a setting named `prefix` + decimal id, written as the export would name it.
std::optional<std::int64_t> id_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (std::to_string(id) != digits) return std::nullopt;  // "+7", "07": not a name it reads
  return id;
}

// A setting's value when it is text; the export reads any other value as no row.
std::optional<std::string> setting_text(const Row& row, int column) {
  auto value = row.value(column);
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  return std::nullopt;
}

Result<void> load_people(kvr_store::Store& store, ExportTables& tables) {
  // The people list's display order, as the store's list gives it.
  KVR_TRY(store.db().query("SELECT id, sex FROM person ORDER BY display_name COLLATE NOCASE, id",
                           {}, [&](const Row& row) -> Result<void> {
                             PersonRow person;
                             KVR_READ(person.id, row.get_int64(0));
                             person.sex = kvr_core::model::sex_from_code(KVR_TRY(row.get_text(1)));
                             tables.people.push_back(person);
                             return {};
                           }));
  for (const auto& person : tables.people) {
    tables.sexes.add(static_cast<std::uint64_t>(person.id), person.sex);
  }
  tables.sexes.seal();
  // Names repeat across a tree, so the pool gives each distinct part one block.
  kvr_core::TextPool pool;
  const auto pooled = [&](kvr_core::OptionalText& part) {
    if (part) part = pool.make(part->view());
  };
  KVR_TRY(store.db().query(
      "SELECT kind, given, surname, prefix, suffix, nickname, preferred, id, person_id\n"
      "  FROM person_name ORDER BY person_id, CASE WHEN preferred=1 THEN 0 ELSE 1 END, id",
      {}, [&](const Row& row) -> Result<void> {
        auto name = KVR_TRY(kvr_store::person_name_from_row(row));
        for (auto* part : {&name.given, &name.surname, &name.prefix, &name.suffix, &name.nickname})
          pooled(*part);
        tables.names.add(static_cast<std::uint64_t>(KVR_TRY(row.get_int64(8))), std::move(name));
        return {};
      }));
  tables.names.seal();
  return {};
}

Result<void> load_facts(kvr_store::Store& store, ExportTables& tables) {
  kvr_core::TextPool pool;
  std::unordered_map<std::int64_t, kvr_core::Text> places;
  KVR_TRY(store.db().query("SELECT id, name FROM place", {}, [&](const Row& row) -> Result<void> {
    // A place that cannot be read is no place, as in the store's fact list.
    auto name = row.get_text(1);
    if (name) places.emplace(KVR_TRY(row.get_int64(0)), pool.make(*name));
    return {};
  }));
  struct Read {
    TargetKey owner;
    kvr_core::OptionalText sort;  // most dates recur, so the pool shares them
    FactRow fact;
  };
  std::vector<Read> read;
  KVR_TRY(store.db().query(
      "SELECT target_kind, target_id, id, tag, date_text, description, private, place_id, "
      "date_sort1 FROM fact",
      {}, [&](const Row& row) -> Result<void> {
        Read entry;
        KVR_READ(entry.owner, target_of(row, 0));
        FactRow& fact = entry.fact;
        KVR_READ(fact.id, row.get_int64(2));
        fact.tag = pool.make(KVR_TRY(row.get_text(3)));
        if (auto date = KVR_TRY(row.get_optional_text(4))) fact.date_text = pool.make(*date);
        KVR_READ(fact.description, row.get_optional_text(5));
        fact.is_private = KVR_TRY(row.get_int64(6)) != 0;
        if (auto place_id = KVR_TRY(row.get_optional_int64(7))) {
          if (auto place = places.find(*place_id); place != places.end()) {
            fact.place = place->second;
          }
        }
        if (auto sort = KVR_TRY(row.get_optional_text(8))) entry.sort = pool.make(*sort);
        read.push_back(std::move(entry));
        return {};
      }));
  // The store's fact order: dated facts by their sort key (compared as bytes), then undated
  // ones, then by id.
  std::ranges::sort(read, [](const Read& a, const Read& b) {
    if (a.owner.id != b.owner.id) return a.owner.id < b.owner.id;
    if (a.owner.kind != b.owner.kind) return a.owner.kind < b.owner.kind;
    if (a.sort.has_value() != b.sort.has_value()) return a.sort.has_value();
    if (a.sort && a.sort->view() != b.sort->view()) return a.sort->view() < b.sort->view();
    return a.fact.id < b.fact.id;
  });
  for (Read& entry : read) {
    tables.facts.add(key_of(entry.owner.kind, entry.owner.id), std::move(entry.fact));
  }
  tables.facts.seal();
  return {};
}

Result<void> load_notes(kvr_store::Store& store, ExportTables& tables) {
  return store.db().query(
      "SELECT target_kind, target_id, id, category, text, private, format FROM note ORDER BY id",
      {}, [&](const Row& row) -> Result<void> {
        kvr_core::model::Note note;
        const TargetKey owner = KVR_TRY(target_of(row, 0));
        note.target = {owner.kind, owner.id};
        KVR_READ(note.id, row.get_int64(2));
        KVR_READ(note.category, row.get_text(3));
        note.text = KVR_TRY(row.get_optional_text(4)).value_or("");
        note.is_private = KVR_TRY(row.get_int64(5)) != 0;
        KVR_READ(note.format, row.get_text(6));
        tables.notes[owner].push_back(std::move(note));
        return {};
      });
}

Result<void> load_couples(kvr_store::Store& store, ExportTables& tables) {
  KVR_READ(tables.relationships, store.all_relationships());
  std::vector<ChildLinkRow> links;
  KVR_TRY(store.db().query(
      "SELECT id, child_id, relationship_id, father_nature, mother_nature, child_order, "
      "preferred, private FROM child_link ORDER BY id",
      {}, [&](const Row& row) -> Result<void> {
        ChildLinkRow link;
        KVR_READ(link.id, row.get_int64(0));
        KVR_READ(link.child_id, row.get_int64(1));
        KVR_READ(link.relationship_id, row.get_int64(2));
        KVR_READ(link.father_nature, row.get_text(3));
        KVR_READ(link.mother_nature, row.get_text(4));
        KVR_READ(link.child_order, row.get_int64(5));
        KVR_READ(link.preferred, row.get_int64(6));
        link.is_private = KVR_TRY(row.get_int64(7)) != 0;
        links.push_back(std::move(link));
        return {};
      }));

  const auto has_partner = [&](const std::optional<std::int64_t>& partner) {
    return partner && tables.has_person(*partner);
  };
  std::unordered_map<std::int64_t, const kvr_core::model::Relationship*> couples;
  for (const auto& couple : tables.relationships) couples.emplace(couple.id, &couple);

  // A child's parents: its preferred link first, then by link id; the first partner before the
  // second, each only when the partner exists. A couple without any partner is still the
  // child's family: the FAMC line answers the family's CHIL line.
  std::ranges::stable_sort(links, std::greater<>(), &ChildLinkRow::preferred);
  for (const ChildLinkRow& link : links) {
    const auto couple = couples.find(link.relationship_id);
    if (couple == couples.end()) continue;
    const auto add = [&](const std::optional<std::int64_t>& partner, const std::string& nature) {
      if (has_partner(partner)) {
        tables.parents.add(static_cast<std::uint64_t>(link.child_id),
                           {link.relationship_id, nature, link.is_private});
      }
    };
    const kvr_core::model::Relationship& parents = *couple->second;
    add(parents.person1_id, link.father_nature);
    add(parents.person2_id, link.mother_nature);
    if (!has_partner(parents.person1_id) && !has_partner(parents.person2_id)) {
      tables.parents.add(static_cast<std::uint64_t>(link.child_id),
                         {link.relationship_id, link.father_nature, link.is_private});
    }
  }

  // A couple's children by child order, then link id.
  std::ranges::sort(links, [](const ChildLinkRow& a, const ChildLinkRow& b) {
    return std::tie(a.relationship_id, a.child_order, a.id) <
           std::tie(b.relationship_id, b.child_order, b.id);
  });
  tables.parents.seal();
  for (ChildLinkRow& link : links) {
    tables.children.add(static_cast<std::uint64_t>(link.relationship_id), std::move(link));
  }
  tables.children.seal();

  // A person's couples in the person's own spouse order, then by id; a couple with one partner
  // counts too, as the family names that partner.
  struct Ranked {
    std::int64_t person = 0;
    std::int64_t order = 0;
    std::int64_t relationship = 0;
    auto operator<=>(const Ranked&) const = default;
  };
  std::vector<Ranked> ranked;
  for (const auto& couple : tables.relationships) {
    const auto rank = [&](const std::optional<std::int64_t>& self) {
      if (self) {
        ranked.push_back(
            {*self, couple.person1_id == self ? couple.order1 : couple.order2, couple.id});
      }
    };
    rank(couple.person1_id);
    if (couple.person2_id != couple.person1_id) rank(couple.person2_id);
  }
  std::ranges::sort(ranked);
  for (const Ranked& entry : ranked) {
    tables.spouses.add(static_cast<std::uint64_t>(entry.person), {entry.relationship, {}, false});
  }
  tables.spouses.seal();
  return {};
}

Result<void> load_citations(kvr_store::Store& store, ExportTables& tables) {
  auto& db = store.db();
  KVR_TRY(db.query(
      "SELECT l.target_kind, l.target_id, c.id, c.master_source_id, ms.title, c.page_number,\n"
      "  c.comment, c.footnote, c.abbreviated, c.include_comment, l.certainty\n"
      "  FROM citation_link l JOIN citation c ON c.id=l.citation_id\n"
      "  LEFT JOIN master_source ms ON ms.id=c.master_source_id ORDER BY c.id, l.id",
      {}, [&](const Row& row) -> Result<void> {
        const TargetKey target = KVR_TRY(target_of(row, 0));
        LinkedCitation linked;
        KVR_READ(linked.citation, kvr_store::citation_from_row(row, 2));
        KVR_READ(linked.certainty, row.get_int64(10));
        tables.citations[target].push_back(std::move(linked));
        return {};
      }));
  KVR_TRY(
      db.query("SELECT id, include_comment, footnote, abbreviated, template_values FROM citation",
               {}, [&](const Row& row) -> Result<void> {
                 CitationFields fields;
                 fields.include_comment = KVR_TRY(row.get_int64(1)) != 0;
                 KVR_READ(fields.footnote, row.get_optional_text(2));
                 KVR_READ(fields.abbreviated, row.get_optional_text(3));
                 KVR_READ(fields.template_values, row.get_text(4));
                 tables.citation_fields.emplace(KVR_TRY(row.get_int64(0)), std::move(fields));
                 return {};
               }));
  constexpr std::string_view prefix = "citation-extra:";
  return db.query(
      "SELECT name, value FROM setting WHERE name>='citation-extra:' AND name<'citation-extra;'",
      {}, [&](const Row& row) -> Result<void> {
        const auto name = KVR_TRY(row.get_text(0));
        const auto id = id_after(name, prefix);
        auto text = setting_text(row, 1);
        if (id && text) {
          tables.citation_extras.emplace(*id, kvr_store::workflows::parse_citation_extra(*text));
        }
        return {};
      });
}

Result<void> load_media(kvr_store::Store& store, ExportTables& tables) {
  auto& db = store.db();
  KVR_TRY(
      db.query("SELECT l.target_kind, l.target_id, m.id, m.private, l.private\n"
               "  FROM media_item m JOIN media_link l ON l.media_item_id=m.id\n"
               "  ORDER BY l.portrait DESC, l.link_order, m.id",
               {}, [&](const Row& row) -> Result<void> {
                 const TargetKey target = KVR_TRY(target_of(row, 0));
                 MediaLink link;
                 KVR_READ(link.media_id, row.get_int64(2));
                 link.is_private = KVR_TRY(row.get_int64(3)) != 0 || KVR_TRY(row.get_int64(4)) != 0;
                 tables.media_links[target].push_back(link);
                 return {};
               }));
  KVR_TRY(db.query("SELECT id, file_name, caption, description, private FROM media_item", {},
                   [&](const Row& row) -> Result<void> {
                     MediaRow media;
                     KVR_READ(media.file_name, row.get_text(1));
                     KVR_READ(media.caption, row.get_optional_text(2));
                     KVR_READ(media.description, row.get_optional_text(3));
                     media.is_private = KVR_TRY(row.get_int64(4)) != 0;
                     tables.media.emplace(KVR_TRY(row.get_int64(0)), std::move(media));
                     return {};
                   }));
  constexpr std::string_view prefix = "gedcom_media_file:";
  return db.query(
      "SELECT name, value FROM setting\n"
      "  WHERE name>='gedcom_media_file:' AND name<'gedcom_media_file;'",
      {}, [&](const Row& row) -> Result<void> {
        const auto name = KVR_TRY(row.get_text(0));
        const auto id = id_after(name, prefix);
        const auto text = setting_text(row, 1);
        if (!id || !text) return {};
        // Unreadable details count as none.
        if (auto file = kvr_gedcom::GMediaFile::from_json(*text)) {
          tables.kept_media_files.emplace(*id, KeptMediaFile{file->format, file->medium});
        }
        return {};
      });
}

Result<void> load_links_and_notes(kvr_store::Store& store, ExportTables& tables) {
  auto& db = store.db();
  KVR_TRY(
      db.query("SELECT target_kind, target_id, title, url FROM web_link\n"
               "  WHERE target_kind<>'place' ORDER BY link_order, id",
               {}, [&](const Row& row) -> Result<void> {
                 const TargetKey target = KVR_TRY(target_of(row, 0));
                 kvr_gedcom::GWebLink link;
                 KVR_READ(link.title, row.get_text(2));
                 KVR_READ(link.url, row.get_text(3));
                 tables.web_links[target].push_back(std::move(link));
                 return {};
               }));
  return db.query("SELECT target_kind, target_id, id, text, private, format FROM record_note", {},
                  [&](const Row& row) -> Result<void> {
                    const TargetKey target = KVR_TRY(target_of(row, 0));
                    kvr_store::workflows::RecordNote note;
                    KVR_READ(note.target_kind, row.get_text(0));
                    note.target_id = target.id;
                    KVR_READ(note.id, row.get_int64(2));
                    KVR_READ(note.text, row.get_text(3));
                    note.is_private = KVR_TRY(row.get_int64(4)) != 0;
                    KVR_READ(note.format, row.get_text(5));
                    tables.record_notes.emplace(target, std::move(note));
                    return {};
                  });
}

// Every "gedcom-extra:<kind>:<id>" row; rows of one text (most records of an import keep the
// same few) share one parsed value. A value that does not read is as no row.
Result<void> load_kept_extras(kvr_store::Store& store, ExportTables& tables) {
  kvr_core::StringMap<std::optional<std::size_t>> parsed;
  // Rows in name order mostly repeat the text before them.
  std::string last_text;
  std::optional<std::size_t> last_value;
  constexpr std::string_view prefix = "gedcom-extra:";
  KVR_TRY(store.db().query(
      "SELECT name, value FROM setting WHERE name>='gedcom-extra:' AND name<'gedcom-extra;'", {},
      [&](const Row& row) -> Result<void> {
        const auto name = KVR_TRY(row.get_text(0));
        const auto text = setting_text(row, 1);
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const auto colon = rest.find(':');
        if (!text || colon == std::string_view::npos) return {};
        const auto kind = link_target_kind_from_code(rest.substr(0, colon));
        const auto id = id_after(rest, rest.substr(0, colon + 1));
        if (!kind || !id) return {};
        if (last_value && *text == last_text) {
          tables.kept_extras.add(key_of(*kind, *id), static_cast<std::uint32_t>(*last_value));
          return {};
        }
        auto [entry, fresh] = parsed.try_emplace(*text);
        if (fresh) {
          if (auto extras = kvr_gedcom::ExchangeExtras::from_json(*text)) {
            entry->second = tables.kept_values.size();
            tables.kept_values.push_back(std::move(*extras));
          }
        }
        last_text = *text;
        last_value = entry->second;
        if (entry->second) {
          tables.kept_extras.add(key_of(*kind, *id), static_cast<std::uint32_t>(*entry->second));
        }
        return {};
      }));
  tables.kept_extras.seal();
  return {};
}

}  // namespace

std::string pointer(char letter, std::int64_t id) { return letter + std::to_string(id); }

const kvr_gedcom::ExchangeExtras* kept_value(const ExportTables& tables, LinkTargetKind kind,
                                             std::int64_t id) {
  // A target named twice ("person:7" and "person:07") keeps its first row.
  const auto found = tables.kept_extras.of(kind, id);
  return found.empty() ? nullptr : &tables.kept_values[found.front()];
}

Result<CustomFactTypes> custom_fact_types(kvr_store::Store& store) {
  CustomFactTypes types;
  KVR_TRY(store.db().query("SELECT tag, name, class FROM fact_type WHERE custom=1", {},
                           [&](const Row& row) -> Result<void> {
                             auto tag = KVR_TRY(row.get_text(0));
                             CustomFactType type;
                             KVR_READ(type.name, row.get_text(1));
                             KVR_READ(type.fact_class, row.get_text(2));
                             types.insert_or_assign(std::move(tag), std::move(type));
                             return {};
                           }));
  return types;
}

Result<ExportTables> load_export_tables(kvr_store::Store& store) {
  ExportTables tables;
  KVR_TRY(load_people(store, tables));
  KVR_TRY(load_facts(store, tables));
  KVR_TRY(load_notes(store, tables));
  KVR_TRY(load_couples(store, tables));
  KVR_TRY(load_citations(store, tables));
  KVR_TRY(load_media(store, tables));
  KVR_TRY(load_links_and_notes(store, tables));
  KVR_TRY(load_kept_extras(store, tables));
  KVR_READ(tables.custom_fact_types, custom_fact_types(store));
  return tables;
}

}  // namespace kvr_migrate::gedcom
