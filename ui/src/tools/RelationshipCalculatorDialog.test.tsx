// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, reply } from "../testing/fakeShell";
import { byText, changeValue, cleanUpPage, renderUi, until, user } from "../testing/render";

afterEach(cleanUpPage);

const ANNE = { id: 1, display_name: "Anne Berg", birth: "1900" };
const BEN = { id: 2, display_name: "Ben Berg" };
const CARL = { id: 3, display_name: "Carl Berg" };

async function open(firstPersonId: number | null) {
  const fake = installFakeShell();
  const calls = { closed: vi.fn(), person: vi.fn() };
  const { RelationshipCalculatorDialog } = await import("./RelationshipCalculatorDialog");
  await renderUi(<RelationshipCalculatorDialog firstPersonId={firstPersonId} onClose={calls.closed} onPerson={calls.person} />);
  const dialog = document.querySelector<HTMLElement>("dialog")!;
  const list = (label: string) => dialog.querySelector<HTMLSelectElement>(`select[aria-label='${label}']`)!;
  // Both pickers list everyone once their (empty) search settles.
  const listEveryone = async () => {
    for (const _picker of [0, 1]) {
      await until(() => fake.calls.some((call) => call.command === "list_persons" && call.args.limit === 200), "the pickers' lists");
      const call = await reply(fake, "list_persons", [ANNE, BEN, CARL]);
      expect(call.args).toEqual({ query: "", limit: 200, offset: 0, sort: "family" });
    }
  };
  const outcome = () => dialog.querySelector(".relationship-outcome")?.textContent ?? dialog.querySelector(".hint, .muted")?.textContent;
  return { fake, dialog, list, listEveryone, outcome, ...calls };
}

describe("the relationship calculator", () => {
  it("starts on the given person, relates the chosen second one and opens a person of the path", async () => {
    const view = await open(1);
    await view.listEveryone();
    const named = await reply(view.fake, "list_persons", [ANNE]);
    expect(named.args).toEqual({ query: "", ids: [1] });
    expect(view.outcome()).toBe("Select two people to see how the second is related to the first.");
    await user(() => changeValue(view.list("Second person"), "2"));
    expect(view.outcome()).toBe("Calculating…");
    const call = await reply(view.fake, "tools_relationship", { first: ANNE, second: BEN, relationships: [{ term: "brother", kind: "sibling", common_ancestors: [CARL], path: [BEN, CARL, ANNE] }] });
    expect(call.args).toEqual({ first: 1, second: 2 });
    expect(view.dialog.querySelector(".relationship-outcome strong")?.textContent).toBe("Ben Berg is Anne Berg's brother.");
    expect([...view.dialog.querySelectorAll(".relationship-path li")].map((item) => item.textContent)).toEqual(["Ben Berg", "Carl Berg", "Anne Berg — b. 1900"]);
    await user(() => byText(view.dialog, ".relationship-path button", "Carl Berg").click());
    expect([view.closed.mock.calls.length, view.person.mock.calls]).toEqual([1, [[3]]]);
  });

  it("shows one person chosen twice as both selections without a path, and swaps", async () => {
    const view = await open(null);
    const swap = byText<HTMLButtonElement>(view.dialog, ".dialog-footer button", "Swap");
    expect(swap.disabled).toBe(true);
    await view.listEveryone();
    await user(() => changeValue(view.list("First person"), "1"));
    expect(swap.disabled).toBe(false);
    await user(() => changeValue(view.list("Second person"), "1"));
    await reply(view.fake, "tools_relationship", { first: ANNE, second: ANNE, relationships: [{ term: "self", kind: "self", common_ancestors: [], path: [ANNE] }] });
    expect(view.outcome()).toBe("Both selections are Anne Berg.");
    await user(() => changeValue(view.list("Second person"), "3"));
    pending(view.fake, "tools_relationship");
    await user(() => swap.click());
    expect(pending(view.fake, "tools_relationship").args).toEqual({ first: 3, second: 1 });
  });
});
