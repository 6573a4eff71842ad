// Kept lines that 7.0 has no place for where 5.5.1 files put them, moved to their 7.0 form.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/import_rules.hpp"
#include "preparation_steps.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_gedcom::Node;

// The name of "1 ALIA Hans Berg" as a NAME line of type AKA reads it, kept at `position` among
// the person's names.
std::optional<std::pair<kvr_core::model::PersonName, kvr_gedcom::NestedUnknown>> alias_name(
    std::string_view alias, std::size_t position) {
  auto read = kvr_gedcom::read_records(
      fmt::format("0 HEAD\n0 @A@ INDI\n1 NAME {}\n2 TYPE AKA\n0 TRLR\n", alias), false);
  if (!read || read->individuals.size() != 1) return std::nullopt;
  kvr_gedcom::IndiRecord& person = read->individuals[0];
  const auto& kept = std::as_const(person).extras->nested_unknown;
  if (person.names.size() != 1 || kept.size() != 1) return std::nullopt;
  kvr_core::model::PersonName name = person.names[0];
  kvr_gedcom::NestedUnknown line = kept[0];
  // Below every row id of the tree, so that the kept TYPE line finds this name alone.
  name.id = -1 - static_cast<std::int64_t>(position);
  name.kind = kvr_core::model::NameKind::Alternate;
  name.preferred = false;
  line.identity = name.id;
  line.occurrence = position;
  return std::pair{std::move(name), std::move(line)};
}

// 7.0 allows ALIA only as a pointer: a text alias is a name the person was also known by.
void alias_names(kvr_gedcom::IndiRecord& person) {
  auto& kept = person.extras->unknown;
  for (auto line = kept.begin(); line != kept.end();) {
    if (line->tag != "ALIA" || !line->value || is_pointer_text(*line->value)) {
      ++line;
      continue;
    }
    auto name = alias_name(*line->value, person.names.size());
    if (!name) {
      ++line;
      continue;
    }
    person.names.push_back(std::move(name->first));
    person.extras->nested_unknown.push_back(std::move(name->second));
    line = kept.erase(line);
  }
}

std::optional<std::uint32_t> certainty(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
  if (error != std::errc() || end != value->data() + value->size() || number > 3) {
    return std::nullopt;
  }
  return number;
}

// "2 QUAY 3" under an event rates the event's evidence: its citations without a certainty of
// their own take it. When none does, a citation of no known source carries it, so it is kept.
void event_certainty(kvr_gedcom::GFact& fact) {
  const auto is_quay = [](const Node& line) { return line.tag == "QUAY"; };
  if (std::ranges::none_of(std::as_const(fact).extras->unknown, is_quay)) return;
  auto& kept = fact.extras->unknown;
  const auto line = std::ranges::find_if(kept, is_quay);
  bool taken = false;
  if (const auto number = certainty(line->value)) {
    for (kvr_gedcom::SourceRef& citation : fact.citations) {
      if (citation.quality) continue;
      citation.quality = number;
      taken = true;
    }
  }
  if (taken) {
    kept.erase(line);
  } else {
    // A kept SOUR without a pointer goes out as a citation of @VOID@.
    Node quay = std::move(*line);
    kept.erase(line);
    const std::uint64_t level = quay.level;
    ++quay.level;
    kept.push_back(Node{level, std::nullopt, "SOUR", std::nullopt, {std::move(quay)}});
  }
}

}  // namespace

void seven_forms(kvr_gedcom::GedcomData& data) {
  for (kvr_gedcom::IndiRecord& person : data.individuals) {
    if (!std::as_const(person).extras->unknown.empty()) alias_names(person);
    for (kvr_gedcom::GFact& fact : person.facts) event_certainty(fact);
  }
  for (kvr_gedcom::FamRecord& family : data.families) {
    for (kvr_gedcom::GFact& fact : family.facts) event_certainty(fact);
  }
}

}  // namespace kvr_migrate::gedcom
