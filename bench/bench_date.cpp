// Reading date texts and deriving their sort keys, the work done for every dated fact on
// import and on every edit. Reports dates per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvr_core/date.hpp"

namespace {

using namespace kvr_core::date;

// A few thousand texts covering every form the reader accepts, from GEDCOM files and from
// typing: qualifiers and their synonyms, ranges with words and dashes, numeric and ISO
// points, eras, double years, calendar escapes, interpreted dates and phrases.
std::vector<std::string> date_texts() {
  // The spellings differ in case, length and trailing dot, so one form such as "{m} {y}" reaches
  // the month matching as "JAN 1500", "Feb 1537" and, in the sixth round, "Jun. 1685".
  static constexpr const char* months[] = {"JAN", "Feb", "mar",  "April", "MAY", "Jun.",
                                           "jul", "AUG", "Sept", "Oct",   "nov", "December"};
  // The marks in braces are filled in by the loop below: a day, a month word, a month number, a
  // year, a year ten later, a two-digit year and the last two digits of the next year. A new mark
  // needs an entry in `fill`, or it stays in the text as written.
  const char* forms[] = {
      "{d} {m} {y}",
      "{m} {y}",
      "{y}",
      "ABT {y}",
      "abt. {d} {m} {y}",
      "circa {y}",
      "EST {m} {y}",
      "cal {y}",
      "BEF {d} {m} {y}",
      "after: {y}",
      "by {m} {y}",
      "BET {y} AND {z}",
      "between {y} and {z}",
      "{y}-{z}",
      "{y} \u2013 {z}",
      "FROM {y} TO {z}",
      "from {m} {y}",
      "TO {y}",
      "{d}/{n}/{s}",
      "{d}.{n}.{y}",
      "{y}-{n}-{d}",
      "-0{s}-{n}-{d}",
      "{d} {m} {s} BC",
      "{y} A.D.",
      "{d} {m} {y}/{t}",
      "{m}. {d}, {y}/{t}",
      "@#DJULIAN@ {d} {m} {y}",
      "@#DHEBREW@ {d} TSH 5{s}",
      "@#DFRENCH R@ {y}",
      "INT {y} (from the census)",
      "(unknown)",
      "sometime in spring",
      "{d}-{m}-{y}",
      "ABT EST {y}",
  };
  std::vector<std::string> texts;
  // 120 rounds over the 34 forms give 4,080 texts.
  for (int i = 0; i < 120; ++i) {
    // Years stay within 1500 to 2019. As 37 and 520 share no factor, the 120 rounds have 120
    // different years.
    const int year = 1500 + (i * 37) % 520;
    // Days stop at 28, so that the day exists in any month. For the second half of a double year,
    // adding 100 and dropping the first digit keeps a leading zero: 1537 gives "38", and 1599
    // gives "00" rather than "0".
    const std::string fill[][2] = {
        {"{d}", std::to_string(1 + i % 28)},
        {"{m}", months[i % 12]},
        {"{n}", std::to_string(1 + i % 12)},
        {"{y}", std::to_string(year)},
        {"{z}", std::to_string(year + 10)},
        {"{s}", std::to_string(10 + i % 90)},
        {"{t}", std::to_string((year + 1) % 100 + 100).substr(1)},
    };
    // Each form is copied, as the replacing below changes the text in place.
    for (std::string text : forms) {
      // Searching again from the start ends only because no value contains its own mark.
      for (const auto& [key, value] : fill)
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
          text.replace(at, key.size(), value);
      texts.push_back(std::move(text));
    }
  }
  return texts;
}

void BM_ParseDateAndSortKeys(benchmark::State& state) {
  const std::vector<std::string> texts = date_texts();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      DateValue value = parse_date(text);
      SortKeys keys = value.sort_keys();
      benchmark::DoNotOptimize(keys);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_ParseDateAndSortKeys);

// Parsing is done before the timed loop, so the rate is that of writing alone.
void BM_WriteGedcomText(benchmark::State& state) {
  std::vector<DateValue> values;
  for (const std::string& text : date_texts()) values.push_back(parse_date(text));
  for (auto _ : state) {
    for (const DateValue& value : values) {
      std::string text = value.gedcom_text(GEDCOM_MONTHS);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_WriteGedcomText);

void BM_CheckDateEntry(benchmark::State& state) {
  const std::vector<std::string> texts = date_texts();
  // One set of options serves all the texts and is built outside the timed loop.
  const DateEntryOptions options{1752, false};
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto check = check_date_entry(text, options);
      benchmark::DoNotOptimize(check);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_CheckDateEntry);

}  // namespace
