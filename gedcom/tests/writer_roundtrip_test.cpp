// Read, write and read again every shared GEDCOM file, in both output versions, and check the
// GEDCOM 7.0 output against the rules the writer relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "date_grammar.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_test/testdata.hpp"
#include "writer_steps.hpp"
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
  auto data = to_domain(*parsed);
  if (!data) return std::nullopt;
  return std::move(*data);
}

// Files of "gedcom-extra" that do not come back whole yet: a record identifier holding a
// blank ("@NoTe ref@"), identifiers that GEDCOM 7.0 does not allow ("@f2@"), and kept lines
// below the media file of a media object described inside a citation.
bool known_to_differ(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name == "xref-case.ged" || name == "structural-edge-cases.ged" ||
         name == "vendor-customtags-torture.ged";
}

// The shared files, and those of "gedcom-extra" but its malformed ones.
std::vector<std::filesystem::path> gedcom_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"gedcom", "gedcom-extra"}) {
    if (!std::filesystem::is_directory(dir / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".ged" || ext == ".GED") &&
          entry.path().parent_path().filename() != "malformed" && !known_to_differ(entry.path())) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string xref_text(const Text& xref) { return xref.str(); }
std::string xref_text(const OptionalText& xref) { return xref.value_or("-"); }

// Where two readings differ: the first list that does, and the record in it.
template <typename T>
std::string first_difference(std::string_view name, const std::vector<T>& a,
                             const std::vector<T>& b) {
  if (a == b) return "";
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string at = std::string(name) + "[" + std::to_string(i) + "]";
  if constexpr (requires { a[i].xref; }) {
    if (i < a.size()) at += " " + xref_text(a[i].xref);
  }
  return at;
}

std::string data_difference(const GedcomData& a, const GedcomData& b) {
  for (const std::string& at :
       {first_difference("header_extensions", a.header_extensions, b.header_extensions),
        first_difference("citations", a.citations, b.citations),
        first_difference("unknown_records", a.unknown_records, b.unknown_records),
        first_difference("media", a.media, b.media),
        first_difference("individuals", a.individuals, b.individuals),
        first_difference("families", a.families, b.families),
        first_difference("sources", a.sources, b.sources),
        first_difference("repositories", a.repositories, b.repositories),
        first_difference("notes", a.notes, b.notes),
        first_difference("note_lines", a.note_lines, b.note_lines)}) {
    if (!at.empty()) return at;
  }
  return "other lists";
}

// Kept lines are written at the level of the place they are put back in, whatever level they
// were read with; GEDCOM 7.0 joins their CONC lines with the line they continue.
void join_conc(Node& node) {
  std::vector<Node> kept;
  std::optional<std::size_t> last;  // the CONT line being continued, else the node itself
  for (Node& child : node.children) {
    if (child.tag == "CONC") {
      auto& value = last ? kept[*last].value : node.value;
      std::string joined = value.value_or("") + child.value.value_or("");
      value = joined.empty() ? std::nullopt : std::optional(joined);
      continue;
    }
    kept.push_back(std::move(child));
    if (kept.back().tag == "CONT") last = kept.size() - 1;
  }
  node.children = std::move(kept);
}

// A shared note's text put in place of its pointer holds line breaks; written, they become
// CONT lines, which is how the line reads back.
void split_line_breaks(Node& node) {
  if (!node.value || node.value->find('\n') == std::string::npos) return;
  std::vector<Node> lines;
  const std::string text = *node.value;
  std::size_t start = text.find('\n');
  node.value = text.substr(0, start);
  if (node.value->empty()) node.value.reset();
  while (start != std::string::npos) {
    const std::size_t end = text.find('\n', start + 1);
    std::string piece = text.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    lines.push_back(Node{.level = 0,
                         .xref = {},
                         .tag = "CONT",
                         .value = piece.empty() ? std::nullopt : std::optional(piece),
                         .children = {}});
    start = end;
  }
  node.children.insert(node.children.begin(), lines.begin(), lines.end());
}

void flatten_levels(Node& node, bool join) {
  node.level = 0;
  split_line_breaks(node);
  if (join) join_conc(node);
  for (Node& child : node.children) flatten_levels(child, join);
}

void flatten_levels(NestedUnknown& entry, bool join) {
  for (Node& child : entry.children) flatten_levels(child, join);
  for (NestedUnknown& nested : entry.nested) flatten_levels(nested, join);
}

// Kept lines are written at the level of the place they are put back in, whatever level they
// were read with, and pointers to records that are not written are dropped with their lines.
// Nested kept lines are placed by their known line, which the writer may write with another
// value (a NAME rebuilt from its parts, a note cut at other places) or in another order (notes
// before note pointers): what must survive is each kept line under a line of its tag.
void canonical(std::vector<NestedUnknown>& entries, const std::unordered_set<std::string>& records,
               bool join) {
  for (NestedUnknown& entry : entries) {
    std::erase_if(entry.children, [&](const Node& n) {
      return n.value && is_pointer(*n.value) && !records.contains(*n.value);
    });
    for (Node& child : entry.children) drop_dangling_pointers(child, records);
    entry.identity.reset();
    entry.occurrence = 0;
    entry.value.reset();
    // A media file's medium is MEDI in 7.0 and TYPE in 5.5.1.
    if (entry.tag == "MEDI") entry.tag = "TYPE";
    flatten_levels(entry, join);
    canonical(entry.nested, records, join);
  }
  auto text = [](const NestedUnknown& entry) {
    std::string out;
    entry.to_json(out);
    return out;
  };
  std::sort(entries.begin(), entries.end(),
            [&](const NestedUnknown& a, const NestedUnknown& b) { return text(a) < text(b); });
}

void normalize_kept(ExchangeExtras& extras, const std::unordered_set<std::string>& records,
                    bool join) {
  auto dangling = [&](Node& n) {
    return !unpoint_void_link(n, records) && n.value && is_pointer(*n.value) &&
           !records.contains(*n.value);
  };
  std::erase_if(extras.unknown, dangling);
  for (Node& node : extras.unknown) {
    drop_dangling_pointers(node, records);
    flatten_levels(node, join);
  }
  std::erase_if(extras.nested_unknown, [&](const NestedUnknown& n) {
    return n.value && is_pointer(*n.value) && !records.contains(*n.value);
  });
  canonical(extras.nested_unknown, records, join);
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
  // 7.0 writes a source described in place as a source record of its own.
  if (gedcom7) make_source_records(data);
  // A source has one repository; the lines kept below a second REPO line have none to stand
  // under.
  for (SourRecord& source : data.sources) {
    std::erase_if(source.extras->nested_unknown,
                  [](const NestedUnknown& n) { return n.tag == "REPO" && n.occurrence > 0; });
  }
  // A date read from every word comes back in its normalised form; any other text as it was
  // or, in 5.5.1, as the phrase "(text)" or the phrase of an interpreted date.
  auto dates = [](std::vector<GFact>& facts) {
    for (GFact& fact : facts) {
      if (!fact.date) continue;
      const auto reading = kvr_core::date::read_date(*fact.date);
      const auto& phrase = reading.value.phrase;
      if (reading.value.modifier == kvr_core::date::DateModifier::Interpreted && phrase &&
          !kvr_core::date::read_date(*phrase).every_word &&
          kvr_core::date::parse_date(*phrase).sort_keys().first) {
        fact.date = *phrase;
        continue;
      }
      if (reading.every_word) {
        const std::string text = reading.value.gedcom_text(kvr_core::date::GEDCOM_MONTHS);
        if (kvr_core::date::parse_date(text).sort_keys() == reading.value.sort_keys()) {
          fact.date = text;
          continue;
        }
      }
      std::string_view text = kvr_core::unicode::trim(*fact.date);
      if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = text.substr(1, text.size() - 2);
      }
      fact.date = text;
    }
  };
  for (IndiRecord& person : data.individuals) {
    dates(person.facts);
    // 7.0 writes the pedigrees of its enumeration in capitals.
    if (!gedcom7) continue;
    for (FamcLink& link : person.famc) {
      if (!link.pedi) continue;
      const std::string upper = kvr_core::unicode::to_upper(kvr_core::unicode::trim(*link.pedi));
      if (upper == "BIRTH" || upper == "ADOPTED" || upper == "FOSTER" || upper == "SEALING") {
        link.pedi = upper;
      }
    }
  }
  for (FamRecord& family : data.families) dates(family.facts);
  std::erase_if(data.header_extensions, [](const Node& n) { return n.tag == "SCHMA"; });

  collect_all_media(data);
  for (GMedia& media : data.media) {
    for (GMediaFile& file : media.files) {
      const std::string form = media_form(file, gedcom7);
      file.format = form.empty() ? std::nullopt : std::optional(form);
    }
    if (media.description) {
      std::erase_if(media.extras->nested_unknown,
                    [](const NestedUnknown& n) { return n.tag == "NOTE"; });
    }
    // The older layout's FORM beside the FILE lines gives way to each file's own.
    if (!media.files.empty()) {
      std::erase_if(media.extras->unknown, [](const Node& n) { return n.tag == "FORM"; });
    }
  }

  for (std::size_t i = data.unknown_records.size(); i-- > 0;) {
    if (data.unknown_records[i].tag != "SUBM") continue;
    data.unknown_records.erase(data.unknown_records.begin() + static_cast<std::ptrdiff_t>(i));
    data.unknown_record_tags.erase(data.unknown_record_tags.begin() +
                                   static_cast<std::ptrdiff_t>(i));
  }
  std::unordered_set<std::string> records;
  auto add = [&](std::string_view xref) { records.insert(fmt::format("@{}@", xref)); };
  for (const auto& r : data.individuals) add(r.xref);
  for (const auto& r : data.families) add(r.xref);
  for (const auto& r : data.sources) add(r.xref);
  for (const auto& r : data.repositories) add(r.xref);
  for (const auto& [xref, text] : data.notes) add(xref);
  for (const auto& m : data.media) add(m.xref.value_or(""));
  for (const Node& r : data.unknown_records) records.insert(r.xref.value_or(""));
  for (Node& r : data.unknown_records) {
    drop_dangling_pointers(r, records);
    flatten_levels(r, gedcom7);
  }
  for (Node& n : data.header_extensions) flatten_levels(n, gedcom7);
  // A repository that is no record of the file is a pointer to nothing, which is dropped.
  for (SourRecord& source : data.sources) {
    if (source.repository && !records.contains("@" + source.repository->str() + "@")) {
      source.repository.reset();
      source.call_number.reset();
    }
  }
  for (std::vector<Node>& lines : data.note_lines) {
    for (Node& n : lines) {
      drop_dangling_pointers(n, records);
      flatten_levels(n, gedcom7);
    }
  }
  // A media object left as a pointer reads back with the description flag of every object.
  for_each_extras(
      data, [&](ExchangeExtras& extras) { normalize_kept(extras, records, gedcom7); },
      [](GMedia& m) { m.extras->description_private = false; });
  auto dangling = [&](std::string_view xref) {
    return !records.contains(fmt::format("@{}@", xref));
  };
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
      for (NestedUnknown& file : media.extras->nested_unknown) {
        for (NestedUnknown& form : file.nested) {
          std::erase_if(form.nested, [](const NestedUnknown& n) { return n.tag == "MEDI"; });
        }
        std::erase_if(file.nested, [](const NestedUnknown& n) {
          return n.children.empty() && n.nested.empty();
        });
      }
      std::erase_if(media.extras->nested_unknown,
                    [](const NestedUnknown& n) { return n.children.empty() && n.nested.empty(); });
    }
  }
  for (IndiRecord& person : data.individuals) {
    owner(person);
    for (auto& name : person.names) name.id.reset();
    erase_if(person.famc, [&](const FamcLink& l) {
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
                      << data_difference(*first, *again);
      }
    }
  }
}

