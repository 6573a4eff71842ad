// Read, write and read again every shared GEDCOM file, in both output versions, and check the
// GEDCOM 7.0 output against the rules the writer relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kvr_core/date.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_gedcom/writer.hpp"
#include "kvr_test/testdata.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<GedcomData> read_text(std::string_view text) {
  auto parsed = parse(text, false);
  if (!parsed) return std::nullopt;
  return to_domain(*parsed);
}

std::vector<std::filesystem::path> gedcom_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "gedcom")) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".ged" || ext == ".GED")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

#define KVR_FIELD(a, b, f) \
  if (!((a).f == (b).f)) return std::string(#f)

std::string node_text(const Node& n) {
  Writer w;
  write_node(w, 0, n);
  return w.out;
}

std::string extras_diff(const ExchangeExtras& a, const ExchangeExtras& b) {
  KVR_FIELD(a, b, web_links);
  KVR_FIELD(a, b, record_note);
  KVR_FIELD(a, b, note_private);
  KVR_FIELD(a, b, description_private);
  KVR_FIELD(a, b, citation_guidance);
  KVR_FIELD(a, b, include_comment);
  KVR_FIELD(a, b, template_values);
  if (!(a.unknown == b.unknown)) {
    std::string t = "unknown ";
    for (auto& n : a.unknown) t += node_text(n);
    t += "|||";
    for (auto& n : b.unknown) t += node_text(n);
    return t;
  }
  if (!(a.nested_unknown == b.nested_unknown)) {
    std::string t = "nested_unknown " + std::to_string(a.nested_unknown.size()) + " vs " +
                    std::to_string(b.nested_unknown.size());
    for (const auto& e : a.nested_unknown) {
      if (std::find(b.nested_unknown.begin(), b.nested_unknown.end(), e) == b.nested_unknown.end()) {
        t += " lost " + nlohmann::ordered_json(e).dump();
      }
    }
    for (const auto& e : b.nested_unknown) {
      if (std::find(a.nested_unknown.begin(), a.nested_unknown.end(), e) == a.nested_unknown.end()) {
        t += " gained " + nlohmann::ordered_json(e).dump();
      }
    }
    return t;
  }
  KVR_FIELD(a, b, note_positions);
  KVR_FIELD(a, b, note_ref_positions);
  return a == b ? "" : "other extras";
}

template <typename T>
std::string list_diff(const std::vector<T>& a, const std::vector<T>& b,
                      std::string (*diff)(const T&, const T&)) {
  if (a.size() != b.size()) return "size " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return "[" + std::to_string(i) + "] " + diff(a[i], b[i]);
  }
  return "";
}

std::string node_diff(const Node& a, const Node& b) { return node_text(a) + "|||" + node_text(b); }

std::string media_diff(const GMedia& a, const GMedia& b) {
  KVR_FIELD(a, b, xref);
  if (!(a.files == b.files)) {
    return "files " + a.files[0].format.value_or("-") + " " + b.files[0].format.value_or("-") +
           " " + a.files[0].medium.value_or("-") + " " + b.files[0].medium.value_or("-");
  }
  KVR_FIELD(a, b, description);
  if (!(a.extras.unknown == b.extras.unknown)) {
    std::string t = "unknown ";
    for (auto& n : a.extras.unknown) t += node_text(n);
    t += "|||";
    for (auto& n : b.extras.unknown) t += node_text(n);
    return t;
  }
  return "extras " + extras_diff(a.extras, b.extras);
}

std::string citation_diff(const SourceRef& a, const SourceRef& b) {
  KVR_FIELD(a, b, source);
  KVR_FIELD(a, b, text);
  KVR_FIELD(a, b, page);
  KVR_FIELD(a, b, data_text);
  KVR_FIELD(a, b, quality);
  KVR_FIELD(a, b, note) + " " + a.note.value_or("-") + " | " + b.note.value_or("-");
  KVR_FIELD(a, b, media);
  return "extras " + extras_diff(a.extras, b.extras);
}

std::string fact_diff(const GFact& a, const GFact& b) {
  KVR_FIELD(a, b, tag);
  KVR_FIELD(a, b, value) + " " + a.value.value_or("-") + " | " + b.value.value_or("-");
  KVR_FIELD(a, b, fact_type);
  KVR_FIELD(a, b, date) + " " + a.date.value_or("-") + " | " + b.date.value_or("-");
  KVR_FIELD(a, b, place);
  KVR_FIELD(a, b, notes);
  KVR_FIELD(a, b, notes_private);
  if (!(a.citations == b.citations)) return "citations " + list_diff(a.citations, b.citations, citation_diff);
  KVR_FIELD(a, b, media);
  return "extras " + extras_diff(a.extras, b.extras);
}

