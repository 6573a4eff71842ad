// @vitest-environment happy-dom
import { act } from "react";
import { bench, describe } from "vitest";
import { installFakeShell } from "../../testing/fakeShell";
import { changeValue, renderUi } from "../../testing/render";
import { menuActions, shellActions, shellState } from "../../testing/shellState";

installFakeShell();
const { buildCommandTable, buildMenuModel, runCommand } = await import("./commandTable");
const { CommandPalette, filterEntries, padEntries, paletteEntries, TEST_PADDING_GLOBAL } = await import("./CommandPalette");

// The window's own menus, padded to 500 palette rows as under WebDriver.
Object.defineProperty(navigator, "webdriver", { value: true, configurable: true });
(globalThis as Record<string, unknown>)[TEST_PADDING_GLOBAL] = 500;
const state = shellState();
const commands = buildCommandTable(state, shellActions());
const menus = buildMenuModel(state, commands, menuActions(), "other");
const run = (id: string) => runCommand(commands, id);
const entries = padEntries(paletteEntries(menus, commands, run), 500);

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
