/*
 * Checks the eight-byte holders Text and OptionalText, the pool that lets equal texts share
 * storage, and their JSON forms. Compile-time assertions come first, so an accessor usable on a
 * temporary stops the build. The tests then follow texts through construction, copying, moving and
 * destruction, comparing data() pointers where sharing matters and contents where only the value
 * does.
 */
#include "kvr_core/text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kvr_core/json.hpp"

namespace kvr_core {
namespace {

// Nothing hands out a reference into a temporary text, which would dangle.
template <typename T>
concept ViewsOf = requires(T&& t) { std::forward<T>(t).view(); };
template <typename T>
concept DereferencesOf = requires(T&& t) { *std::forward<T>(t); };
template <typename T>
concept ArrowsOf = requires(T&& t) { std::forward<T>(t).operator->(); };
template <typename T>
concept ValuesOf = requires(T&& t) { std::forward<T>(t).value(); };
// The template argument picks the value category: `const Text&` makes the concept call view() on
// an lvalue, plain `Text` on an rvalue. Each assertion thus demands the accessor for named objects
// and its absence for temporaries.
static_assert(ViewsOf<const Text&> && !ViewsOf<Text>);
static_assert(ViewsOf<const OptionalText&> && !ViewsOf<OptionalText>);
static_assert(DereferencesOf<const OptionalText&> && !DereferencesOf<OptionalText>);
static_assert(ArrowsOf<const OptionalText&> && !ArrowsOf<OptionalText>);
static_assert(ValuesOf<const OptionalText&> && !ValuesOf<OptionalText>);

TEST(Text, HoldsEveryLengthAndCompares) {
  // Lengths 0, 2, 7, 8 and 1000 lie on both sides of the eight-byte object size. The last text
  // needs its explicit length 3, since a plain C string would end at the NUL, after "a".
  for (const std::string& text :
       {std::string(), std::string("I1"), std::string("1234567"), std::string("12345678"),
        std::string(1000, 'x'), std::string("a\0b", 3)}) {
    const Text held(text);
    EXPECT_EQ(held.view(), text);
    EXPECT_EQ(held.size(), text.size());
    EXPECT_EQ(held.empty(), text.empty());
    EXPECT_EQ(held.str(), text);
    EXPECT_TRUE(held == text);
    EXPECT_EQ(fmt::format("{}", held), text);
    const Text copy = held;
    EXPECT_EQ(copy, held);
  }
  EXPECT_TRUE(Text(std::string_view()).empty());
  EXPECT_EQ(sizeof(Text), 8u);
  EXPECT_EQ(sizeof(OptionalText), 8u);
  EXPECT_LT(Text("ABC"), "ABD");
  // These differ only in the eighth byte, so a comparison that stopped after seven would fail.
  EXPECT_NE(Text("12345678"), "12345679");
  EXPECT_LT(Text("12345678"), Text("12345679"));
  EXPECT_TRUE(Text("Ada") == Text("Ada"));
  EXPECT_TRUE(Text("Ada") != Text("Ida"));
}

TEST(Text, CopiesShareLongTextsAndOutliveTheOriginal) {
  // Held by pointer so that the original can be destroyed while the copy is still in use.
  auto original = std::make_unique<Text>(std::string(100, 'p'));
  Text copy = *original;
  EXPECT_EQ(copy.data(), original->data());
  original.reset();
  EXPECT_EQ(copy, std::string(100, 'p'));

  Text moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty
  EXPECT_EQ(moved.size(), 100u);
  // The const reference forces a copy assignment whose source is its own target; releasing the old
  // text before taking the new one would lose it.
  const Text& same = moved;
  moved = same;  // self-assignment keeps the text
  EXPECT_EQ(moved.size(), 100u);
  moved = Text("short");
  EXPECT_EQ(moved, "short");
}

TEST(Text, CopiesMayLiveOnOtherThreads) {
  const Text shared(std::string(64, 's'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each make and destroy 10000 copies of one text at the same time. They capture
    // it by reference, so they must be joined before it leaves scope, and the final check shows
    // that its bytes survived.
    threads.emplace_back([&shared] {
      for (int i = 0; i < 10000; ++i) {
        Text copy = shared;
        ASSERT_EQ(copy.size(), 64u);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared, std::string(64, 's'));
}

TEST(OptionalText, AbsentDiffersFromEmpty) {
  const OptionalText absent;
  const OptionalText empty("");
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_NE(absent, empty);
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(absent.value_or("fallback"), "fallback");
  EXPECT_EQ(absent.str(), std::nullopt);
  EXPECT_THROW((void)absent.value(), std::bad_optional_access);
  EXPECT_EQ(empty.str(), std::optional<std::string>(""));
  EXPECT_EQ(absent, std::optional<std::string>());
  // An empty text is present, so it must not equal an absent std::optional, although both would
  // print nothing useful.
  EXPECT_NE(empty, std::optional<std::string>());
  EXPECT_EQ(empty, std::optional<std::string_view>(""));

  OptionalText place = std::optional<std::string>("Boston, Suffolk, Massachusetts");
  EXPECT_EQ(place, "Boston, Suffolk, Massachusetts");
  EXPECT_EQ(place->size(), 30u);
  EXPECT_NE(place, "Boston");
  place.reset();
  EXPECT_EQ(place, OptionalText(std::optional<std::string_view>()));
}

TEST(OptionalText, ComparesAsAStdOptionalInEitherOrder) {
  const std::optional<std::string> absent, empty(""), text("Ada");
  // One row per pairing of absent, empty and filled values. Each is compared as std::string and as
  // std::string_view, in both operand orders, and != must be the exact opposite of ==.
  struct Case {
    OptionalText held;
    std::optional<std::string> other;
    bool equal;
  };
  for (const Case& c : std::vector<Case>{{OptionalText(), absent, true},
                                         {OptionalText(), empty, false},
                                         {OptionalText(""), absent, false},
                                         {OptionalText(""), empty, true},
                                         {OptionalText("Ada"), text, true},
                                         {OptionalText("Ada"), empty, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.held) + " against " + testing::PrintToString(c.other));
    const std::optional<std::string_view> view = c.other;
    EXPECT_EQ(c.held == c.other, c.equal);
    EXPECT_EQ(c.other == c.held, c.equal);
    EXPECT_EQ(c.held != c.other, !c.equal);
    EXPECT_EQ(c.other != c.held, !c.equal);
    EXPECT_EQ(view == c.held, c.equal);
    EXPECT_EQ(view != c.held, !c.equal);
  }
}

TEST(OptionalText, KeepsItsPresenceWhenMovedFrom) {
  OptionalText absent;
  OptionalText taken = std::move(absent);
  EXPECT_FALSE(absent.has_value());  // NOLINT: a moved-from optional keeps its presence
  EXPECT_FALSE(taken.has_value());
  OptionalText present("a text longer than seven bytes");
  taken = std::move(present);
  EXPECT_TRUE(present.has_value());  // NOLINT
  EXPECT_EQ(taken, "a text longer than seven bytes");
  // Here the target holds a text beforehand, so moving from an absent one must clear it, not leave
  // the old text.
  taken = std::move(absent);
  EXPECT_FALSE(absent.has_value());  // NOLINT
  EXPECT_FALSE(taken.has_value());
}

TEST(TextPool, EqualTextsShareOneBlock) {
  TextPool pool;
  const Text a = pool.make("Springfield, Illinois");
  // The argument is a separate std::string with its own buffer, so equal data() pointers can only
  // come from the pool handing out its earlier block.
  const Text b = pool.make(std::string("Springfield, Illinois"));
  EXPECT_EQ(a.data(), b.data());
  const Text other = pool.make("Springfield, Missouri");
  EXPECT_NE(other.data(), a.data());
  EXPECT_EQ(pool.make("I1"), "I1");
  // One byte past LONGEST the pool no longer shares: the two results are equal in content but lie
  // in different blocks.
  const std::string note(TextPool::LONGEST + 1, 'n');
  const Text first = pool.make(note), second = pool.make(note);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.data(), second.data());
}

TEST(TextPool, TextsOutliveThePool) {
  Text kept;
  {
    // The inner scope destroys the pool before the text is compared.
    TextPool pool;
    kept = pool.make("a text made before its pool went away");
  }
  EXPECT_EQ(kept, "a text made before its pool went away");
}

struct Named {
  Text name;
  OptionalText note;
};

TEST(TextJson, WritesAndReadsTexts) {
  nlohmann::ordered_json out;
  out["name"] = Text("Ada");
  out["note"] = json::or_null(OptionalText());
  EXPECT_EQ(json::dump(out), R"({"name":"Ada","note":null})");

  // "name" must be a string, so the number 1 in the last check makes the read fail, while a null
  // "note" is accepted and becomes an absent OptionalText.
  const auto reader = json::record<Named>("struct Named", json::required("name", &Named::name),
                                          json::defaulted("note", &Named::note));
  auto read = json::read_text(R"({"name":"Ada Lovelace","note":null})", reader);
  // Stops the test on failure, because reading through an std::expected that holds an error is
  // undefined.
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->name, "Ada Lovelace");
  EXPECT_EQ(read->note, std::nullopt);
  read = json::read_text(R"({"name":"Ada","note":"x"})", reader);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->note, "x");
  EXPECT_FALSE(json::read_text(R"({"name":1})", reader));
}

}  // namespace
}  // namespace kvr_core
