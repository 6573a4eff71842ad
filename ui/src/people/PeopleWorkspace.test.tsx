// @vitest-environment happy-dom
import { act, StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonSummary, TreeInfo } from "../backend/records";
import { installFakeShell, settle, type FakeShell } from "../testing/fakeShell";
import { cleanUpPage, pressKey, renderUi, user } from "../testing/render";
import type { PeopleWorkspaceProps } from "./PeopleWorkspace";

afterEach(cleanUpPage);

const SMITH: TreeInfo = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1" };
const JONES: TreeInfo = { path: "/trees/jones.kvr", name: "Jones", tree_id: "b2" };

function people(from: number, count: number, surname = "Smith"): PersonSummary[] {
  return Array.from({ length: count }, (_, index) => ({
    id: from + index,
    display_name: `${surname} ${from + index}`,
    birth: index === 0 ? "1 JAN 1900" : null,
    death: index === 0 ? "1970" : null,
  }));
}

async function reply(fake: FakeShell, value: unknown, failed = false) {
  const call = fake.calls.shift();
  if (call?.command !== "list_persons") throw new Error(`expected list_persons, got ${call?.command}`);
  await act(async () => {
    if (failed) call.reject(value as string);
    else call.resolve(value);
    await settle();
  });
  return call.args;
}

async function start(overrides: Partial<PeopleWorkspaceProps> = {}) {
  const fake = installFakeShell();
  const { PeopleWorkspace } = await import("./PeopleWorkspace");
  const props: PeopleWorkspaceProps = {
    tree: SMITH,
    revision: 1,
    subview: "person",
    takeChartKind: () => null,
    selectedPersonId: null,
    onSelect: vi.fn(),
    ...overrides,
  };
  const rendered = await renderUi(<PeopleWorkspace {...props} />);
  const list = () => rendered.container.querySelector<HTMLElement>("[role='listbox']");
  const rows = () => [...rendered.container.querySelectorAll<HTMLElement>("[role='option']")];
  const rerender = (next: Partial<PeopleWorkspaceProps>) => rendered.rerender(<PeopleWorkspace {...props} {...next} />);
  return { fake, props, list, rows, rerender, container: rendered.container };
}

async function scrollTo(list: HTMLElement, top: number) {
  await user(() => {
    list.scrollTop = top;
    list.dispatchEvent(new Event("scroll"));
  });
  await act(settle);
}

describe("the People placeholder", () => {
  it("loads 500 people a page as the rows come into view, until a short page", async () => {
    const { fake, list, rows, props, rerender } = await start();
    expect(await reply(fake, people(1, 500))).toEqual({ query: "", limit: 500, offset: 0 });
    expect(rows()[0].textContent).toBe("Smith 11900 – 1970");
    expect(fake.calls).toHaveLength(0);
    await scrollTo(list()!, 420 * 28);
    expect(await reply(fake, people(501, 20))).toEqual({ query: "", limit: 500, offset: 500 });
    await scrollTo(list()!, 510 * 28);
    expect(rows().at(-1)?.textContent).toBe("Smith 520");
    expect(fake.calls).toHaveLength(0);
    // The people of a later page are chosen and marked by their own ids.
    await user(() => rows().at(-2)!.click());
    expect(props.onSelect).toHaveBeenCalledWith(519);
    await rerender({ selectedPersonId: 503 });
    expect(list()!.querySelector("[aria-selected='true']")?.getAttribute("aria-posinset")).toBe("503");
  });

  it("loads the pages down to a person chosen elsewhere, and to the last person with End", async () => {
    const { fake, list, rows, rerender } = await start();
    await reply(fake, people(1, 500));
    await rerender({ selectedPersonId: 1200 });
    expect(await reply(fake, people(501, 500))).toMatchObject({ offset: 500 });
    expect(await reply(fake, people(1001, 500))).toMatchObject({ offset: 1000 });
    expect(fake.calls).toHaveLength(0);
    const selected = () => list()!.querySelector("[aria-selected='true']")?.textContent;
    expect(selected()).toBe("Smith 1200");
    list()!.focus();
    await user(() => pressKey(list()!, "End"));
    expect(await reply(fake, people(1501, 500))).toMatchObject({ offset: 1500 });
    expect(await reply(fake, people(2001, 10))).toMatchObject({ offset: 2000 });
    expect(rows().at(-1)?.textContent).toBe("Smith 2010");
    expect(rows().at(-1)?.classList.contains("cursor")).toBe(true);
  });

  it("selects the person of the row chosen and marks the selected one", async () => {
    const { fake, rows, list, props, rerender } = await start({ selectedPersonId: 3 });
    await reply(fake, people(1, 10));
    expect(list()!.querySelector("[aria-selected='true']")?.textContent).toContain("Smith 3");
    await user(() => rows()[5].click());
    expect(props.onSelect).toHaveBeenCalledWith(6);
    await rerender({ selectedPersonId: 6 });
    expect(list()!.querySelector("[aria-selected='true']")?.textContent).toBe("Smith 6");
  });

  it("drops a page that arrives after another tree opened", async () => {
    const { fake, rows, rerender } = await start();
    const smithPage = fake.calls.shift()!;
    await rerender({ tree: JONES });
    await act(async () => {
      smithPage.resolve(people(1, 500));
      await settle();
    });
    expect(rows()).toHaveLength(0);
    await reply(fake, people(1, 2, "Jones"));
    expect(rows().map((row) => row.textContent)).toEqual(["Jones 11900 – 1970", "Jones 2"]);
  });

  it("keeps the rows in view while a new revision reloads from the first page", async () => {
    const { fake, rows, rerender } = await start();
    await reply(fake, people(1, 3));
    await rerender({ revision: 2 });
    expect(rows()).toHaveLength(3);
    expect(await reply(fake, people(1, 4))).toMatchObject({ offset: 0 });
    expect(rows()).toHaveLength(4);
  });

  it("shows a failure and an empty tree plainly", async () => {
    const failing = await start();
    await reply(failing.fake, "no tree is open", true);
    expect(failing.container.querySelector("[role='alert']")?.textContent).toBe("no tree is open");
    await cleanUpPage();
    const empty = await start();
    await reply(empty.fake, []);
    expect(empty.container.querySelector(".empty-state")?.textContent).toBe("No people in this tree yet");
  });

  it("names on the tree subview the chart kind handed once, also in strict mode, and none on the person subview", async () => {
    let pendingKind: string | null = "pedigree";
    const takeChartKind = () => {
      const kind = pendingKind;
      pendingKind = null;
      return kind;
    };
    const { container, props, rerender } = await start({ subview: "tree", takeChartKind });
    const chart = () => container.querySelector(".people-tree-chart")?.textContent ?? null;
    expect(chart()).toBe("Tree chart: pedigree");
    await rerender({ subview: "person" });
    expect(chart()).toBeNull();
    await rerender({ subview: "tree" });
    expect(chart()).toBe("Tree chart");
    pendingKind = "family";
    const { PeopleWorkspace } = await import("./PeopleWorkspace");
    const strict = await renderUi(
      <StrictMode>
        <PeopleWorkspace {...props} subview="tree" takeChartKind={takeChartKind} />
      </StrictMode>,
    );
    expect(strict.container.querySelector(".people-tree-chart")?.textContent).toBe("Tree chart: family");
  });
});
