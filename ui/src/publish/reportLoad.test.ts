import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, pending, settle, type FakeShell } from "../testing/fakeShell";

let fake: FakeShell;

beforeEach(() => {
  fake = installFakeShell();
  // The bridge reads the shell when it loads.
  vi.resetModules();
});

const load = async () => (await import("./reportLoad")).loadSnapshot();

describe("the snapshot's reading", () => {
  it("asks for each part once the one before is asked for, and keeps their texts in order", async () => {
    const loading = load();
    await vi.waitFor(() => expect(fake.calls).toHaveLength(1));
    pending(fake, "report_snapshot_parts").resolve({ handle: 4, parts: 3 });
    // The first two are asked for at once; each reply then asks for the one after the next.
    const asked = () => fake.calls.filter((call) => call.command === "report_snapshot_part").map((call) => call.args);
    await vi.waitFor(() => expect(asked()).toHaveLength(2));
    expect(asked()).toEqual([
      { handle: 4, index: 0 },
      { handle: 4, index: 1 },
    ]);
    for (const index of [0, 1, 2]) {
      await vi.waitFor(() => expect(asked()[0]).toEqual({ handle: 4, index }));
      pending(fake, "report_snapshot_part").resolve({ people: [{ id: index }] });
      await settle();
    }
    await expect(loading).resolves.toEqual({ snapshot: [0, 1, 2].map((id) => `{"people":[{"id":${id}}]}`), supplement: {}, bibliography: [] });
    expect(fake.calls.map((call) => call.command)).toEqual([]);
  });

  it("releases what the back end keeps when a part fails, and fails with its text", async () => {
    fake.answer("report_snapshot_parts", () => ({ handle: 9, parts: 3 }));
    const loading = load();
    await vi.waitFor(() => expect(fake.calls).toHaveLength(2));
    pending(fake, "report_snapshot_part").reject("That part of the tree's data is no longer kept; try again.");
    await expect(loading).rejects.toBe("That part of the tree's data is no longer kept; try again.");
    expect(pending(fake, "report_snapshot_release").args).toEqual({ handle: 9 });
    // The part asked for ahead fails too, unheard.
    pending(fake, "report_snapshot_part").reject("gone");
    await settle();
    expect(fake.calls).toEqual([]);
  });
});
