// @vitest-environment happy-dom
import { StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TreeInfo } from "../../backend/records";
import { installFakeShell, pending, reply } from "../../testing/fakeShell";
import { byText, changeValue, cleanUpPage, pressKey, renderUi, user } from "../../testing/render";
import { ancestors, descendants, summary } from "../../testing/treeChartFixture";
import type { TreeChartViewProps } from "./TreeChartView";

afterEach(cleanUpPage);

const SMITH: TreeInfo = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1" };
const JONES: TreeInfo = { path: "/trees/jones.kvr", name: "Jones", tree_id: "b2" };

async function start(overrides: Partial<TreeChartViewProps> = {}, strict = false) {
  const fake = installFakeShell();
  const { TreeChartView } = await import("./TreeChartView");
  const props: TreeChartViewProps = { tree: SMITH, revision: 1, personId: 1, onSelect: vi.fn(), takeChartKind: () => null, ...overrides };
  const view = (next: Partial<TreeChartViewProps> = {}) => (strict ? <StrictMode><TreeChartView {...props} {...next} /></StrictMode> : <TreeChartView {...props} {...next} />);
  const rendered = await renderUi(view());
  const { container } = rendered;
  return {
    fake,
    props,
    container,
    rerender: (next: Partial<TreeChartViewProps>) => rendered.rerender(view(next)),
    boxes: () => [...container.querySelectorAll<SVGGElement>("svg [role='button']")],
    select: (label: string) => container.querySelector<HTMLSelectElement>(`select[aria-label='${label}']`)!,
    button: (text: string) => byText<HTMLButtonElement>(container, "button", text),
  };
}

const names = (boxes: SVGGElement[]) => boxes.map((box) => [...box.querySelectorAll("tspan")].map((line) => line.textContent).join(" | "));

