// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

async function open(initialName: string, treeOpen = true) {
  const fake = installFakeShell();
  const calls = { closed: vi.fn(), person: vi.fn() };
  const { SoundexCalculatorDialog } = await import("./SoundexCalculatorDialog");
  await renderUi(<SoundexCalculatorDialog initialName={initialName} treeOpen={treeOpen} onClose={calls.closed} onPerson={calls.person} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const code = () => dialog.querySelector(".soundex-code strong")?.textContent;
  const asked = () => fake.calls.some((call) => call.command === "tools_soundex");
  return { fake, dialog, code, asked, ...calls, field: dialog.querySelector<HTMLInputElement>("input")! };
}

describe("the Soundex calculator", () => {
  it("codes a name once typing pauses and opens a matching person", async () => {
    const view = await open("");
    expect(view.dialog.querySelector(".dialog-title")?.textContent).toBe("Soundex Calculator");
    expect(view.code()).toBe("—");
    await user(() => changeValue(view.field, "Rob"));
    await user(() => changeValue(view.field, "Robert"));
    expect(view.code()).toBe("…");
    await until(view.asked, "no lookup after the pause");
    const call = await reply(view.fake, "tools_soundex", { code: "R163", matches: [{ id: 7, display_name: "Robert Bruce", birth: "1274" }] });
    expect(call.args).toEqual({ name: "Robert" });
    expect(view.fake.calls).toEqual([]);
    expect(view.code()).toBe("R163");
    expect(view.dialog.querySelector(".soundex-matches p")?.textContent).toBe("People in this tree with this code (1):");
    await user(() => byText(view.dialog, "button", "Robert Bruce — b. 1274").click());
    expect([view.closed.mock.calls.length, view.person.mock.calls]).toEqual([1, [[7]]]);
  });

  it.each([
    ["a code without matches", true, { code: "R163", matches: [] }, "R163", "No one in this tree has a surname with this code."],
    ["a name without letters", true, { code: "", matches: [] }, "(no letters)", undefined],
    ["no tree open", false, { code: "R163", matches: [] }, "R163", undefined],
  ])("reads %s", async (_case, treeOpen, answer, code, line) => {
    const view = await open("Robert", treeOpen);
    await until(view.asked, "no lookup for the initial name");
    await reply(view.fake, "tools_soundex", answer);
    expect(view.code()).toBe(code);
    expect(view.dialog.querySelector(".muted")?.textContent).toBe(line);
  });

  it("sends nothing for a blank name", async () => {
    vi.useFakeTimers();
    const view = await open("  ");
    await user(() => changeValue(view.field, "   "));
    await user(() => void vi.advanceTimersByTime(1000));
    vi.useRealTimers();
    expect([view.asked(), view.code()]).toEqual([false, "—"]);
  });
});
