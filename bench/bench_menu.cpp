// The native menu: planning a window's description, and a refresh whose plan did not change,
// as every focus change asks for.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "menus/menu.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::menu;

// Times menu planning and refreshing without a native menu behind them. The models from
// seven_menus go either straight to plan_macos or, through set_native_menu, into the MenuState
// that a Shell owns. A refresh then works on that same state and asks the Shell for its windows
// and, where needed, a facility whose steps do nothing. The menus therefore have to be set for the
// windows before the refresh loop starts.
ItemModel item(std::string id, std::string label, std::optional<std::string> accelerator = {}) {
  return {
      ItemModel::Item{std::move(id), std::move(label), std::move(accelerator), true, std::nullopt}};
}

// The seven menus of a page, about the size the user interface sends: 12 to 20 entries each,
// shortcuts on half of them, a submenu in File.
std::vector<MenuModel> seven_menus() {
  std::vector<MenuModel> menus;
  const char* labels[] = {"File", "Edit", "View", "Person", "Tools", "Window", "Help"};
  for (int m = 0; m < 7; ++m) {
    MenuModel menu{labels[m], {}};
    for (int i = 0; i < 12 + m; ++i) {
      std::string id = std::string(labels[m]) + "-" + std::to_string(i);
      std::optional<std::string> accelerator;
      // Even entries get a letter: 0 gives A, and 16, the highest even index in the longest menu,
      // gives Q, so the sum stays within the capitals.
      if (i % 2 == 0) accelerator = "CmdOrCtrl+" + std::string(1, static_cast<char>('A' + i));
      menu.items.push_back(item(id, "Item & " + id, accelerator));
      // A separator follows entries 4, 9 and 14, so File with its 12 entries gets two and Help
      // with 18 gets three.
      if (i % 5 == 4) menu.items.push_back({ItemModel::Separator{}});
    }
    if (m == 0) {
      std::vector<ItemModel> recent;
      for (int r = 0; r < 10; ++r) recent.push_back(item("recent:" + std::to_string(r), "Tree"));
      menu.items.push_back({ItemModel::Submenu{"recent", "Open Recent", true, std::move(recent)}});
    }
    if (m == 1) menu.items.insert(menu.items.begin(), item("redo", "Redo", "CmdOrCtrl+Shift+Z"));
    menus.push_back(std::move(menu));
  }
  return menus;
}

// Each step returns a default Step at once, so the time measured is that of the code driving the
// facility and not of a toolkit.
class NullFacility final : public MenuFacility {
 public:
  Step begin_submenu(std::string_view, std::string_view, bool) override { return {}; }
  Step end_submenu() override { return {}; }
  Step item(std::string_view, std::string_view, std::optional<std::string_view>, bool,
            std::optional<bool>) override {
    return {};
  }
  Step separator() override { return {}; }
  Step predefined(PredefinedKind, std::optional<std::string_view>) override { return {}; }
  Step set_bar() override { return {}; }
};

// Three open windows, each with the seven menus, one of them focused.
class Shell final : public AppHandle {
 public:
  AppState* state() override { return &state_; }
  bool set_title(std::string_view, std::string_view) override { return true; }
  void emit(std::string_view, std::string_view) override {}
  MenuState* menu_state() override { return &menus_; }
  // These labels have to match the ones BM_RefreshUnchanged sets menus for, and main is the one
  // reported as focused.
  std::vector<OpenWindow> open_windows() override {
    return {{"main", true}, {"tree-1", false}, {"tree-2", false}};
  }
  std::unique_ptr<MenuFacility> menu_facility(std::string_view) override {
    return std::make_unique<NullFacility>();
  }

 private:
  AppState state_;
  MenuState menus_;
};

void BM_PlanSevenMenus(benchmark::State& state) {
  const auto menus = seven_menus();
  for (auto _ : state) benchmark::DoNotOptimize(plan_macos(menus));
}
BENCHMARK(BM_PlanSevenMenus)->Unit(benchmark::kMicrosecond);

void BM_RefreshUnchanged(benchmark::State& state) {
  Shell shell;
  // Done once outside the timing, so the loop meets menus that are already set and do not change
  // between refreshes.
  for (auto label : {"main", "tree-1", "tree-2"}) set_native_menu(seven_menus(), label, shell);
  for (auto _ : state) refresh_native_menu(shell);
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
