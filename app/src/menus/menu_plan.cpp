// Turning a window's menu description into a plan and the plan into its native bar.
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "kvr_core/json_writer.hpp"
#include "menus/menu.hpp"
#include "trees/tree_windows.hpp"
#include "updates/updates.hpp"

namespace kivora_app::menu {

namespace {

// Names the application menu and completes its About, Hide and Quit titles.
constexpr std::string_view PRODUCT = "Kivora";

// The shortcuts of the facility's own standard items; nobody else may claim them.
constexpr std::array<std::string_view, 9> RESERVED = {
    "CmdOrCtrl+H", "Alt+CmdOrCtrl+H", "CmdOrCtrl+Q", "CmdOrCtrl+X", "CmdOrCtrl+C",
    "CmdOrCtrl+V", "CmdOrCtrl+A",     "CmdOrCtrl+M", "CmdOrCtrl+W"};

// The result is a view into the argument, so it lives no longer than that text. A part of blanks
// alone gives an empty view.
std::string_view trim(std::string_view part) {
  constexpr std::string_view space = " \t\n\r\f\v";
  auto first = part.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return part.substr(first, part.find_last_not_of(space) - first + 1);
}

// There is at least one part in the result, even for an empty text, so callers may take back() at
// once. "Alt+" gives "Alt" and an empty part.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto plus = text.find('+');
    // Without another plus the position is npos, and substr then takes all that is left as the
    // last part.
    parts.push_back(text.substr(0, plus));
    if (plus == std::string_view::npos) return parts;
    text.remove_prefix(plus + 1);
  }
}

// The accelerator for the entry when its key is still free; the text stays as written.
std::optional<std::string> claim(const std::optional<std::string>& accelerator, TakenSet& taken) {
  if (!accelerator) return std::nullopt;
  // The set holds normalized keys, so two spellings of one shortcut collide. The first caller gets
  // it; a later one keeps its entry but loses the accelerator.
  if (!taken.insert(accelerator_key(*accelerator)).second) return std::nullopt;
  return accelerator;
}

Planned submenu(std::string id, std::string label, std::vector<Planned> entries) {
  return {Planned::Submenu{std::move(id), std::move(label), true, std::move(entries)}};
}

Planned predefined(PredefinedKind kind) { return {Planned::Predefined{kind}}; }
Planned separator() { return {Planned::Separator{}}; }

// Goes by the id, not the label, so the page may word or translate the entry freely.
bool is_redo(const Planned& entry) {
  const auto* item = std::get_if<Planned::Item>(&entry.entry);
  return item != nullptr && item->id == "redo";
}

// The standard editing items go right after "redo", or first when there is none.
std::vector<Planned> with_editing_items(std::vector<Planned> entries) {
  // Looks at the top level of the menu only; a "redo" inside a submenu counts as none.
  auto redo = std::ranges::find_if(entries, is_redo);
  auto at = redo == entries.end() ? entries.begin() : std::next(redo);
  entries.insert(at,
                 {separator(), predefined(PredefinedKind::Cut), predefined(PredefinedKind::Copy),
                  predefined(PredefinedKind::Paste), predefined(PredefinedKind::SelectAll)});
  // The group was inserted with a separator in front. When there was no "redo" that separator is
  // the first entry, and tidying removes it.
  return tidy_separators(std::move(entries));
}

// The two labels compared here get fixed ids. Any other label is prefixed, so "File" becomes
// "menu:File".
std::string menu_id(std::string_view label) {
  if (label == "Window") return std::string(WINDOW_MENU_ID);
  if (label == "Help") return std::string(HELP_MENU_ID);
  return "menu:" + std::string(label);
}

// The window entries stay where the page put them: GTK keeps no list of windows of its own.
bool left_to_application_menu(std::string_view id) {
  // plan_macos puts these three into the application menu through app_menu_item, so plan_items
  // leaves them out of the page's own menus to avoid showing them twice.
  return id == "about" || id == "check-updates" || id == "options";
}

// An id listed here is replaced by the standard item of that kind, and the page's label, shortcut
// and flags are not used. "window-close-all" is not among them: it stays an ordinary item that
// on_event handles.
std::optional<PredefinedKind> window_item(std::string_view id) {
  if (id == "window-minimize") return PredefinedKind::Minimize;
  if (id == "window-zoom") return PredefinedKind::Zoom;
  if (id == "window-close") return PredefinedKind::CloseWindow;
  return std::nullopt;
}

