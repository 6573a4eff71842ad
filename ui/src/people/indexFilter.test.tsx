// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import type { PersonSummary, TreeInfo } from "../backend/records";
import type { SmartFilterBarProps } from "../records/indexFilter";
import { installFakeShell } from "../testing/fakeShell";
import { cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const TREE: TreeInfo = { path: "/trees/smith.kvr", name: "Smith", tree_id: "a1", stats: { persons: 40 } };
const PEOPLE: PersonSummary[] = [
  { id: 2, display_name: "Anne Stuart" },
  { id: 3, display_name: "Mary Stuart" },
];
const KINGS = { id: 4, name: "Kings", color: "blue", conditions: [{ kind: "descendants", personId: 1 }] };

async function start(answers: Record<string, unknown>) {
  const fake = installFakeShell();
  fake.answer("ui_setting_get", () => JSON.stringify({ conditions: [], applied: true, smartId: 4 }));
  fake.answer("ui_setting_set", () => null);
  for (const [command, value] of Object.entries(answers)) fake.answer(command, () => value);
  // After the fake shell, so that the bridge finds it.
  const { PeopleIndex } = await import("./PeopleIndex");
  const { FilterViewsContext } = await import("../records/indexFilter");
  let bar: SmartFilterBarProps | null = null;
  const views = {
    SmartFilterBar: (props: SmartFilterBarProps) => {
      bar = props;
      return null;
    },
    ColorCodingMenu: () => null,
  };
  const { container } = await renderUi(
    <FilterViewsContext.Provider value={views}>
      <PeopleIndex tree={TREE} revision={1} selectedPersonId={null} onSelect={() => {}} />
    </FilterViewsContext.Provider>,
  );
  return { fake, container, bar: () => bar! };
}

describe("the People index's filter", () => {
  it("lists the people a stored saved filter holds, counts them and marks their colours", async () => {
    const { fake, container, bar } = await start({
      smart_filters: [KINGS],
      evaluate_person_filter: { ids: [2, 3], descriptions: ["Descendants of A"] },
      color_marks: [{ id: 3, marks: [{ color: "red", reasons: [{ before: "Ancestors of ", personId: 9, name: "Bob", after: "", own: false, persons: 2 }] }] }],
      smart_filter_colors: [{ id: 2, colors: ["blue"] }],
    });
    const listed = await until(() => fake.calls.find((call) => call.command === "list_persons" && call.args.ids));
    expect(listed.args).toEqual({ query: "", limit: 500, offset: 0, sort: "family", ids: [2, 3] });
    expect(bar().state).toEqual({ conditions: [], applied: true, smartId: 4 });
    await user(async () => listed.resolve(PEOPLE));
    expect(container.querySelector(".people-index-count")?.textContent).toBe("2 people");
    expect(bar().shownCount).toBe(2);
    const marks = [...container.querySelectorAll<HTMLElement>(".people-row-marks")];
    expect(marks.map((mark) => [mark.title, [...mark.children].map((dot) => dot.getAttribute("data-color"))])).toEqual([
      ["", ["blue"]],
      ["Red: Ancestors of Bob (2 Persons)", ["red"]],
    ]);
  });

  it("tells when an applied filter holds no one, and writes no filter as null", async () => {
    const setting: Record<string, unknown>[] = [];
    const { fake, container, bar } = await start({ smart_filters: [], evaluate_person_filter: { ids: [], descriptions: ["Exclude everybody"] }, color_marks: [], smart_filter_colors: [] });
    fake.answer("ui_setting_set", (args) => void setting.push(args));
    await until(() => bar()?.state.smartId === 4);
    await user(() => bar().onState({ conditions: [{ kind: "all", include: false }], applied: true, smartId: null }));
    const listed = await until(() => [...fake.calls].reverse().find((call) => call.command === "list_persons" && call.args.ids));
    await user(async () => listed.resolve([]));
    await until(() => container.textContent?.includes("No one in this tree matches the filter."));
    await user(() => bar().onState({ conditions: [], applied: false, smartId: null }));
    expect(setting).toEqual([{ name: "index_filter", value: '{"conditions":[{"kind":"all","include":false}],"applied":true,"smartId":null}' }, { name: "index_filter" }]);
  });
});
