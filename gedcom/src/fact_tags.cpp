#include "fact_tags.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kvr_core/unicode.hpp"

namespace kvr_gedcom::detail {

namespace fact_types = kvr_core::fact_types;

namespace {

// Looked up by views, without a string made for each.
struct TagHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view tag) const { return std::hash<std::string_view>{}(tag); }
};
using ClassTable = std::unordered_map<std::string, fact_types::FactClass, TagHash, std::equal_to<>>;

// Keyed by the upper-case tag; the first built-in type of each key wins, as in the core's walk.
const ClassTable& classes() {
  static const auto table = [] {
    ClassTable map;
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
  const bool upper =
      std::none_of(tag.begin(), tag.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  auto found = upper ? table.find(tag) : table.find(kvr_core::unicode::ascii_upper(tag));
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
