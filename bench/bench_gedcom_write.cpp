// Writing the records of a generated tree of 100,000 people (about 50,000 families) as
// GEDCOM 5.5.1 and 7.0; the figure is bytes of written text per second. BM_WriteRealTree
// writes 1,000,000 people shaped like real files (dates of every form, place hierarchies,
// sources, citations, shared and inline notes), BM_WriteGeneratedMillion the records read from
// the generated GEDCOM file of 1,000,000 people, BM_WriteDistinctDates 200,000 people whose
// dates are all distinct. BM_WriteLongNotePeakMemory writes one note of
// 200 MB and reports the process's peak resident memory beyond the data; run it on its own
// (--benchmark_filter) so that nothing else has raised the peak before it.
#include <benchmark/benchmark.h>

#include <string>

#include "generated_gedcom.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_gedcom/writer.hpp"
#include "peak_memory.hpp"

namespace {

using namespace kvr_gedcom;

// The texts are taken by value and moved on, so the temporaries that callers build are not copied
// again.
GFact fact(std::string tag, std::string date, std::string place) {
  GFact f;
  f.tag = std::move(tag);
  f.date = std::move(date);
  f.place = std::move(place);
  return f;
}

// Records name each other by xref, which is the index plus one: persons 0 and 1 are I1 and I2, the
// couple of F1. Give an even number of people: with 5, the last would name F3 as a family of their
// own while only two families are made.
GedcomData generated_tree(std::size_t people) {
  static const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  GedcomData data;
  data.sources.emplace_back().xref = "S1";
  data.sources[0].title = "Parish registers of the county";
  for (std::size_t i = 0; i < people; ++i) {
    // The reference holds only until the next record is added to the vector, which may move them
    // all; nothing is added before the pass ends.
    IndiRecord& p = data.individuals.emplace_back();
    p.xref = "I" + std::to_string(i + 1);
    kvr_core::model::PersonName& name = p.names.emplace_back();
    // 997 and 1009 are both prime, so a pair of given name and surname comes back only after
    // 1,005,973 people. Each person of these trees has a name of their own, while each part
    // repeats often.
    name.given = "Given" + std::to_string(i % 997) + " Middle";
    name.surname = "Surname" + std::to_string(i % 1009);
    p.sex = i % 2 == 0 ? kvr_core::model::Sex::Male : kvr_core::model::Sex::Female;
    // Births fall in 1700 to 1949, and the death below is put 60 years after the birth: person 0
    // has 1700 and 1760.
    const std::string year = std::to_string(1700 + i % 250);
    GFact birth = fact("BIRT", std::to_string(1 + i % 28) + " " + MONTHS[i % 12] + " " + year,
                       "Town" + std::to_string(i % 500) + ", County, Country");
    birth.citations.emplace_back().source = "S1";
    birth.citations[0].page = "Folio " + std::to_string(i % 300);
    p.facts.push_back(std::move(birth));
    p.facts.push_back(fact("DEAT", "ABT " + std::to_string(1760 + i % 250), "City, Country"));
    GFact occupation;
    occupation.tag = "OCCU";
    occupation.value = "Farmer and weaver";
    p.facts.push_back(std::move(occupation));
    p.notes.push_back("Lived at the mill house.\nMoved to the coast in later life.");
    // The flags run parallel to the notes, one for each in the same order, so both vectors must
    // grow together. Every fifth person's note is private.
    p.notes_private.push_back(i % 5 == 0);
    const std::size_t family = i / 2 + 1;
    p.fams.push_back("F" + std::to_string(family));
    if (i >= 2) p.famc.push_back({"F" + std::to_string(i / 4 + 1), std::nullopt});
  }
  for (std::size_t f = 0; f < people / 2; ++f) {
    FamRecord& family = data.families.emplace_back();
    family.xref = "F" + std::to_string(f + 1);
    family.husband = "I" + std::to_string(2 * f + 1);
    family.wife = "I" + std::to_string(2 * f + 2);
    // The second bound stops at the last person, so that no family lists a child without a record;
    // the later families have no children at all.
    for (std::size_t c = 4 * f + 2; c < 4 * f + 6 && c < people; ++c) {
      family.children.push_back("I" + std::to_string(c + 1));
    }
    family.facts.push_back(fact("MARR", "BET 1740 AND 1750", "Church, Town, Country"));
  }
  return data;
}

// Writes `data` in the version of the benchmark's argument, as bytes of text per second.
void write_throughput(benchmark::State& state, const GedcomData& data) {
  WriteOptions options;
  options.source_name = "Kivora";
  options.source_version = "0.4.2";
  // Only the argument 7 selects GEDCOM 7.0. Any other, such as the 551 used below, gives 5.5.1.
  options.gedcom7 = state.range(0) == 7;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write(data, options);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // The length of the last text stands for every pass, which holds because the data and the
  // options do not change between them.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteTree(benchmark::State& state) {
  // Static, so the tree is built once, outside the timed loop, and shared by both versions and by
  // the repeated calls the library makes to settle the number of iterations.
  static const GedcomData data = generated_tree(100'000);
  write_throughput(state, data);
}
BENCHMARK(BM_WriteTree)->Arg(551)->Arg(7)->Unit(benchmark::kMillisecond);

// The dates of real files: exact and partial dates, ranges, periods, approximations, dual
// years, calendars and phrases; a tree repeats them.
const char* const DATES[] = {
    "12 MAR 1843",
    "MAR 1843",
    "1843",
    "ABT 1843",
    "BEF 1850",
    "AFT 1790",
    "BET 1840 AND 1845",
    "FROM 1840 TO 1850",
    "EST 1820",
    "CAL 1822",
    "11 FEB 1731/32",
    "@#DJULIAN@ 3 APR 1700",
    "INT 1843 (about the time of the census)",
    "(in the spring)",
    "4 JUL 1776",
    "1 JAN 1900",
    "Abt. 1850",
    "TO 1901",
};

// The three parts repeat at different lengths, so the whole text comes back only after 126,000
// values. For example, 2001 gives "Parish1, Town601, County21, England".
std::string place(std::size_t i) {
  return "Parish" + std::to_string(i % 2000) + ", Town" + std::to_string(i % 700) + ", County" +
         std::to_string(i % 90) + ", England";
}

GedcomData real_tree(std::size_t people) {
  GedcomData data;
  for (std::size_t s = 0; s < 500; ++s) {
    SourRecord& source = data.sources.emplace_back();
    source.xref = "S" + std::to_string(s + 1);
    source.title = "Parish registers of parish " + std::to_string(s);
    source.author = "Church of England";
    // R1 is the repository added after this loop; the link is only its xref, so the order of
    // adding does not matter.
    source.repository = "R1";
    source.call_number = "PR/" + std::to_string(s);
  }
  RepoRecord& repository = data.repositories.emplace_back();
  repository.xref = "R1";
  repository.name = "County Record Office";
  repository.address = "1 High Street\nCounty Town";
  for (std::size_t n = 0; n < 100; ++n) {
    data.notes.emplace_back("N" + std::to_string(n + 1),
                            "Research notes shared by many people, number " + std::to_string(n) +
                                ".\nThe registers were transcribed in 1950.");
  }
  // Room is made at once, as growing step by step would move the records already built again and
  // again.
  data.individuals.reserve(people);
  for (std::size_t i = 0; i < people; ++i) {
    IndiRecord& p = data.individuals.emplace_back();
    p.xref = "I" + std::to_string(i + 1);
    kvr_core::model::PersonName& name = p.names.emplace_back();
    name.given = "Given" + std::to_string(i % 997) + " Middle";
    name.surname = "Surname" + std::to_string(i % 1009);
    p.sex = i % 2 == 0 ? kvr_core::model::Sex::Male : kvr_core::model::Sex::Female;
    for (const char* tag : {"BIRT", "CHR", "DEAT", "BURI"}) {
      // The letters of the tag serve as offsets, to give a person's facts different dates and
      // places. For person 0, BIRT takes date 66 % 18 = 12 and place 73, CHR date 13 and place 72.
      // BIRT and BURI begin with the same letter and so share their date, but not their place.
      GFact f = fact(tag, DATES[(i + tag[0]) % std::size(DATES)], place(i + tag[1]));
      // Of the four tags only CHR begins with C, so christenings go without a citation and the
      // other three have one each.
      if (tag[0] != 'C') {
        SourceRef& citation = f.citations.emplace_back();
        // Stays within S1 to S500, the sources made above, so each citation finds its record.
        citation.source = "S" + std::to_string(i % 500 + 1);
        citation.page = "Folio " + std::to_string(i % 300);
        citation.quality = 2;
      }
      p.facts.push_back(std::move(f));
    }
    GFact occupation;
    occupation.tag = "OCCU";
    occupation.value = "Agricultural labourer";
    occupation.date = "1851";
    p.facts.push_back(std::move(occupation));
    if (i % 3 == 0) {
      p.notes.push_back("Baptised by the curate.\nWitnesses were his uncle and aunt.");
      p.notes_private.push_back(false);
    }
    // Shared notes are kept as xrefs, N1 to N100, with privacy flags of their own beside them. A
    // person whose index divides by both 3 and 7, such as 21, has an inline note and a shared one.
    if (i % 7 == 0) {
      p.note_refs.push_back("N" + std::to_string(i % 100 + 1));
      p.note_refs_private.push_back(false);
    }
    p.fams.push_back("F" + std::to_string(i / 2 + 1));
    if (i >= 2) p.famc.push_back({"F" + std::to_string(i / 4 + 1), std::nullopt});
  }
  for (std::size_t f = 0; f < people / 2; ++f) {
    FamRecord& family = data.families.emplace_back();
    family.xref = "F" + std::to_string(f + 1);
    family.husband = "I" + std::to_string(2 * f + 1);
    family.wife = "I" + std::to_string(2 * f + 2);
    for (std::size_t c = 4 * f + 2; c < 4 * f + 6 && c < people; ++c) {
      family.children.push_back("I" + std::to_string(c + 1));
    }
    family.facts.push_back(fact("MARR", DATES[f % std::size(DATES)], place(f)));
  }
  return data;
}

void BM_WriteRealTree(benchmark::State& state) {
  static const GedcomData data = real_tree(1'000'000);
  write_throughput(state, data);
}
BENCHMARK(BM_WriteRealTree)->Arg(551)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WriteGeneratedMillion(benchmark::State& state) {
  // The file is generated and read while the static is initialised, so neither counts in the time
  // of writing.
  static const GedcomData data = *read_gedcom(kvr_bench::generated_file(1'000'000), false);
  write_throughput(state, data);
}
BENCHMARK(BM_WriteGeneratedMillion)->Arg(551)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(2);

// Four dated facts a person, each on a day of its own from 1 JAN 1000 on.
GedcomData distinct_dates_tree(std::size_t people) {
  static const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  GedcomData data;
  data.individuals.reserve(people);
  for (std::size_t i = 0; i < people; ++i) {
    IndiRecord& p = data.individuals.emplace_back();
    p.xref = "I" + std::to_string(i + 1);
    p.names.emplace_back().surname = "Surname" + std::to_string(i % 1009);
    for (const char* tag : {"BIRT", "CHR", "DEAT", "BURI"}) {
      // The number of facts so far, 0 to 3, is read before the new one is added, so each person
      // takes four days in a row and the next person goes on from there.
      const std::size_t day = 4 * i + static_cast<std::size_t>(p.facts.size());
      // Months have 28 days here and years 336, so every day number gives a real and different
      // date. Day 0 is 1 JAN 1000, day 335 is 28 DEC 1000 and day 336 is 1 JAN 1001; the last of
      // 200,000 people ends at 12 DEC 3380.
      p.facts.push_back(fact(tag,
                             std::to_string(1 + day % 28) + " " + MONTHS[day / 28 % 12] + " " +
                                 std::to_string(1000 + day / 336),
                             place(i)));
    }
  }
  return data;
}

void BM_WriteDistinctDates(benchmark::State& state) {
  // The dates are all different, so work done for one date text cannot serve another, unlike in
  // the tree above, which repeats 18.
  static const GedcomData data = distinct_dates_tree(200'000);
  write_throughput(state, data);
}
BENCHMARK(BM_WriteDistinctDates)->Arg(551)->Arg(7)->Unit(benchmark::kMillisecond);

double peak_mb() { return kvr_bench::peak_resident_bytes() / 1e6; }

void BM_WriteLongNotePeakMemory(benchmark::State& state) {
  GedcomData data;
  IndiRecord& person = data.individuals.emplace_back();
  person.xref = "I1";
  std::string note;
  note.reserve(200'000'000);
  while (note.size() < 200'000'000) note += "A long transcription of a will, line after line. ";
  person.notes.push_back(Text(note));
  note = std::string();
  // A peak does not fall when memory is freed, so it must be read after the data is built and
  // before the first write.
  const double before = peak_mb();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write(data, WriteOptions{});
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  const double beyond = peak_mb() - before;
  state.counters["beyond_data_MB"] = beyond;
  // Extra bytes for each byte written: 300 MB beyond the data for a text of 200 MB would give 1.5.
  state.counters["per_output"] = beyond * 1e6 / static_cast<double>(bytes);
}
// One pass is enough, as a peak already reached would hide what later passes of the same size use.
BENCHMARK(BM_WriteLongNotePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