describe("the tree chart", () => {
  it("draws the pedigree's people as buttons in reading order with their names as text, and Enter re-roots it", async () => {
    const { fake, props, boxes, rerender } = await start();
    expect((await reply(fake, "ancestor_tree", ancestors(2))).args).toEqual({ personId: 1, depth: 2 });
    expect(boxes().map((box) => box.getAttribute("aria-label"))).toEqual([4, 2, 5, 1, 6, 3, 7].map((id) => `Given${id} Family${id}, ${summary(id).birth} – `));
    expect(names(boxes())[3]).toBe(`Given1 Family1 | ${summary(1).birth} – `);
    expect(boxes().every((box) => box.tabIndex === 0)).toBe(true);
    expect(boxes()[3].getAttribute("aria-current")).toBe("true");
    expect(boxes()[3].querySelector("title")?.textContent).toBe("Given1 Family1");

    const father = boxes()[1];
    father.focus();
    await user(() => pressKey(father, "Enter"));
    expect(props.onSelect).toHaveBeenCalledWith(2);
    await rerender({ personId: 2 });
    // The chart shown stays while the next is asked.
    expect(boxes()[3].getAttribute("aria-current")).toBe("true");
    expect(boxes()[3].getAttribute("aria-label")).toMatch(/^Given1 Family1,/);
    const next = ancestors(2, new Set(), 2);
    expect((await reply(fake, "ancestor_tree", next)).args).toEqual({ personId: 2, depth: 2 });
    // The keys go on from the chart's new person.
    expect(document.activeElement?.getAttribute("aria-label")).toMatch(/^Given2 Family2,/);
    expect(document.activeElement?.getAttribute("aria-current")).toBe("true");
    // A click chooses as well; the chart's own person is chosen already.
    await user(() => void boxes()[0].dispatchEvent(new MouseEvent("click", { bubbles: true })));
    expect(props.onSelect).toHaveBeenLastCalledWith(8);
    const root = boxes().find((box) => box.getAttribute("aria-current") === "true")!;
    await user(() => pressKey(root, " "));
    expect(props.onSelect).toHaveBeenCalledTimes(2);
  });

  it("moves the focus between the boxes by the arrow keys without choosing anyone", async () => {
    const { fake, props, boxes } = await start();
    await reply(fake, "ancestor_tree", ancestors(2));
    const focused = () => document.activeElement?.getAttribute("aria-label")?.split(",")[0];
    boxes()[3].focus();
    for (const [key, name] of [
      ["ArrowRight", "Given2 Family2"],
      ["ArrowRight", "Given4 Family4"],
      ["ArrowRight", "Given4 Family4"],
      ["ArrowDown", "Given5 Family5"],
      ["ArrowLeft", "Given2 Family2"],
      ["ArrowDown", "Given3 Family3"],
      ["ArrowLeft", "Given1 Family1"],
    ]) {
      await user(() => pressKey(document.activeElement!, key));
      expect([key, focused()]).toEqual([key, name]);
    }
    expect(props.onSelect).not.toHaveBeenCalled();
  });

  it("asks each layout's command at its generations, and remembers only the pedigree and family layouts and each tree's generations", async () => {
    const first = await start();
    await reply(first.fake, "ancestor_tree", ancestors(2));
    await user(() => changeValue(first.select("Generations"), "5"));
    expect((await reply(first.fake, "ancestor_tree", ancestors(4))).args).toEqual({ personId: 1, depth: 4 });
    expect(first.boxes()).toHaveLength(31);
    // The fan draws from the same reply.
    await user(() => changeValue(first.select("Chart layout"), "fan"));
    expect(first.fake.calls).toHaveLength(0);
    expect(first.container.querySelectorAll("svg [role='button'] path")).toHaveLength(30);
    await user(() => changeValue(first.select("Chart layout"), "descendants"));
    expect((await reply(first.fake, "descendant_tree", descendants([1, [[2, []], [3, []]]]))).args).toEqual({ personId: 1, depth: 4 });
    expect(names(first.boxes()).map((name) => name.split(" | ")[0])).toEqual(["Given2 Family2", "Given1 Family1", "Given3 Family3"]);
    await user(() => changeValue(first.select("Chart layout"), "family"));
    expect(first.select("Generations").disabled).toBe(true);
    expect((await reply(first.fake, "ancestor_tree", { ...ancestors(1), spouses: [summary(9)] })).args).toEqual({ personId: 1, depth: 1 });
    expect(first.boxes()).toHaveLength(4);
    await user(() => changeValue(first.select("Chart layout"), "fan"));
    expect(localStorage.getItem("kivora-tree-view")).toBe("family");

    // The same tree again keeps its generations and the family layout; another tree starts at three.
    const again = await start();
    expect(again.select("Chart layout").value).toBe("family");
    expect(pending(again.fake, "ancestor_tree").args).toEqual({ personId: 1, depth: 1 });
    await user(() => changeValue(again.select("Chart layout"), "pedigree"));
    expect(pending(again.fake, "ancestor_tree").args).toEqual({ personId: 1, depth: 4 });
    const other = await start({ tree: JONES });
    expect(other.select("Generations").value).toBe("3");
  });

  it("takes the chart kind handed once, also in strict mode, over the remembered layout", async () => {
    localStorage.setItem("kivora-tree-view", "family");
    let kind: string | null = "fan";
    const takeChartKind = () => [kind, (kind = null)][0];
    const { fake, select } = await start({ takeChartKind }, true);
    expect(select("Chart layout").value).toBe("fan");
    expect(fake.calls.at(-1)?.args).toEqual({ personId: 1, depth: 2 });
  });

  it("zooms by a fifth up to three times and back to the fit, and cycles the background", async () => {
    const { fake, container, button } = await start();
    await reply(fake, "ancestor_tree", ancestors(2));
    const svg = () => container.querySelector("svg")!;
    const chartWidth = Number(svg().getAttribute("viewBox")!.split(" ")[2]);
    const shown = () => Number(svg().getAttribute("width")) / chartWidth;
    const fitted = shown();
    await user(() => button("+").click());
    expect(shown()).toBeCloseTo(fitted * 1.2, 2);
    for (let step = 0; step < 20; step += 1) await user(() => button("+").click());
    expect(shown()).toBeCloseTo(3, 2);
    expect(button("+").disabled).toBe(true);
    await user(() => button("Fit").click());
    expect(shown()).toBeCloseTo(fitted, 6);
    const ground = () => svg().querySelector("rect")!.getAttribute("fill");
    const grounds = [ground()];
    for (const name of ["Paper", "Night", "Slate"]) {
      await user(() => container.querySelector<HTMLButtonElement>("button[title=\"Change the chart's background\"]")!.click());
      expect(container.textContent).toContain(`Background: ${name}`);
      grounds.push(ground());
    }
    expect(new Set(grounds).size).toBe(3);
    expect(grounds[3]).toBe(grounds[0]);
    expect(localStorage.getItem("kivora-tree-bg")).toBe("slate");
  });

  it("exports the chart as shown to the chosen file, without the window's own attributes", async () => {
    const { fake, container, button } = await start();
    await reply(fake, "ancestor_tree", { ...ancestors(1), person: summary(1, `Tom & <Jerry>`) });
    await user(() => button("Export SVG").click());
    expect((await reply(fake, "choose_path", "/out/tom.svg")).args).toEqual({ kind: "chart", save: true, defaultName: "Tom & _Jerry_ Pedigree View.svg" });
    await reply(fake, "export_path_exists", false);
    const written = await reply(fake, "chart_export", null);
    const svg = written.args.svg as string;
    expect(written.args).toMatchObject({ path: "/out/tom.svg", overwrite: false });
    expect(svg.startsWith("<svg")).toBe(true);
    expect(svg).toContain("Tom &amp; &lt;Jerry&gt;");
    expect(svg).not.toMatch(/tabindex|role=|class=/);
    const parsed = new DOMParser().parseFromString(svg, "image/svg+xml");
    expect([...parsed.querySelectorAll("text")].map((text) => text.textContent)).toHaveLength(3);
    expect(container.querySelector("[role='status']")?.textContent).toBe("Chart saved to /out/tom.svg.");
  });

  it("shows a failure in a line to dismiss, reloads at a new revision, and asks for a person when none is chosen", async () => {
    const { fake, container, rerender } = await start();
    await reply(fake, "ancestor_tree", "no tree is open", true);
    expect(container.querySelector("[role='alert']")?.textContent).toBe("no tree is open");
    await user(() => container.querySelector<HTMLButtonElement>("[aria-label='Dismiss message']")!.click());
    expect(container.querySelector("[role='alert']")).toBeNull();
    await rerender({ revision: 2 });
    await reply(fake, "ancestor_tree", ancestors(2));
    expect(container.querySelectorAll("svg [role='button']")).toHaveLength(7);
    await rerender({ personId: null });
    expect(container.querySelector(".empty-state")?.textContent).toBe("Select a person in the index to see their family tree.");
    expect(fake.calls).toHaveLength(0);
  });
});
