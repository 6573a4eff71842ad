// Writing the records of a generated tree of 100,000 people (about 50,000 families) as
// GEDCOM 5.5.1 and 7.0; the figure is bytes of written text per second.
#include <benchmark/benchmark.h>

#include <string>

#include "kvr_gedcom/writer.hpp"

namespace {

using namespace kvr_gedcom;

GFact fact(std::string tag, std::string date, std::string place) {
  GFact f;
  f.tag = std::move(tag);
  f.date = std::move(date);
  f.place = std::move(place);
  return f;
}

GedcomData generated_tree(std::size_t people) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  GedcomData data;
  data.sources.emplace_back().xref = "S1";
  data.sources[0].title = "Parish registers of the county";
  for (std::size_t i = 0; i < people; ++i) {
    IndiRecord& p = data.individuals.emplace_back();
    p.xref = "I" + std::to_string(i + 1);
    kvr_core::model::PersonName& name = p.names.emplace_back();
    name.given = "Given" + std::to_string(i % 997) + " Middle";
    name.surname = "Surname" + std::to_string(i % 1009);
    p.sex = i % 2 == 0 ? kvr_core::model::Sex::Male : kvr_core::model::Sex::Female;
    const std::string year = std::to_string(1700 + i % 250);
    GFact birth = fact("BIRT", std::to_string(1 + i % 28) + " " + kMonths[i % 12] + " " + year,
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
    for (std::size_t c = 4 * f + 2; c < 4 * f + 6 && c < people; ++c) {
      family.children.push_back("I" + std::to_string(c + 1));
    }
    family.facts.push_back(fact("MARR", "BET 1740 AND 1750", "Church, Town, Country"));
  }
  return data;
}

void BM_WriteTree(benchmark::State& state) {
  static const GedcomData data = generated_tree(100'000);
  WriteOptions options;
  options.source_name = "Kivora";
  options.source_version = "0.4.2";
  options.gedcom7 = state.range(0) == 7;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write(data, options);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteTree)->Arg(551)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace
