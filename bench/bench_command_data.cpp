// The JSON text of command replies, written straight into the reply: the `get_person` reply of
// a person with 100 facts, 30 relatives and 20 notes, a page of 500 person summaries, and a
// filter evaluation of 100,000 people; and reading back a stored list of 100 smart filters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/filters/filters.hpp"

namespace {

namespace model = kvr_core::model;

model::PersonSummary summary(std::int64_t id) {
  // The year keeps four digits for any id from 0 up: id 0 gives 1810, id 89 gives 1899, id 90
  // starts again at 1810. The name holds a letter outside ASCII, so the writer meets multi-byte
  // UTF-8.
  return {id, "Person " + std::to_string(id) + " Lindqvist-Åberg", model::Sex::Female,
          "12 MAR 18" + std::to_string(10 + id % 90), std::nullopt};
}

kvr_store::PersonDetail detail() {
  kvr_store::PersonDetail person;
  person.id = 1;
  person.guid = "7d0c1f2e-6b1a-4c53-9a47-0f3b9c8e2d11";
  person.names = {model::PersonName::simple("Anna Maria", "Lindqvist"),
                  model::PersonName::simple("Annie", "Berg")};
  // Even rounds make an occupation and odd ones a residence, 50 of each, dated from ABT 1850 to
  // ABT 1949.
  for (std::int64_t i = 0; i < 100; ++i) {
    model::Fact fact;
    fact.id = 100 + i;
    fact.owner = {model::LinkTargetKind::Person, 1};
    fact.tag = i % 2 ? "RESI" : "OCCU";
    fact.name = i % 2 ? "Residence" : "Occupation";
    fact.date_raw = "ABT " + std::to_string(1850 + i);
    // Parsed from the text set just above, so the raw and the parsed date agree; the dereference
    // relies on that assignment coming first.
    fact.date = kvr_core::date::parse_date(*fact.date_raw);
    fact.place_id = i;
    fact.place = "Uppsala, Uppsala län, Sweden";
    // The quotation marks must be escaped in JSON, so each fact takes the writer off its plain
    // copying path once or more.
    fact.description = "Farmer at the \"Östra\" estate";
    fact.citation_count = 2;
    person.facts.push_back(std::move(fact));
  }
  // Wraps a summary in the same link values for parents, spouses and children alike; only the id
  // differs, as the reply's size matters here and not its sense.
  auto relative = [](std::int64_t id) {
    return model::Relative{summary(id), 7, "birth", "father", "father", true, 1, false};
  };
  // With the siblings, which are bare summaries, these loops make 4 + 10 + 4 + 12 = 30 relatives.
  // The id ranges (10 to 13, 20 to 29, 40 to 43, 50 to 61) do not overlap.
  for (std::int64_t i = 0; i < 4; ++i) person.parents.push_back(relative(10 + i));
  for (std::int64_t i = 0; i < 10; ++i) person.siblings.push_back(summary(20 + i));
  for (std::int64_t i = 0; i < 4; ++i) person.spouses.push_back(relative(40 + i));
  for (std::int64_t i = 0; i < 12; ++i) person.children.push_back(relative(50 + i));
  for (std::int64_t i = 0; i < 20; ++i) {
    // Each note is 312 characters long: a run of 300 that needs no escape, then a line break that
    // does.
    person.notes.push_back({200 + i,
                            {model::LinkTargetKind::Person, 1},
                            "Research",
                            std::string(300, 'x') + "\nSecond line",
                            false,
                            "plain"});
  }
  person.auto_reference = "P-1";
  return person;
}

// Writing into one string for all rounds: the first may grow it, the later ones reuse its memory,
// so the time is mostly the writing itself.
void BM_GetPersonReply(benchmark::State& state) {
  const auto person = detail();
  std::size_t bytes = 0;
  std::string text;
  for (auto _ : state) {
    text.clear();  // a reply buffer that is reused keeps its capacity
    kvr_core::json::append_value(text, person);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetPersonReply)->Unit(benchmark::kMicrosecond);

// The same person, but with a new string each round; the difference from BM_GetPersonReply is what
// allocating and growing the text costs.
void BM_GetPersonReplyFresh(benchmark::State& state) {
  const auto person = detail();
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::json::to_text(person));
}
BENCHMARK(BM_GetPersonReplyFresh)->Unit(benchmark::kMicrosecond);

void BM_PersonSummaryPage(benchmark::State& state) {
  std::vector<model::PersonSummary> page;
  for (std::int64_t i = 0; i < 500; ++i) page.push_back(summary(i));
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::json::to_text(page));
}
BENCHMARK(BM_PersonSummaryPage)->Unit(benchmark::kMicrosecond);

void BM_FilterEvaluationReply(benchmark::State& state) {
  kvr_store::filters::FilterEvaluation evaluation;
  // Multiples of 3 up to 300,000, so the numbers written are from one to six digits long.
  for (std::int64_t id = 1; id <= 100'000; ++id) evaluation.ids.push_back(id * 3);
  evaluation.descriptions = {"Include all persons", "Born before 1900", "Ancestors of Ann Lee"};
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::json::to_text(evaluation));
}
BENCHMARK(BM_FilterEvaluationReply)->Unit(benchmark::kMillisecond);

// 100 filters of 10 conditions, two of each kind, as the store keeps them.
std::string stored_filters() {
  namespace filters = kvr_store::filters;
  using Condition = filters::FilterCondition;
  std::vector<filters::SmartFilter> list;
  // Ids vary with f and k so that the filters differ: the Person conditions of filter 1 name 10
  // and 11, those of filter 100 name 1000 and 1001. Each round of k adds one condition of each of
  // the five kinds, which makes the ten.
  for (std::int64_t f = 1; f <= 100; ++f) {
    filters::SmartFilter filter{f, "Filter " + std::to_string(f), "lightBlue", {}};
    for (std::int64_t k = 0; k < 2; ++k) {
      filters::Criterion criterion{"fact:BIRT", "place", "contains", "Uppsala län", false, true};
      filter.conditions.push_back({Condition::Person{true, f * 10 + k}});
      filter.conditions.push_back({Condition::All{k == 0}});
      filter.conditions.push_back({Condition::Ancestors{f, 12, true, false, 2}});
      filter.conditions.push_back({Condition::Descendants{f + k}});
      filter.conditions.push_back({Condition::Criteria{false, criterion}});
    }
    list.push_back(std::move(filter));
  }
  // Written by the store's own writer, so the reader is timed on the form it has to accept.
  return filters::smart_filters_json(list);
}

void BM_ReadStoredSmartFilters(benchmark::State& state) {
  const std::string text = stored_filters();
  for (auto _ : state) {
    auto read = kvr_core::json::read_text(text, kvr_store::filters::read_smart_filters);
    // The count is checked as well as the success, so a reader that dropped filters could not pass
    // for a fast one. The test of read comes first because size() needs a value.
    if (!read || read->size() != 100) state.SkipWithError("the stored filters did not read");
    benchmark::DoNotOptimize(read);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadStoredSmartFilters)->Unit(benchmark::kMillisecond);

}  // namespace
