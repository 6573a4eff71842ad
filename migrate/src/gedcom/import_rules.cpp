/*
 * Small rules applied to parsed records around their storage: choosing a fact's type, tying kept
 * lines to stored rows, ranking a person's families and moving pointers to new targets.
 * name_occurrences maps a name's place in the record to its row, and resolve_nested_unknown uses
 * such a map to fill in identities. Apart from import_fact_tag, which may ask the store for a fact
 * type, the functions work on their arguments alone.
 */
#include "kvr_migrate/gedcom/import_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "kvr_core/unicode.hpp"
#include "kvr_store/facts/fact_types.hpp"

namespace kvr_migrate::gedcom {

namespace {

const std::string* pointer_value(const nlohmann::json& node) {
  if (!node.is_object()) return nullptr;
  auto found = node.find("value");
  if (found == node.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

}  // namespace

// An EVEN or FACT with a type text takes its tag from the store's fact types: with prefix
// "person", an EVEN typed " Graduation " asks for "Graduation" in class "person_event". Any other
// tag, or a blank or absent type, keeps the tag as written.
Result<std::string> import_fact_tag(kvr_store::Store& store, const kvr_gedcom::GFact& fact,
                                    std::string_view class_prefix) {
  const std::string_view tag = fact.tag.view();
  if (tag != "EVEN" && tag != "FACT") return std::string(tag);
  const std::string_view type =
      fact.fact_type ? kvr_core::unicode::trim(fact.fact_type->view()) : std::string_view();
  if (type.empty()) return std::string(tag);
  const std::string fact_class =
      fmt::format("{}_{}", class_prefix, tag == "EVEN" ? "event" : "attribute");
  return kvr_store::tools::ensure_fact_type(store, type, fact_class);
}

// Entries of other tags stay untouched. An entry of this tag whose occurrence got no row is
// erased, as there is nothing to attach it to.
void resolve_nested_unknown(std::vector<kvr_gedcom::NestedUnknown>& list, std::string_view tag,
                            const OccurrenceMap& occurrences) {
  std::erase_if(list, [&](kvr_gedcom::NestedUnknown& entry) {
    if (entry.tag != tag) return false;
    auto row = occurrences.find(entry.occurrence);
    if (row == occurrences.end()) return true;
    entry.identity = row->second;
    return false;
  });
}

OccurrenceMap name_occurrences(const std::vector<std::int64_t>& rows,
                               const kvr_gedcom::SmallList<kvr_core::model::PersonName>& names) {
  OccurrenceMap out;
  std::size_t next = 0;
  for (std::size_t position = 0; position < names.size() && position < MAX_NAMES; ++position) {
    // A blank name uses up a position but no row: names "Ann", "", "Beth" with rows 10 and 11 give
    // 0 -> 10 and 2 -> 11. This relies on the rows being in the order of the names.
    if (names[position].display().empty()) continue;
    if (next == rows.size()) break;
    out.emplace(position, rows[next++]);
  }
  return out;
}

std::optional<SpouseOrderLink> spouse_order_link(const kvr_gedcom::IndiRecord& individual,
                                                 std::size_t index, std::string_view fams,
                                                 const IdMap& families) {
  if (index >= individual.spouse_order.size() || !individual.spouse_order[index]) {
    return std::nullopt;
  }
  auto family = families.find(fams);
  if (family == families.end()) return std::nullopt;
  return SpouseOrderLink{*individual.spouse_order[index], index, family->second};
}

std::vector<std::int64_t> ranked_spouses(const kvr_gedcom::IndiRecord& individual,
                                         const IdMap& families) {
  std::vector<SpouseOrderLink> links;
  for (std::size_t i = 0; i < individual.fams.size(); ++i) {
    if (auto link = spouse_order_link(individual, i, individual.fams[i].view(), families)) {
      links.push_back(*link);
    }
  }
  std::ranges::sort(links);
  std::vector<std::int64_t> out;
  for (const SpouseOrderLink& link : links) {
    // A family listed twice keeps only its first place in the sorted order.
    if (std::ranges::find(out, link.relationship_id) == out.end()) {
      out.push_back(link.relationship_id);
    }
  }
  return out;
}

kvr_gedcom::Node zero_quality_line() {
  kvr_gedcom::Node line;
  line.level = 1;
  line.tag = "QUAY";
  line.value = "0";
  return line;
}

// Compares whole nodes, so only the exact line built by zero_quality_line matches; every copy is
// removed.
bool take_zero_quality(kvr_gedcom::ExchangeExtras& extras) {
  return std::erase(extras.unknown, zero_quality_line()) > 0;
}

bool is_pointer_text(std::string_view text) {
  return !text.empty() && text.front() == '@' && text.back() == '@' &&
         (text.size() == 1 || !text.starts_with("@@"));
}

void drop_dangling_pointer_nodes(nlohmann::json& array, const PointerMap& pointers) {
  if (!array.is_array()) return;
  auto& items = array.get_ref<nlohmann::json::array_t&>();
  std::erase_if(items, [&](const nlohmann::json& item) {
    const std::string* value = pointer_value(item);
    // "@VOID@" points nowhere on purpose and stays.
    return value != nullptr && is_pointer_text(*value) && *value != "@VOID@" &&
           !pointers.contains(*value);
  });
}

void rewrite_pointers(nlohmann::json& value, const PointerMap& pointers) {
  if (value.is_array()) {
    // Dropping must come before rewriting: the map is keyed by the old pointers, so an item
    // already rewritten could look dangling and be erased.
    drop_dangling_pointer_nodes(value, pointers);
    for (nlohmann::json& item : value) rewrite_pointers(item, pointers);
  } else if (value.is_object()) {
    if (const std::string* text = pointer_value(value)) {
      if (auto mapped = pointers.find(*text); mapped != pointers.end()) {
        value["value"] = mapped->second;
      }
    }
    for (auto& member : value.items()) rewrite_pointers(member.value(), pointers);
  }
}

}  // namespace kvr_migrate::gedcom
