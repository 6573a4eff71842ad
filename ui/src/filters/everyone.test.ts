// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { PersonSummary } from "../backend/records";
import { installFakeShell, pending, reply, settle } from "../testing/fakeShell";
import { cleanUpPage, renderHook } from "../testing/render";

afterEach(cleanUpPage);

const ANNE: PersonSummary = { id: 7, display_name: "Anne Stuart", birth: "1665" };
const GEORGE: PersonSummary = { id: 8, display_name: "George Hanover" };

async function start() {
  const fake = installFakeShell();
  const { useEveryone } = await import("./everyone");
  const store = { kept: null };
  const open = (revision: number) => renderHook(({ at }: { at: number }) => useEveryone(store, at), { at: revision });
  const asked = () => fake.calls.filter((call) => call.command === "list_persons").length;
  return { fake, open, asked };
}

describe("the editor's list of everyone", () => {
  it("is fetched once a revision: an opening at the same revision shows it at once, a new one fetches again", async () => {
    const { fake, open, asked } = await start();
    const first = await open(4);
    expect(first.current().listed.people).toEqual([]);
    await reply(fake, "list_persons", [ANNE, GEORGE]);
    expect(first.current().listed).toEqual({ people: [ANNE, GEORGE], names: ["Stuart, Anne", "Hanover, George"] });
    await first.unmount();

    const again = await open(4);
    expect(again.current().listed.names).toEqual(["Stuart, Anne", "Hanover, George"]);
    expect(asked()).toBe(0);

    // A change while open: the old list stays in view until the new one comes.
    await again.rerender({ at: 5 });
    expect(asked()).toBe(1);
    expect(again.current().listed.people).toEqual([ANNE, GEORGE]);
    await reply(fake, "list_persons", [GEORGE]);
    expect(again.current().listed.names).toEqual(["Hanover, George"]);
  });

  it("waits for the request on its way when closed and opened again before the reply", async () => {
    const { fake, open, asked } = await start();
    await (await open(2)).unmount();
    const again = await open(2);
    expect(asked()).toBe(1);
    await reply(fake, "list_persons", [ANNE]);
    expect(again.current().listed.people).toEqual([ANNE]);
  });

  it("shows a failure and keeps nothing of it, so the next opening asks again", async () => {
    const { fake, open, asked } = await start();
    const first = await open(3);
    await reply(fake, "list_persons", "The tree is closed.", true);
    expect(first.current()).toEqual({ listed: { people: [], names: [] }, error: "The tree is closed." });
    await first.unmount();

    const again = await open(3);
    expect(asked()).toBe(1);
    await act(async () => {
      pending(fake, "list_persons").resolve([GEORGE]);
      await settle();
    });
    expect(again.current()).toEqual({ listed: { people: [GEORGE], names: ["Hanover, George"] }, error: null });
  });
});
