#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "facts/web_links_db.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;
using workflows::is_openable_web_address;
using workflows::normalize_web_address;

constexpr const char* GONE = "The web link no longer exists in this tree";

class WebLinks : public test::EditTest {
 protected:
  // Declared before owner, because members are initialised in declaration order and owner takes
  // this id.
  std::int64_t ann = add_person("Ann", "Lee");
  LinkTarget owner{LinkTargetKind::Person, ann};
  std::int64_t add(const std::string& url, const std::string& title = "t") {
    return ok(workflows::save_web_link(store, std::nullopt, owner, title, url));
  }
  std::int64_t order_of(std::int64_t id) {
    return count_of("SELECT link_order FROM web_link WHERE id=" + std::to_string(id));
  }
};

TEST(WebAddresses, NormalisingKeepsSchemesAndAddsHttps) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  for (const Case& c :
       std::vector<Case>{{"example.org", "https://example.org"},
                         {"  HTTP://Example.org/A ", "HTTP://Example.org/A"},
                         {"MailTo:ann@example.org", "MailTo:ann@example.org"},
                         {"ftp://files.example", "ftp://files.example"},
                         {"javascript://x", "javascript://x"},
                         {"example.org/?next=http://a", "example.org/?next=http://a"}})
    EXPECT_EQ(ok(normalize_web_address(c.typed)), c.stored) << c.typed;
  // A no-break space or a DEL character in an address is refused with the same text as a plain
  // space.
  for (const char* spaced : {"a b", "a\tb", "a\u00a0b", "a\x7f"})
    EXPECT_EQ(error_text(normalize_web_address(spaced)), "A web address cannot contain spaces");
  // The em space counts as blank too: trimming leaves nothing, so the error is the missing
  // address, not the space.
  EXPECT_EQ(error_text(normalize_web_address(" \u2003 ")), "Web address is required");
}

TEST(WebAddresses, OnlyPlainHttpAddressesMayBeOpened) {
  for (const char* refused :
       {"", "https://", "http://", "https:///etc/passwd", "mailto:a@b", "example.org",
        "https://a b", " https://a", "file:///etc/passwd", "javascript://alert(1)", "https://a\n"})
    EXPECT_FALSE(is_openable_web_address(refused)) << refused;
  EXPECT_TRUE(is_openable_web_address("HTTPS://example.org"));
  EXPECT_TRUE(is_openable_web_address("http://example.org/x?y=1"));
}

TEST_F(WebLinks, AddEditDeleteJournalAndUndoExactly) {
  const std::string empty = records();
  const std::int64_t id = add("example.org", "  Home ");
  EXPECT_EQ(ok(workflows::get_web_link(store, id)),
            (workflows::WebLink{id, owner, "Home", "https://example.org"}));
  const std::string added = records();
  // An edit never moves the link, whatever target it is given.
  ok(workflows::save_web_link(store, id, LinkTarget{LinkTargetKind::Place, 1}, "Away",
                              "b.example"));
  EXPECT_EQ(ok(workflows::list_web_links(store, owner)),
            (std::vector<workflows::WebLink>{{id, owner, "Away", "https://b.example"}}));
  ok(workflows::delete_web_link(store, id));
  // Reading a missing link succeeds and holds no value, whereas deleting one is an error.
  EXPECT_FALSE(ok(workflows::get_web_link(store, id)).has_value());
  // One journal entry each for the add, the edit and the delete; the undos below take them back
  // newest first.
  EXPECT_EQ(entries(), 3);
  EXPECT_EQ(ok(editing::undo(store))->label, "Delete web link");
  EXPECT_EQ(ok(editing::undo(store))->label, "Edit web link");
  EXPECT_EQ(records(), added);
  EXPECT_EQ(ok(editing::undo(store))->label, "Add web link");
  EXPECT_EQ(records(), empty);
}

TEST_F(WebLinks, RefusalsWriteNothing) {
  const std::int64_t id = add("a.example");
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(workflows::save_web_link(store, std::nullopt, std::nullopt, "t", "a")),
            "Choose the record this web link belongs to");
  EXPECT_EQ(error_text(workflows::save_web_link(store, std::nullopt,
                                                LinkTarget{LinkTargetKind::Person, 999}, "t", "a")),
            "The selected record no longer exists in this tree");
  // An edit needs no target, so it is the blank address that gets refused here.
  EXPECT_EQ(error_text(workflows::save_web_link(store, id, std::nullopt, "t", "   ")),
            "Web address is required");
  EXPECT_EQ(error_text(workflows::save_web_link(store, 999, std::nullopt, "t", "a")), GONE);
  EXPECT_EQ(error_text(workflows::delete_web_link(store, 999)), GONE);
  EXPECT_EQ(records_and_journal(), before);
  EXPECT_TRUE(ok(workflows::list_web_links(store, {LinkTargetKind::Place, 999})).empty());
}

TEST_F(WebLinks, NewLinksGoAfterTheHighestOrder) {
  const std::int64_t first = add("a");
  const std::int64_t second = add("b");
  const std::int64_t third = add("c");
  EXPECT_EQ(order_of(first), 1);
  ok(workflows::delete_web_link(store, second));
  // The remaining orders are 1 and 3, so the new link gets 3 + 1 = 4; counting rows would give 3
  // and collide with the third link.
  EXPECT_EQ(order_of(add("d")), 4);
  EXPECT_EQ(order_of(third), 3);
  ok(connection(store).execute_batch("DELETE FROM web_link"));
  EXPECT_EQ(order_of(add("e")), 1);
}

TEST_F(WebLinks, AnUnknownStoredKindIsReported) {
  const std::int64_t id = add("a");
  // The table's check constraint would reject 'tag', so checks are ignored for this one update and
  // enforced again afterwards.
  ok(
      connection(store).execute_batch("PRAGMA ignore_check_constraints=1; UPDATE web_link SET "
                                      "target_kind='tag'; PRAGMA ignore_check_constraints=0"));
  EXPECT_EQ(error_text(workflows::get_web_link(store, id)), "unknown web link target tag");
}

}  // namespace
}  // namespace kvr_store
