// The extras readers over the reader's own line trees, and over a test of "known" instead of
// a list for the records whose known tags depend on their own lines (every tag of an
// individual; the couple facts of a family).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "kvr_gedcom/records.hpp"
#include "line_tree.hpp"

namespace kvr_gedcom::detail {

// A test of "known" that refers to the caller's callable, which must outlive it.
class KnownTag {
 public:
  template <typename F>
  KnownTag(const F& test)  // NOLINT: converts from any test, as a function parameter
      : test_(&test), call_([](const void* t, std::string_view tag) {
          return (*static_cast<const F*>(t))(tag);
        }) {}

  bool operator()(std::string_view tag) const { return call_(test_, tag); }

 private:
  const void* test_;
  bool (*call_)(const void*, std::string_view);
};

// The extras of `node` into `extras`, which is as new; the caller adds what it reads itself
// before the extras go into their record.
void fill_extras_if(LineRef node, KnownTag known, ExchangeExtras& extras);
std::vector<NestedUnknown> nested_unknown_if(LineRef node, KnownTag known);

void fill_extras(LineRef node, std::span<const std::string_view> known, ExchangeExtras& extras);
std::vector<NestedUnknown> nested_unknown(LineRef node, std::span<const std::string_view> known);

}  // namespace kvr_gedcom::detail