// The date texts a tree may hold: what real files wrote, every form the date reader knows, and
// the calendar and double-dated dates of the shared files.
std::vector<std::string> date_texts(const std::filesystem::path& dir) {
  std::vector<std::string> texts = {"@#DFRENCH R@ 2 PLUV 1",
                                    "@#DHEBREW@ 2 TVT 5758",
                                    "abt. 412 BC (or abt. 221 BC)",
                                    "1076 or 1088",
                                    "7 Feb 1425-1426",
                                    "Spring 1850",
                                    "CLEARED 11/88",
                                    "21 NOV 1952 IF",
                                    "1380/1381",
                                    "",
                                    "4 Dec 2020",
                                    "Dec 1920",
                                    "1870",
                                    "Dec 5",
                                    "5",
                                    "12 1920",
                                    "12 Dec 1920 1930",
                                    "abt. 1900",
                                    "c. 1900",
                                    "Circa 1900",
                                    "ABT EST 1900",
                                    "bef 1900",
                                    "after: 1900",
                                    "by 1900",
                                    "between 1900 and 1910",
                                    "1900-1910",
                                    "1900–1910",
                                    "btw 1900 – 1910",
                                    "BET 1900",
                                    "from 1900 to 1910",
                                    "range 1900 to 1910",
                                    "from 1900",
                                    "to 1910",
                                    "INT 1900 (from the census)",
                                    "(unknown)",
                                    "sometime in spring",
                                    "1850?",
                                    "44 BC",
                                    "44BC",
                                    "1900 AD",
                                    "-0044-03-15",
                                    "4/12/20",
                                    "4.12.1920",
                                    "13/13/20",
                                    "1 JAN 1700/01",
                                    "1750/51",
                                    "@#DJULIAN@ 1 JAN 1700",
                                    "@#DHEBREW@ 1 TSH 5700",
                                    "1900-13-01",
                                    "@#DJULIAN@ 1700",
                                    "@#DJULIAN@ MAR 1700",
                                    "JULIAN 1 JAN 1700",
                                    "HEBREW 29 ELL 5784",
                                    "ABT FRENCH_R 1 VEND 1",
                                    "15 MAR 44 BCE"};
  for (const char* name : {"calendar-dates.ged", "date-dual-years.ged"}) {
    const auto text = decode(read_bytes(dir / "gedcom-extra" / "edge" / name));
    const auto read = text ? read_text(*text) : std::nullopt;
    EXPECT_TRUE(read) << name;
    if (!read) continue;
    for (const IndiRecord& person : read->individuals) {
      for (const GFact& fact : person.facts) {
        if (fact.date) texts.push_back(fact.date->str());
      }
    }
  }
  return texts;
}

// Written and read again, a date is its text, its normalised form or, in 5.5.1, its text as the
// phrase "(text)" or as the phrase of an interpreted date; but for that phrase it keeps its sort
// keys, an interpreted date (which cannot say a day without its month) at least its year.
TEST(WriterRoundTrip, DatesReadBackAsTheSameDate) {
  namespace date = kvr_core::date;
  KVR_REQUIRE_TESTDATA(dir);
  const auto texts = date_texts(dir);
  ASSERT_GT(texts.size(), 80u);
  for (const std::string& text : texts) {
    GedcomData data;
    IndiRecord& person = data.individuals.emplace_back();
    person.xref = "I1";
    person.facts.emplace_back().tag = "BIRT";
    person.facts.back().date = text;
    const date::DateValue value = date::parse_date(text);
    const std::string trimmed(kvr_core::unicode::trim(text));
    for (bool gedcom7 : {false, true}) {
      const auto again = read_text(write(data, testing_support::options(gedcom7)));
      ASSERT_TRUE(again) << text;
      const auto& stored = again->individuals.at(0).facts.at(0).date;
      const std::string back = stored ? stored->str() : std::string();
      const std::optional<std::string> normalized =
          gedcom7 ? value.gedcom7_text() : value.gedcom_text(date::GEDCOM_MONTHS);
      const bool phrase = !gedcom7 && back == "(" + trimmed + ")";
      const date::DateValue read_back = date::parse_date(back);
      const bool interpreted = !gedcom7 && back.starts_with("INT ") && read_back.phrase == trimmed;
      EXPECT_TRUE(back == trimmed || back == normalized || phrase || interpreted ||
                  (gedcom7 && read_back == value))
          << text << (gedcom7 ? " in 7.0 came back as " : " in 5.5.1 came back as ") << back;
      if (interpreted) {
        auto year = [](const date::SortKeys& keys) { return keys.first.value_or("").substr(0, 9); };
        EXPECT_EQ(year(read_back.sort_keys()), year(value.sort_keys())) << text;
        EXPECT_NE(year(value.sort_keys()), "") << text;
      } else if (!phrase) {
        EXPECT_EQ(date::parse_date(back).sort_keys(), value.sort_keys()) << text;
      }
    }
  }
}