// Letters count in upper case only, so "s" is refused where "S" passes.
bool valid_key(std::string_view key) {
  if (key.size() == 1) {
    char c = key.front();
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',';
  }
  if (key == "Left" || key == "Right") return true;
  // Single characters were settled above, so a lone "F" is a letter. The size test catches the
  // empty key, as in "Alt+", before front() would read from nothing.
  if (key.size() < 2 || key.front() != 'F') return false;
  auto digits = key.substr(1);
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return false;
  unsigned number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A run of leading zeros long enough to overflow still reads as its value.
  if (error == std::errc::result_out_of_range) return false;
  // Only F1 to F12 pass: "F12" reads as 12, "F0" and "F13" are out of range, and "F01" reads as 1.
  return end == digits.data() + digits.size() && number >= 1 && number <= 12;
}

}  // namespace

// A kind without a title here gives nullopt, which build_native_items passes on to the facility in
// place of a title.
std::optional<std::string> predefined_title(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::Hide:
      return "Hide " + std::string(PRODUCT);
    case PredefinedKind::Quit:
      return "Quit " + std::string(PRODUCT);
    case PredefinedKind::Zoom:
      return "Zoom";
    case PredefinedKind::CloseWindow:
      return "Close Window";
    default:
      return std::nullopt;
  }
}

