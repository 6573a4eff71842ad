/*
 * Checks the metadata a tree file carries, the defaults read when keys are absent, the form of
 * timestamps and tree ids, and the record counts in the statistics. Files are made in temporary
 * folders, either new or at an old schema version, and opened through Store. Values are read
 * through its getters, while row counts come from SQL on the same connection, so a default
 * supplied on reading can be told from a stored row.
 */
#include <gtest/gtest.h>

#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using test::count;
using test::ok;

// True when `text` has the shape of `pattern`: 'd' is a decimal digit, 'h' a lowercase
// hexadecimal digit, 'v' one of 8, 9, a, b, and every other character stands for itself.
bool has_shape(const std::string& text, std::string_view pattern) {
  // With equal lengths one index serves both strings, and text with extra characters at the end is
  // refused.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    // The letters d, h and v in a pattern can't stand for themselves, whereas the `4` and `T` used
    // below are compared literally.
    const bool fits = pattern[i] == 'd'   ? digit
                      : pattern[i] == 'h' ? digit || (c >= 'a' && c <= 'f')
                      : pattern[i] == 'v' ? c == '8' || c == '9' || c == 'a' || c == 'b'
                                          : c == pattern[i];
    if (!fits) return false;
  }
  return true;
}

TEST(Metadata, NewTreeHasItsSixKeys) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "a.kvr", "Müller family"));
  EXPECT_EQ(ok(store.get_metadata("format_version")), "1");
  EXPECT_EQ(ok(store.get_metadata("tree_name")), "Müller family");
  EXPECT_EQ(ok(store.get_metadata("app_version")), "0.4.2");
  const auto created = ok(store.get_metadata("created_at"));
  ASSERT_TRUE(created.has_value());
  // Both times must be the same string. Two separate readings of the clock could fall in different
  // seconds.
  EXPECT_EQ(ok(store.get_metadata("modified_at")), created);
  EXPECT_TRUE(has_shape(*created, "dddd-dd-ddTdd:dd:dd")) << *created;
  EXPECT_EQ(ok(store.get_metadata("never_written")), std::nullopt);
  // Five keys were read by name above. The count requires a sixth row and fails on a seventh.
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM kvr_metadata"), 6);
}

TEST(Metadata, TreeIdsAreRandomVersionFourUuids) {
  kvr_test::TempDir dir;
  Store first = ok(Store::create_kvr(dir.path() / "a.kvr", "A"));
  Store second = ok(Store::create_kvr(dir.path() / "b.kvr", "B"));
  const std::string a = ok(first.tree_id());
  const std::string b = ok(second.tree_id());
  EXPECT_NE(a, b);
  // The fixed 4 is the UUID version. The `v` digit holds the variant, whose top two bits are 10,
  // which leaves 8 (1000) to b (1011).
  constexpr std::string_view form = "hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh";
  EXPECT_TRUE(has_shape(a, form)) << a;
  EXPECT_TRUE(has_shape(b, form)) << b;
}

TEST(Metadata, MissingKeysReadAsTheirDefaults) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "old.kvr";
  test::build_version(path, 5);  // before the metadata table existed
  Store store = ok(Store::open_kvr(path));
  // Both values are defaults made on reading. The count of two rows at the end shows that opening
  // did not store them.
  EXPECT_EQ(ok(store.tree_id()), "unknown");
  EXPECT_EQ(ok(store.tree_name()), "Untitled Tree");
  // Opening records the time and version, and nothing else.
  EXPECT_EQ(ok(store.get_metadata("app_version")), "0.4.2");
  EXPECT_TRUE(ok(store.get_metadata("modified_at")).has_value());
  EXPECT_EQ(count(connection(store), "SELECT COUNT(*) FROM kvr_metadata"), 2);
}

TEST(Metadata, TimestampIsUtcWhateverTheZone) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the setenv call below may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TZ", "Pacific/Kiritimati", 1);  // fourteen hours ahead of UTC
  // Makes the C library take up the changed TZ, so that a stamp in local time would be fourteen
  // hours off.
  tzset();
  // SQLite's 'now' is in UTC whatever TZ says, which gives a clock independent of the function
  // under test.
  auto clock = ok(sqlite::Connection::open_in_memory());
  const auto utc_minute = [&] {
    return ok(clock.query_text("SELECT strftime('%Y-%m-%dT%H:%M', 'now')"));
  };
  // The minute is read on both sides of the stamp. If it turns from 10:59 to 11:00 in between, the
  // stamp still matches one of the two.
  const std::string before = utc_minute();
  const std::string stamp = Store::now_timestamp();
  const std::string after = utc_minute();
  // The zone is restored before the assertions, since a failing ASSERT leaves the test at once and
  // later tests in the process would run in the wrong zone.
  if (saved != nullptr)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // 19 characters are a date, a `T` and a time to the second. The first 16 reach to the minute.
  ASSERT_EQ(stamp.size(), 19u);
  EXPECT_TRUE(stamp.substr(0, 16) == before || stamp.substr(0, 16) == after) << stamp;
}

TEST(Statistics, CountsEachKindOfRecord) {
  Store store = ok(Store::open(":memory:"));
  EXPECT_EQ(ok(store.stats()), TreeStats{});
  // The five relationships differ in nature, status and second person, and one has no second
  // person at all. Two are expected to count as marriages, so a plain row count would not do.
  ok(connection(store).execute_batch(R"sql(
    INSERT INTO person(id, guid) VALUES (1, 'a'), (2, 'b'), (3, 'c');
    INSERT INTO relationship(person1_id, person2_id, nature, status) VALUES
      (1, 2, 'spouse', ''), (1, 3, 'partner', ''), (2, 3, '', 'partnered'), (2, 1, '', ''),
      (3, NULL, '', '');
    INSERT INTO fact(target_kind, target_id, tag) VALUES ('person', 1, 'BIRT');
    INSERT INTO master_source(id, title) VALUES (1, 'S');
    INSERT INTO citation(master_source_id) VALUES (1), (1);
    INSERT INTO note(target_kind, target_id, text) VALUES ('person', 1, 'n');
    INSERT INTO media_item(file_name, guid) VALUES ('m.jpg', 'm');
    INSERT INTO place(name) VALUES ('Here'), ('There');
    INSERT INTO task(text) VALUES ('t');
  )sql"));
  EXPECT_EQ(ok(store.stats()), (TreeStats{.persons = 3,
                                          .relationships = 5,
                                          .marriages = 2,
                                          .facts = 1,
                                          .master_sources = 1,
                                          .citations = 2,
                                          .notes = 1,
                                          .media = 1,
                                          .places = 2,
                                          .tasks = 1}));
}

}  // namespace
}  // namespace kvr_store
