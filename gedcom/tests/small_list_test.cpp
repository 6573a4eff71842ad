#include "kvr_gedcom/small_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/text.hpp"

namespace kvr_gedcom {
namespace {

using kvr_core::Text;

// Texts long enough to live on the heap, so that a lost or doubled element shows as a leak or
// a use after free.
std::vector<Text> texts(std::size_t n) {
  std::vector<Text> out;
  for (std::size_t i = 0; i < n; ++i) out.emplace_back("family number " + std::to_string(i));
  return out;
}

TEST(SmallList, ReadsAsTheVectorItWasBuiltLike) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 9u}) {
    SCOPED_TRACE(n);
    const std::vector<Text> expected = texts(n);
    SmallList<Text> list;
    for (const Text& text : expected) list.push_back(text);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.size(), n);
    EXPECT_EQ(list.empty(), n == 0);

    SmallList<Text> copy = list;
    EXPECT_EQ(copy, list);
    SmallList<Text> moved = std::move(copy);
    EXPECT_EQ(moved, expected);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
    copy = moved;
    moved = std::move(list);
    EXPECT_EQ(moved, copy);
    // Through a reference, which clang accepts as self-assignment.
    const SmallList<Text>& same = moved;
    moved = same;
    EXPECT_EQ(moved, expected);
  }
}

TEST(SmallList, ChangesInPlace) {
  SmallList<Text> list = texts(4);
  list.erase(list.begin() + 1);
  EXPECT_EQ(list, (std::vector<Text>{texts(4)[0], texts(4)[2], texts(4)[3]}));
  list.erase(list.begin());
  list.erase(list.begin());
  list.erase(list.begin());
  EXPECT_TRUE(list.empty());

  SmallList<Text> one = {Text("only one family here")};
  one.push_back(one[0]);  // the element itself, while the list moves to the heap
  EXPECT_EQ(one, (std::vector<Text>{"only one family here", "only one family here"}));
  one.resize(4);
  EXPECT_EQ(one.back(), "");
  one.resize(1);
  EXPECT_EQ(one.front(), "only one family here");
  one.emplace_back("a second family, emplaced");
  EXPECT_EQ(one.size(), 2u);
  one.clear();
  EXPECT_TRUE(one.empty());

  SmallList<Text> some = texts(5);
  EXPECT_EQ(erase_if(some, [](const Text& t) { return t.view().back() % 2 == 1; }), 2u);
  EXPECT_EQ(some, (std::vector<Text>{texts(5)[0], texts(5)[2], texts(5)[4]}));
}

}  // namespace
}  // namespace kvr_gedcom
