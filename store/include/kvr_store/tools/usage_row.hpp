// One line of a usage list: a record that uses a citation, a media item or a place, with the
// person it belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvr_store {

struct UsageRow {
  std::string kind = "fact";  // a link-target kind code
  std::int64_t id = 0;
  std::optional<std::int64_t> person_id;
  std::optional<std::string> person_name;
  std::optional<std::string> fact_name;
  std::optional<std::int64_t> certainty;  // of the citation link, in a citation's usage only
  std::optional<std::string> fact_date;
  std::optional<std::string> fact_place;
  std::optional<std::string> person_sort_name;
  bool operator==(const UsageRow&) const = default;
};

// Keys in field order, absent values as null.
void append_json(std::string& out, const UsageRow& row);

}  // namespace kvr_store