bool is_tag_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool is_tag(std::string_view tag) {
  return !tag.empty() && ((tag[0] >= 'A' && tag[0] <= 'Z') || tag[0] == '_') &&
         std::all_of(tag.begin(), tag.end(), is_tag_char);
}

bool is_xref(std::string_view xref) {
  return xref.size() > 2 && xref.front() == '@' && xref.back() == '@' &&
         std::all_of(xref.begin() + 1, xref.end() - 1, is_tag_char) && xref != "@VOID@";
}

// A value of 7.0's grammar for the lines whose values it fixes: a date (or none, when the
// PHRASE says it), a sex and a pedigree of its enumerations, and a source as a pointer only (the
// header's SOUR names the program).
std::optional<std::string> value_problem(std::string_view tag, std::string_view value,
                                         bool in_header) {
  auto one_of = [value](std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  bool ok = true;
  if (tag == "DATE" && !in_header) ok = value.empty() || detail::is_gedcom7_date(value);
  if (tag == "SEX") ok = one_of({"M", "F", "U", "X"});
  if (tag == "PEDI") ok = one_of({"BIRTH", "ADOPTED", "FOSTER", "SEALING", "OTHER"});
  if (tag == "SOUR" && !in_header) ok = is_pointer(value);
  if (ok) return std::nullopt;
  return fmt::format("{} {}", tag, value);
}

// The problems of a GEDCOM 7.0 text against the rules the writer relies on: the line grammar
// (levels without leading zeros that rise by one at most, cross-references and tags of
// capitals, digits and "_"), the header, one trailer, cross-references defined once and every
// pointer leading to a record, values beginning with "@" only as pointers or escaped,
// continuation only by CONT lines without sub-lines, and every extension tag declared.
std::vector<std::string> gedcom7_problems(const std::string& text) {
  std::vector<std::string> problems;
  auto fail = [&](std::size_t n, std::string what) {
    problems.push_back("line " + std::to_string(n) + ": " + what);
  };
  if (text.find('\r') != std::string::npos) problems.push_back("carriage return");
  if (!text.ends_with("\n0 TRLR\n")) problems.push_back("no trailer at the end");
  const auto lines = testing_support::split_lines(text);
  std::unordered_set<std::string> defined, declared, used_extensions;
  std::vector<std::pair<std::size_t, std::string>> pointers;
  std::vector<std::uint64_t> levels;
  std::uint64_t previous = 0;
  bool in_header = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t n = i + 1;
    const auto parts = parse_line(lines[i], true);
    if (!parts) {
      fail(n, "not a line: " + lines[i]);
      continue;
    }
    const std::string level_text = lines[i].substr(0, lines[i].find(' '));
    if (level_text.size() > 1 && level_text[0] == '0') fail(n, "leading zero");
    if (i == 0 ? parts->level != 0 : parts->level > previous + 1) fail(n, "level jump");
    previous = parts->level;
    if (!is_tag(parts->tag)) fail(n, "tag " + parts->tag);
    if (parts->tag.starts_with('_')) used_extensions.insert(parts->tag);
    if (parts->xref) {
      if (parts->level != 0 || !is_xref(*parts->xref)) fail(n, "xref " + *parts->xref);
      if (!defined.insert(*parts->xref).second) fail(n, "defined twice " + *parts->xref);
    }
    if (parts->tag == "CONC") fail(n, "CONC in GEDCOM 7.0");
    if (parts->tag == "CONT" && i + 1 < lines.size() &&
        parse_line(lines[i + 1], true)->level > parts->level) {
      fail(n, "CONT with sub-lines");
    }
    if (parts->tag == "CHAR") fail(n, "CHAR in GEDCOM 7.0");
    if (parts->level == 2 && i > 0 && lines[i - 1] == "1 SCHMA") declared.clear();
    if (parts->tag == "TAG" && parts->value) {
      declared.insert(parts->value->substr(0, parts->value->find(' ')));
    }
    const std::string& value = parts->value.value_or("");
    if (parts->level == 0) in_header = parts->tag == "HEAD";
    if (parts->level > 0) {
      if (auto bad = value_problem(parts->tag, value, in_header)) fail(n, *bad);
    }
    if (value.starts_with('@')) {
      if (is_pointer(value)) {
        if (value != "@VOID@") pointers.emplace_back(n, value);
      } else if (!value.starts_with("@@") && !(parts->tag == "DATE" && value.starts_with("@#D"))) {
        fail(n, "unescaped @ " + value);
      }
    }
  }
  if (lines.size() < 4 || lines[0] != "0 HEAD" || lines[4] != "1 GEDC" ||
      lines[5] != "2 VERS 7.0") {
    problems.push_back("header");
  }
  if (std::count(lines.begin(), lines.end(), "0 TRLR") != 1) problems.push_back("trailers");
  for (const auto& [n, pointer] : pointers) {
    if (!defined.contains(pointer)) fail(n, "pointer to no record " + pointer);
  }
  for (const std::string& tag : used_extensions) {
    if (tag.starts_with("_KVR_") && !declared.contains(tag))
      problems.push_back("undeclared " + tag);
  }
  return problems;
}

