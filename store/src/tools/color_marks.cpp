// Colour marks: the colours and reasons each painted person carries, worked out from the codes
// and the family graph on every call, so that they follow every edit without being stored.
#include <algorithm>
#include <array>
#include <limits>

#include "db/store_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "tools/color_steps.hpp"

namespace kvr_store::color_coding {

namespace {

// The largest count there is, so the descendants' walk is not cut off at some generation.
constexpr std::uint32_t EVERY_GENERATION = std::numeric_limits<std::uint32_t>::max();
// Indexed like the lines and entries in four_lines and like the code's colours; the four orders
// must agree.
constexpr std::array<std::string_view, 4> LINE_NAMES = {
    "Paternal father's line", "Paternal mother's line", "Maternal father's line",
    "Maternal mother's line"};

using Ids = std::vector<std::int64_t>;

// Expects id and sex in that column order. A NULL sex becomes empty text, which matches neither
// "M" nor "F" later.
Result<std::pair<std::int64_t, std::string>> person_sex_from_row(const sqlite::Row& row) {
  auto id = KVR_TRY(row.get_int64(0));
  auto sex = KVR_TRY(row.get_optional_text(1));
  return std::pair{id, sex.value_or("")};
}

// Holds an entry for each person, those without a sex included, so color_marks can also use it to
// test whether a person exists. The count query only sizes the table beforehand.
Result<SexMap> load_sexes(Store& store) {
  SexMap sexes;
  sexes.reserve(static_cast<std::size_t>(
      KVR_TRY(connection(store).query_int64("SELECT COUNT(*) FROM person"))));
  KVR_TRY(connection(store).query("SELECT id, sex FROM person", {},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    auto [id, sex] = KVR_TRY(person_sex_from_row(row));
                                    sexes.emplace(id, std::move(sex));
                                    return {};
                                  }));
  return sexes;
}

// The coded person's name as reasons show it; a summary that cannot be read gives an empty one.
std::string reason_name(Store& store, std::int64_t person_id) {
  // A failed summary costs the reason its name but does not fail the marks as a whole.
  const auto summary = store.person_summary(person_id);
  if (!summary) return {};
  if (kvr_core::unicode::is_blank(summary->display_name)) return "(unnamed)";
  return summary->display_name;
}

ColorReason own(ColorReason reason) {
  reason.own = true;
  return reason;
}

// Paints one code. Colours a hand-edited code lacks are left out.
class Painter {
 public:
  // Keeps references only, so the graph, the sexes and the marks must outlive the painter. Marks
  // of successive codes gather in the same map.
  Painter(const filters::FamilyGraph& graph, const SexMap& sexes, MarksMap& marks)
      : graph_(graph), sexes_(sexes), marks_(marks) {}

  void paint(const ColorCode& code, const std::string& name) {
    // These pointers serve the helpers during this call only. color_marks passes a temporary name,
    // which is gone once paint returns.
    code_ = &code;
    name_ = &name;
    switch (code.scheme) {
      case Scheme::Person:
        // Each colour gets the same reason text under its own mark, with a count of one person.
        for (const auto& color : code.colors) {
          mark(code.person_id, color, own(reason("Individual color for ", "", 1)));
        }
        return;
      case Scheme::Ancestors:
        return code.include_descendants ? ancestors_and_descendants() : ancestors();
      case Scheme::Descendants:
        return descendants();
      case Scheme::FourColor:
        return four_lines();
    }
  }

 private:
  ColorReason reason(std::string_view before, std::string_view after, std::size_t persons) const {
    return make_reason(code_->person_id, *name_, std::string(before), std::string(after), persons);
  }
  ColorReason own_reason(std::string_view after, std::size_t persons) const {
    return own(reason("", after, persons));
  }
  void mark(std::int64_t person_id, const std::string& color, ColorReason why) {
    add_mark(marks_, person_id, color, std::move(why));
  }
  // Null when the code has too few colours; callers then stop or skip that line.
  const std::string* color(std::size_t index) const {
    return index < code_->colors.size() ? &code_->colors[index] : nullptr;
  }

