/*
 * Answers the reader's tag questions from the core's seed fact types and default classes.
 */
#include "fact_tags.hpp"

#include <unordered_set>

namespace kvr_gedcom::detail {

namespace fact_types = kvr_core::fact_types;

bool is_builtin_tag(std::string_view tag) {
  // Built once, on the first call; it holds views, so the seed types' tags must stay in memory.
  static const auto tags = [] {
    std::unordered_set<std::string_view> set;
    for (const auto& type : fact_types::seed_fact_types()) set.insert(type.tag);
    return set;
  }();
  return tags.contains(tag);
}

bool is_couple_tag(std::string_view tag) {
  return fact_types::is_couple_class(fact_types::default_class_for_tag(tag));
}

}  // namespace kvr_gedcom::detail