std::string person_diff(const IndiRecord& a, const IndiRecord& b) {
  KVR_FIELD(a, b, xref);
  KVR_FIELD(a, b, names);
  KVR_FIELD(a, b, sex);
  if (!(a.facts == b.facts)) return a.xref + " facts " + list_diff(a.facts, b.facts, fact_diff);
  KVR_FIELD(a, b, notes);
  KVR_FIELD(a, b, notes_private);
  KVR_FIELD(a, b, note_refs);
  KVR_FIELD(a, b, note_refs_private);
  KVR_FIELD(a, b, famc);
  KVR_FIELD(a, b, fams);
  KVR_FIELD(a, b, spouse_order);
  KVR_FIELD(a, b, media_files);
  if (!(a.media == b.media)) return "media " + list_diff(a.media, b.media, media_diff);
  KVR_FIELD(a, b, citations);
  KVR_FIELD(a, b, custom_facts);
  return a.xref + " extras " + extras_diff(a.extras, b.extras);
}

std::string any_diff(const auto& a, const auto& b) { return a == b ? "" : "differs"; }

std::string data_diff(const GedcomData& a, const GedcomData& b) {
  if (!(a.header_extensions == b.header_extensions)) return "header_extensions";
  if (!(a.citations == b.citations)) return "citations";
  if (!(a.unknown_records == b.unknown_records)) {
    return "unknown_records " + list_diff(a.unknown_records, b.unknown_records, node_diff);
  }
  if (!(a.media == b.media)) return "media " + list_diff(a.media, b.media, media_diff);
  if (!(a.individuals == b.individuals)) {
    return "individuals " + list_diff(a.individuals, b.individuals, person_diff);
  }
  if (!(a.families == b.families)) {
    for (std::size_t i = 0; i < std::min(a.families.size(), b.families.size()); ++i) {
      const FamRecord &x = a.families[i], &y = b.families[i];
      if (x == y) continue;
      if (!(x.facts == y.facts)) return "families " + x.xref + " facts " + list_diff(x.facts, y.facts, fact_diff);
      if (!(x.citations == y.citations)) return "families " + x.xref + " citations " + list_diff(x.citations, y.citations, citation_diff);
      if (!(x.extras == y.extras)) return "families " + x.xref + " extras " + extras_diff(x.extras, y.extras);
      return "families " + x.xref + std::to_string(x.husband == y.husband) + std::to_string(x.wife == y.wife) +
             std::to_string(x.children == y.children) + std::to_string(x.notes == y.notes) + std::to_string(x.notes_private == y.notes_private) +
             std::to_string(x.media == y.media) + std::to_string(x.citations == y.citations) + std::to_string(x.media_files == y.media_files);
    }
    return "families";
  }
  if (!(a.sources == b.sources)) {
    for (std::size_t i = 0; i < std::min(a.sources.size(), b.sources.size()); ++i) {
      const SourRecord &x = a.sources[i], &y = b.sources[i];
      if (x == y) continue;
      if (!(x.notes == y.notes)) return "sources " + x.xref + " notes";
      if (!(x.media == y.media)) return "sources " + x.xref + " media";
      return "sources " + x.xref + " extras " + extras_diff(x.extras, y.extras);
    }
    return "sources";
  }
  if (!(a.repositories == b.repositories)) return "repositories";
  if (!(a.notes == b.notes)) return "notes";
  return "rest";
}

// What writing changes on purpose, applied to the records first read so that they compare
// with the records read back: dates take their GEDCOM form; the header's schema is the
// writer's own; media objects inside records become media records with pointers, their forms
// those of the version; the file's submitter record is replaced by the writer's; pointers to
// records that are not written are dropped; and the notes of a media object other than its
// description have no line to stand under.
void flatten_levels(Node& node) {
  node.level = 0;
  for (Node& child : node.children) flatten_levels(child);
}

void flatten_levels(NestedUnknown& entry) {
  for (Node& child : entry.children) flatten_levels(child);
  for (NestedUnknown& nested : entry.nested) flatten_levels(nested);
}

// Kept lines are written at the level of the place they are put back in, whatever level they
// were read with, and pointers to records that are not written are dropped with their lines.
// Nested kept lines are placed by their known line, which the writer may write with another
// value (a NAME rebuilt from its parts, a note cut at other places) or in another order (notes
// before note pointers): what must survive is each kept line under a line of its tag.
void canonical(std::vector<NestedUnknown>& entries, const std::unordered_set<std::string>& records) {
  for (NestedUnknown& entry : entries) {
    std::erase_if(entry.children, [&](const Node& n) {
      return n.value && is_pointer(*n.value) && !records.contains(*n.value);
    });
    for (Node& child : entry.children) drop_dangling_pointers(child, records);
    entry.identity.reset();
    entry.occurrence = 0;
    entry.value.reset();
    flatten_levels(entry);
    canonical(entry.nested, records);
  }
  std::sort(entries.begin(), entries.end(), [](const NestedUnknown& a, const NestedUnknown& b) {
    return nlohmann::ordered_json(a).dump() < nlohmann::ordered_json(b).dump();
  });
}

