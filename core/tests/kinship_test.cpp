/*
 * Checks how the relationship between two people is found in a family graph and put into words.
 * The term tests pass generation counts straight to the wording functions. The graph tests add
 * parent and couple links, set sexes directly, and then query ancestors or relate; links and sexes
 * may also change between queries. One larger family backs two tables, the first for terms and
 * kinds and the second for whole results, while small graphs isolate half siblings, double
 * cousins, ordering and cycles.
 */
#include "kvr_core/kinship.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr_core::kinship {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the order and the duplicates of the results, so matching its output with ElementsAre
// checks ranking and count as well as wording.
std::vector<std::string> terms(const std::vector<KinResult>& results) {
  std::vector<std::string> out;
  for (const KinResult& result : results) out.push_back(result.term);
  return out;
}

// ---- Words and terms

TEST(KinshipTerms, BloodTermsBySex) {
  struct Case {
    // up counts the steps from the first person to the common ancestor, down the steps from there
    // to the second person, who is the one being named. So 1/2 is a nephew and 2/1 an uncle.
    std::uint32_t up, down;
    bool half;
    const char *male, *female, *neutral;
  };
  // Cousin degree is the smaller count less one, and removal is the difference: 13/12 gives 11th
  // cousin 1x removed. For the other long terms the number of greats is the larger count less two,
  // so 5/0 is a 3rd great-grandfather. The half flag changes nothing on the direct line, as 0/3
  // and 2/0 show, since half applies to collateral relatives.
  const Case cases[] = {
      {0, 0, false, "same person", "same person", "same person"},
      {0, 0, true, "same person", "same person", "same person"},
      {0, 1, false, "son", "daughter", "child"},
      {0, 2, false, "grandson", "granddaughter", "grandchild"},
      {0, 3, false, "great-grandson", "great-granddaughter", "great-grandchild"},
      {0, 3, true, "great-grandson", "great-granddaughter", "great-grandchild"},
      {0, 4, false, "2nd great-grandson", "2nd great-granddaughter", "2nd great-grandchild"},
      {1, 0, false, "father", "mother", "parent"},
      {2, 0, true, "grandfather", "grandmother", "grandparent"},
      {3, 0, false, "great-grandfather", "great-grandmother", "great-grandparent"},
      {5, 0, false, "3rd great-grandfather", "3rd great-grandmother", "3rd great-grandparent"},
      {1, 1, false, "brother", "sister", "sibling"},
      {1, 1, true, "half-brother", "half-sister", "half-sibling"},
      {1, 2, false, "nephew", "niece", "niece/nephew"},
      {1, 3, false, "great-nephew", "great-niece", "great-niece/nephew"},
      {1, 4, true, "half-2nd great-nephew", "half-2nd great-niece", "half-2nd great-niece/nephew"},
      {2, 1, false, "uncle", "aunt", "aunt/uncle"},
      {3, 1, true, "half-great-uncle", "half-great-aunt", "half-great-aunt/uncle"},
      {2, 2, false, "1st cousin", "1st cousin", "1st cousin"},
      {2, 3, false, "1st cousin 1x removed", "1st cousin 1x removed", "1st cousin 1x removed"},
      {4, 2, false, "1st cousin 2x removed", "1st cousin 2x removed", "1st cousin 2x removed"},
      {2, 12, false, "1st cousin 10x removed", "1st cousin 10x removed", "1st cousin 10x removed"},
      {3, 3, true, "half-2nd cousin", "half-2nd cousin", "half-2nd cousin"},
      {13, 12, false, "11th cousin 1x removed", "11th cousin 1x removed", "11th cousin 1x removed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.up << "/" << c.down << (c.half ? " half" : ""));
    EXPECT_EQ(blood_term(c.up, c.down, c.half, Sex::Male), c.male);
    EXPECT_EQ(blood_term(c.up, c.down, c.half, Sex::Female), c.female);
    EXPECT_EQ(blood_term(c.up, c.down, c.half, Sex::Unknown), c.neutral);
    // Other shares the neutral wording with Unknown, so the table needs just three text columns.
    EXPECT_EQ(blood_term(c.up, c.down, c.half, Sex::Other), c.neutral);
  }
}

TEST(KinshipTerms, Ordinals) {
  // The last two digits decide before the last one does: 11 to 13 and 111 to 113 take "th",
  // although 21 and 101 take "st". The final row is the largest 32-bit value.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0th"},     {1, "1st"},     {2, "2nd"},     {3, "3rd"},
      {4, "4th"},     {11, "11th"},   {12, "12th"},   {13, "13th"},
      {21, "21st"},   {22, "22nd"},   {23, "23rd"},   {101, "101st"},
      {111, "111th"}, {112, "112th"}, {113, "113th"}, {4294967295u, "4294967295th"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(ordinal(n), text) << n;
}

TEST(KinshipTerms, GreatPrefixNeverRepeatsGreat) {
  EXPECT_EQ(great_prefix(0), "");
  EXPECT_EQ(great_prefix(1), "great-");
  // From two upwards an ordinal replaces repetition, so the result is "2nd great-" and not
  // "great-great-".
  EXPECT_EQ(great_prefix(2), "2nd great-");
  EXPECT_EQ(great_prefix(3), "3rd great-");
  EXPECT_EQ(great_prefix(11), "11th great-");
}

TEST(KinshipTerms, SiblingInLawTakesHalfFromTheSiblingTerm) {
  struct Case {
    Sex sex;
    const char* sibling;
    const char* expected;
  };
  // The sex of the result comes from the first argument, and the sibling term contributes nothing
  // but its "half-" prefix. The hyphen is part of the match: "half-" counts, while a bare "half"
  // gives the plain term.
  const Case cases[] = {
      {Sex::Female, "half-brother", "half-sister-in-law"},
      {Sex::Female, "brother", "sister-in-law"},
      {Sex::Male, "half-sister", "half-brother-in-law"},
      {Sex::Unknown, "half-", "half-sibling-in-law"},
      {Sex::Other, "half", "sibling-in-law"},
      {Sex::Male, "", "brother-in-law"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sibling_in_law_term(c.sex, c.sibling), c.expected) << c.sibling;
}

TEST(KinshipTerms, WordsAndPossessive) {
  EXPECT_EQ(word(Word::SiblingsChild, Sex::Other), "niece/nephew");
  EXPECT_EQ(word(Word::ParentsSibling, Sex::Unknown), "aunt/uncle");
  EXPECT_EQ(word(Word::SpousesParent, Sex::Female), "mother-in-law");
  EXPECT_EQ(word(Word::ChildsSpouse, Sex::Unknown), "child-in-law");
  EXPECT_EQ(word(Word::ParentsSpouse, Sex::Male), "stepfather");
  EXPECT_EQ(word(Word::SiblingInLaw, Sex::Other), "sibling-in-law");
  EXPECT_EQ(possessive("wife", "1st cousin"), "wife's 1st cousin");
}

// ---- Building the graph

TEST(KinGraph, BirthNatures) {
  // A blank nature counts as birth, so a link recorded without one is a birth link. Surrounding
  // spaces, tabs and letter case are ignored.
  for (const char* nature :
       {"", "  ", "birth", "BIRTH", " Natural ", "biological", "BioLogical\t"}) {
    EXPECT_TRUE(is_birth_nature(nature)) << '"' << nature << '"';
  }
  // The whole trimmed text has to match, which is why "births" and "birth mother" fail. The word
  // "unknown" is not treated like a blank.
  for (const char* nature : {"adopted", "unknown", "foster", "births", "step", "birth mother"}) {
    EXPECT_FALSE(is_birth_nature(nature)) << nature;
  }
}

TEST(KinGraph, RepeatedParentLinkKeepsOneAndBirthWins) {
  struct Case {
    const char *earlier, *later, *kept;
  };
  // A later birth nature replaces the stored one, even another birth nature, as the last row
  // shows. A later non-birth nature never does, so between "foster" and "adopted" the first stays.
  const Case cases[] = {
      {"adopted", "birth", "birth"},
      {"birth", "adopted", "birth"},
      {"foster", "adopted", "foster"},
      {" Birth", "natural", "natural"},
  };
  for (const Case& c : cases) {
    KinGraph graph;
    // The child comes first and the parent second, so this link is stored under 1 in parents() and
    // under 2 in children().
    graph.add_parent(1, 2, c.earlier);
    graph.add_parent(1, 2, c.later);
    EXPECT_THAT(graph.parents().at(1), ElementsAre(ParentLink{2, c.kept})) << c.earlier << c.later;
    // The reverse index must not list the child twice when the same link is added again.
    EXPECT_THAT(graph.children().at(2), ElementsAre(1));
  }
}

TEST(KinGraph, ReflexiveAndRepeatedInputIsAbsorbed) {
  KinGraph graph;
  graph.add_parent(1, 1, "birth");
  graph.add_couple(3, 3);
  graph.add_couple(1, 2);
  // A couple has no direction, so this repeats the line above, and each partner still lists the
  // other once.
  graph.add_couple(2, 1);
  graph.add_couple(1, 4);
  // A link from a person to themselves leaves no entry at all, not even an empty list.
  EXPECT_FALSE(graph.children().contains(1));
  EXPECT_FALSE(graph.spouses().contains(3));
  EXPECT_THAT(graph.spouses().at(1), ElementsAre(2, 4));
  EXPECT_THAT(graph.spouses().at(2), ElementsAre(1));
}

// ---- Ancestor search

TEST(KinGraph, AncestorOverTwoRoutesIsCountedAtTheShorter) {
  // 1's parents are 2 and 3; 4 is 2's parent and also 3's grandparent through 5.
  KinGraph graph;
  graph.add_parent(1, 2, "birth");
  graph.add_parent(1, 3, "birth");
  graph.add_parent(3, 5, "birth");
  graph.add_parent(5, 4, "birth");
  // The short route 1, 2, 4 is added after the long one 1, 3, 5, 4, so the result cannot depend on
  // the order in which links were entered.
  graph.add_parent(2, 4, "birth");
  const AncestorMap map = graph.ancestors(1);
  // A Step holds the previous person on the way from the start, the non-birth nature met on that
  // way if there is one, and the distance. Following the first field backwards is what rebuilds
  // the path.
  EXPECT_EQ(map.at(4), (Step{2, std::nullopt, 2}));
  EXPECT_THAT(path_to(map, 4), ElementsAre(1, 2, 4));
  graph.sexes[4] = Sex::Male;
  EXPECT_THAT(terms(graph.relate(1, 4)), ElementsAre("grandfather"));
}

TEST(KinGraph, BirthRouteReplacesAnEarlierNonBirthRouteOfTheSameLength) {
  // 1's parents 2 and 3 both lead to 4: through 2 by adoption (found first), through 3 by birth.
  KinGraph graph;
  graph.add_parent(1, 2, "");
  graph.add_parent(1, 3, "");
  graph.add_parent(2, 4, " Adopted ");
  graph.add_parent(3, 4, "birth");
  graph.add_parent(4, 5, "birth");
  graph.add_parent(6, 2, "Foster");
  const AncestorMap map = graph.ancestors(1);
  // Both routes to 4 have length two. The birth route through 3 wins although the adoptive one
  // through 2 was found first.
  EXPECT_EQ(map.at(4), (Step{3, std::nullopt, 2}));
  // The replacement at 4 has to reach the people beyond it: 5 is free of a nature too, although 4
  // was first reached by adoption.
  EXPECT_EQ(map.at(5), (Step{4, std::nullopt, 3}));
  const AncestorMap fostered = graph.ancestors(6);
  // This route crosses a foster link and then an adoptive one. The nature nearest the start is the
  // one reported, already in lower case.
  EXPECT_EQ(fostered.at(4), (Step{2, "foster", 2}));
  // Only one side of the pair carries a nature, and swapping the maps gives the same answer.
  // Someone found in neither map has none.
  EXPECT_EQ(path_nature(map, fostered, 4), "foster");
  EXPECT_EQ(path_nature(fostered, map, 4), "foster");
  EXPECT_EQ(path_nature(map, fostered, 99), std::nullopt);
}

TEST(KinGraph, PathToEndsOnAMapWhoseLinksLoop) {
  const AncestorMap looped{{1, Step{2, std::nullopt, 1}}, {2, Step{1, std::nullopt, 1}}};
  // The two steps point at each other, so following them blindly would never end. The bound is the
  // two entries of the map plus one.
  EXPECT_LE(path_to(looped, 1).size(), 3u);
  EXPECT_THAT(path_to(looped, 9), IsEmpty());
}

// ---- Relationship search on one family

enum : PersonId {
  // Ids count up from here. STRANGER stays last, so STRANGER + 1 is an id that the family does not
  // use.
  GRANDPA = 1,
  GRANDMA,
  FATHER,
  MOTHER,
  UNCLE,
  UNCLES_WIFE,
  ME,
  SISTER,
  COUSIN,
  COUSINS_HUSBAND,
  WIFE,
  WIFES_MOTHER,
  WIFES_BROTHER,
  STEPSON,
  WIFES_EX,
  DAUGHTER,
  SON_IN_LAW,
  STEPMOTHER,
  HALF_BROTHER,
  WIFES_GRANDPA,
  WIFES_AUNT,
  WIFES_COUSIN,
  ADOPTED_COUSIN,
  STRANGER,
};

KinGraph family() {
  KinGraph graph;
  // STRANGER is in neither list and gets no links, which makes it the case of a person the graph
  // knows nothing about.
  for (PersonId id : {GRANDPA, FATHER, UNCLE, ME, COUSINS_HUSBAND, WIFES_BROTHER, STEPSON,
                      WIFES_EX, SON_IN_LAW, HALF_BROTHER, WIFES_GRANDPA, ADOPTED_COUSIN}) {
    graph.sexes[id] = Sex::Male;
  }
  for (PersonId id : {GRANDMA, MOTHER, UNCLES_WIFE, SISTER, COUSIN, WIFE, WIFES_MOTHER,
                      DAUGHTER, STEPMOTHER, WIFES_AUNT, WIFES_COUSIN}) {
    graph.sexes[id] = Sex::Female;
  }
  const struct {
    PersonId child, father, mother;
  } births[] = {
      {FATHER, GRANDPA, GRANDMA},  {UNCLE, GRANDPA, GRANDMA},
      {ME, FATHER, MOTHER},        {SISTER, FATHER, MOTHER},
      {COUSIN, UNCLE, UNCLES_WIFE}, {STEPSON, WIFES_EX, WIFE},
      {DAUGHTER, ME, WIFE},        {HALF_BROTHER, FATHER, STEPMOTHER},
  };
  for (const auto& b : births) {
    graph.add_parent(b.child, b.father, "birth");
    // The mother's link has a blank nature and the father's says "birth", so the family mixes both
    // ways of recording a birth parent.
    graph.add_parent(b.child, b.mother, "");
    // Couples with two children, such as FATHER and MOTHER, are added twice, and ME with WIFE once
    // more below. The graph absorbs the repeats.
    graph.add_couple(b.father, b.mother);
  }
  graph.add_parent(WIFE, WIFES_MOTHER, "birth");
  // WIFE and her brother have a single parent on record. That is not enough to call them half
  // siblings, so ME gets "brother-in-law" without "half-".
  graph.add_parent(WIFES_BROTHER, WIFES_MOTHER, "birth");
  graph.add_parent(WIFES_MOTHER, WIFES_GRANDPA, "birth");
  graph.add_parent(WIFES_AUNT, WIFES_GRANDPA, "birth");
  graph.add_parent(WIFES_COUSIN, WIFES_AUNT, "birth");
  // The padded and capitalised spelling is deliberate: the results report this nature as plain
  // "adopted".
  graph.add_parent(ADOPTED_COUSIN, UNCLE, " Adopted ");
  graph.add_parent(ADOPTED_COUSIN, UNCLES_WIFE, "adopted");
  graph.add_couple(ME, WIFE);
  graph.add_couple(COUSIN, COUSINS_HUSBAND);
  graph.add_couple(DAUGHTER, SON_IN_LAW);
  return graph;
}

TEST(KinGraph, RelateNamesEveryRelationshipInAFamily) {
  struct Case {
    PersonId first, second;
    const char* kind;
    std::vector<std::string> terms;
  };
  // Each term names the second person as seen from the first, so swapping a pair turns "father"
  // into "son". Adoption does not alter the term: ADOPTED_COUSIN is a son and a brother here.
  // Spouses of more distant relatives get a possessive form, such as "uncle's wife".
  const Case cases[] = {
      {ME, ME, "self", {"same person"}},
      {STRANGER, STRANGER, "self", {"same person"}},
      {ME, FATHER, "blood", {"father"}},
      {FATHER, ME, "blood", {"son"}},
      {ME, GRANDPA, "blood", {"grandfather"}},
      {GRANDPA, ME, "blood", {"grandson"}},
      {GRANDMA, SISTER, "blood", {"granddaughter"}},
      {DAUGHTER, GRANDPA, "blood", {"great-grandfather"}},
      {ME, SISTER, "blood", {"sister"}},
      {ME, HALF_BROTHER, "blood", {"half-brother"}},
      {DAUGHTER, STEPSON, "blood", {"half-brother"}},
      {ME, UNCLE, "blood", {"uncle"}},
      {UNCLE, SISTER, "blood", {"niece"}},
      {ME, COUSIN, "blood", {"1st cousin"}},
      {COUSIN, DAUGHTER, "blood", {"1st cousin 1x removed"}},
      {UNCLE, ADOPTED_COUSIN, "blood", {"son"}},
      {COUSIN, ADOPTED_COUSIN, "blood", {"brother"}},
      {ME, WIFE, "spouse", {"wife"}},
      {WIFE, ME, "spouse", {"husband"}},
      {ME, STEPSON, "in-law", {"stepson"}},
      {STEPSON, ME, "in-law", {"stepfather"}},
      {ME, WIFES_MOTHER, "in-law", {"mother-in-law"}},
      {ME, WIFES_BROTHER, "in-law", {"brother-in-law"}},
      {WIFES_BROTHER, ME, "in-law", {"brother-in-law"}},
      {ME, WIFES_COUSIN, "in-law", {"wife's 1st cousin"}},
      {ME, SON_IN_LAW, "in-law", {"son-in-law"}},
      {ME, STEPMOTHER, "in-law", {"stepmother"}},
      {ME, COUSINS_HUSBAND, "in-law", {"1st cousin's husband"}},
      {ME, UNCLES_WIFE, "in-law", {"uncle's wife"}},
      {ME, STRANGER, "", {}},
      {STRANGER, STRANGER + 1, "", {}},
  };
  const KinGraph graph = family();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " -> " << c.second);
    const std::vector<KinResult> results = graph.relate(c.first, c.second);
    // The whole list is compared, so an extra relationship fails the row as surely as a wrong one.
    EXPECT_EQ(terms(results), c.terms);
    for (const KinResult& result : results) EXPECT_EQ(result.kind, c.kind);
  }
}

TEST(KinGraph, ResultsCarryGenerationsAncestorsAndPath) {
  struct Case {
    PersonId first, second;
    KinResult expected;
  };
  // The values follow the field order: term, kind, generations, nature, common ancestors, path. A
  // couple of shared ancestors is listed in full, but the path runs through the first of them.
  // In-law results carry the generations of their blood part, so a cousin's husband has 2/2, while
  // a spouse has no generations.
  const Case cases[] = {
      {ME, ME, {"same person", "self", Generations{0, 0}, std::nullopt, {}, {ME}}},
      {ME,
       GRANDPA,
       {"grandfather",
        "blood",
        Generations{2, 0},
        std::nullopt,
        {GRANDPA},
        {ME, FATHER, GRANDPA}}},
      {GRANDPA,
       ME,
       {"grandson",
        "blood",
        Generations{0, 2},
        std::nullopt,
        {GRANDPA},
        {GRANDPA, FATHER, ME}}},
      {ME,
       SISTER,
       {"sister",
        "blood",
        Generations{1, 1},
        std::nullopt,
        {FATHER, MOTHER},
        {ME, FATHER, SISTER}}},
      {ME,
       ADOPTED_COUSIN,
       {"1st cousin",
        "blood",
        Generations{2, 2},
        "adopted",
        {GRANDPA, GRANDMA},
        {ME, FATHER, GRANDPA, UNCLE, ADOPTED_COUSIN}}},
      {ME, WIFE, {"wife", "spouse", std::nullopt, std::nullopt, {}, {ME, WIFE}}},
      {ME,
       STEPSON,
       {"stepson", "in-law", Generations{0, 1}, std::nullopt, {WIFE}, {ME, WIFE, STEPSON}}},
      {ME,
       STEPMOTHER,
       {"stepmother",
        "in-law",
        Generations{1, 0},
        std::nullopt,
        {FATHER},
        {ME, FATHER, STEPMOTHER}}},
      {ME,
       COUSINS_HUSBAND,
       {"1st cousin's husband",
        "in-law",
        Generations{2, 2},
        std::nullopt,
        {GRANDPA, GRANDMA},
        {ME, FATHER, GRANDPA, UNCLE, COUSIN, COUSINS_HUSBAND}}},
  };
  const KinGraph graph = family();
  for (const Case& c : cases) {
    // ElementsAre with one value also demands that there is exactly one result.
    EXPECT_THAT(graph.relate(c.first, c.second), ElementsAre(c.expected))
        << c.first << " -> " << c.second;
  }
}

// ---- Relationship search on small graphs

TEST(KinGraph, HalfOnlyWhenBothOtherBirthParentsAreKnownAndDiffer) {
  struct Case {
    std::optional<const char*> second_mother_nature;  // absent: no mother on record
    const char* expected;
  };
  const Case cases[] = {
      {"birth", "half-brother"},
      {std::nullopt, "brother"},
      {"adopted", "brother"},
  };
  for (const Case& c : cases) {
    KinGraph graph;
    graph.sexes[3] = Sex::Male;
    graph.add_parent(2, 1, "birth");
    // Person 2 has both birth parents on record, 1 and 10. The rows then vary what is known about
    // the mother of 3: an adoptive mother proves nothing about birth, so that row gives a full
    // brother, just like having no mother recorded.
    graph.add_parent(2, 10, "birth");
    graph.add_parent(3, 1, "birth");
    if (c.second_mother_nature) graph.add_parent(3, 11, *c.second_mother_nature);
    EXPECT_THAT(terms(graph.relate(2, 3)), ElementsAre(c.expected));
  }
}

TEST(KinGraph, NonBirthNatureIsReportedLowerCased) {
  struct Case {
    const char* nature;
    std::optional<std::string> expected;
  };
  // "unknown" is reported like other non-birth natures, while blank and birth words come back as
  // no nature.
  const Case cases[] = {
      {" Adopted ", "adopted"}, {"FOSTER", "foster"},       {"unknown", "unknown"},
      {"Birth", std::nullopt},  {" natural", std::nullopt}, {"BIOLOGICAL ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    KinGraph graph;
    graph.add_parent(2, 1, c.nature);
    // The same link is read from parent to child and from child to parent, and its nature must not
    // depend on the direction.
    const std::vector<KinResult> down = graph.relate(1, 2), up = graph.relate(2, 1);
    // The size is asserted first because indexing an empty vector is undefined behaviour.
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(down[0].nature, c.expected) << c.nature;
    EXPECT_EQ(up[0].nature, c.expected) << c.nature;
  }
}

// Two brothers (children of 1 and 2) married two sisters (children of 3 and 4).
KinGraph double_cousins(const char* brothers_nature) {
  KinGraph graph;
  // The nature applies just to the links above the brothers 5 and 6. The sisters' side stays
  // birth, so a caller can weaken one of two equal routes.
  for (PersonId brother : {5, 6}) {
    graph.add_parent(brother, 1, brothers_nature);
    graph.add_parent(brother, 2, brothers_nature);
  }
  for (PersonId sister : {7, 8}) {
    graph.add_parent(sister, 3, "birth");
    graph.add_parent(sister, 4, "birth");
  }
  // 9 and 10 each have one of the brothers and one of the sisters as parents, which makes them
  // cousins twice over.
  graph.add_parent(9, 5, "birth");
  graph.add_parent(9, 7, "birth");
  graph.add_parent(10, 6, "birth");
  graph.add_parent(10, 8, "birth");
  return graph;
}

TEST(KinGraph, DoubleFirstCousinsGetOneResultPerAncestorCouple) {
  const std::vector<KinResult> results = double_cousins("birth").relate(9, 10);
  // Four grandparents are shared, but each couple merges into one result, so there are two and not
  // four.
  EXPECT_THAT(terms(results), ElementsAre("1st cousin", "1st cousin"));
  EXPECT_THAT(results[0].common_ancestors, ElementsAre(1, 2));
  EXPECT_THAT(results[1].common_ancestors, ElementsAre(3, 4));
  EXPECT_THAT(results[1].path, ElementsAre(9, 7, 3, 8, 10));
}

TEST(KinGraph, EquallyCloseRelationshipOfBirthLinksComesFirst) {
  const std::vector<KinResult> results = double_cousins("adopted").relate(9, 10);
  ASSERT_EQ(results.size(), 2u);
  // With birth links throughout, the couple 1 and 2 came first. Here both routes are still 2/2, so
  // the adoptive links alone move that couple to second place.
  EXPECT_THAT(results[0].common_ancestors, ElementsAre(3, 4));
  EXPECT_EQ(results[0].nature, std::nullopt);
  EXPECT_THAT(results[1].common_ancestors, ElementsAre(1, 2));
  EXPECT_EQ(results[1].nature, "adopted");
}

TEST(KinGraph, SeveralPathsAreListedClosestFirst) {
  // 3 and 4 share their father 1; their mothers 5 and 6 are sisters, daughters of 7.
  KinGraph graph;
  graph.sexes[4] = Sex::Female;
  graph.add_parent(5, 7, "birth");
  graph.add_parent(6, 7, "birth");
  graph.add_parent(3, 5, "birth");
  graph.add_parent(3, 1, "birth");
  graph.add_parent(4, 1, "birth");
  graph.add_parent(4, 6, "birth");
  // Through the father the distance is 1/1, and it is half because both mothers are known and
  // differ. Through 7 it is 2/2, so the cousin result follows.
  EXPECT_THAT(terms(graph.relate(3, 4)), ElementsAre("half-sister", "1st cousin"));
}

TEST(KinGraph, SpousesWhoAreBloodRelativesGetOnlyTheBloodResult) {
  KinGraph graph = double_cousins("birth");
  graph.add_couple(9, 10);
  graph.sexes[10] = Sex::Female;
  // The marriage adds no third entry, because a blood relationship suppresses the spouse result.
  EXPECT_THAT(terms(graph.relate(9, 10)), ElementsAre("1st cousin", "1st cousin"));
  graph.add_couple(9, 11);
  // 11 has no recorded sex and no shared ancestor with 9, so the neutral word for a spouse
  // appears.
  EXPECT_THAT(terms(graph.relate(9, 11)), ElementsAre("spouse"));
}

TEST(KinGraph, InLawsAreOrderedByCloseness) {
  // 1 married 2, whose 1st cousin is 3; 3 married 4, who is 1's sister.
  KinGraph graph;
  graph.sexes = {{1, Sex::Male}, {2, Sex::Female}, {3, Sex::Male}, {4, Sex::Female}};
  graph.add_couple(1, 2);
  graph.add_couple(3, 4);
  graph.add_parent(2, 20, "birth");
  graph.add_parent(20, 21, "birth");
  graph.add_parent(22, 21, "birth");
  graph.add_parent(3, 22, "birth");
  graph.add_parent(1, 30, "birth");
  graph.add_parent(4, 30, "birth");
  const std::vector<KinResult> results = graph.relate(1, 3);
  // Two marriages link 1 and 3. Through the sister 4 the blood part is 1/1, through the wife 2 it
  // is 2/2, and the closer one leads.
  EXPECT_THAT(terms(results), ElementsAre("brother-in-law", "wife's 1st cousin"));
  // The marriage step may sit at either end of a path: here it is the last step, from 4 to 3, and
  // in the next result it is the first, from 1 to 2.
  EXPECT_THAT(results[0].path, ElementsAre(1, 30, 4, 3));
  EXPECT_THAT(results[1].path, ElementsAre(1, 2, 20, 21, 22, 3));
}

// ---- Bad data with cycles

TEST(KinGraph, CycleOfAncestorsEnds) {
  // 1 and 2 are recorded as each other's parent; 3 is 1's child.
  KinGraph graph;
  graph.sexes[3] = Sex::Male;
  graph.add_parent(1, 2, "birth");
  graph.add_parent(2, 1, "birth");
  graph.add_parent(3, 1, "birth");
  // The map includes the starting person, so the three entries are 3, 1 and 2, each present once
  // despite the loop.
  EXPECT_EQ(graph.ancestors(3).size(), 3u);
  const std::vector<KinResult> results = graph.relate(1, 3);
  ASSERT_FALSE(results.empty());
  // Only the first result is pinned down. The loop also makes 1 an ancestor of itself, but the
  // direct step to the child has to win.
  EXPECT_EQ(results[0].term, "son");
  EXPECT_THAT(results[0].path, ElementsAre(1, 3));
  // Two people who are each other's parent have no single right term, so it is enough that the
  // search ends and finds something.
  EXPECT_FALSE(graph.relate(1, 2).empty());
}

TEST(KinGraph, CousinsBelowACycleAreStillCousins) {
  // 1 is the grandparent of 5 and 6 and is recorded as the child of its own child 2.
  KinGraph graph;
  graph.add_parent(3, 1, "birth");
  graph.add_parent(4, 1, "birth");
  graph.add_parent(5, 3, "birth");
  graph.add_parent(6, 4, "birth");
  graph.add_parent(2, 1, "birth");
  graph.add_parent(1, 2, "birth");
  const std::vector<KinResult> results = graph.relate(5, 6);
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results[0].term, "1st cousin");
  // 2 is also above both cousins, one step beyond 1 because of the loop. It must not be listed,
  // since the nearer ancestor 1 already accounts for the relationship.
  EXPECT_THAT(results[0].common_ancestors, ElementsAre(1));
}

}  // namespace
}  // namespace kvr_core::kinship
