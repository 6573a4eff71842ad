#include "fact_tags.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kvr_core/unicode.hpp"

namespace kvr_gedcom::detail {

namespace fact_types = kvr_core::fact_types;

namespace {

// Keyed by the upper-case tag; the first built-in type of each key wins, as in the core's walk.
const std::unordered_map<std::string, fact_types::FactClass>& classes() {
  static const auto table = [] {
    std::unordered_map<std::string, fact_types::FactClass> map;
    for (const auto& type : fact_types::seed_fact_types()) {
      map.emplace(kvr_core::unicode::ascii_upper(type.tag), type.fact_class);
    }
    return map;
  }();
  return table;
}

}  // namespace

fact_types::FactClass tag_class(std::string_view tag) {
  const auto& table = classes();
  auto found = table.find(kvr_core::unicode::ascii_upper(tag));
  return found == table.end() ? fact_types::FactClass::PersonAttribute : found->second;
}

bool is_builtin_tag(std::string_view tag) {
  static const auto tags = [] {
    std::unordered_set<std::string_view> set;
    for (const auto& type : fact_types::seed_fact_types()) set.insert(type.tag);
    return set;
  }();
  return tags.contains(tag);
}

bool is_couple_tag(std::string_view tag) { return fact_types::is_couple_class(tag_class(tag)); }

}  // namespace kvr_gedcom::detail
