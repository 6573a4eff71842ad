#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "extras_internal.hpp"
#include "fact_tags.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_tags.hpp"
#include "name_line.hpp"
#include "node_util.hpp"
#include "reader_internal.hpp"

namespace kvr_gedcom::detail {

namespace unicode = kvr_core::unicode;
namespace fact_types = kvr_core::fact_types;
using kvr_core::model::NameKind;
using kvr_core::model::PersonName;

namespace {

bool is_one_of(std::string_view tag, std::initializer_list<std::string_view> tags) {
  return tag_in(std::span<const std::string_view>(tags.begin(), tags.size()), tag);
}

bool is_identifier(std::string_view tag) {
  return is_one_of(tag, {"AFN", "SSN", "RIN", "UID", "REFN", "FSID"});
}

// Lines an individual reads through its extras or its other rules, or leaves out on purpose.
constexpr auto NOT_FACTS = kvr_tags::join(
    std::array<std::string_view, 13>{"WWW", "_WWW", "SEX", "NAME", "FAMC", "FAMS", "NOTE", "OBJE",
                                     "SOUR", "CHAN", "ALIA", "RESN", "RFN"},
    kvr_tags::CITATION);

bool is_not_a_fact(std::string_view tag) { return tag_in(NOT_FACTS, tag); }

// A line that points to another record (an association, an extension such as "_CREATOR @U1@")
// holds no fact's text: it is kept as it stands, so that an import renames its pointer with
// the others and it is written back as a pointer. "@VOID@" points nowhere and stays a fact.
bool points_to_record(LineRef line) {
  return is_pointer(line.value()) && *line.value() != "@VOID@";
}

// A fact tag that no built-in fact type has, so the tree must learn it as a custom fact.
bool is_custom_tag(std::string_view tag) {
  if (is_one_of(tag, {"SEX", "RFN", "NAME", "NOTE", "FAMC", "FAMS", "CHAN", "OBJE", "SOUR", "ASSO",
                      "ALIA", "RESN"})) {
    return false;
  }
  return fact_types::default_class_for_tag(tag) == fact_types::FactClass::PersonAttribute &&
         !is_builtin_tag(tag);
}

// A piece line of a name; GEDCOM lists several given names or surnames with commas. A comma
// that the NAME line has in the same place (`said`) belongs to the name.
OptionalText piece(LineRef name, std::string_view tag, std::string_view said = {}) {
  OptionalText text = first_text(name, tag);
  if (!text || text->view().find(',') == std::string_view::npos || *text == said) return text;
  return Text(piece_words(*text));
}

OptionalText part_or(OptionalText line, LineRef name, std::string_view part) {
  if (line) return line;
  if (part.empty()) return std::nullopt;
  return name.share(part);
}

PersonName read_name(LineRef line, bool first) {
  std::string joined;
  auto [given, surname, suffix] = split_name_line(line.text_view(joined));
  OptionalText given_line = piece(line, "GIVN", given);
  // A name written surname first ("/Chen/ Mei" with GIVN Mei): what follows the surname is the
  // given name, not a suffix.
  if (given.empty() && !suffix.empty() && given_line && *given_line == suffix) {
    given = suffix;
    suffix = {};
  }
  PersonName name;
  name.kind = first ? NameKind::Primary : NameKind::Alternate;
  name.preferred = first;
  name.given = part_or(std::move(given_line), line, given);
  name.surname = part_or(piece(line, "SURN", surname), line, surname);
  name.suffix = part_or(piece(line, "NSFX", suffix), line, suffix);
  name.prefix = piece(line, "SPFX");
  name.nickname = piece(line, "NICK");
  return name;
}

// A NAME line that the name's pieces would write otherwise ("Anna /van Berg/" with SURN Berg
// and SPFX van) is kept as it stands, so that it is written back so while the name is not
// changed. A line that its own piece lines contradict is written anew from them.
void keep_name_line(LineRef line, std::size_t occurrence, const PersonName& name,
                    ExchangeExtras& extras) {
  const auto value = line.value();
  if (!value || *value == name.gedcom_form() || !name_line_fits(*value, name)) return;
  for (const NestedUnknown& entry : extras.nested_unknown) {
    if (entry.tag == "NAME" && entry.occurrence == occurrence) return;
  }
  NestedUnknown& entry = extras.nested_unknown.emplace_back();
  entry.tag = "NAME";
  entry.occurrence = occurrence;
  entry.value = std::string(*value);
}

std::optional<std::uint32_t> read_spouse_order(LineRef fams) {
  auto order = first_child(fams, "_KVR_SPOUSE_ORDER");
  if (!order || !order->value()) return std::nullopt;
  return kvr_core::parse_number<std::uint32_t>(unicode::trim(*order->value()));
}

// The PEDI text of a FAMC line. GEDCOM 7.0 writes a pedigree outside its enumeration as OTHER
// with the words in a PHRASE: those words are the pedigree, and their line is no longer kept.
OptionalText pedigree(LineRef famc, std::uint64_t occurrence, ExchangeExtras& extras) {
  auto pedi = first_child(famc, "PEDI");
  if (!pedi) return std::nullopt;
  OptionalText text = pedi->text_value();
  auto phrase = first_child(*pedi, "PHRASE");
  if (!text || *text != "OTHER" || !phrase || !phrase->text_value()) return text;
  for (auto entry = extras.nested_unknown.begin(); entry != extras.nested_unknown.end(); ++entry) {
    if (entry->tag != "FAMC" || entry->occurrence != occurrence) continue;
    for (auto inner = entry->nested.begin(); inner != entry->nested.end(); ++inner) {
      if (inner->tag != "PEDI") continue;
      std::erase_if(inner->children, [](const Node& child) { return child.tag == "PHRASE"; });
      if (inner->children.empty() && inner->nested.empty()) entry->nested.erase(inner);
      break;
    }
    if (entry->children.empty() && entry->nested.empty()) extras.nested_unknown.erase(entry);
    break;
  }
  return phrase->text_value();
}

void fill_identifier(LineRef line, GFact& fact) {
  fact.tag = line.tag();
  fact.value = line.text_value();
  ExchangeExtras extras;
  fill_extras_if(line, [](std::string_view) { return false; }, extras);
  fact.extras = std::move(extras);
}

}  // namespace

void fill_individual(LineRef record, const SharedNoteMap& shared_notes, IndiRecord& person) {
  person.xref = xref_of(record.xref());
  // Every line of an individual is mapped somewhere but for an alias, a restriction and a
  // record file number, which have no field and are kept as they stand.
  ExchangeExtras extras;
  fill_extras_if(
      record,
      [](std::string_view tag) { return !is_one_of(tag, {"WWW", "_WWW", "ALIA", "RESN", "RFN"}); },
      extras);

  // Facts are large; room for exactly as many as there will be.
  person.facts.reserve(static_cast<std::size_t>(
      std::count_if(record.children().begin(), record.children().end(), [](LineRef line) {
        return !points_to_record(line) && (is_identifier(line.tag()) || !is_not_a_fact(line.tag()));
      })));
  // Null until the first custom fact, when it becomes an array: most people have none.
  nlohmann::ordered_json custom;
  bool sex_seen = false;
  std::uint64_t famc_count = 0;
  std::size_t note_position = 0;
  std::vector<std::optional<std::uint32_t>> spouse_order;
  for (LineRef line : record.children()) {
    const std::string_view tag = line.tag();
    if (tag == "SEX") {
      if (!sex_seen && line.value()) person.sex = kvr_core::model::sex_from_code(*line.value());
      sex_seen = true;
    } else if (tag == "NAME") {
      person.names.push_back(read_name(line, person.names.empty()));
      keep_name_line(line, person.names.size() - 1, person.names.back(), extras);
    } else if (tag == "FAMC") {
      if (points_to_void(line)) {
        ++famc_count;
      } else {
        person.famc.push_back({pointer_of(line), pedigree(line, famc_count++, extras)});
      }
    } else if (tag == "FAMS") {
      person.fams.push_back(pointer_of(line));
      // Kept only once a line has an order, then with one entry for every FAMS line.
      auto order = read_spouse_order(line);
      if (order && spouse_order.empty()) spouse_order.resize(person.fams.size() - 1);
      if (order || !spouse_order.empty()) spouse_order.push_back(order);
    } else if (tag == "NOTE") {
      if (is_pointer(line.value())) {
        const Text xref = pointer_of(line);
        bool is_private = marked_private(line);
        if (!is_private) {
          auto shared = shared_notes.find(xref.view());
          is_private = shared != shared_notes.end() && shared->second.is_private;
        }
        person.note_refs.push_back(xref);
        person.note_refs_private.push_back(is_private);
        extras.note_ref_positions.push_back(note_position);
      } else if (auto text = line.text_value()) {
        person.notes.push_back(std::move(*text));
        person.notes_private.push_back(marked_private(line));
        extras.note_positions.push_back(note_position);
      }
      ++note_position;
    } else if (is_not_a_fact(tag)) {
      // Read by the extras, or by the media and citation rules below.
    } else if (points_to_record(line)) {
      extras.unknown.push_back(line.to_node());
    } else if (is_identifier(tag)) {
      fill_identifier(line, person.facts.emplace_back());
    } else {
      fill_fact(line, person.facts.emplace_back());
      if (is_custom_tag(tag)) custom.push_back({std::string(tag), line.text_value().value_or("")});
    }
  }
  if (!custom.empty()) person.custom_facts = kvr_core::json::dump(custom);
  person.spouse_order = std::move(spouse_order);
  std::vector<Text> media_files;
  person.media = media_lines(record, &media_files);
  person.media_files = std::move(media_files);
  person.citations = citations_of(record);
  person.extras = std::move(extras);
}

}  // namespace kvr_gedcom::detail