// Brings an accelerator into one form for comparing, never for showing: parts trimmed, in upper
// case, modifiers sorted, key last. "cmdorctrl + alt + h" becomes "ALT+CMDORCTRL+H", the same as
// the reserved "Alt+CmdOrCtrl+H".
std::string accelerator_key(std::string_view accelerator) {
  std::vector<std::string> parts;
  for (auto part : split_plus(accelerator)) {
    std::string upper(trim(part));
    for (char& c : upper) {
      // Only ASCII letters are raised, so the result does not depend on the locale.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    parts.push_back(std::move(upper));
  }
  // The last part is the key and is set aside before sorting, which must move the modifiers only.
  // split_plus never returns an empty list, so back() is valid.
  std::string key = std::move(parts.back());
  parts.pop_back();
  // Gives the short and the long name of a key one form, so "Left" and "ArrowLeft" cannot both be
  // claimed with the same modifiers.
  if (key == "LEFT") key = "ARROWLEFT";
  if (key == "RIGHT") key = "ARROWRIGHT";
  if (key == ",") key = "COMMA";
  std::ranges::sort(parts);
  std::string joined;
  for (const auto& modifier : parts) joined += modifier + "+";
  return joined + key;
}

// Drops separators at the start, at the end and after another separator: separator, A, separator,
// separator, B, separator becomes A, separator, B. Submenus inside the list are not entered;
// plan_items tidies each level as it builds it.
std::vector<Planned> tidy_separators(std::vector<Planned> entries) {
  std::vector<Planned> kept;
  kept.reserve(entries.size());
  for (auto& entry : entries) {
    bool is_separator = std::holds_alternative<Planned::Separator>(entry.entry);
    if (is_separator &&
        (kept.empty() || std::holds_alternative<Planned::Separator>(kept.back().entry))) {
      continue;
    }
    kept.push_back(std::move(entry));
  }
  while (!kept.empty() && std::holds_alternative<Planned::Separator>(kept.back().entry)) {
    kept.pop_back();
  }
  return kept;
}

// Stricter than accelerator_key: the spelling must be exact, without blanks, and at least one
// modifier is needed. "CmdOrCtrl+S" passes; "cmdorctrl+S", "CmdOrCtrl + S" and a bare "F5" do not.
bool valid_accelerator(std::string_view accelerator) {
  auto parts = split_plus(accelerator);
  if (parts.size() < 2) return false;
  std::string_view key = parts.back();
  parts.pop_back();
  std::vector<std::string_view> seen;
  for (auto modifier : parts) {
    if (modifier != "Alt" && modifier != "Shift" && modifier != "CmdOrCtrl") return false;
    // A modifier may appear once only, so "Alt+Alt+S" is refused.
    if (std::ranges::find(seen, modifier) != seen.end()) return false;
    seen.push_back(modifier);
  }
  return valid_key(key);
}

// Searches depth first in the order of the menu and returns the first match. The pointer leads
// into the given list and is valid only while that list stays unchanged.
const ItemModel::Item* find_item(const std::vector<ItemModel>& items, std::string_view id) {
  for (const auto& model : items) {
    if (const auto* item = std::get_if<ItemModel::Item>(&model.entry)) {
      if (item->id == id) return item;
    } else if (const auto* sub = std::get_if<ItemModel::Submenu>(&model.entry)) {
      if (const auto* found = find_item(sub->items, id)) return found;
    }
  }
  return nullptr;
}

// Plans an entry of the application menu from the page's item with the same id, wherever it
// stands. The page decides the shortcut and whether it is enabled, while the title is the
// caller's. The default shortcut counts only when the page has no such item: one described without
// a shortcut gets none.
Planned app_menu_item(const std::vector<MenuModel>& menus, std::string_view id,
                      std::string_view title, std::optional<std::string_view> default_accelerator,
                      TakenSet& taken) {
  const ItemModel::Item* found = nullptr;
  for (const auto& menu : menus) {
    // The assignment inside the condition is meant: the search ends at the first menu that has the
    // item, and found stays null when none does.
    if ((found = find_item(menu.items, id))) break;
  }
  Planned::Item item{std::string(id), std::string(title), std::nullopt, true, std::nullopt};
  if (found != nullptr) {
    item.enabled = found->enabled;
    item.accelerator = claim(found->accelerator, taken);
  } else if (default_accelerator) {
    item.accelerator = claim(std::string(*default_accelerator), taken);
  }
  return {std::move(item)};
}

// The same set of taken keys goes through every level and, from plan_macos, through every menu, so
// of two entries with one shortcut the earlier in reading order keeps it.
std::vector<Planned> plan_items(const std::vector<ItemModel>& items, TakenSet& taken) {
  std::vector<Planned> planned;
  planned.reserve(items.size());
  for (const auto& model : items) {
    if (std::holds_alternative<ItemModel::Separator>(model.entry)) {
      planned.push_back(separator());
    } else if (const auto* item = std::get_if<ItemModel::Item>(&model.entry)) {
      // Skipped before claim is reached, since app_menu_item has already claimed the shortcut of
      // this entry.
      if (left_to_application_menu(item->id)) continue;
      if (auto kind = window_item(item->id)) {
        planned.push_back(predefined(*kind));
        continue;
      }
      // Undo and redo are planned as enabled whatever the page says; every other item follows its
      // flag.
      bool enabled = item->enabled || item->id == "undo" || item->id == "redo";
      planned.push_back({Planned::Item{item->id, item->label, claim(item->accelerator, taken),
                                       enabled, item->checked}});
    } else {
      const auto& sub = std::get<ItemModel::Submenu>(model.entry);
      planned.push_back(
          {Planned::Submenu{sub.id, sub.label, sub.enabled, plan_items(sub.items, taken)}});
    }
  }
  // Needed because skipped entries can leave separators side by side: A, separator, "options",
  // separator, B is planned as A, separator, B.
  return tidy_separators(std::move(planned));
}

// The order of the steps decides who gets a shortcut: the reserved ones are entered first, then
// the application menu claims its own, then the page's menus in turn. Moving the page's menus
// ahead would let them take "CmdOrCtrl+," from the settings entry.
Plan plan_macos(const std::vector<MenuModel>& menus) {
  TakenSet taken;
  // An item of the page that asks for a reserved shortcut, say "CmdOrCtrl+C", still appears but
  // without an accelerator.
  for (auto reserved : RESERVED) taken.insert(accelerator_key(reserved));
  Planned about = app_menu_item(menus, "about", "About " + std::string(PRODUCT), {}, taken);
  Planned updates = app_menu_item(menus, "check-updates", "Check for Updates\u2026", {}, taken);
  Planned options = app_menu_item(menus, "options", "Settings\u2026", "CmdOrCtrl+,", taken);
  Plan plan;
  plan.reserve(menus.size() + 1);
  plan.push_back(
      submenu("app", std::string(PRODUCT),
              {std::move(about), std::move(updates), separator(), std::move(options), separator(),
               predefined(PredefinedKind::Services), separator(), predefined(PredefinedKind::Hide),
               predefined(PredefinedKind::HideOthers), predefined(PredefinedKind::ShowAll),
               separator(), predefined(PredefinedKind::Quit)}));
  for (const auto& menu : menus) {
    auto entries = plan_items(menu.items, taken);
    if (menu.label == "Edit") entries = with_editing_items(std::move(entries));
    plan.push_back(submenu(menu_id(menu.label), menu.label, std::move(entries)));
  }
  return plan;
}

// Adds the entries in order and calls itself between begin_submenu and end_submenu, so what is
// added there belongs to the submenu just begun.
MenuFacility::Step build_native_items(MenuFacility& facility, const std::vector<Planned>& entries) {
  for (const auto& planned : entries) {
    if (std::holds_alternative<Planned::Separator>(planned.entry)) {
      KVR_TRY(facility.separator());
    } else if (const auto* standard = std::get_if<Planned::Predefined>(&planned.entry)) {
      // Kept in a local because the facility receives only a view of the text, which must last
      // until the call returns.
      auto title = predefined_title(standard->kind);
      KVR_TRY(facility.predefined(standard->kind,
                                  title ? std::optional<std::string_view>(*title) : std::nullopt));
    } else if (const auto* item = std::get_if<Planned::Item>(&planned.entry)) {
      std::optional<std::string_view> accelerator;
      // A shortcut that is not in the exact form is left out and the item is added without it, so
      // one bad text does not cost the entry.
      if (item->accelerator && valid_accelerator(*item->accelerator)) {
        accelerator = *item->accelerator;
      }
      KVR_TRY(
          facility.item(item->id, item->label, accelerator, item->enabled, item->checked));
    } else {
      const auto& sub = std::get<Planned::Submenu>(planned.entry);
      KVR_TRY(facility.begin_submenu(sub.id, sub.label, sub.enabled));
      KVR_TRY(build_native_items(facility, sub.entries));
      KVR_TRY(facility.end_submenu());
    }
  }
  return {};
}

// Takes submenus only, as a bar holds nothing else at its top level; other entries are passed
// over. The bar is set last, once all its menus are complete.
MenuFacility::Step build_bar(MenuFacility& facility, const Plan& plan) {
  for (const auto& top : plan) {
    const auto* sub = std::get_if<Planned::Submenu>(&top.entry);
    if (sub == nullptr) continue;
    KVR_TRY(facility.begin_submenu(sub->id, sub->label, sub->enabled));
    KVR_TRY(build_native_items(facility, sub->entries));
    KVR_TRY(facility.end_submenu());
  }
  return facility.set_bar();
}

// Picks the window a command is meant for: the one that reports the focus, else the last
// remembered one if still open, else the one with the smallest label. None is returned only when
// no window is open.
std::optional<std::string> target_window(AppHandle& app) {
  auto open = app.open_windows();
  for (const auto& window : open) {
    if (window.focused.value_or(false)) return window.label;
  }
  auto is_open = [&](std::string_view label) {
    return std::ranges::any_of(open, [&](const auto& window) { return window.label == label; });
  };
  if (MenuState* state = app.menu_state()) {
    // The remembered label can outlast its window, so it counts only while a window of that label
    // is open.
    if (auto focused = state->focused(); focused && is_open(*focused)) return focused;
  }
  if (open.empty()) return std::nullopt;
  // Taking the smallest label keeps the choice independent of the order in which the windows are
  // listed.
  return std::ranges::min(open, {}, &OpenWindow::label).label;
}

namespace {

// For each open window the description is copied, planned and compared with the plan last applied,
// and the bar is built only when they differ. The lock on menus is released before the one on
// applied is taken, so the two are never held together here.
void refresh_now(AppHandle& app) {
  MenuState* state = app.menu_state();
  if (state == nullptr) return;
  for (const auto& window : app.open_windows()) {
    std::vector<MenuModel> menus;
    {
      // Held for the copy alone; the inner block ends it before the planning starts.
      auto held = state->menus.lock();
      if (held.poisoned()) return;
      auto found = held->find(window.label);
      // A window that never described its menus keeps the bar it has.
      if (found == held->end()) continue;
      menus = found->second;
    }
    Plan plan = plan_macos(menus);
    // Held from the comparison to storing the plan, so that two refreshes never build at once.
    auto applied = state->applied.lock();
    if (applied.poisoned()) return;
    if (auto found = applied->find(window.label); found != applied->end() && found->second == plan)
      continue;
    auto facility = app.menu_facility(window.label);
    if (facility == nullptr || !build_bar(*facility, plan)) continue;
    // Reached only after the bar was built. A failed build leaves the old record, so the next
    // refresh tries again.
    applied->insert_or_assign(window.label, std::move(plan));
  }
}

}  // namespace

// The task refers to the handle and does not copy it, so the handle must still exist when the
// display's thread runs it.
void refresh_native_menu(AppHandle& app) {
  // The bars are widgets of the display's thread; a refresh asked elsewhere is run there.
  app.on_display_thread([&app] { refresh_now(app); });
}

// Two ids are handled here for the whole program; any other is sent on as a "menu-command" event
// that names its window.
void on_event(AppHandle& app, std::string_view id, std::optional<std::string_view> window) {
  if (id == "check-updates") {
    app.start_task([&app] { updates::menu_check(app); });
    return;
  }
  if (id == "window-close-all") {
    windows::close_all(app);
    return;
  }
  // A window given by the caller wins; target_window is asked only without one.
  std::optional<std::string> target =
      window ? std::optional<std::string>(*window) : target_window(app);
  if (!target) {
    AppState* state = app.state();
    if (state == nullptr) return;
    // With no window to address, a new one is opened instead. Its label goes to the registry
    // before the window is built under it, and the change is announced only if the building
    // succeeds.
    std::string label = state->registry.next_label();
    state->registry.document(label);
    if (windows::build_window(app, label)) windows::announce(app);
    return;
  }
  std::string payload;
  // For the id "save" and the window "main" the payload carries "window" as "main" and "id" as
  // "save".
  kvr_core::json::ObjectWriter(payload).field("window", *target).field("id", id);
  app.emit("menu-command", payload);
}

}  // namespace kivora_app::menu
