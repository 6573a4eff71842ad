// @vitest-environment happy-dom
import { act } from "react";
import { bench, describe } from "vitest";
import type { AppMenu, MenuEntry } from "./commandTable";
import { installFakeShell } from "./testing/fakeShell";
import { changeValue, renderUi } from "./testing/render";
import { menuActions, shellActions, shellState } from "./testing/shellState";

installFakeShell();
const { buildCommandTable, buildMenuModel, runCommand } = await import("./commandTable");
const { CommandPalette, filterEntries, paletteEntries } = await import("./CommandPalette");

// The window's own menus, padded with a menu of numbered entries to 500 palette rows.
const state = shellState();
const commands = buildCommandTable(state, shellActions());
const own = buildMenuModel(state, commands, menuActions(), "other");
const run = (id: string) => runCommand(commands, id);
const padding = 500 - paletteEntries(own, commands, run).length;
const extra: MenuEntry[] = Array.from({ length: padding }, (_, index) => ({
  id: `extra-${index}`,
  label: `Extra command ${index}`,
  disabled: index % 7 === 0,
  run: () => {},
}));
const menus: AppMenu[] = [...own, { label: "Extras", items: extra }];
const entries = paletteEntries(menus, commands, run);

const rendered = await renderUi(<CommandPalette menus={menus} commands={commands} runCommand={run} onClose={() => {}} />);
const input = rendered.container.querySelector<HTMLInputElement>("input[role='combobox']")!;
const queries = ["e", "ex", "ext", "extra 1", "extra 12", "s", "sa", "save", ""];
let next = 0;

describe(`the palette with ${entries.length} entries`, () => {
  bench(
    "one keystroke: the list filtered and drawn",
    async () => {
      const query = queries[next++ % queries.length];
      await act(async () => changeValue(input, query));
    },
    { time: 3000 },
  );

  bench("filtering alone", () => {
    filterEntries(entries, queries[next++ % queries.length]);
  });
});
