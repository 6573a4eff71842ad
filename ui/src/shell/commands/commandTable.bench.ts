import { bench } from "vitest";
import { menuActions, shellActions, shellState } from "../../testing/shellState";
import { buildCommandTable, buildMenuModel } from "./commandTable";
import { MenuCommandModel } from "./nativeMenu";

const state = shellState({
  recentTrees: Array.from({ length: 10 }, (_, index) => ({ path: `/trees/${index}.kvr`, name: `Tree ${index}`, exists: index % 3 !== 0 })),
  windows: Array.from({ length: 4 }, (_, index) => ({ label: `w${index}`, title: `Window ${index}`, current: index === 0 })),
});
const actions = shellActions();
const menus = menuActions();

// One render's work: the table, the seven menus and the native menu's text.
bench("command table, menu model and native menu text", () => {
  const table = buildCommandTable(state, actions);
  JSON.stringify(MenuCommandModel(buildMenuModel(state, table, menus, "other")));
});