// The lines read but not understood, which are written back as read, whatever they hold.
void drop_kept_lines(GedcomData& data) {
  for_each_extras(
      data,
      [](ExchangeExtras& extras) {
        extras.unknown.clear();
        extras.nested_unknown.clear();
      },
      [](GMedia&) {});
  data.unknown_records.clear();
  data.unknown_record_tags.clear();
  data.header_extensions.clear();
  data.note_lines.clear();
}

TEST(WriterRoundTrip, Gedcom7OutputKeepsTheRules) {
  KVR_REQUIRE_TESTDATA(dir);
  for (const auto& path : gedcom_files(dir)) {
    auto read = read_text(*decode(read_bytes(path)));
    ASSERT_TRUE(read) << path;
    drop_kept_lines(*read);
    const auto problems = gedcom7_problems(write(*read, testing_support::options(true)));
    EXPECT_TRUE(problems.empty()) << path << ": " << problems.size() << " problems, first "
                                  << (problems.empty() ? "" : problems.front());
  }
}

// The parser's view of a text, written anew with note pointers linked and dangling pointers
// dropped: the final pass's result must already be that view.
std::string read_back_and_rewritten(const std::string& text, bool gedcom7) {
  auto parsed = parse(text, true);
  if (!parsed) return "does not parse";
  SharedNoteLinks notes;
  // GEDCOM 7.0's pointer to nothing leads nowhere on purpose.
  std::unordered_set<std::string> xrefs;
  if (gedcom7) xrefs.insert("@VOID@");
  for (const Node& record : parsed->records) {
    if (record.xref) xrefs.insert(*record.xref);
    if ((record.tag == "NOTE" || record.tag == "SNOTE") && record.xref && record.text_value()) {
      notes.emplace(*record.text_value(), *record.xref);
    }
  }
  Writer w{.out = {}, .gedcom7 = gedcom7};
  drop_dangling_pointers(parsed->header, xrefs);
  write_node(w, 0, parsed->header);
  for (Node& record : parsed->records) {
    if (record.tag != "NOTE" && record.tag != "SNOTE") link_shared_notes(record, notes, gedcom7);
    drop_dangling_pointers(record, xrefs);
    write_node(w, 0, record);
  }
  write_line(w, 0, "TRLR");
  return w.out;
}

