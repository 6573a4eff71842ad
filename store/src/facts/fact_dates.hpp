// The stored form of a fact's date: the trimmed text (none when blank) and its two sort keys.
#pragma once

#include <optional>
#include <string>

namespace kvr_store {

struct FactDate {
  std::optional<std::string> text;
  std::optional<std::string> sort1;
  std::optional<std::string> sort2;
};

FactDate fact_date(const std::optional<std::string>& text);

}  // namespace kvr_store
