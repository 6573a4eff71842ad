// The export's read of the tree: the store's export rows, table by table, grouped by the record
// each belongs to in the order the store's record reads give.
#include <algorithm>
#include <charconv>
#include <utility>

#include "gedcom/export_steps.hpp"
#include "kvr_core/string_map.hpp"
#include "kvr_store/tools/export_rows.hpp"

namespace kvr_migrate::gedcom {

namespace {

namespace rows = kvr_store::export_rows;
using kvr_core::model::link_target_kind_from_code;

// Reads the store into one ExportTables: load_export_tables runs the loaders one after another and
// returns at the first failure. A loader hands a callback to a row read and files what arrives
// under a person id, a couple id or a target's kind and id. Some tables are filled with add and
// sealed after their last add; others are filled directly as the rows come. Where the read's order
// is not the one wanted, as for facts and child links, the rows are gathered and sorted before
// they are added. The lookup of kept extras works on the tables once they are filled.
TargetKey key_of_target(const kvr_core::model::LinkTarget& target) {
  return {target.kind, target.id};
}

// The id of a setting named `prefix` + decimal id, written as the export would name it.
std::optional<std::int64_t> id_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // from_chars stops at the first character that is no digit, so "12x" leaves a rest and is
  // refused; an empty rest and a number too big for 64 bits come back as errors.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (std::to_string(id) != digits) return std::nullopt;  // "+7", "07": not a name it reads
  return id;
}

Result<void> load_people(kvr_store::Store& store, ExportTables& tables) {
  KVR_TRY(rows::people(store, [&](rows::Person& person) -> kvr_store::Result<void> {
    tables.people.push_back(person);
    return {};
  }));
  for (const auto& person : tables.people) {
    tables.sexes.add(static_cast<std::uint64_t>(person.id), person.sex);
  }
  tables.sexes.seal();
  // Names repeat across a tree, so the pool gives each distinct part one block.
  kvr_core::TextPool pool;
  // Swaps a part for the pool's text of the same content; an absent part stays absent.
  const auto pooled = [&](kvr_core::OptionalText& part) {
    if (part) part = pool.make(part->view());
  };
  KVR_TRY(rows::names(store, [&](rows::Name& row) -> kvr_store::Result<void> {
    auto& name = row.name;
    for (auto* part : {&name.given, &name.surname, &name.prefix, &name.suffix, &name.nickname})
      pooled(*part);
    tables.names.add(static_cast<std::uint64_t>(row.person_id), std::move(name));
    return {};
  }));
  tables.names.seal();
  return {};
}

// A fact row carries a place id and no name, so the places are read first. The facts are then
// gathered whole, because their order is only known once all are there.
Result<void> load_facts(kvr_store::Store& store, ExportTables& tables) {
  kvr_core::TextPool pool;
  std::unordered_map<std::int64_t, kvr_core::Text> places;
  KVR_TRY(rows::places(store, [&](rows::Place& place) -> kvr_store::Result<void> {
    places.emplace(place.id, pool.make(place.name));
    return {};
  }));
  struct Read {
    TargetKey owner;
    kvr_core::OptionalText sort;  // most dates recur, so the pool shares them
    FactRow fact;
  };
  std::vector<Read> read;
  KVR_TRY(rows::facts(store, [&](rows::Fact& row) -> kvr_store::Result<void> {
    Read entry;
    entry.owner = key_of_target(row.owner);
    FactRow& fact = entry.fact;
    fact.id = row.id;
    fact.tag = pool.make(row.tag);
    if (row.date_text) fact.date_text = pool.make(*row.date_text);
    fact.description = std::move(row.description);
    fact.is_private = row.is_private;
    if (row.place_id) {
      // An id without a place row leaves the fact without a place; the export goes on.
      if (auto place = places.find(*row.place_id); place != places.end()) {
        fact.place = place->second;
      }
    }
    // The key serves the sort below and is not passed on to the tables.
    if (row.date_sort) entry.sort = pool.make(*row.date_sort);
    read.push_back(std::move(entry));
    return {};
  }));
  // The store's fact order: dated facts by their sort key (compared as bytes), then undated
  // ones, then by id.
  std::ranges::sort(read, [](const Read& a, const Read& b) {
    // Owner before date, so the facts of one owner stand together; owners of different kinds can
    // share an id, and the kind then keeps them apart.
    if (a.owner.id != b.owner.id) return a.owner.id < b.owner.id;
    if (a.owner.kind != b.owner.kind) return a.owner.kind < b.owner.kind;
    // True when a has the key and b has none. Under one owner, the keys "1850", none and "1790"
    // come out as "1790", "1850", none.
    if (a.sort.has_value() != b.sort.has_value()) return a.sort.has_value();
    if (a.sort && a.sort->view() != b.sort->view()) return a.sort->view() < b.sort->view();
    // Facts with equal keys, or both without one, fall back on the id, as this sort does not keep
    // the order they were read in.
    return a.fact.id < b.fact.id;
  });
  for (Read& entry : read) {
    tables.facts.add(key_of(entry.owner.kind, entry.owner.id), std::move(entry.fact));
  }
  tables.facts.seal();
  return {};
}

Result<void> load_notes(kvr_store::Store& store, ExportTables& tables) {
  return rows::notes(store, [&](kvr_core::model::Note& note) -> kvr_store::Result<void> {
    // The key is a copy of the target's kind and id, made before push_back takes the note over.
    tables.notes[key_of_target(note.target)].push_back(std::move(note));
    return {};
  });
}

// Derives three tables from the couples and child links: parents by child, children by couple and
// spouses by person. The links are walked twice in different orders, and the second walk moves
// them away, so the parents must be done first.
Result<void> load_couples(kvr_store::Store& store, ExportTables& tables) {
  KVR_READ(tables.relationships, store.all_relationships());
  std::vector<ChildLinkRow> links;
  KVR_TRY(rows::child_links(store, [&](ChildLinkRow& link) -> kvr_store::Result<void> {
    links.push_back(std::move(link));
    return {};
  }));

  const auto has_partner = [&](const std::optional<std::int64_t>& partner) {
    // Asks the tables and not the store, so the people must be loaded by now.
    return partner && tables.has_person(*partner);
  };
  std::unordered_map<std::int64_t, const kvr_core::model::Relationship*> couples;
  // The map points into tables.relationships, which must not change while the map is in use.
  for (const auto& couple : tables.relationships) couples.emplace(couple.id, &couple);

  // A child's parents: its preferred link first, then by link id; the first partner before the
  // second, each only when the partner exists. A couple without any partner is still the
  // child's family: the FAMC line answers the family's CHIL line.
  std::ranges::stable_sort(links, std::greater<>(), &ChildLinkRow::preferred);
  // The stable sort brings preferred links forward and otherwise keeps the order of the read:
  // links 4, 7 and 9 with 7 preferred are taken as 7, 4, 9.
  for (const ChildLinkRow& link : links) {
    const auto couple = couples.find(link.relationship_id);
    // A link to a couple that was not read gives the child no parents, yet it is still filed under
    // that couple's id among the children below.
    if (couple == couples.end()) continue;
    const auto add = [&](const std::optional<std::int64_t>& partner, const std::string& nature) {
      if (has_partner(partner)) {
        tables.parents.add(static_cast<std::uint64_t>(link.child_id),
                           {link.relationship_id, nature, link.is_private});
      }
    };
    const kvr_core::model::Relationship& parents = *couple->second;
    // With both partners present the child gets two entries for the same couple, one with the
    // father's nature and one with the mother's; with one partner present it gets one.
    add(parents.person1_id, link.father_nature);
    add(parents.person2_id, link.mother_nature);
    // The single entry for a couple without partners takes the father's nature.
    if (!has_partner(parents.person1_id) && !has_partner(parents.person2_id)) {
      tables.parents.add(static_cast<std::uint64_t>(link.child_id),
                         {link.relationship_id, link.father_nature, link.is_private});
    }
  }

  // A couple's children by child order, then link id.
  std::ranges::sort(links, [](const ChildLinkRow& a, const ChildLinkRow& b) {
    // The couple leads, so one couple's links stand together; links 8 and 5 with the same child
    // order come out as 5, 8.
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
    // The defaulted comparison goes through the fields as declared, so their order here is the
    // sort order: person, then spouse order, then couple id.
    std::int64_t person = 0;
    std::int64_t order = 0;
    std::int64_t relationship = 0;
    auto operator<=>(const Ranked&) const = default;
  };
  std::vector<Ranked> ranked;
  for (const auto& couple : tables.relationships) {
    // The order number comes from the side the person is on: the second partner of a couple with
    // order1 = 1 and order2 = 3 is ranked 3.
    const auto rank = [&](const std::optional<std::int64_t>& self) {
      if (self) {
        ranked.push_back(
            {*self, couple.person1_id == self ? couple.order1 : couple.order2, couple.id});
      }
    };
    rank(couple.person1_id);
    // Keeps a couple of one person with themself from being listed twice. Two absent partners
    // compare equal as well, and add nothing.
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
  KVR_TRY(rows::citation_links(store, [&](rows::CitationLink& row) -> kvr_store::Result<void> {
    tables.citations[key_of_target(row.target)].push_back({std::move(row.citation), row.certainty});
    return {};
  }));
  KVR_TRY(rows::citation_fields(store, [&](rows::CitationFields& row) -> kvr_store::Result<void> {
    // Copied out first, so that the key does not hang on a row that is being moved from.
    const std::int64_t id = row.id;
    tables.citation_fields.emplace(id, std::move(row));
    return {};
  }));
  constexpr std::string_view prefix = "citation-extra:";
  return rows::settings_under(
      store, prefix, [&](rows::Setting& setting) -> kvr_store::Result<void> {
        const auto id = id_after(setting.name, prefix);
        // A name that does not end in a plain id, or a setting without text, is passed over
        // without an error.
        if (id && setting.text) {
          tables.citation_extras.emplace(*id,
                                         kvr_store::workflows::parse_citation_extra(*setting.text));
        }
        return {};
      });
}

Result<void> load_media(kvr_store::Store& store, ExportTables& tables) {
  KVR_TRY(rows::media_links(store, [&](rows::MediaLink& row) -> kvr_store::Result<void> {
    // Links hold the media id and their own privacy flag; the media row itself is kept once by id,
    // however many targets link to it.
    tables.media_links[key_of_target(row.target)].push_back({row.media_id, row.is_private});
    return {};
  }));
  KVR_TRY(rows::media(store, [&](MediaRow& media) -> kvr_store::Result<void> {
    const std::int64_t id = media.id;
    tables.media.emplace(id, std::move(media));
    return {};
  }));
  constexpr std::string_view prefix = "gedcom_media_file:";
  return rows::settings_under(
      store, prefix, [&](rows::Setting& setting) -> kvr_store::Result<void> {
        const auto id = id_after(setting.name, prefix);
        if (!id || !setting.text) return {};
        // Unreadable details count as none.
        if (auto file = kvr_gedcom::GMediaFile::from_json(*setting.text)) {
          tables.kept_media_files.emplace(*id, KeptMediaFile{file->format, file->medium});
        }
        return {};
      });
}

Result<void> load_links_and_notes(kvr_store::Store& store, ExportTables& tables) {
  KVR_TRY(rows::web_links(store, [&](rows::WebLink& row) -> kvr_store::Result<void> {
    kvr_gedcom::GWebLink link;
    link.title = std::move(row.title);
    link.url = std::move(row.url);
    tables.web_links[key_of_target(row.target)].push_back(std::move(link));
    return {};
  }));
  return rows::record_notes(
      store, [&](kvr_store::workflows::RecordNote& note) -> kvr_store::Result<void> {
        // The note holds its target's kind and id apart; they are joined into a key before the
        // note is moved.
        const TargetKey target = key_of_target(rows::target_of(note.target_kind, note.target_id));
        tables.record_notes.emplace(target, std::move(note));
        return {};
      });
}

// Every "gedcom-extra:<kind>:<id>" row; rows of one text (most records of an import keep the
// same few) share one parsed value. A value that does not read is as no row.
Result<void> load_kept_extras(kvr_store::Store& store, ExportTables& tables) {
  // From a text to its index in tables.kept_values. An empty index marks a text that did not
  // parse, so it is not tried again.
  kvr_core::StringMap<std::optional<std::size_t>> parsed;
  // Rows in name order mostly repeat the text before them.
  std::string last_text;
  // Empty at the start and after an unreadable text, which turns the shortcut below off.
  std::optional<std::size_t> last_value;
  constexpr std::string_view prefix = "gedcom-extra:";
  KVR_TRY(
      rows::settings_under(store, prefix, [&](rows::Setting& setting) -> kvr_store::Result<void> {
        const auto& text = setting.text;
        // Relies on the name starting with the prefix: substr throws if the name is shorter.
        const std::string_view rest = std::string_view(setting.name).substr(prefix.size());
        const auto colon = rest.find(':');
        if (!text || colon == std::string_view::npos) return {};
        const auto kind = link_target_kind_from_code(rest.substr(0, colon));
        // For the rest "person:7" the kind's code is "person", and id_after gets "person:" as its
        // prefix and reads 7.
        const auto id = id_after(rest, rest.substr(0, colon + 1));
        if (!kind || !id) return {};
        if (last_value && *text == last_text) {
          tables.kept_extras.add(key_of(*kind, *id), static_cast<std::uint32_t>(*last_value));
          return {};
        }
        // Texts A, A, B, A in a row are parsed twice in all: the second A takes the shortcut
        // above, the last is found in this map.
        auto [entry, fresh] = parsed.try_emplace(*text);
        if (fresh) {
          if (auto extras = kvr_gedcom::ExchangeExtras::from_json(*text)) {
            // Taken before push_back, so it is the index the new value will get: 2 when two are
            // held. An index stays right as the list grows.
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

// A char plus a std::string joins them: 'F' and 7 give "F7".
std::string pointer(char letter, std::int64_t id) { return letter + std::to_string(id); }

const kvr_gedcom::ExchangeExtras* kept_value(const ExportTables& tables, LinkTargetKind kind,
                                             std::int64_t id) {
  // A target named twice ("person:7" and "person:07") keeps its first row.
  const auto found = tables.kept_extras.of(kind, id);
  // The pointer leads into tables, so it holds while they live and kept_values is unchanged; null
  // means nothing was kept for the target.
  return found.empty() ? nullptr : &tables.kept_values[found.front()];
}

Result<CustomFactTypes> custom_fact_types(kvr_store::Store& store) {
  CustomFactTypes types;
  for (auto& row : KVR_TRY(rows::custom_fact_types(store))) {
    // Of two rows with one tag, the later one wins.
    types.insert_or_assign(std::move(row.tag),
                           CustomFactType{std::move(row.name), std::move(row.fact_class)});
  }
  return types;
}

// People go first because load_couples asks the tables which partners exist; the other loaders
// read nothing an earlier one filled. On a failure the half-filled tables are dropped and the
// error is returned.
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