void normalize_kept(ExchangeExtras& extras, const std::unordered_set<std::string>& records) {
  auto dangling = [&](const Node& n) {
    return n.value && is_pointer(*n.value) && !records.contains(*n.value);
  };
  std::erase_if(extras.unknown, dangling);
  for (Node& node : extras.unknown) {
    drop_dangling_pointers(node, records);
    flatten_levels(node);
  }
  std::erase_if(extras.nested_unknown, [&](const NestedUnknown& n) {
    return n.value && is_pointer(*n.value) && !records.contains(*n.value);
  });
  canonical(extras.nested_unknown, records);
  extras.note_positions.clear();
  extras.note_ref_positions.clear();
  extras.identities.clear();
}

template <typename Visit, typename VisitMedia>
void for_each_extras(GedcomData& data, Visit visit, VisitMedia visit_media) {
  auto media = [&](std::vector<GMedia>& list) {
    for (GMedia& m : list) {
      visit(m.extras);
      visit_media(m);
    }
  };
  auto citations = [&](std::vector<SourceRef>& list) {
    for (SourceRef& c : list) {
      visit(c.extras);
      media(c.media);
    }
  };
  auto owner = [&](auto& record) {
    visit(record.extras);
    media(record.media);
    citations(record.citations);
    for (GFact& fact : record.facts) {
      visit(fact.extras);
      media(fact.media);
      citations(fact.citations);
    }
  };
  for (IndiRecord& r : data.individuals) owner(r);
  for (FamRecord& r : data.families) owner(r);
  for (SourRecord& r : data.sources) {
    visit(r.extras);
    media(r.media);
  }
  for (RepoRecord& r : data.repositories) visit(r.extras);
  citations(data.citations);
  media(data.media);
}

