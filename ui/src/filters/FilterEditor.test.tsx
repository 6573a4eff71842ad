// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PersonSummary } from "../backend/records";
import { installFakeShell, reply } from "../testing/fakeShell";
import { changeValue, cleanUpPage, pressKey, renderUi, until, user } from "../testing/render";
import type { FilterEditorProps } from "./FilterEditor";

// The names the Find Person box matches, counted as they are made.
vi.mock("./filterLists", async (original) => {
  const actual = await original<typeof import("./filterLists")>();
  return { ...actual, findableNames: vi.fn(actual.findableNames) };
});

afterEach(cleanUpPage);

const PEOPLE: PersonSummary[] = ["Anne Stuart", "George Hanover", "Mary Stuart", "Sophia Hanover"].map((display_name, id) => ({ id, display_name }));

async function start() {
  const fake = installFakeShell();
  const { FilterEditor } = await import("./FilterEditor");
  const { findableNames } = await import("./filterLists");
  const props: FilterEditorProps = { conditions: [], saving: false, retrievable: [], revision: 1, onClose: vi.fn(), onDone: vi.fn() };
  const shown = await renderUi(<FilterEditor {...props} />);
  const find = () => document.querySelector<HTMLInputElement>("input[aria-label='Find Person']")!;
  const chosen = () => document.querySelector("[aria-label='Individuals in list'] [aria-selected='true']")?.textContent ?? null;
  // How often the names were made for a list that holds someone.
  const builds = () => vi.mocked(findableNames).mock.calls.filter(([listed]) => listed.people.length > 0).length;
  const listed = async (people: PersonSummary[]) => {
    await reply(fake, "list_persons", people);
    await until(() => document.querySelectorAll("[aria-label='Individuals in list'] [role='option']").length === people.length);
  };
  return { props, shown, FilterEditor, find, chosen, builds, listed };
}

describe("the Find Person box", () => {
  it("makes the names once per list and only matches them as keys are typed", async () => {
    const { props, shown, FilterEditor, find, chosen, builds, listed } = await start();
    await listed(PEOPLE);
    const typed: (string | null)[] = [];
    for (const text of ["a", "ha", "han", "hanover, s"]) {
      await user(() => changeValue(find(), text));
      typed.push(chosen());
    }
    expect(typed).toEqual(["Stuart, Anne", "Hanover, George", "Hanover, George", "Hanover, Sophia"]);
    await user(() => pressKey(find(), "Enter"));
    expect(chosen()).toBe("Hanover, Sophia");
    await user(() => changeValue(find(), "stuart"));
    await user(() => pressKey(find(), "Enter"));
    expect(chosen()).toBe("Stuart, Mary");
    expect(builds()).toBe(1);

    // A change to the tree brings a new list, whose names are made afresh.
    await shown.rerender(<FilterEditor {...props} revision={2} />);
    await listed(PEOPLE.slice(2));
    await user(() => changeValue(find(), "sophia"));
    expect(chosen()).toBe("Hanover, Sophia");
    expect(builds()).toBe(2);
  });
});
