// The colour codes of a tree: their JSON form, the colours' display names, reading the stored
// list and changing it one code at a time with labels that say what changed.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "db/setting_lists.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/filters/filters.hpp"
#include "kvr_store/tools/color_coding.hpp"
#include "tools/color_steps.hpp"

namespace kvr_store::color_coding {

namespace json = kvr_core::json;

namespace {

constexpr std::string_view CLEAR_ALL_LABEL = "Clear All Colors";

// The include-descendants flag has a meaning for these two schemes only; set_color_code turns it
// off for the others.
bool paints_descendants_of_ancestors(Scheme scheme) {
  return scheme == Scheme::Ancestors || scheme == Scheme::FourColor;
}

// The first broken rule of the colours sent for a scheme; an empty list passes every scheme.
std::optional<std::string> colors_problem(Scheme scheme, const std::vector<std::string>& colors) {
  // Keys are checked before counts, so an unknown colour is the problem reported even when the
  // number is wrong too.
  for (const auto& color : colors) {
    if (!filters::is_color_key(color)) return fmt::format("Unknown color: {}", color);
  }
  switch (scheme) {
    case Scheme::Person: {
      // Sorting brings equal colours together for the neighbour test. It works on a copy, so the
      // order the caller sent is what gets stored.
      auto sorted = colors;
      std::ranges::sort(sorted);
      if (std::ranges::adjacent_find(sorted) != sorted.end()) {
        return "A person can have each of the eight colors once.";
      }
      return std::nullopt;
    }
    case Scheme::FourColor:
      // Either none, which clears the code, or exactly four. Repeats are allowed, so two lines may
      // share a colour.
      if (!colors.empty() && colors.size() != 4) {
        return "Four-color ancestors need one color for each of the four lines.";
      }
      return std::nullopt;
    case Scheme::Ancestors:
    case Scheme::Descendants:
      if (colors.size() > 1) return "This color code takes one color.";
      return std::nullopt;
  }
  return std::nullopt;
}

std::string_view ancestors_and_descendants(bool include) {
  return include ? "Ancestors and Ancestors' Descendants" : "Ancestors";
}

// The label of a code set where the person had none of that scheme.
std::string set_label(const ColorCode& code) {
  const auto names = color_names_text(code.colors);
  switch (code.scheme) {
    case Scheme::Person:
      // One colour reads "Add Red Color", two read "Set Red, Blue Colors".
      return code.colors.size() == 1 ? fmt::format("Add {} Color", names)
                                     : fmt::format("Set {} Colors", names);
    case Scheme::Ancestors:
      return fmt::format("Set {} Color for {}", names,
                         ancestors_and_descendants(code.include_descendants));
    case Scheme::FourColor:
      return fmt::format("Set Colors for {} To {}",
                         ancestors_and_descendants(code.include_descendants), names);
    case Scheme::Descendants:
      return fmt::format("Set {} Color for Descendants", names);
  }
  return {};
}

// Worded from the old code, its descendants flag included, since clearing brings no new code to
// describe.
std::string clear_label(const ColorCode& old) {
  switch (old.scheme) {
    case Scheme::Person:
      return "Clear Color";
    case Scheme::Ancestors:
      return fmt::format("Clear Color for {}", ancestors_and_descendants(old.include_descendants));
    case Scheme::FourColor:
      return old.include_descendants ? "Clear Colors for Ancestors and Ancestors' Descendants"
                                     : "Clear All Colors for Ancestors";
    case Scheme::Descendants:
      return "Clear Color for Descendants";
  }
  return {};
}

// Both codes must be of the same scheme, as set_color_code ensures by looking the old one up by
// scheme.
std::string change_label(const ColorCode& old, const ColorCode& code) {
  switch (code.scheme) {
    case Scheme::Person: {
      const auto added = other_names(code.colors, old.colors);
      // "Add" is right only if one colour came and none went. Going from Red to Red and Blue gives
      // "Add Blue Color"; going from Red to Blue has the same count and gives "Set Blue Color".
      if (code.colors.size() == old.colors.size() + 1 &&
          other_names(old.colors, code.colors).empty() && added.size() == 1) {
        return fmt::format("Add {} Color", color_display_name(added.front()));
      }
      const auto names = color_names_text(code.colors);
      return code.colors.size() == 1 ? fmt::format("Set {} Color", names)
                                     : fmt::format("Set {} Colors", names);
    }
    case Scheme::Ancestors:
      return "Change Color for Ancestors";
    case Scheme::FourColor:
      return "Change Colors for Ancestors";
    case Scheme::Descendants:
      return "Change Color for Descendants";
  }
  return {};
}

}  // namespace

// --- JSON form ---------------------------------------------------------------------------

json::Result<Scheme> read_scheme(const json::Value& value) {
  return json::read_variant<Scheme>(value, SCHEME_NAMES);
}

// One table serves reading and writing, so the two forms cannot drift apart. A stored code may
// lack includeDescendants, but not the other three members.
constexpr auto COLOR_CODE_FIELDS = json::record<ColorCode>(
    "struct ColorCode", json::required("personId", &ColorCode::person_id),
    json::required("scheme", &ColorCode::scheme, json::variants<Scheme>(SCHEME_NAMES)),
    json::required("colors", &ColorCode::colors),
    json::defaulted("includeDescendants", &ColorCode::include_descendants));

json::Result<ColorCode> read_color_code(const json::Value& value) {
  return COLOR_CODE_FIELDS(value);
}

json::Result<std::vector<ColorCode>> read_color_codes(const json::Value& value) {
  return json::list_of(read_color_code)(value);
}

void append_json(std::string& out, const ColorCode& code) { COLOR_CODE_FIELDS.write(out, code); }

std::string color_codes_json(std::span<const ColorCode> codes) {
  std::string out;
  json::append_value(out, codes);
  return out;
}

// --- Names -------------------------------------------------------------------------------

std::string_view color_display_name(std::string_view key) {
  // Pairs with COLOR_KEYS by position. The array's size follows the keys, yet a missing name would
  // still compile and show as empty text, so add a name with each key.
  static constexpr std::array<std::string_view, filters::COLOR_KEYS.size()> NAMES = {
      "Red", "Orange", "Yellow", "Green", "Light Blue", "Blue", "Violet", "Pink"};
  const auto found = std::ranges::find(filters::COLOR_KEYS, key);
  // A stored list is not checked against the known keys when read, so a label can meet a key that
  // has no name.
  if (found == filters::COLOR_KEYS.end()) return "Unknown";
  return NAMES[static_cast<std::size_t>(found - filters::COLOR_KEYS.begin())];
}

std::string color_names_text(std::span<const std::string> keys) {
  std::string text;
  for (const auto& key : keys) {
    if (!text.empty()) text += ", ";
    text += color_display_name(key);
  }
  return text;
}

// Keeps the names that others lacks, in their order. The direction matters: new against old gives
// the colours added, old against new those removed.
std::vector<std::string> other_names(std::span<const std::string> names,
                                     std::span<const std::string> others) {
  std::vector<std::string> kept;
  for (const auto& name : names) {
    if (std::ranges::find(others, name) == others.end()) kept.push_back(name);
  }
  return kept;
}

// --- Storage -----------------------------------------------------------------------------

Result<std::vector<ColorCode>> color_codes(Store& store) {
  // No setting means no codes, while unreadable text is an error. That stops set_color_code from
  // replacing a list it could not read; clear_all_colors is the way out.
  const auto text = KVR_TRY(store.get_setting(COLOR_CODING_SETTING));
  if (!text) return std::vector<ColorCode>{};
  auto codes = json::read_text(*text, read_color_codes);
  if (!codes) return fail_message("Color coding is unreadable: " + codes.error().message());
  return std::move(*codes);
}

// The count is passed apart from the text so that clear_all_colors can ask for an empty list
// without building any JSON.
Result<void> store_edit(Store& store, std::string_view label, std::size_t count,
                        std::string_view json_text) {
  return replace_list_setting(store, label, COLOR_CODING_SETTING, count > 0, json_text);
}

Result<void> store(Store& store, std::string_view label, std::span<const ColorCode> codes) {
  return store_edit(store, label, codes.size(), color_codes_json(codes));
}

// Sets, changes or, with no colours, clears the person's code of one scheme, and returns the whole
// list as it then stands. Validation comes first, so a refused call has changed nothing.
Result<std::vector<ColorCode>> set_color_code(Store& store, std::int64_t person_id, Scheme scheme,
                                              const std::vector<std::string>& colors,
                                              bool include_descendants) {
  if (auto problem = colors_problem(scheme, colors)) return fail_message(std::move(*problem));
  // The summary itself is not used; the call is there so that its failure ends the command.
  KVR_TRY(store.person_summary(person_id));
  auto codes = KVR_TRY(color_codes(store));

  std::optional<ColorCode> old;
  std::size_t old_position = 0;
  const auto found = std::ranges::find_if(codes, [&](const ColorCode& code) {
    return code.person_id == person_id && code.scheme == scheme;
  });
  if (found != codes.end()) {
    // The position is noted before the erase so that an unchanged code can go back to its place.
    old_position = static_cast<std::size_t>(found - codes.begin());
    // Must come before the erase, which destroys the element and invalidates the iterator.
    old = std::move(*found);
    codes.erase(found);
  }

  std::optional<std::string> label;
  if (!colors.empty()) {
    // Dropping a flag the scheme does not use keeps it from making two equal codes look different
    // below.
    ColorCode code{person_id, scheme, colors,
                   include_descendants && paints_descendants_of_ancestors(scheme)};
    // Nothing changed, so the list is restored and returned without a store, and no edit is made.
    if (old && *old == code) {
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(old_position), std::move(*old));
      return codes;
    }
    label = old ? change_label(*old, code) : set_label(code);
    // A changed code moves to the end: changing A in A, B, C gives B, C, A. color_marks paints in
    // list order, so the latest change is painted last.
    codes.push_back(std::move(code));
  } else if (old) {
    label = clear_label(*old);
  }
  // Clearing a code that was not there leaves no label and stores nothing. The qualified name is
  // needed because the parameter hides the function.
  if (label) KVR_TRY(color_coding::store(store, *label, codes));
  return codes;
}

Result<void> clear_all_colors(Store& store) {
  // Reads the raw setting because color_codes would fail on the very text this must be able to
  // remove.
  const auto text = KVR_TRY(store.get_setting(COLOR_CODING_SETTING));
  if (!text) return {};
  // A list this version cannot read (a newer version's scheme, a damaged text) goes as well:
  // otherwise no command could ever leave that state.
  const auto codes = json::read_text(*text, read_color_codes);
  // Only a list that reads well and is empty needs no edit; an unreadable one falls through to the
  // store.
  if (codes && codes->empty()) return {};
  return store_edit(store, CLEAR_ALL_LABEL, 0, {});
}

}  // namespace kvr_store::color_coding
