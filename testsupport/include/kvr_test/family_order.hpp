// The people list's family order checked against the query that sorts by itself, the way the
// list worked before it kept a key: for the tests of every writer of people and names. Only
// for test programs that link the store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_test {

using PersonIds = std::vector<std::int64_t>;

inline constexpr std::string_view REFERENCE_FAMILY_ORDER =
    "SELECT p.id FROM person p\n"
    "LEFT JOIN person_name n ON n.id = (SELECT m.id FROM person_name m WHERE m.person_id = p.id\n"
    "  ORDER BY m.preferred DESC, m.id LIMIT 1)\n"
    "WHERE p.display_name LIKE ?1 AND (?2 IS NULL OR p.id IN (SELECT value FROM json_each(?2)))\n"
    "ORDER BY COALESCE(NULLIF(n.surname,''), p.display_name) COLLATE NOCASE,\n"
    "  COALESCE(n.given,'') COLLATE NOCASE, p.id";

inline PersonIds reference_family_order(kvr_store::Store& store, const std::string& search,
                                        const std::optional<PersonIds>& only) {
  std::optional<std::string> id_list;
  if (only) id_list = kvr_store::sqlite::json_list(*only);
  PersonIds out;
  auto read =
      connection(store).query(REFERENCE_FAMILY_ORDER, {"%" + search + "%", id_list},
                              [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
                                out.push_back(KVR_TRY(row.get_int64(0)));
                                return {};
                              });
  EXPECT_TRUE(read) << read.error().message();
  return out;
}

inline PersonIds listed_family_order(kvr_store::Store& store, const std::string& search,
                                     const std::optional<PersonIds>& only, std::int64_t limit,
                                     std::int64_t offset) {
  PersonIds out;
  auto listed = store.list_persons_in(search, limit, offset, true, only);
  EXPECT_TRUE(listed) << listed.error().message();
  if (listed)
    for (const auto& person : *listed) out.push_back(person.id);
  return out;
}

// The kept order against the reference, with and without each search text and the id list
// `some` (and an empty one), whole and walked in pages of 7 that give each person once.
inline void expect_reference_family_order(kvr_store::Store& store, const std::string& when,
                                          const PersonIds& some,
                                          const std::vector<std::string>& searches) {
  using Only = std::optional<PersonIds>;
  for (const std::string& search : searches) {
    for (const Only& only : {Only{}, Only{some}, Only{PersonIds{}}}) {
      EXPECT_EQ(listed_family_order(store, search, only, 1'000'000, 0),
                reference_family_order(store, search, only))
          << when << ", search '" << search << "', " << (only ? "an id list" : "no id list");
    }
  }
  const PersonIds whole = reference_family_order(store, "", {});
  PersonIds paged;
  for (std::int64_t offset = 0;; offset += 7) {
    const PersonIds page = listed_family_order(store, "", {}, 7, offset);
    paged.insert(paged.end(), page.begin(), page.end());
    if (page.size() < 7) break;
  }
  EXPECT_EQ(paged, whole) << when;
  EXPECT_EQ(std::set(paged.begin(), paged.end()).size(), paged.size()) << when;
  auto people = connection(store).query_int64("SELECT COUNT(*) FROM person");
  EXPECT_EQ(static_cast<std::int64_t>(whole.size()), people.value_or(-1)) << when;
}

}  // namespace kvr_test