  void ancestors() {
    const auto* first = color(0);
    if (first == nullptr) return;
    // The coded person is not among the ancestors, so they are marked apart and not counted: two
    // parents and four grandparents give a count of 6.
    const Ids ancestors = all_ancestors(graph_, code_->person_id);
    mark(code_->person_id, *first,
         own_reason(" (All ancestors of this person - 1 color)", ancestors.size()));
    for (const auto id : ancestors) mark(id, *first, reason("Ancestors of ", "", ancestors.size()));
  }

  void ancestors_and_descendants() {
    const auto* first = color(0);
    if (first == nullptr) return;
    // The descendants of the ancestors normally take in the coded person and their siblings, so
    // here the count includes them.
    const Ids painted = with_descendants(graph_, all_ancestors(graph_, code_->person_id));
    const auto own_mark = own_reason(
        " (All ancestors of this person and their descendants - 1 color)", painted.size());
    // Without known ancestors the painted list is empty, and the coded person would otherwise get
    // no mark at all. When they are in the list, the loop below marks them with the same reason.
    if (std::ranges::find(painted, code_->person_id) == painted.end()) {
      mark(code_->person_id, *first, own_mark);
    }
    for (const auto id : painted) {
      mark(id, *first,
           id == code_->person_id
               ? own_mark
               : reason("Ancestors of ", " and their descendants", painted.size()));
    }
  }

  void descendants() {
    const auto* first = color(0);
    if (first == nullptr) return;
    const Ids descendants =
        filters::walk_generations(graph_.children, code_->person_id, EVERY_GENERATION);
    mark(code_->person_id, *first,
         own_reason(" (All descendants of this person - 1 color)", descendants.size()));
    for (const auto id : descendants) {
      mark(id, *first, reason("Descendants of ", "", descendants.size()));
    }
  }

  // A grandparent's line: the grandparent and all of their ancestors.
  void add_line(Ids& line, std::optional<std::int64_t> grandparent) const {
    // An unknown grandparent adds nothing, so the line stays empty or holds just the parent put
    // there before.
    if (!grandparent) return;
    line.push_back(*grandparent);
    std::ranges::copy(all_ancestors(graph_, *grandparent), std::back_inserter(line));
  }

  void four_lines() {
    std::array<Ids, 4> lines;
    const auto [father, mother] = father_and_mother(graph_, sexes_, code_->person_id);
    if (father) {
      const auto [grandfather, grandmother] = father_and_mother(graph_, sexes_, *father);
      lines[0].push_back(*father);
      add_line(lines[0], grandfather);
      add_line(lines[1], grandmother);
    }
    if (mother) {
      const auto [grandfather, grandmother] = father_and_mother(graph_, sexes_, *mother);
      lines[2].push_back(*mother);
      add_line(lines[2], grandfather);
      add_line(lines[3], grandmother);
    }
    // Lines are not compared with each other: an ancestor found in two of them is painted with
    // both colours.
    const auto entries = mark_entries(lines, graph_, code_->include_descendants);
    // Without descendants the coded person is in none of the lines, so they get a mark of their
    // own in the first colour. With descendants they turn up in the entries and are marked in the
    // loop.
    if (!code_->include_descendants) {
      if (const auto* first = color(0)) {
        std::unordered_set<std::int64_t> taken;
        // Counts each person once over all four lines, while the loop below counts per line. An
        // ancestor shared by two lines adds one here and one to each of those lines.
        const auto persons = collect_unmarked_ids(entries, taken).size();
        mark(code_->person_id, *first,
             own_reason(" (All ancestors of this person - 4 colors)", persons));
      }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto* line_color = color(i);
      if (line_color == nullptr) continue;
      const auto persons = entries[i].size();
      const std::string line_name(LINE_NAMES[i]);
      // With descendants included, the coded person can appear in up to four entries, one for each
      // line with known people, and then carries each line's colour.
      for (const auto id : entries[i]) {
        mark(id, *line_color,
             id == code_->person_id ? own_reason(" (" + line_name + " of this person)", persons)
                                    : reason(line_name + " of ", "", persons));
      }
    }
  }

  const filters::FamilyGraph& graph_;
  const SexMap& sexes_;
  MarksMap& marks_;
  const ColorCode* code_ = nullptr;
  const std::string* name_ = nullptr;
};

}  // namespace

// --- Steps -------------------------------------------------------------------------------

