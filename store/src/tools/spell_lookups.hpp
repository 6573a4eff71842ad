// The look-ups that spell texts name their locations with. Each runs a fixed statement through
// the store's statement cache with the row id bound to ?1 and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "kvr_store/tools/spelling.hpp"

namespace kvr_store::spelling {

// Column 0 of the first row as text; none on any failure, no row or NULL.
std::optional<std::string> lookup_text(Store& store, sqlite::Clause sql, std::int64_t id);
// The texts of the statements, in order, that are present and not blank (kept untrimmed).
std::vector<std::string> nonblank_owner_texts(Store& store, std::span<const sqlite::Clause> sqls,
                                              std::int64_t id);

// The text found, else the fallback phrase.
inline std::string found_or(std::optional<std::string> text, std::string_view fallback) {
  return text ? std::move(*text) : std::string(fallback);
}

// The short label of a birth or death date text, as life_date gives it.
std::string life_date_label(std::string_view date_text);

// The fact type's name, else the fact's tag; "unknown" when neither comes back.
std::string fact_label(Store& store, std::int64_t fact_id);
// The trimmed caption, else the file name; "an untitled media item".
std::string media_label(Store& store, std::int64_t media_item_id);
// The citation's source title; "an untitled source".
std::string citation_title(Store& store, std::int64_t citation_id);

inline constexpr sqlite::Clause SOURCE_TITLE_SQL = "SELECT title FROM master_source WHERE id=?1";
inline constexpr sqlite::Clause REPOSITORY_NAME_SQL = "SELECT name FROM repository WHERE id=?1";

}  // namespace kvr_store::spelling
