// @vitest-environment happy-dom
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../testing/fakeShell";
import { cleanUpPage, renderUi, until } from "../testing/render";
import { ancestors } from "../testing/treeChartFixture";
import type { PersonRecord } from "../records/model";

afterEach(cleanUpPage);

const WHY = "Red: Ancestors of Bob (2 Persons)\nViolet: Bob (1 Person)";
const MARKS = [
  {
    id: 2,
    marks: [
      { color: "red", reasons: [{ before: "Ancestors of ", personId: 9, name: "Bob", after: "", own: false, persons: 2 }] },
      { color: "purple", reasons: [{ before: "", personId: 9, name: "Bob", after: "", own: true, persons: 1 }] },
    ],
  },
];

// A view as the window shows it with its filter views; imported after the fake shell, so that
// the bridge finds it.
async function show(view: () => Promise<ReactNode>) {
  const fake = installFakeShell();
  fake.answer("color_marks", () => MARKS);
  fake.answer("smart_filter_colors", () => [{ id: 2, colors: ["blue"] }]);
  fake.answer("ancestor_tree", () => ancestors(2));
  const { FilterViewsContext } = await import("../records/indexFilter");
  const views = { SmartFilterBar: () => null, ColorCodingMenu: () => null };
  const { container } = await renderUi(<FilterViewsContext.Provider value={views}>{await view()}</FilterViewsContext.Provider>);
  return container;
}

describe("colour marks beyond the index", () => {
  it("marks the family pane's relatives with the reasons on hover", async () => {
    const person: PersonRecord = {
      id: 1,
      parents: [{ person: { id: 2, display_name: "James Stuart" }, relationship_id: 10, preferred: true, link_side: "father" }],
      children: [{ person: { id: 3, display_name: "Mary Stuart" }, relationship_id: 11 }],
    };
    const container = await show(async () => {
      const { FamilyPane } = await import("./FamilyPane");
      return <FamilyPane person={person} revision={1} onChanged={vi.fn()} coupleId={null} onChooseCouple={vi.fn()} onSelect={vi.fn()} onAdd={vi.fn()} />;
    });
    const marks = await until(() => {
      const found = [...container.querySelectorAll<HTMLElement>(".people-row-marks")];
      return found.length > 0 ? found : null;
    });
    expect(marks.map((mark) => [mark.closest("li")?.querySelector("button")?.textContent, mark.title, [...mark.children].map((dot) => dot.getAttribute("data-color"))])).toEqual([
      ["James Stuart", WHY, ["red", "purple", "blue"]],
    ]);
  });

  it("adds the reasons to a chart person's hover text", async () => {
    const container = await show(async () => {
      const { TreeChartView } = await import("./charts/TreeChartView");
      return <TreeChartView tree={{ path: "/trees/smith.kvr", name: "Smith", tree_id: "a1" }} revision={1} personId={1} onSelect={vi.fn()} takeChartKind={() => null} />;
    });
    const titles = () => [...container.querySelectorAll("svg [role='button'] > title")].map((title) => title.textContent);
    await until(() => titles().includes(`Given2 Family2\n${WHY}`));
    expect(titles()).toContain("Given1 Family1");
  });
});