ColorReason make_reason(std::int64_t person_id, std::string name, std::string before,
                        std::string after, std::uint64_t persons) {
  // The values are placed by position, so their order must follow the members of ColorReason. The
  // own flag starts as false; own() sets it afterwards.
  return {std::move(before), person_id, std::move(name), std::move(after), false, persons};
}

// Files a reason under the person and the colour, creating either where needed. Colours stay in
// the order they were first painted.
void add_mark(MarksMap& marks, std::int64_t person_id, const std::string& color,
              ColorReason reason) {
  auto& person_marks = marks[person_id];
  auto entry = std::ranges::find(person_marks, color, &ColorMark::color);
  if (entry == person_marks.end()) {
    person_marks.push_back({color, {}});
    // The push may move the vector's storage, so the old iterator cannot be used and is taken
    // anew.
    entry = std::prev(person_marks.end());
  }
  auto& reasons = entry->reasons;
  // A repeated reason keeps its earlier place and does not push an older one out.
  if (std::ranges::find(reasons, reason) != reasons.end()) return;
  reasons.push_back(std::move(reason));
  // At most three reasons stay per colour and the oldest goes first: after four different ones,
  // the second, third and fourth remain.
  if (reasons.size() > 3) reasons.erase(reasons.begin());
}

// Walks upwards one generation at a time, so parents come before grandparents. The start counts as
// visited from the outset, which keeps it out of the result and, with the visited set, ends the
// walk even if the links form a loop.
std::vector<std::int64_t> all_ancestors(const filters::FamilyGraph& graph, std::int64_t start) {
  Ids result;
  std::unordered_set<std::int64_t> visited = {start};
  Ids frontier = {start};
  while (!frontier.empty()) {
    Ids next;
    for (const auto id : frontier) {
      for (const auto parent : filters::parents_of(graph, id, false)) {
        if (visited.insert(parent).second) {
          next.push_back(parent);
          result.push_back(parent);
        }
      }
    }
    frontier = std::move(next);
  }
  return result;
}

std::vector<std::int64_t> with_descendants(const filters::FamilyGraph& graph,
                                           std::span<const std::int64_t> ids) {
  // One walk over the whole list instead of one per id: a person already kept has all of their
  // descendants kept too, so each walk stops there, and the people it adds come out in the
  // order a full walk from that id would meet them.
  Ids result;
  std::unordered_set<std::int64_t> seen;
  // With ids 1 and 2, where 2 is a child of 1 and 3 a child of 2, the walk from 1 yields 1, 2, 3;
  // the turn of 2 is then skipped. The given ids are part of the result, unlike the start of
  // all_ancestors.
  for (const auto id : ids) {
    if (!seen.insert(id).second) continue;
    result.push_back(id);
    Ids frontier = {id};
    while (!frontier.empty()) {
      Ids next;
      for (const auto parent : frontier) {
        const auto children = graph.children.find(parent);
        if (children == graph.children.end()) continue;
        for (const auto child : children->second) {
          if (seen.insert(child).second) {
            next.push_back(child);
            result.push_back(child);
          }
        }
      }
      frontier = std::move(next);
    }
  }
  return result;
}

std::vector<std::int64_t> unique_ids(std::span<const std::int64_t> ids) {
  std::unordered_set<std::int64_t> taken;
  Ids kept;
  for (const auto id : ids) {
    if (taken.insert(id).second) kept.push_back(id);
  }
  return kept;
}

// The caller's set is read and extended, so ids already in it are left out and a later call with
// the same set would skip these too.
std::vector<std::int64_t> collect_unmarked_ids(std::span<const std::vector<std::int64_t>> lists,
                                               std::unordered_set<std::int64_t>& taken) {
  Ids kept;
  for (const auto& list : lists) {
    for (const auto id : list) {
      if (taken.insert(id).second) kept.push_back(id);
    }
  }
  return kept;
}

// Returns one entry per line in the same order, empty ones included, because four_lines finds the
// colour and name by index. Either branch leaves each id once within its entry.
std::vector<std::vector<std::int64_t>> mark_entries(
    std::span<const std::vector<std::int64_t>> lines, const filters::FamilyGraph& graph,
    bool include_descendants) {
  std::vector<Ids> entries;
  entries.reserve(lines.size());
  for (const auto& line : lines) {
    entries.push_back(include_descendants ? with_descendants(graph, line) : unique_ids(line));
  }
  return entries;
}