void normalize(GedcomData& data, bool gedcom7) {
  // A source has one repository; the lines kept below a second REPO line have none to stand
  // under.
  for (SourRecord& source : data.sources) {
    std::erase_if(source.extras.nested_unknown,
                  [](const NestedUnknown& n) { return n.tag == "REPO" && n.occurrence > 0; });
  }
  auto dates = [](std::vector<GFact>& facts) {
    for (GFact& fact : facts) {
      if (!fact.date) continue;
      const auto value = kvr_core::date::parse_date(*fact.date);
      if (!std::holds_alternative<kvr_core::date::Phrase>(value.kind)) {
        fact.date = value.gedcom_text(kvr_core::date::GEDCOM_MONTHS);
      }
    }
  };
  for (IndiRecord& person : data.individuals) dates(person.facts);
  for (FamRecord& family : data.families) dates(family.facts);
  std::erase_if(data.header_extensions, [](const Node& n) { return n.tag == "SCHMA"; });

  collect_all_media(data);
  for (GMedia& media : data.media) {
    for (GMediaFile& file : media.files) {
      const std::string form = media_form(file, gedcom7);
      file.format = form.empty() ? std::nullopt : std::optional(form);
    }
    if (media.description) {
      std::erase_if(media.extras.nested_unknown,
                    [](const NestedUnknown& n) { return n.tag == "NOTE"; });
    }
  }

  for (std::size_t i = data.unknown_records.size(); i-- > 0;) {
    if (data.unknown_records[i].tag != "SUBM") continue;
    data.unknown_records.erase(data.unknown_records.begin() + static_cast<std::ptrdiff_t>(i));
    data.unknown_record_tags.erase(data.unknown_record_tags.begin() +
                                   static_cast<std::ptrdiff_t>(i));
  }
  std::unordered_set<std::string> records;
  auto add = [&](const std::string& xref) { records.insert("@" + xref + "@"); };
  for (const auto& r : data.individuals) add(r.xref);
  for (const auto& r : data.families) add(r.xref);
  for (const auto& r : data.sources) add(r.xref);
  for (const auto& r : data.repositories) add(r.xref);
  for (const auto& [xref, text] : data.notes) add(xref);
  for (const auto& m : data.media) add(m.xref.value_or(""));
  for (const Node& r : data.unknown_records) records.insert(r.xref.value_or(""));
  for (Node& r : data.unknown_records) {
    drop_dangling_pointers(r, records);
    flatten_levels(r);
  }
  for (Node& n : data.header_extensions) flatten_levels(n);
  // A media object left as a pointer reads back with the description flag of every object.
  for_each_extras(
      data, [&](ExchangeExtras& extras) { normalize_kept(extras, records); },
      [](GMedia& m) { m.extras.description_private = false; });
  auto dangling = [&](const std::string& xref) { return !records.contains("@" + xref + "@"); };
  auto drop_media = [&](std::vector<GMedia>& list) {
    std::erase_if(list, [&](const GMedia& m) { return m.xref && dangling(*m.xref); });
  };
  auto drop_citations = [&](std::vector<SourceRef>& list) {
    std::erase_if(list, [&](const SourceRef& c) { return c.source && dangling(*c.source); });
    for (SourceRef& c : list) drop_media(c.media);
  };
  auto owner = [&](auto& record) {
    record.media_files.clear();
    drop_media(record.media);
    drop_citations(record.citations);
    for (GFact& fact : record.facts) {
      drop_media(fact.media);
      drop_citations(fact.citations);
    }
  };
  for (FamRecord& family : data.families) {
    owner(family);
    if (family.husband && dangling(*family.husband)) family.husband.reset();
    if (family.wife && dangling(*family.wife)) family.wife.reset();
    std::erase_if(family.children, dangling);
  }
  if (!gedcom7) {
    // GEDCOM 5.5.1 has no MEDI line: the medium goes on a TYPE line, without what stood below.
    for (GMedia& media : data.media) {
      for (NestedUnknown& file : media.extras.nested_unknown) {
        for (NestedUnknown& form : file.nested) {
          std::erase_if(form.nested, [](const NestedUnknown& n) { return n.tag == "MEDI"; });
        }
        std::erase_if(file.nested, [](const NestedUnknown& n) {
          return n.children.empty() && n.nested.empty();
        });
      }
      std::erase_if(media.extras.nested_unknown, [](const NestedUnknown& n) {
        return n.children.empty() && n.nested.empty();
      });
    }
  }
  for (IndiRecord& person : data.individuals) {
    owner(person);
    for (auto& name : person.names) name.id.reset();
    std::erase_if(person.famc, [&](const FamcLink& l) {
      return !l.family.empty() && !records.contains("@" + l.family + "@");
    });
    for (std::size_t i = person.fams.size(); i-- > 0;) {
      if (person.fams[i].empty() || records.contains("@" + person.fams[i] + "@")) continue;
      person.fams.erase(person.fams.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < person.spouse_order.size()) {
        person.spouse_order.erase(person.spouse_order.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

// The import gives the NAME and NOTE lines of kept nested lines the tree rows they belong to,
// and the export hands the writer those rows in line order; the line positions stand in for
// the rows here.
void give_identities(GedcomData& data) {
  auto mark = [](ExchangeExtras& extras) {
    for (NestedUnknown& entry : extras.nested_unknown) {
      if (entry.tag == "NAME" || entry.tag == "NOTE") {
        entry.identity = static_cast<std::int64_t>(entry.occurrence);
      }
    }
    auto& notes = extras.identities["NOTE"];
    for (std::size_t at : extras.note_positions) notes.push_back(static_cast<std::int64_t>(at));
    for (std::size_t at : extras.note_ref_positions) notes.push_back(static_cast<std::int64_t>(at));
  };
  for (IndiRecord& person : data.individuals) {
    for (std::size_t i = 0; i < person.names.size(); ++i) {
      person.names[i].id = static_cast<std::int64_t>(i);
    }
    mark(person.extras);
  }
  for (FamRecord& family : data.families) mark(family.extras);
}

TEST(WriterRoundTrip, EveryFileReadsBackAsTheSameRecords) {
  KVR_REQUIRE_TESTDATA(dir);
  const auto files = gedcom_files(dir);
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    auto text = decode(read_bytes(path));
    ASSERT_TRUE(text) << path;
    const auto read = read_text(*text);
    ASSERT_TRUE(read) << path;
    for (bool gedcom7 : {false, true}) {
      auto first = read;
      normalize(*first, gedcom7);
      const WriteOptions options = testing_support::options(gedcom7);
      GedcomData exported = *read;
      give_identities(exported);
      const std::string written = write(exported, options);
      auto again = read_text(written);
      ASSERT_TRUE(again) << path << (gedcom7 ? " 7.0" : " 5.5.1");
      normalize(*again, gedcom7);
      if (!(*again == *first)) {
        ADD_FAILURE() << path << (gedcom7 ? " 7.0: " : " 5.5.1: ")
                      << data_diff(*first, *again);
      }
    }
  }
}

}  // namespace
}  // namespace kvr_gedcom