TEST(WriterRoundTrip, OutputIsTheParsersViewOfIt) {
  KVR_REQUIRE_TESTDATA(dir);
  for (const auto& path : gedcom_files(dir)) {
    const auto read = read_text(*decode(read_bytes(path)));
    ASSERT_TRUE(read) << path;
    for (bool gedcom7 : {false, true}) {
      const std::string text = write(*read, testing_support::options(gedcom7));
      EXPECT_EQ(read_back_and_rewritten(text, gedcom7), text) << path << " " << gedcom7;
    }
  }
}

// A tree that holds every kind of value that could break a line or pass for a pointer.
TEST(WriterRoundTrip, Gedcom7OutputOfHostileValuesKeepsTheRules) {
  GedcomData data;
  IndiRecord& p = data.individuals.emplace_back();
  p.xref = "I1";
  p.names.emplace_back().given = "@A@\nB";
  GFact& f = p.facts.emplace_back();
  f.tag = "OCCU";
  f.value = "@home@\r\n@I1@\rend";
  f.date = "@x@\nline";
  f.notes = {"@N1@"};
  p.famc.push_back({"F\n1", "birth\nfoster"});
  p.famc.push_back({"F1", "@adopted@"});
  data.families.emplace_back().xref = "F1";
  GMedia& m = data.media.emplace_back();
  m.xref = "M1";
  m.files.push_back({"a.jpg", "@image/x@", "@home@", std::nullopt});
  p.notes = {"line\n@I1@\n"};
  data.notes.emplace_back("N1", "@I1@");
  const std::string text = write(data, testing_support::options(true));
  const auto problems = gedcom7_problems(text);
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first "
                                << (problems.empty() ? "" : problems.front()) << "\n"
                                << text;
  const auto again = read_text(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->individuals[0].facts[0].value, "@home@\n@I1@\nend");
  EXPECT_EQ(again->individuals[0].facts[0].notes, std::vector<Text>{"@N1@"});
  EXPECT_EQ(again->individuals[0].notes, std::vector<Text>{"line\n@I1@\n"});
  EXPECT_EQ(again->notes[0].second, "@I1@");
  EXPECT_EQ(again->individuals[0].famc.back().pedi, "@adopted@");
  EXPECT_EQ(again->media[0].files[0].medium, "@home@");
  EXPECT_EQ(again->media[0].files[0].format, "@image/x@");
}

}  // namespace
}  // namespace kvr_gedcom
