// The stored forms of a place's columns: the JSON lists of texts and the optional reals.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "kvr_core/json.hpp"

namespace kvr_store::place_rows {

// A JSON array of texts; NULL, text that does not parse or an array with any member that is
// not a text give the empty list.
inline std::vector<std::string> text_list(const std::optional<std::string>& json_text) {
  if (!json_text) return {};
  const auto parsed = nlohmann::json::parse(*json_text, nullptr, false);
  if (!parsed.is_array()) return {};
  std::vector<std::string> out;
  for (const auto& item : parsed) {
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The compact JSON array of the texts ("[]" when empty).
inline std::string json_list(const std::vector<std::string>& texts) {
  return kvr_core::json::dump(nlohmann::json(texts));
}

// A REAL column that may be NULL; a value that cannot be read counts as absent.
inline std::optional<double> optional_real(const sqlite::Row& row, int index) {
  if (row.is_null(index)) return std::nullopt;
  auto value = row.get_double(index);
  return value ? std::optional(*value) : std::nullopt;
}

inline sqlite::Param real(const std::optional<double>& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace kvr_store::place_rows