// Takes the map by value so that the marks can be moved out. The result has the map's order, which
// color_marks then replaces by sorting.
std::vector<PersonMarks> marks_from_map(MarksMap marks) {
  std::vector<PersonMarks> people;
  people.reserve(marks.size());
  for (auto& [id, person_marks] : marks) people.push_back({id, std::move(person_marks)});
  return people;
}

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> father_and_mother(
    const filters::FamilyGraph& graph, const SexMap& sexes, std::int64_t person_id) {
  const auto links = graph.parent_links.find(person_id);
  if (links == graph.parent_links.end() || links->second.empty()) return {};
  const auto& pairs = links->second;
  // Takes the first pair marked preferred, or the first pair of all when none is.
  const auto preferred = std::ranges::find_if(pairs, &filters::ParentPair::preferred);
  const auto& pair = preferred != pairs.end() ? *preferred : pairs.front();
  // An absent person or one without a recorded sex matches no code, so missing data does not cause
  // a swap.
  const auto sex_is = [&](std::optional<std::int64_t> id, std::string_view code) {
    if (!id) return false;
    const auto found = sexes.find(*id);
    return found != sexes.end() && found->second == code;
  };
  // Person1 counts as the father unless a recorded sex speaks against it; one such sign is enough.
  // A pair with "F" first and an unknown second is swapped, and so is a pair of the same recorded
  // sex. With neither sex known the stored order stands.
  if (sex_is(pair.person1, "F") || sex_is(pair.person2, "M")) {
    return {pair.person2, pair.person1};
  }
  return {pair.person1, pair.person2};
}

// --- Marks -------------------------------------------------------------------------------

Result<std::vector<PersonMarks>> color_marks(Store& store) {
  const auto codes = KVR_TRY(color_codes(store));
  // Without codes there is nothing to paint, so the graph and the sexes are not loaded.
  if (codes.empty()) return std::vector<PersonMarks>{};
  const auto graph = KVR_TRY(filters::load_family_graph(store));
  const auto sexes = KVR_TRY(load_sexes(store));
  MarksMap marks;
  marks.reserve(sexes.size());
  Painter painter(graph, sexes, marks);
  for (const auto& code : codes) {
    // The setting can still hold a code for a person no longer in the tree; it is passed over, not
    // treated as an error.
    if (!sexes.contains(code.person_id)) continue;
    painter.paint(code, reason_name(store, code.person_id));
  }
  auto people = marks_from_map(std::move(marks));
  // The map gives no dependable order, so sorting by id makes the result the same from call to
  // call.
  std::ranges::stable_sort(people, {}, &PersonMarks::id);
  return people;
}

// --- JSON form ---------------------------------------------------------------------------

constexpr auto COLOR_REASON_FIELDS = kvr_core::json::record<ColorReason>(
    "struct ColorReason", kvr_core::json::field("before", &ColorReason::before),
    kvr_core::json::field("personId", &ColorReason::person_id),
    kvr_core::json::field("name", &ColorReason::name),
    kvr_core::json::field("after", &ColorReason::after),
    kvr_core::json::field("own", &ColorReason::own),
    kvr_core::json::field("persons", &ColorReason::persons));

void append_json(std::string& out, const ColorReason& reason) {
  COLOR_REASON_FIELDS.write(out, reason);
}

constexpr auto COLOR_MARK_FIELDS = kvr_core::json::record<ColorMark>(
    "struct ColorMark", kvr_core::json::field("color", &ColorMark::color),
    kvr_core::json::field("reasons", &ColorMark::reasons));

void append_json(std::string& out, const ColorMark& mark) { COLOR_MARK_FIELDS.write(out, mark); }

constexpr auto PERSON_MARKS_FIELDS = kvr_core::json::record<PersonMarks>(
    "struct PersonMarks", kvr_core::json::field("id", &PersonMarks::id),
    kvr_core::json::field("marks", &PersonMarks::marks));

void append_json(std::string& out, const PersonMarks& marks) {
  PERSON_MARKS_FIELDS.write(out, marks);
}

}  // namespace kvr_store::color_coding
