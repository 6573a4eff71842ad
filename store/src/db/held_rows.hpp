// The rows of new people, names, facts and notes while Store::defer_new_rows holds them back:
// each table's rows numbered in advance from the id the table would give next, and written
// many to a statement. New places are numbered in advance too and go in at once; new citations
// and their links wait as the people do inside an import's whole transaction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "db/row_batch.hpp"
#include "facts/fact_dates.hpp"
#include "kvr_core/string_map.hpp"

namespace kvr_store {

// Each table's last two columns are its rows' times of creation and change.
struct HeldTable {
  HeldTable(sqlite::Clause table_name, sqlite::Clause into, std::size_t columns,
            std::size_t stamps = 2)
      : table(table_name), rows(into, columns, "", stamps) {}

  // The id of a new row: one past the last one given, the first read from the file.
  Result<std::int64_t> next_id(sqlite::Connection& db);

  sqlite::Clause table;
  RowBatch rows;
  std::optional<std::int64_t> next;
};

struct HeldRows {
  HeldTable people{
      "person",
      "person(id, guid, sex, private, display_name, soundex, given_initial,\n"
      "  birth_display, birth_sort, birth_year, death_display, death_sort, death_year,\n"
      "  family_surname, family_given, created_at, updated_at)",
      15};
  HeldTable names{
      "person_name",
      "person_name(id, person_id, kind, given, surname, prefix, suffix, nickname, preferred)", 9,
      0};
  HeldTable facts{"fact",
                  "fact(id, target_kind, target_id, tag, date_text, date_sort1, date_sort2,\n"
                  "  place_id, description, status, preferred, private, created_at, updated_at)",
                  12};
  HeldTable notes{"note",
                  "note(id, target_kind, target_id, category, text, private, format,\n"
                  "  created_at, updated_at)",
                  7};
  HeldTable places{"place",
                   "place(id, name, display_name, hierarchy_json, country_code, created_at,\n"
                   "  updated_at)",
                   5};
  HeldTable citations{"citation",
                      "citation(id, master_source_id, page_number, comment, include_comment,\n"
                      "  footnote, abbreviated, template_values, created_at, updated_at)",
                      8};
  // Numbered by the table as they go in, after their citations.
  RowBatch citation_links{"citation_link(citation_id, target_kind, target_id, certainty)", 4};
  // Every place of the tree by its name, the lowest id of a name, once read.
  std::optional<kvr_core::StringMap<std::int64_t>> place_ids;

  // The date texts of the person just made with what they read as: its first BIRT and DEAT
  // facts follow with the same texts, which are then read once.
  std::array<std::pair<std::optional<std::string>, FactDate>, 2> person_dates;
  FactDate date_of(const std::optional<std::string>& text) const;

  // After each citation and its link: a link row may only go in after its citation's.
  Result<void> citation_added(sqlite::Connection& db);
  // After each person and its names: a name row may only go in after its person's.
  Result<void> person_added(sqlite::Connection& db);
  // Every waiting row, each after the rows it refers to.
  Result<void> flush(sqlite::Connection& db);
};

}  // namespace kvr_store
