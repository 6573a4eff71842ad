// Reads arbitrary bytes as a GEDCOM file: decoding, parsing (both whitespace modes), the
// mapping into records and the JSON forms of what it keeps must never crash; reading the bytes
// straight into records must give the same records as the line tree, and mapping a consumed
// tree the same as mapping a kept one. Seeds: the shared GEDCOM files.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"

namespace {

using Read = std::expected<kvr_gedcom::GedcomData, kvr_gedcom::GedcomError>;

// The same records and the same fault. Warnings are left out: reading straight from the bytes
// warns of what it meets on the way (a pointer without its closing "@", say) that the line
// tree has already settled by then, so the two readings warn differently by design. So are
// the lines of names given twice: the line tree no longer knows the lines it passed over.
bool same_records(Read a, Read b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error() == b.error();
  for (Read* read : {&a, &b}) {
    (*read)->warnings.clear();
    for (kvr_gedcom::RepeatedXref& repeated : (*read)->repeated_xrefs) {
      repeated.first_line = repeated.second_line = 0;
    }
  }
  return *a == *b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto text = kvr_gedcom::decode(bytes);
  if (!text) return 0;
  for (bool keep_whitespace : {false, true}) {
    // Reading straight into records gives what the line tree gives, faults included.
    auto direct = kvr_gedcom::read_gedcom(bytes, keep_whitespace);
    auto parsed = kvr_gedcom::parse(*text, keep_whitespace);
    if (direct.has_value() != parsed.has_value()) __builtin_trap();
    if (!parsed) {
      if (direct.error().message() != parsed.error().message()) __builtin_trap();
      continue;
    }
    if (!same_records(std::move(direct),
                      kvr_gedcom::to_domain(kvr_gedcom::ParsedGedcom(*parsed)))) {
      __builtin_trap();
    }
    auto mapped = kvr_gedcom::to_domain(*parsed);
    if (!(kvr_gedcom::to_domain(std::move(*parsed)) == mapped)) __builtin_trap();
    if (!mapped) continue;
    const kvr_gedcom::GedcomData& records = *mapped;
    // Kept lines go into the tree as JSON and come back from it.
    for (const kvr_gedcom::Node& record : records.unknown_records) {
      std::string json;
      record.to_json(json);
      if (!kvr_gedcom::Node::from_json(json)) __builtin_trap();
    }
    for (const kvr_gedcom::IndiRecord& person : records.individuals) {
      std::string json;
      person.extras->to_json(json);
      if (!kvr_gedcom::ExchangeExtras::from_json(json)) __builtin_trap();
    }
  }
  return 0;
}
