// The rows of new people, names, facts and notes while Store::defer_new_rows holds them back:
// each table's rows numbered in advance from the id the table would give next, and written
// many to a statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kvr_store/row_batch.hpp"

namespace kvr_store {

struct HeldTable {
  HeldTable(sqlite::Clause table_name, sqlite::Clause into, std::size_t columns)
      : table(table_name), rows(into, columns) {}

  // The id of a new row: one past the last one given, the first read from the file.
  Result<std::int64_t> next_id(sqlite::Connection& db);

  sqlite::Clause table;
  RowBatch rows;
  std::optional<std::int64_t> next;
};

struct HeldRows {
  HeldTable people{"person",
                   "person(id, guid, sex, private, display_name, soundex, given_initial,\n"
                   "  birth_display, birth_sort, birth_year, death_display, death_sort, death_year)",
                   13};
  HeldTable names{
      "person_name",
      "person_name(id, person_id, kind, given, surname, prefix, suffix, nickname, preferred)", 9};
  HeldTable facts{"fact",
                  "fact(id, target_kind, target_id, tag, date_text, date_sort1, date_sort2,\n"
                  "  place_id, description, status, preferred, private)",
                  12};
  HeldTable notes{"note", "note(id, target_kind, target_id, category, text, private, format)", 7};

  // After each person and its names: a name row may only go in after its person's.
  Result<void> person_added(sqlite::Connection& db);
  // Every waiting row, each after the rows it refers to.
  Result<void> flush(sqlite::Connection& db);
};

}  // namespace kvr_store
