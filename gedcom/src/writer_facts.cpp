#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "date_grammar.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/unicode.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

constexpr std::size_t MAX_FACT_VALUE_CHARS = 200;
constexpr std::uint32_t MAX_QUALITY = 3;

// The GEDCOM form of a date read from every word of its text, when it reads back as the same
// date: a text read in part ("Spring 1850", "1076 or 1088") is never put in the place of it.
std::optional<std::string> normalized_date(const kvr_core::date::DateReading& reading,
                                           bool gedcom7) {
  namespace date = kvr_core::date;
  if (!reading.every_word) return std::nullopt;
  auto text_of = [gedcom7](const date::DateValue& value) -> std::optional<std::string> {
    if (gedcom7) return value.gedcom7_text();
    return value.gedcom_text(date::GEDCOM_MONTHS);
  };
  std::optional<std::string> text = text_of(reading.value);
  if (!text) return std::nullopt;
  // The same date: "1380/1381" is written "1380/81", which reads back with the short dual year.
  const date::DateValue again = date::parse_date(*text);
  if (again.sort_keys() != reading.value.sort_keys() || text_of(again) != text) {
    return std::nullopt;
  }
  return text;
}

// A single date read from part of its text ("Spring 1850", "11 NIVO 0006") as 5.5.1's
// interpreted date, "INT 1850 (Spring 1850)": the tree sorts the fact by that date, and a mere
// phrase would come back undated, out of its place among the person's facts. The words stay
// whole in the phrase. A day without its month is left out, since 5.5.1 cannot say it. Nothing
// when the text holds no such date or would not read back as this one.
std::optional<std::string> interpreted_date(const kvr_core::date::DateReading& reading,
                                            std::string_view text) {
  namespace date = kvr_core::date;
  const date::DatePart* point = std::visit(
      [](const auto& kind) -> const date::DatePart* {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, date::Exact> || std::is_same_v<Kind, date::Before> ||
                      std::is_same_v<Kind, date::After>) {
          return &kind.point;
        }
        return nullptr;
      },
      reading.value.kind);
  if (!point || !point->year || reading.value.modifier == date::DateModifier::Interpreted) {
    return std::nullopt;
  }
  date::DateValue interpreted{date::DateModifier::Interpreted, date::Exact{*point},
                              std::string(text)};
  date::DatePart& said = std::get<date::Exact>(interpreted.kind).point;
  if (!said.month) said.day.reset();
  std::string written = interpreted.gedcom_text(date::GEDCOM_MONTHS);
  if (!detail::is_gedcom551_date(written) || date::parse_date(written) != interpreted) {
    return std::nullopt;
  }
  return written;
}

// The DATE line: the normalised form of a fully read date; else the text when it is a date of
// the version's grammar; else the text as a phrase, in 7.0 an empty DATE whose PHRASE is the
// text (a phrase's own words; read back, they give the stored text again). In 5.5.1 a date read
// from part of its text is written as an interpreted date or, when it cannot be one (a range, a
// date interpreted already), as its text, so that it keeps its sort keys; only a text without
// any date becomes the phrase "(text)". A stored text that begins with "@" but is no calendar
// escape ("@#D…@") gets the doubled "@" of every text.
DateLine date_line(std::string_view stored, bool gedcom7) {
  DateLine line;
  const std::string_view trimmed = kvr_core::unicode::trim(stored);
  const kvr_core::date::DateReading reading = kvr_core::date::read_date(stored);
  if (auto normalized = normalized_date(reading, gedcom7)) {
    line.value = std::move(*normalized);
  } else if (trimmed.empty() ||
             (gedcom7 ? detail::is_gedcom7_date(trimmed) : detail::is_gedcom551_date(trimmed))) {
    line.value = std::string(gedcom7 ? trimmed : stored);
  } else if (auto interpreted = gedcom7 ? std::nullopt : interpreted_date(reading, trimmed)) {
    line.value = std::move(*interpreted);
  } else if (const auto keys = reading.value.sort_keys(); !gedcom7 && (keys.first || keys.second)) {
    line.value = std::string(trimmed);
  } else if (gedcom7) {
    const auto* phrase = std::get_if<kvr_core::date::Phrase>(&reading.value.kind);
    line.phrase = phrase && !phrase->text.empty() ? phrase->text : std::string(trimmed);
  } else {
    line.value = "(" + std::string(trimmed) + ")";
  }
  if (line.value.starts_with('@') && !line.value.starts_with("@#")) line.value.insert(0, 1, '@');
  return line;
}

void write_fact_value(Writer& w, const GFact& fact) {
  if (!fact.value || fact.value->empty()) {
    write_line(w, 1, fact.tag);
  } else if (kvr_core::unicode::char_count(*fact.value) <= MAX_FACT_VALUE_CHARS) {
    write_value(w, 1, fact.tag, *fact.value);
  } else {
    write_line(w, 1, fact.tag);
    write_text(w, 2, "NOTE", *fact.value);
  }
}

// A flag the citation's data text already implies is not written again.
void write_citation_extras(Writer& w, std::uint64_t level, const SourceRef& citation) {
  const ExchangeExtras& extras = citation.extras;
  if (extras.include_comment && *extras.include_comment == citation.data_text.has_value()) {
    ExchangeExtras without_flag = extras;
    without_flag.include_comment.reset();
    write_extras(w, level, without_flag, false, extras.identities);
  } else {
    write_extras(w, level, extras, false, extras.identities);
  }
}

void write_one_citation(Writer& w, std::uint64_t level, const SourceRef& citation) {
  if (citation.source) {
    writer_steps::write_pointer(w, level, "SOUR", *citation.source);
  } else if (citation.text) {
    write_text(w, level, "SOUR", *citation.text);
  } else {
    return;
  }
  if (citation.page) write_value(w, level + 1, "PAGE", *citation.page);
  if (citation.data_text) {
    write_line(w, level + 1, "DATA");
    write_text(w, level + 2, "TEXT", *citation.data_text);
  }
  if (citation.quality) {
    write_line(w, level + 1, "QUAY", std::to_string(std::min(*citation.quality, MAX_QUALITY)));
  }
  writer_steps::write_media_pointers(w, level + 1, citation.media);
  if (citation.note) {
    write_text(w, level + 1, "NOTE", *citation.note);
    if (citation.extras->note_private) write_private_mark(w, level + 2);
  }
  write_citation_extras(w, level + 1, citation);
}

}  // namespace

void write_fact(Writer& w, const GFact& fact) {
  write_fact_value(w, fact);
  if (fact.fact_type) write_value(w, 2, "TYPE", *fact.fact_type);
  if (fact.date) {
    DateLine once;
    const DateLine& line =
        w.dates.of(*fact.date, once, [&] { return date_line(*fact.date, w.gedcom7); });
    write_line(w, 2, "DATE", line.value);
    if (line.phrase) write_value(w, 3, "PHRASE", *line.phrase);
  }
  if (fact.place) write_text(w, 2, "PLAC", *fact.place);
  writer_steps::write_notes(w, 2, fact.notes, fact.notes_private);
  writer_steps::write_media_pointers(w, 2, fact.media);
  write_citation(w, 2, fact.citations);
  write_extras(w, 2, fact.extras, true, fact.extras->identities);
}

void write_citation(Writer& w, std::uint64_t level, const std::vector<SourceRef>& citations) {
  for (const SourceRef& citation : citations) write_one_citation(w, level, citation);
}

}  // namespace kvr_gedcom
