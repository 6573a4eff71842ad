// The steps colour coding is built from: comparing colour lists, and the walks and list steps
// that turn codes into marks. None of them touches the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kvr_store/families/family_graph.hpp"
#include "kvr_store/tools/color_coding.hpp"

namespace kvr_store::color_coding {

// The texts of `names` equal to none of `others`, in order.
std::vector<std::string> other_names(std::span<const std::string> names,
                                     std::span<const std::string> others);

// Person id to that person's marks, colours in the order first given.
using MarksMap = std::unordered_map<std::int64_t, std::vector<ColorMark>>;
// Person id to the person's one-letter sex code as stored.
using SexMap = std::unordered_map<std::int64_t, std::string>;

// Adds the reason to the person's mark of that colour (made when missing) unless an equal
// reason is there already; the oldest goes when a fourth arrives.
void add_mark(MarksMap& marks, std::int64_t person_id, const std::string& color,
              ColorReason reason);
ColorReason make_reason(std::int64_t person_id, std::string name, std::string before,
                        std::string after, std::uint64_t persons);

// Every ancestor over every parent link, generation by generation, each once, the start never.
std::vector<std::int64_t> all_ancestors(const filters::FamilyGraph& graph, std::int64_t start);
// Each id followed by all its descendants, every id kept the first time it is met.
std::vector<std::int64_t> with_descendants(const filters::FamilyGraph& graph,
                                           std::span<const std::int64_t> ids);
std::vector<std::int64_t> unique_ids(std::span<const std::int64_t> ids);
// The ids of the lists not yet in `taken`, in order, each added to `taken` as it is kept.
std::vector<std::int64_t> collect_unmarked_ids(std::span<const std::vector<std::int64_t>> lists,
                                               std::unordered_set<std::int64_t>& taken);
// The four lines of a four-colour code with their descendants added, or without repeats.
std::vector<std::vector<std::int64_t>> mark_entries(
    std::span<const std::vector<std::int64_t>> lines, const filters::FamilyGraph& graph,
    bool include_descendants);
std::vector<PersonMarks> marks_from_map(MarksMap marks);

// The parents of the person's preferred parent link (else its first), father first: a first
// partner recorded "F", or else a second partner recorded "M", swaps the two.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> father_and_mother(
    const filters::FamilyGraph& graph, const SexMap& sexes, std::int64_t person_id);

}  // namespace kvr_store::color_coding
