// A fresh tree for the record-access tests, with shorthands for the records they build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store::test {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::NameKind;
using kvr_core::model::PersonName;
using kvr_core::model::Sex;

// Missing name parts stay empty optionals, and fields not taken as parameters keep their defaults.
inline PersonName name_of(std::optional<std::string> given, std::optional<std::string> surname,
                          NameKind kind = NameKind::Primary, bool preferred = false) {
  PersonName name;
  name.kind = kind;
  name.given = std::move(given);
  name.surname = std::move(surname);
  name.preferred = preferred;
  return name;
}

// Fills in the title alone, which is enough for tests that just need a source to refer to.
inline MasterSourceInput titled(std::string title) {
  MasterSourceInput input;
  input.title = std::move(title);
  return input;
}

inline LinkTarget person_target(std::int64_t id) { return {LinkTargetKind::Person, id}; }

class TreeTest : public ::testing::Test {
 protected:
  // Declared before the store so that it is built first and destroyed last; the store's file lies
  // inside it.
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Records"));

  std::int64_t add_person(const std::string& given, const std::string& surname,
                          Sex sex = Sex::Unknown) {
    return ok(store.create_person({{PersonName::simple(given, surname)}, sex, false}));
  }
  // A fact is preferred unless the caller says otherwise, so tests that add several of one tag
  // pass false for the rest.
  std::int64_t add_fact(LinkTarget owner, const std::string& tag,
                        std::optional<std::string> date = std::nullopt,
                        std::optional<std::string> place = std::nullopt, bool preferred = true) {
    FactInput input;
    input.owner = owner;
    input.tag = tag;
    input.date_text = std::move(date);
    input.place = std::move(place);
    input.preferred = preferred;
    return ok(store.upsert_fact(input));
  }
  std::int64_t count_of(const std::string& sql) { return count(connection(store), sql); }
  std::string text_of(const std::string& sql) { return ok(connection(store).query_text(sql)); }
  // For columns that may be NULL, which arrives as an empty optional. The first column of the row
  // is the one read.
  std::optional<std::string> optional_text_of(const std::string& sql) {
    return ok(connection(store).query_row<std::optional<std::string>>(
        sql, {}, [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  }
  // A statement of the test's own that fails every write of `table` it guards.
  void refuse_writes(const std::string& table, const std::string& when = "INSERT") {
    // A temporary trigger belongs to this connection and is not stored in the tree file. Table and
    // event are both part of its name, such as refuse_note_INSERT, so one table can be guarded
    // against several events. The event has to be a single word for that name to be valid. ABORT
    // undoes the failing statement but leaves an open transaction to the caller.
    ok(connection(store).execute_batch("CREATE TEMP TRIGGER refuse_" + table + "_" + when +
                                       " BEFORE " + when + " ON " + table +
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  }
};

}  // namespace kvr_store::test
