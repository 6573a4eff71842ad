// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ChangeLogEntry } from "../backend/records";
import { installFakeShell, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, user } from "../testing/render";

afterEach(cleanUpPage);

const change = (id: number, label: string, person: Partial<ChangeLogEntry> = {}): ChangeLogEntry => ({
  id,
  timestamp: "2026-03-01 12:00:00",
  action: "edit",
  label,
  person_id: null,
  person_name: "",
  ...person,
});
const many = (count: number) => Array.from({ length: count }, (_, index) => change(count - index, `Edit ${count - index}`));

async function showList(look: "classic" | "modern", brief = false) {
  localStorage.setItem("kivora-preferences", JSON.stringify({ "general.interface": look }));
  const fake = installFakeShell();
  const onPerson = vi.fn();
  const { ChangeList } = await import("./ChangeList");
  const view = (revision: number) => <ChangeList revision={revision} onPerson={onPerson} brief={brief} />;
  const rendered = await renderUi(view(1));
  const list = rendered.container.querySelector<HTMLElement>(".change-list")!;
  const texts = () => [...list.querySelectorAll(".change-text, tbody td:nth-child(2)")].map((cell) => cell.textContent);
  const filter = () => list.querySelector<HTMLInputElement>("input[placeholder='Filter changes']");
  const older = () => [...list.querySelectorAll("button")].find((button) => button.textContent === "Show older changes");
  return { fake, list, texts, filter, older, onPerson, rerender: (revision: number) => rendered.rerender(view(revision)) };
}

describe("the change list", () => {
  it.each([
    [50, false],
    [51, true],
  ])("with %i changes on record offers older ones: %s", async (count, offered) => {
    const { fake, texts, older } = await showList("classic");
    const asked = await reply(fake, "change_log", many(Math.min(count, 51)));
    expect(asked.args).toEqual({ limit: 51, offset: 0 });
    expect(texts()).toHaveLength(50);
    expect(Boolean(older())).toBe(offered);
  });

  it("asks a page more from the start, filters only the loaded rows and keeps both on a new revision", async () => {
    const { fake, texts, filter, older, rerender } = await showList("classic");
    await reply(fake, "change_log", many(51));
    await user(() => older()!.click());
    expect((await reply(fake, "change_log", [...many(60), change(0, "Add media", { action: "undo" })])).args).toEqual({ limit: 101, offset: 0 });
    expect(texts()).toHaveLength(61);
    expect(older()).toBeUndefined();
    await user(() => changeValue(filter()!, "  undid: ADD "));
    expect(texts()).toEqual(["Undid: Add media"]);
    expect(fake.calls).toHaveLength(0);
    await rerender(2);
    expect((await reply(fake, "change_log", many(3))).args).toEqual({ limit: 101, offset: 0 });
    expect(filter()!.value).toBe("  undid: ADD ");
    expect(texts()).toEqual([]);
  });

  it("shows the classic table with its people, and the empty panel", async () => {
    const { fake, list, onPerson, rerender } = await showList("classic");
    await reply(fake, "change_log", [
      change(3, "", { person_id: 8, person_name: "Anne Boleyn" }),
      change(2, "Delete person", { person_name: "Jane Seymour" }),
      change(1, "Add person", { person_id: 9 }),
    ]);
    expect([...list.querySelectorAll("th")].map((cell) => cell.textContent)).toEqual(["Date", "Change", "Person"]);
    expect([...list.querySelectorAll("tbody tr")].map((row) => [...row.querySelectorAll("td")].slice(1).map((cell) => cell.textContent))).toEqual([
      ["Edit", "Anne Boleyn"],
      ["Delete person", "Jane Seymour"],
      ["Add person", "(unnamed)"],
    ]);
    expect([...list.querySelectorAll("tbody button")].map((button) => button.textContent)).toEqual(["Anne Boleyn", "(unnamed)"]);
    await user(() => byText(list, "button", "Anne Boleyn").click());
    expect(onPerson).toHaveBeenCalledWith(8);
    await rerender(2);
    await reply(fake, "change_log", []);
    expect(list.querySelector(".empty-state")?.textContent).toBe("No changes yetEdits you make to this tree are listed here.");
  });

  it("starts brief on the modern home page and expands to the full list", async () => {
    const { fake, list, texts, filter, older, rerender } = await showList("modern", true);
    await reply(fake, "change_log", many(51));
    expect(list.querySelector("h3")?.textContent).toBe("Recent changes");
    expect(texts()).toEqual(["Edit 51", "Edit 50", "Edit 49", "Edit 48", "Edit 47", "Edit 46"]);
    expect(filter()).toBeNull();
    expect(older()).toBeUndefined();
    const date = list.querySelector<HTMLElement>(".change-date")!;
    expect(date.title).not.toBe("");
    expect(date.title).not.toBe(date.textContent);
    await user(() => byText(list, "button", "Show all").click());
    expect(texts()).toHaveLength(50);
    expect(older()).toBeDefined();
    await user(() => changeValue(filter()!, " nothing like it "));
    expect(list.querySelector(".hint")?.textContent).toBe("No changes match “nothing like it”.");
    await user(() => byText(list, "button", "Show fewer").click());
    await rerender(2);
    await reply(fake, "change_log", []);
    expect(list.querySelector(".hint")?.textContent).toBe("No changes yet. Edits you make to this tree are listed here.");
  });

  it("shows an unreadable time unchanged and a failure as its text", async () => {
    const { fake, list, rerender } = await showList("modern");
    await reply(fake, "change_log", [change(1, "Edit name", { timestamp: "sometime" })]);
    expect(list.querySelector(".change-date")?.textContent).toBe("sometime");
    await rerender(2);
    await reply(fake, "change_log", "The change log could not be read.", true);
    expect(list.querySelector("[role=alert]")?.textContent).toBe("The change log could not be read.");
  });
});
