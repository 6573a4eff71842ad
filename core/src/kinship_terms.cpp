/*
 * Turns generation counts and a sex into English kinship words. blood_term picks the pattern from
 * the distances of both people to their common ancestor and fills it with entries of one word
 * table, ordinals and great- prefixes. The term names the second person as seen from the first.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kvr_core/kinship.hpp"

namespace kvr_core::kinship {
namespace {

struct Words {
  std::string_view male, female, neutral;
};

// Indexed by Word.
constexpr std::array<Words, 11> WORDS{{
    {"son", "daughter", "child"},
    {"father", "mother", "parent"},
    {"brother", "sister", "sibling"},
    {"nephew", "niece", "niece/nephew"},
    {"uncle", "aunt", "aunt/uncle"},
    {"husband", "wife", "spouse"},
    {"stepson", "stepdaughter", "stepchild"},
    {"father-in-law", "mother-in-law", "parent-in-law"},
    {"son-in-law", "daughter-in-law", "child-in-law"},
    {"stepfather", "stepmother", "stepparent"},
    {"brother-in-law", "sister-in-law", "sibling-in-law"},
}};
// Fails to compile when the table and Word differ in length, as long as SiblingInLaw stays the
// last entry.
static_assert(WORDS.size() == static_cast<std::size_t>(Word::SiblingInLaw) + 1);

constexpr std::string_view SAME_PERSON = "same person";
constexpr std::string_view HALF = "half-";
constexpr std::string_view GRAND = "grand";
constexpr std::string_view GREAT = "great-";
constexpr std::string_view COUSIN = "cousin";
constexpr std::string_view REMOVED = "x removed";

// A direct line: "son", "grandson", "great-grandson", "2nd great-grandson" ...
std::string lineal(std::uint32_t generations, std::string_view base) {
  // Expects at least 1; callers handle 0 first, since the subtraction below would wrap. For 4 and
  // son the result is 2nd great-grandson.
  if (generations == 1) return std::string(base);
  return fmt::format("{}{}{}", great_prefix(generations - 2), GRAND, base);
}

}  // namespace

std::string_view word(Word which, Sex sex) {
  const Words& words = WORDS[static_cast<std::size_t>(which)];
  switch (sex) {
    case Sex::Male:
      return words.male;
    case Sex::Female:
      return words.female;
    case Sex::Unknown:
    case Sex::Other:
      break;
  }
  return words.neutral;
}

std::string possessive(std::string_view owner, std::string_view thing) {
  return fmt::format("{}'s {}", owner, thing);
}

std::string ordinal(std::uint32_t n) {
  std::string_view suffix = "th";
  // 11, 12 and 13 take th in every hundred: 111th, but 121st.
  if (n % 100 < 11 || n % 100 > 13) {
    switch (n % 10) {
      case 1:
        suffix = "st";
        break;
      case 2:
        suffix = "nd";
        break;
      case 3:
        suffix = "rd";
        break;
      default:
        break;
    }
  }
  return fmt::format("{}{}", n, suffix);
}

std::string great_prefix(std::uint32_t n) {
  if (n == 0) return {};
  if (n == 1) return std::string(GREAT);
  return fmt::format("{} {}", ordinal(n), GREAT);
}

// up counts from the first person to the common ancestor, down from there to the second. Zeros and
// ones are handled before anything is subtracted. half has no effect on direct lines.
std::string blood_term(std::uint32_t up, std::uint32_t down, bool half, Sex sex) {
  const std::string_view h = half ? HALF : std::string_view{};
  if (up == 0 && down == 0) return std::string(SAME_PERSON);
  if (up == 0) return lineal(down, word(Word::Child, sex));
  if (down == 0) return lineal(up, word(Word::Parent, sex));
  if (up == 1 && down == 1) return fmt::format("{}{}", h, word(Word::Sibling, sex));
  if (up == 1)
    return fmt::format("{}{}{}", h, great_prefix(down - 2), word(Word::SiblingsChild, sex));
  if (down == 1)
    return fmt::format("{}{}{}", h, great_prefix(up - 2), word(Word::ParentsSibling, sex));
  // The nearer side gives the degree and the difference the removal: up 2 and down 4 make 1st
  // cousin 2x removed.
  const std::uint32_t nearer = std::min(up, down), farther = std::max(up, down);
  std::string term = fmt::format("{}{} {}", h, ordinal(nearer - 1), COUSIN);
  if (farther != nearer) term += fmt::format(" {}{}", farther - nearer, REMOVED);
  return term;
}

std::string sibling_in_law_term(Sex sex, std::string_view sibling_term) {
  const std::string_view in_law = word(Word::SiblingInLaw, sex);
  // blood_term puts half- at the front, so the prefix alone tells a half-sibling.
  if (sibling_term.starts_with(HALF)) return fmt::format("{}{}", HALF, in_law);
  return std::string(in_law);
}

}  // namespace kvr_core::kinship
