// Reading a window's menu description and keeping it per window.
#include <array>
#include <string_view>
#include <utility>

#include "commands/app_handle.hpp"
#include "menus/menu.hpp"

namespace kivora_app::menu {

namespace json = kvr_core::json;

namespace {

// The order matters: the position of a text here is the index that read_item_model switches on, 0
// for a separator, 1 for an item and 2 for a submenu.
constexpr std::array<std::string_view, 3> KINDS = {"separator", "item", "submenu"};

// The reader is built on the first call and kept. The id and the label must be present; the
// accelerator, the enabled flag and the checked flag may be left out.
const auto& item_reader() {
  using Item = ItemModel::Item;
  static const auto reader = json::record<Item>(
      "struct variant ItemModel::Item", json::required("id", &Item::id),
      json::required("label", &Item::label), json::defaulted("accelerator", &Item::accelerator),
      json::defaulted("enabled", &Item::enabled), json::defaulted("checked", &Item::checked));
  return reader;
}

// The entries of a submenu go back through read_item_model, so submenus may nest and each level is
// checked like the outermost one.
const auto& submenu_reader() {
  using Submenu = ItemModel::Submenu;
  static const auto reader = json::record<Submenu>(
      "struct variant ItemModel::Submenu", json::required("id", &Submenu::id),
      json::required("label", &Submenu::label), json::defaulted("enabled", &Submenu::enabled),
      json::required("items", &Submenu::items, json::list_of(read_item_model)));
  return reader;
}

// The fields of the variant, read by key; the tag was read already.
template <typename R>
json::Result<ItemModel> read_fields(const R& reader, const json::Value& value) {
  auto read = KVR_TRY(reader.read_object(value));
  return ItemModel{std::move(read)};
}

}  // namespace

json::Result<ItemModel> read_item_model(const json::Value& value) {
  // Checked before the tag is looked up, so that a list or a plain string is reported as a wrong
  // type for the whole enum.
  if (!value.is_object()) {
    return std::unexpected(json::invalid_type(value, "internally tagged enum ItemModel"));
  }
  const auto tag =
      KVR_TRY(json::read_tag(value, "kind", KINDS, "internally tagged enum ItemModel"));
  switch (tag.index) {
    case 0:
      return ItemModel{ItemModel::Separator{}};
    case 1:
      return read_fields(item_reader(), value);
    // Stands for index 2, the submenu. A kind added to KINDS would land here too until it gets a
    // case of its own.
    default:
      return read_fields(submenu_reader(), value);
  }
}

json::Result<MenuModel> read_menu_model(const json::Value& value) {
  static const auto reader = json::record<MenuModel>(
      "struct MenuModel", json::required("label", &MenuModel::label),
      json::required("items", &MenuModel::items, json::list_of(read_item_model)));
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct MenuModel"));
  return reader.read_object(value);
}

json::Result<std::vector<MenuModel>> read_menus(const json::Value& value) {
  return json::list_of(read_menu_model)(value);
}

// Returned by value, so the caller needs no lock to use the label. A poisoned lock reads like no
// remembered focus.
std::optional<std::string> MenuState::focused() {
  auto held = focused_label.lock();
  if (held.poisoned()) return std::nullopt;
  return *held;
}

// Replaces the whole description of the window. An empty list is stored as well, and differs from
// no entry: refresh_now passes over a window without one.
bool set_native_menu(std::vector<MenuModel> menus, std::string_view window, AppHandle& app) {
  if (MenuState* state = app.menu_state()) {
    auto held = state->menus.lock();
    if (!held.poisoned()) held->insert_or_assign(std::string(window), std::move(menus));
  }
  // Called after the block above has let go of state->menus, because refresh_now locks it again.
  refresh_native_menu(app);
  return true;
}

// The remembered label is what target_window falls back on when no open window reports the focus.
void window_focused(AppHandle& app, std::string_view label) {
  if (MenuState* state = app.menu_state()) {
    auto held = state->focused_label.lock();
    if (!held.poisoned()) *held = std::string(label);
  }
  refresh_native_menu(app);
}

// Drops only the description, and does nothing for an unknown label. From then on refresh_now
// finds no entry under that label and skips it.
void forget_window(AppHandle& app, std::string_view label) {
  MenuState* state = app.menu_state();
  if (state == nullptr) return;
  auto held = state->menus.lock();
  if (held.poisoned()) return;
  if (auto found = held->find(label); found != held->end()) held->erase(found);
}

}  // namespace kivora_app::menu
